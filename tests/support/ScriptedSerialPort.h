#pragma once
// A serial port whose every answer the test sets: for the failure paths a pty cannot produce
// (a failed or short write, a failed purge).
#include "platform/SerialPort.h"

#include <QList>

namespace vantorel::test {

class ScriptedSerialPort final : public ISerialPort {
public:
    bool open = true;
    bool purgeOk = true;
    qint64 writeResult = -2;     // -2: all bytes; otherwise returned as is
    QList<QByteArray> reads;     // one entry per Read, then nothing
    TSerialTimeouts timeouts;
    QList<TSerialTimeouts> timeoutHistory;  // every SetTimeouts, in order
    QList<QByteArray> written;
    int purges = 0;

    bool IsOpen() const override { return open; }
    void Close() override { open = false; }
    TSerialTimeouts Timeouts() const override { return timeouts; }
    void SetTimeouts(const TSerialTimeouts &t) override
    {
        timeouts = t;
        timeoutHistory.append(t);
    }
    bool Purge() override
    {
        ++purges;
        return purgeOk;
    }
    qint64 Write(const QByteArray &bytes) override
    {
        written.append(bytes);
        return writeResult == -2 ? bytes.size() : writeResult;
    }
    QByteArray Read(int count) override
    {
        if (reads.isEmpty()) return {};
        QByteArray chunk = reads.takeFirst();
        if (chunk.size() > count) {
            reads.prepend(chunk.mid(count));
            chunk.truncate(count);
        }
        return chunk;
    }
};

}  // namespace vantorel::test
