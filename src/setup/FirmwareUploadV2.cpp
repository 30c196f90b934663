/*
 * Implements the framed upload protocol: fixed-size frames carry a four-byte tag, session, offset,
 * count, command and trailing CRC-32. Each frame is answered by a CRC-checked acknowledgement with
 * the module's offset and a status. Reconnect checks a greeting line and Start opens a session at
 * offset 0. SendBlock recovers from broken connections within a deadline by asking the module
 * where it stands. Finish expects the total as final offset plus a two-byte hand-over, and
 * QueryProgress asks a separate status port; failures surface as exceptions carrying the message
 * text.
 */
#include "setup/FirmwareUploadV2.h"

#include "common/Clock.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QUuid>
#include <array>
#include <stdexcept>

namespace vantorel {

namespace {

// Table for the reflected CRC-32 polynomial 0xEDB88320, built at compile time.
constexpr std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kCrcTable = MakeCrcTable();

[[noreturn]] void Fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// Exactly `count` bytes within `timeoutMs` (real time: it bounds a socket wait).
QByteArray ReadSocketExact(QTcpSocket &socket, int count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < count) {
        if (socket.bytesAvailable() > 0) {
            got += socket.read(count - got.size());
            continue;
        }
        if (socket.state() != QAbstractSocket::ConnectedState) Fail("Connection closed");
        const qint64 left = timeoutMs - timer.elapsed();
        // A failed wait that still left bytes or a changed state loops again; a closed socket then
        // fails as closed.
        if (left <= 0 || (!socket.waitForReadyRead(int(left)) && socket.bytesAvailable() == 0 &&
                          socket.state() == QAbstractSocket::ConnectedState))
            Fail("Read timed out");
    }
    return got;
}

// One text line without its line end, at most `maxBytes` bytes with it; empty when none came in
// time or the peer sends more without ending the line.
QByteArray ReadSocketLine(QTcpSocket &socket, int timeoutMs, qint64 maxBytes)
{
    QElapsedTimer timer;
    timer.start();
    while (!socket.canReadLine()) {
        const qint64 left = timeoutMs - timer.elapsed();
        // More than maxBytes buffered without a line end cannot be a short line, so it stops
        // early.
        if (left <= 0 || socket.state() != QAbstractSocket::ConnectedState || socket.bytesAvailable() > maxBytes)
            return {};
        socket.waitForReadyRead(int(left));
    }
    // The line end must lie within maxBytes: with maxBytes 10 and a 15-byte line, peek finds none
    // and the call returns empty, leaving the bytes unread.
    const qsizetype end = socket.peek(maxBytes).indexOf('\n');
    if (end < 0) return {};
    QByteArray line = socket.read(end + 1);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

void WriteAll(QTcpSocket &socket, const QByteArray &bytes, int timeoutMs)
{
    // Write only queues bytes; the loop waits until all have left, each wait up to timeoutMs.
    if (socket.write(bytes) != bytes.size()) Fail("Write failed: " + socket.errorString());
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) Fail("Write failed: " + socket.errorString());
}

}  // namespace

// Standard CRC-32 with all-ones start and final inversion, so "123456789" gives 0xCBF43926.
quint32 Crc32(const char *data, qsizetype count)
{
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < count; ++i) c = kCrcTable[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutLE16(QByteArray &bytes, int offset, quint16 value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

void PutLE32(QByteArray &bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

quint32 GetLE32(const QByteArray &bytes, int offset)
{
    quint32 v = 0;
    // Builds from the highest byte down: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) v = (v << 8) | quint8(bytes[offset + i]);
    return v;
}

// Layout: bytes 0-3 tag, 4 session, 8 offset, 12 count (16-bit), 14 command, data from 16, CRC of
// bytes 0-271 at 272; unused bytes stay zero.
QByteArray BuildUploadFrame(quint32 session, TUploadCommand command, quint32 offset,
                            const char *data, int count)
{
    if (count < 0 || count > kUploadBlockSize) throw std::invalid_argument("Block too large");
    QByteArray frame(kUploadFrameSize, '\0');
    frame.replace(0, 4, "U2BL");
    PutLE32(frame, 4, session);
    PutLE32(frame, 8, offset);
    PutLE16(frame, 12, quint16(count));
    frame[14] = char(command);
    if (count > 0) frame.replace(16, count, data, count);
    PutLE32(frame, 272, Crc32(frame.constData(), 272));
    return frame;
}

quint32 ParseUploadAck(const QByteArray &ack, quint32 session)
{
    if (ack.size() != kUploadAckSize || !ack.startsWith("U2AK"))
        Fail("Invalid upload acknowledgement");
    // The CRC covers bytes 0-15 and sits at 16; the session must be the one in use.
    if (Crc32(ack.constData(), 16) != GetLE32(ack, 16) || GetLE32(ack, 4) != session)
        Fail("Upload acknowledgement CRC/session mismatch");
    // Any nonzero status, read as signed, fails with its number; the result is the offset the
    // module reports at 8.
    const qint32 status = qint32(GetLE32(ack, 12));
    if (status != 0) Fail(QStringLiteral("ESP upload status %1").arg(status));
    return GetLE32(ack, 8);
}

QByteArray BuildStatusQuery(quint32 session)
{
    QByteArray q(kStatusQuerySize, '\0');
    q.replace(0, 4, "U2ST");
    PutLE32(q, 4, session);
    PutLE32(q, 8, Crc32(q.constData(), 8));
    return q;
}

bool ParseStatusReply(const QByteArray &reply, quint32 session, int &percent, int &state)
{
    percent = 0;
    state = 0;
    // Framing failures leave 0/0 in the outputs; a valid frame with an out-of-range percent or
    // state fills them but still returns false.
    if (reply.size() != kStatusReplySize || !reply.startsWith("U2ST")) return false;
    if (GetLE32(reply, 4) != session || Crc32(reply.constData(), 16) != GetLE32(reply, 16))
        return false;
    const quint32 p = GetLE32(reply, 8);
    const quint32 s = GetLE32(reply, 12);
    percent = int(p);
    state = int(s);
    return p <= 100 && s < 5;
}

TFirmwareUploadV2::TFirmwareUploadV2(QTcpSocket &client, const QString &host, Clock &clock,
                                     quint16 uploadPort, quint16 statusPort)
    : FClient(client), FHost(host), FClock(clock), FUploadPort(uploadPort),
      FStatusPort(statusPort)
{
}

int TFirmwareUploadV2::RemainingTimeout() const
{
    // With no recovery deadline it returns 1 s; with one, the smaller of 1 s and the time left,
    // and it throws once the deadline has passed.
    if (FDeadline == 0) return 1000;
    const qint64 left = FDeadline - FClock.MonotonicMs();
    if (left <= 0) Fail("Upload recovery deadline exceeded");
    return int(qMin<qint64>(left, 1000));
}

void TFirmwareUploadV2::Reconnect()
{
    FClient.abort();
    FClient.connectToHost(FHost, FUploadPort);
    if (!FClient.waitForConnected(RemainingTimeout()))
        Fail("Unable to connect: " + FClient.errorString());
    FReadTimeoutMs = RemainingTimeout();
    // The greeting and its line end; a longer line is not the greeting, however it goes on.
    if (ReadSocketLine(FClient, FReadTimeoutMs, kUploadGreeting.size() + 2) != kUploadGreeting)
        Fail("Invalid upload v2 greeting");
}

bool TFirmwareUploadV2::Detect()
{
    try {
        Reconnect();
        return true;
    } catch (const std::exception &) {
        FClient.abort();
        return false;
    }
}

quint32 TFirmwareUploadV2::Exchange(TUploadCommand command, quint32 offset, const char *data,
                                    int count)
{
    // A bad count throws here, before anything is written.
    const QByteArray frame = BuildUploadFrame(FSession, command, offset, data, count);
    if (FClient.state() != QAbstractSocket::ConnectedState) Fail("Not connected");
    WriteAll(FClient, frame, FReadTimeoutMs);
    // Finish keeps the 10 s it set; other commands refresh the read timeout from the deadline.
    if (command != TUploadCommand::Finish) FReadTimeoutMs = RemainingTimeout();
    return ParseUploadAck(ReadSocketExact(FClient, kUploadAckSize, FReadTimeoutMs), FSession);
}

void TFirmwareUploadV2::Start(quint32 total)
{
    FSession = QUuid::createUuid().data1;
    if (FSession == 0) FSession = 1;
    FTotal = total;
    FOffset = 0;
    FDeadline = 0;
    // A new session must start at offset 0; anything else fails Start.
    if (Exchange(TUploadCommand::Start, total, nullptr, 0) != 0)
        Fail("Unexpected initial upload offset");
}

void TFirmwareUploadV2::SendBlock(const char *data, int count)
{
    const qint64 start = FClock.MonotonicMs();
    FDeadline = start + FRecoveryWindowMs;
    // Clears the deadline on every exit, so Start and Finish later fall back to 1 s waits.
    struct ClearDeadline {
        qint64 &d;
        ~ClearDeadline() { d = 0; }
    } clear{FDeadline};

    QString firstError;
    bool retry = false;
    for (;;) {
        try {
            if (retry) {
                // A start with the same session tells where the module stands.
                Reconnect();
                // Start with the same session reports how far the module got: with FOffset 512 and
                // count 256, 768 means the block landed but its ack was lost, 512 means resend,
                // anything else fails.
                const quint32 held = Exchange(TUploadCommand::Start, FTotal, nullptr, 0);
                if (held == FOffset + quint32(count)) {
                    FOffset = held;
                    return;
                }
                if (held != FOffset) Fail("Upload session lost or unexpected offset");
            }
            if (Exchange(TUploadCommand::Block, FOffset, data, count) != FOffset + quint32(count))
                Fail("Unexpected block acknowledgement");
            FOffset += quint32(count);
            return;
        } catch (const std::exception &e) {
            const QString error = QString::fromUtf8(e.what());
            if (firstError.isEmpty()) firstError = error;
            FClient.abort();
            const qint64 elapsed = FClock.MonotonicMs() - start;
            // The window is measured from the first try; a Fail thrown here leaves the loop and
            // reaches the caller.
            if (elapsed >= FRecoveryWindowMs)
                Fail(QStringLiteral("Block at %1 failed: %2; last error: %3")
                         .arg(FOffset)
                         .arg(firstError, error));
            FClock.SleepMs(int(qMin<qint64>(FRecoveryWindowMs - elapsed, 1000)));
            retry = true;
        }
    }
}

bool TFirmwareUploadV2::QueryProgress(int &percent, int &state)
{
    percent = 0;
    state = 0;
    // A separate short-lived socket, so polling never disturbs the upload connection; any failure
    // reads as no report.
    QTcpSocket status;
    status.connectToHost(FHost, FStatusPort);
    if (!status.waitForConnected(500)) return false;
    try {
        WriteAll(status, BuildStatusQuery(FSession), 1000);
        const QByteArray reply = ReadSocketExact(status, kStatusReplySize, 1000);
        status.abort();
        return ParseStatusReply(reply, FSession, percent, state);
    } catch (const std::exception &) {
        return false;
    }
}

void TFirmwareUploadV2::Finish()
{
    // Runs outside any block deadline, with 10 s for the write, the acknowledgement and each
    // hand-over byte.
    FDeadline = 0;
    FReadTimeoutMs = 10000;
    if (Exchange(TUploadCommand::Finish, FTotal, nullptr, 0) != FTotal)
        Fail("Unexpected final upload offset");
    bool transition = false;
    try {
        transition = quint8(ReadSocketExact(FClient, 1, FReadTimeoutMs)[0]) == 0xAA &&
                     quint8(ReadSocketExact(FClient, 1, FReadTimeoutMs)[0]) == 0x46;
    } catch (const std::exception &) {
        // A module that goes quiet or hangs up here has not confirmed the hand-over either.
    }
    // Anything but AA then 46, including a timeout or a hang-up, makes Finish throw.
    if (!transition) Fail("Missing programming transition");
}

}  // namespace vantorel
