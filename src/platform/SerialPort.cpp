#include "platform/SerialPort.h"

#include "common/Clock.h"

namespace vantorel {

QByteArray ReadExact(ISerialPort &port, int count, int deadlineMs, Clock &clock)
{
    QByteArray got;
    const qint64 deadline = clock.MonotonicMs() + deadlineMs;
    while (got.size() < count) {
        got += port.Read(count - int(got.size()));
        if (got.size() >= count || clock.MonotonicMs() >= deadline) break;
        if (!port.IsOpen()) break;
    }
    return got;
}

}  // namespace vantorel
