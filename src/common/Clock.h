#pragma once
// Time as the waiting code sees it. Retries, handshakes and device deadlines take a Clock so
// tests can run them without waiting.
#include <QDateTime>

namespace vantorel {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds, for deadlines and intervals.
    virtual qint64 MonotonicMs() const = 0;
    // Local wall-clock time.
    virtual QDateTime Now() const = 0;
    virtual void SleepMs(int ms) = 0;

    // The real clock, shared by everything that is not under test.
    static Clock &System();
};

}  // namespace vantorel
