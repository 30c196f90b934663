/*
 * Each write records its bytes and moves the next queued reply into the pending chunks. Each read
 * returns at most count bytes of the first pending chunk and advances the optional fake clock by
 * the chunk delay, or by the read's total time-out when nothing is pending.
 */
#include "support/ScriptedSerialPort.h"

#include "support/FakeClock.h"

namespace vantorel::test {

QList<QByteArray> OneBytePerChunk(const QByteArray &bytes)
{
    QList<QByteArray> chunks;
    for (const char b : bytes) chunks.append(QByteArray(1, b));
    return chunks;
}

bool ScriptedSerialPort::Purge()
{
    ++purges;
    if (failPurge) return false;
    pending_.clear();
    return true;
}

qint64 ScriptedSerialPort::Write(const QByteArray &bytes)
{
    if (!open_ || failWrite) return -1;
    // With writeLimit 3, a 5-byte write records and reports 3 bytes; the next reply is still
    // queued for it.
    const QByteArray taken = writeLimit >= 0 ? bytes.left(writeLimit) : bytes;
    writes.append(taken);
    if (!replies_.isEmpty()) pending_ += replies_.takeFirst();
    return taken.size();
}

QByteArray ScriptedSerialPort::Read(int count)
{
    ++reads;
    if (!open_) return {};
    while (!pending_.isEmpty() && pending_.first().isEmpty()) pending_.removeFirst();
    if (pending_.isEmpty()) {
        if (closeWhenDry) open_ = false;
        // Negative time-out parts count as 0; e.g. constant 100 and multiplier 2 with count 10
        // advance the clock by 120 ms.
        if (clock_)
            clock_->Advance(qMax(0, timeouts_.readTotalConstant) +
                            qMax(0, timeouts_.readTotalMultiplier) * qint64(count));
        return {};
    }
    if (clock_) clock_->Advance(chunkDelayMs);
    QByteArray &chunk = pending_.first();
    const QByteArray out = chunk.left(count);
    chunk.remove(0, out.size());
    return out;
}

}  // namespace vantorel::test
