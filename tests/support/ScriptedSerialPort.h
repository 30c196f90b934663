#pragma once
// A serial port that answers each write with the next queued reply. A reply may be split into
// chunks, one chunk per read, to play a device that sends in bursts, and each chunk may come late
// on the given clock. A read that finds nothing lets the clock move by the read's total time-out,
// the way a real port blocks.
#include "platform/SerialPort.h"

#include <QList>

namespace vantorel::test {

class FakeClock;

// `bytes` as chunks of one byte each: a device that sends a byte at a time.
QList<QByteArray> OneBytePerChunk(const QByteArray &bytes);

class ScriptedSerialPort final : public ISerialPort {
public:
    explicit ScriptedSerialPort(FakeClock *clock = nullptr) : clock_(clock) {}

    // The reply to the next write that has none yet, as one or more chunks.
    void QueueReply(const QList<QByteArray> &chunks) { replies_.append(chunks); }
    void QueueReply(const QByteArray &bytes) { replies_.append(QList<QByteArray>{bytes}); }

    // Faults.
    bool failPurge = false;
    bool failWrite = false;
    int writeLimit = -1;      // bytes a write takes at most, -1: all
    bool closeWhenDry = false;  // the port closes when a read finds nothing left
    int chunkDelayMs = 0;       // a device that sends slowly: each chunk comes this long after the read began

    // What happened.
    QList<QByteArray> writes;
    QList<TSerialTimeouts> timeoutsSet;
    int purges = 0;
    int reads = 0;

    bool IsOpen() const override { return open_; }
    void Close() override { open_ = false; }
    TSerialTimeouts Timeouts() const override { return timeouts_; }
    void SetTimeouts(const TSerialTimeouts &t) override
    {
        timeouts_ = t;
        timeoutsSet.append(t);
    }
    bool Purge() override;
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read(int count) override;

private:
    FakeClock *clock_;
    bool open_ = true;
    TSerialTimeouts timeouts_ = TSerialTimeouts::All(1000);
    QList<QList<QByteArray>> replies_;
    QList<QByteArray> pending_;  // chunks of the current reply not yet read
};

}  // namespace vantorel::test
