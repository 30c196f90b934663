#pragma once
// A clock whose sleeps run a hook on the sleeping thread: lets a test play the controller (or
// stop the database) between two polls of a waiting worker, without waiting itself.
#include "common/Clock.h"

#include <atomic>
#include <functional>

namespace vantorel::test {

class HookClock final : public Clock {
public:
    // Called after each sleep with the milliseconds slept so far.
    std::function<void(int)> onSleep;

    qint64 MonotonicMs() const override { return ms_; }
    // A fixed day, moved on by the sleeps: never the time of day the test happens to run at.
    QDateTime Now() const override { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)).addMSecs(ms_); }
    void SleepMs(int ms) override
    {
        ms_ += ms;
        if (onSleep) onSleep(int(ms_));
    }

private:
    std::atomic<qint64> ms_{0};
};

}  // namespace vantorel::test
