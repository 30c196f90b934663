#pragma once
// A clock that moves only when told to, or by the time a caller sleeps. Safe to share between
// the test thread and a worker.
#include "common/Clock.h"

#include <QMutex>
#include <atomic>

namespace vantorel::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 6, 15), QTime(12, 0)))
        : now_(start) {}

    qint64 MonotonicMs() const override
    {
        QMutexLocker lock(&mutex_);
        return monotonicMs_;
    }
    QDateTime Now() const override
    {
        QMutexLocker lock(&mutex_);
        return now_;
    }
    void SleepMs(int ms) override { Advance(ms); }

    void Advance(qint64 ms)
    {
        QMutexLocker lock(&mutex_);
        if (ms <= 0) return;
        monotonicMs_ += ms;
        now_ = now_.addMSecs(ms);
        slept_ += ms;
    }
    void SetNow(const QDateTime &now)
    {
        QMutexLocker lock(&mutex_);
        now_ = now;
    }
    // Total milliseconds advanced so far.
    qint64 Elapsed() const
    {
        QMutexLocker lock(&mutex_);
        return slept_;
    }

private:
    mutable QMutex mutex_;
    qint64 monotonicMs_ = 0;
    qint64 slept_ = 0;
    QDateTime now_;
};

// The real clock, except that the monotonic time can be moved ahead: a wait measured on it ends
// at once, while times of day stay comparable with a real server's.
class LeapClock final : public Clock {
public:
    qint64 MonotonicMs() const override { return Clock::System().MonotonicMs() + leapMs_.load(); }
    QDateTime Now() const override { return Clock::System().Now(); }
    void SleepMs(int ms) override { Clock::System().SleepMs(ms); }
    void Leap(qint64 ms) { leapMs_ += ms; }

private:
    std::atomic<qint64> leapMs_{0};
};

}  // namespace vantorel::test
