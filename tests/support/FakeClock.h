#pragma once
// A clock that moves only when told to, or by the time a caller sleeps. Safe to share between
// the test thread and a worker.
#include "common/Clock.h"

#include <QMutex>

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

}  // namespace vantorel::test
