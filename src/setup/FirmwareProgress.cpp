/*
 * Checks an Intel HEX image against the controller's flash and its protected sector, and holds the
 * port-80 upload client, which connects with retries and checks each short answer.
 * WaitForProgrammingResult combines two progress sources: socket bytes run through a
 * TProgressFrameWindow, and an optional status query polled on a timer. It keeps the best percent
 * and shows a stall notice once per quiet spell. It ends on a success or error state, or after
 * giveUpMs without any report. Retry and give-up timing read the injected Clock, while socket
 * waits run in real time.
 */
#include "setup/FirmwareProgress.h"

#include "common/Clock.h"
#include "common/DeviceTextFields.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QVector>

namespace vantorel {

namespace {

// Inclusive byte ranges: the flash an image may write and, inside it, the sector no data record
// may touch.
constexpr qint64 kFlashStart = 0x08000000;
constexpr qint64 kFlashEnd = 0x0807FFFF;
constexpr qint64 kProtectedStart = 0x08004000;
constexpr qint64 kProtectedEnd = 0x08007FFF;

QByteArray TrimBlanks(QByteArray line)
{
    qsizetype b = 0, e = line.size();
    while (b < e && quint8(line[b]) <= 32) ++b;
    while (e > b && quint8(line[e - 1]) <= 32) --e;
    return line.mid(b, e - b);
}

QString Hex8(qint64 v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')); }

}  // namespace

bool ValidateIntelHexText(const QByteArray &contents, QString &error)
{
    error.clear();
    QByteArray text = contents;
    // A UTF-8 byte order mark would otherwise fail the first line's ':' test.
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    // Lines end at CR LF, LF or CR.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QList<QByteArray> lines = text.split('\n');
    // Only the empty piece after a final line end is dropped; inner blank lines stay so reported
    // line numbers match the file.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

    // Set by the last type 2 or 4 record and added to later data addresses; while it is 0 any data
    // record lies below flash and fails the range check.
    qint64 base = 0;
    bool hasData = false;
    bool hasEnd = false;
    QVector<quint8> bytes;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QByteArray line = TrimBlanks(lines[i]);
        if (line.isEmpty()) continue;
        // A ':' plus whole byte pairs gives an odd length, so an even length means a stray or
        // missing digit.
        if (line[0] != ':' || line.size() % 2 == 0) {
            error = QStringLiteral("Invalid Intel HEX record at line %1.").arg(lineNo);
            return false;
        }
        bytes.resize((line.size() - 1) / 2);
        int sum = 0;
        const QString hex = QString::fromLatin1(line);
        for (int k = 0; k < bytes.size(); ++k) {
            quint32 byte = 0;
            if (!ParseHexStrict(QStringView(hex).mid(1 + 2 * k, 2), byte)) {
                error = QStringLiteral("Invalid hexadecimal data at line %1.").arg(lineNo);
                return false;
            }
            bytes[k] = quint8(byte);
            sum += bytes[k];
        }
        // The shortest record is count, two address bytes, type and checksum, 5 bytes as in
        // :00000001FF.
        if (bytes.size() <= 4) {
            error = QStringLiteral("Intel HEX record is too short at line %1.").arg(lineNo);
            return false;
        }
        const int n = bytes[0];
        if (n + 5 != bytes.size()) {
            error = QStringLiteral("Invalid record length at line %1.").arg(lineNo);
            return false;
        }
        // All bytes, checksum included, must sum to 0 mod 256: for :00000001FF, 0x01 + 0xFF =
        // 0x100.
        if (sum % 256 != 0) {
            error = QStringLiteral("Intel HEX checksum error at line %1.").arg(lineNo);
            return false;
        }
        const int address = bytes[1] * 256 + bytes[2];
        const int type = bytes[3];
        switch (type) {
        case 0: {
            if (n == 0) break;
            const qint64 start = base + address;
            const qint64 end = start + n - 1;
            // A record that runs past the end of flash is as outside as one that starts there.
            if (start < kFlashStart || end > kFlashEnd) {
                error = QStringLiteral("Address outside STM32F412RET6 flash at line %1: %2.")
                            .arg(lineNo)
                            .arg(Hex8(start));
                return false;
            }
            // Overlap of inclusive ranges: 16 bytes at 0x08003FF0 end at 0x08003FFF and pass,
            // while 17 bytes reach 0x08004000 and are refused.
            if (start <= kProtectedEnd && end >= kProtectedStart) {
                error = QStringLiteral("Firmware attempts to write protected EEPROM sector 1 at "
                                       "line %1: %2-%3.")
                            .arg(lineNo)
                            .arg(Hex8(start), Hex8(end));
                return false;
            }
            hasData = true;
            break;
        }
        case 1: hasEnd = true; break;
        case 2:
            if (n != 2) {
                error = QStringLiteral("Invalid extended segment record at line %1.").arg(lineNo);
                return false;
            }
            // Segment value times 16: 0x1000 gives base 0x10000.
            base = qint64(bytes[4] * 256 + bytes[5]) * 16;
            break;
        case 4:
            if (n != 2) {
                error = QStringLiteral("Invalid extended linear record at line %1.").arg(lineNo);
                return false;
            }
            // Upper 16 address bits: :020000040800F2 sets base 0x08000000.
            base = qint64(bytes[4] * 256 + bytes[5]) * 65536;
            break;
        case 3:
        case 5: break;
        default:
            error = QStringLiteral("Unsupported Intel HEX record type %1 at line %2.")
                        .arg(type)
                        .arg(lineNo);
            return false;
        }
    }
    if (!hasData) {
        error = QStringLiteral("Intel HEX file contains no firmware data.");
        return false;
    }
    if (!hasEnd) {
        error = QStringLiteral("Intel HEX file has no end-of-file record.");
        return false;
    }
    return true;
}

bool ValidateIntelHexFile(const QString &fileName, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return ValidateIntelHexText(contents, error);
}

// Needs the A0 77 header, percent at most 100 and state at most 2; state 1 counts only with
// percent 100, so A0 77 64 01 matches and A0 77 32 01 does not.
bool TProgressFrameWindow::IsProgressFrame(const quint8 *b)
{
    if (b[0] != 0xA0 || b[1] != 0x77) return false;
    const int percent = b[2];
    const int state = b[3];
    if (percent > 100 || state > 2) return false;
    return state != 1 || percent == 100;
}

// When full, the window drops its oldest byte before taking the new one, so a frame is found at
// any offset: stream 00 A0 77 0A 00 matches on its last byte with percent 10, state 0.
bool TProgressFrameWindow::Push(quint8 byte, int &percent, int &state)
{
    if (held_ == 4) {
        for (int i = 0; i < 3; ++i) bytes_[i] = bytes_[i + 1];
        held_ = 3;
    }
    bytes_[held_++] = byte;
    if (held_ < 4 || !IsProgressFrame(bytes_)) return false;
    percent = bytes_[2];
    state = bytes_[3];
    // Emptying after a match keeps a frame's bytes from starting the next one.
    held_ = 0;
    return true;
}

TLegacyUploadClient::TLegacyUploadClient(QTcpSocket &client, const QString &host, quint16 port,
                                         Clock &clock, std::function<void()> onNotConnected)
    : FClient(client), FHost(host), FPort(port), FClock(clock),
      FOnNotConnected(std::move(onNotConnected))
{
}

// Each attempt waits up to 1 s in real time; after a failure the clock decides, with no pause once
// 9 s have passed and no further attempt after a pause that ends past 10 s.
void TLegacyUploadClient::SetupTCPClient()
{
    FClient.abort();
    const qint64 first = FClock.MonotonicMs();
    for (;;) {
        FWifiConnected = true;
        FClient.connectToHost(FHost, FPort);
        if (FClient.waitForConnected(1000)) {
            FClient.readAll();  // nothing from an earlier exchange may pass for a reply
            return;
        }
        FClient.abort();
        FWifiConnected = false;
        if (FOnNotConnected) FOnNotConnected();
        if (FClock.MonotonicMs() - first >= 9000) break;
        FClock.SleepMs(1000);
        if (FClock.MonotonicMs() - first >= 10000) break;
    }
    throw std::runtime_error("Unable to connect to host after multiple attempts.");
}

// Needs the whole write accepted and replyBytes bytes back; when more than one byte arrives, byte
// 0 must be AA and byte 1 the XOR of all sent bytes, e.g. FUPD gives 0x46^0x55^0x50^0x44 = 0x07.
bool TLegacyUploadClient::SendDataTCPClient(const QByteArray &bytes, int replyBytes,
                                            int timeoutMs)
{
    FLastTCPError.clear();
    quint8 x = 0;
    for (char c : bytes) x ^= quint8(c);
    if (FClient.state() != QAbstractSocket::ConnectedState || FClient.write(bytes) != bytes.size()) {
        FLastTCPError = "Error writing to TCP client: " + FClient.errorString();
        return false;
    }
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    // Reads only the missing count, so extra bytes wait for the next exchange; the real-time
    // timeout runs from the write.
    while (reply.size() < replyBytes) {
        if (FClient.bytesAvailable() > 0) {
            reply += FClient.read(replyBytes - reply.size());
            continue;
        }
        const qint64 left = timeoutMs - timer.elapsed();
        if (FClient.state() != QAbstractSocket::ConnectedState) {
            FLastTCPError = QStringLiteral("Error reading from TCP client: Connection closed");
            return false;
        }
        if (left <= 0 || !FClient.waitForReadyRead(int(left))) {
            // A failed wait is rechecked: late bytes are still read, and a closed socket is
            // reported as closed on the next pass.
            if (FClient.bytesAvailable() > 0) continue;
            if (FClient.state() != QAbstractSocket::ConnectedState) continue;
            FLastTCPError = QStringLiteral("Error reading from TCP client: Read timed out.");
            return false;
        }
    }
    // With replyBytes 0 or 1 no content is checked.
    if (reply.size() > 1) {
        if (quint8(reply[0]) != 0xAA) {
            FLastTCPError = QStringLiteral("Invalid response header");
            return false;
        }
        if (quint8(reply[1]) != x) {
            FLastTCPError = QStringLiteral("Checksum mismatch! Expected: %1, Received: %2")
                                .arg(x)
                                .arg(quint8(reply[1]));
            return false;
        }
    }
    return true;
}

TProgrammingResult WaitForProgrammingResult(QTcpSocket *client, const TProgressQuery &query,
                                            const TProgressDisplay &progress, int giveUpMs,
                                            int pollMs, int stallMs, Clock &clock)
{
    TProgressFrameWindow window;
    int best = 0;
    // Any accepted report, even a repeated percent, restarts the quiet time behind the stall
    // notice and the give-up.
    qint64 lastProgress = clock.MonotonicMs();
    qint64 lastQuery = 0;
    bool queried = false;
    bool stallShown = false;
    bool reading = client != nullptr;

    auto onProgress = [&](int percent) {
        lastProgress = clock.MonotonicMs();
        stallShown = false;
        best = qMax(best, percent);
        if (progress) progress(best, false);
    };

    for (;;) {
        // The first pass queries immediately, later ones every pollMs.
        if (query && (!queried || clock.MonotonicMs() - lastQuery >= pollMs)) {
            queried = true;
            lastQuery = clock.MonotonicMs();
            int percent = 0, state = 0;
            // Accepted states are 2 to 4; only 3 with 100, or 4, end the wait, and failed or
            // out-of-range replies are ignored.
            if (query(percent, state) && percent <= 100 && state >= 2 && state <= 4) {
                onProgress(percent);
                if (state == 3 && percent == 100) return TProgrammingResult::prSuccess;
                if (state == 4) return TProgrammingResult::prDeviceError;
            }
        }
        if (reading) {
            char byte;
            if (client->bytesAvailable() == 0) client->waitForReadyRead(250);
            if (client->bytesAvailable() > 0 && client->getChar(&byte)) {
                int percent = 0, state = 0;
                if (window.Push(quint8(byte), percent, state)) {
                    onProgress(percent);
                    // Stream frames have their own states: 1 success, 2 device error, 0 progress.
                    if (state == 1) return TProgrammingResult::prSuccess;
                    if (state == 2) return TProgrammingResult::prDeviceError;
                }
            } else if (client->state() != QAbstractSocket::ConnectedState) {
                reading = false;  // for good: only the status query can tell more now
            }
        } else {
            clock.SleepMs(100);
        }
        const qint64 quiet = clock.MonotonicMs() - lastProgress;
        if (quiet >= stallMs && !stallShown) {
            stallShown = true;
            if (progress) progress(best, true);
        }
        // Measured from the last report, not the start: with giveUpMs 900000, a report every few
        // minutes keeps the wait alive.
        if (quiet >= giveUpMs) return TProgrammingResult::prUnknown;
    }
}

}  // namespace vantorel
