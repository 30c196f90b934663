/*
 * The real Clock is a single shared instance created on the first System() call. Monotonic time
 * counts from that moment, wall time is the local clock, and sleeping blocks the calling thread.
 */
#include "common/Clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace vantorel {

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { timer_.start(); }
    qint64 MonotonicMs() const override { return timer_.elapsed(); }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    void SleepMs(int ms) override
    {
        if (ms > 0) QThread::msleep(ulong(ms));
    }

private:
    QElapsedTimer timer_;
};

}  // namespace

Clock &Clock::System()
{
    static SystemClock clock;
    return clock;
}

}  // namespace vantorel
