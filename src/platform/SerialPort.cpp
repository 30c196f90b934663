#include "platform/SerialPort.h"

#include "common/Clock.h"

namespace vantorel {

QByteArray ReadExact(ISerialPort &port, int count, int deadlineMs, Clock &clock)
{
    QByteArray got;
    const qint64 deadline = clock.MonotonicMs() + deadlineMs;
    while (got.size() < count) {
        const QByteArray chunk = port.Read(count - int(got.size()));
        got += chunk;
        if (got.size() >= count || clock.MonotonicMs() >= deadline || !port.IsOpen()) break;
        // A port that returns at once with nothing must not spin; this also lets a test clock move.
        if (chunk.isEmpty()) clock.SleepMs(10);
    }
    return got;
}

}  // namespace vantorel
