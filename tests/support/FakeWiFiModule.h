#pragma once
// The controller's Wi-Fi module as the firmware upload sees it, on loopback ephemeral ports and
// its own thread (the clients under test block):
// - upload port: greeting line, "U2BL" frames answered "U2AK", AA 46 after the finish, then the
//   scripted progress bytes;
// - status port: "U2ST" queries answered with the scripted percent and state;
// - legacy port: "FUPD", 256-byte blocks and 1A 5C, each answered AA and the XOR of the bytes.
// Faults are scripted by block offset.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

class QTcpServer;
class QTcpSocket;

namespace vantorel::test {

class FakeWiFiModule {
public:
    struct Script {
        QByteArray greeting = "VTR-UPLOAD-2\r\n";
        bool greetingWithoutEnd = false;  // after the greeting, bytes without a line end for ever
        qint64 loseAckAt = -1;   // take the block, then hang up without answering (once)
        qint64 hangUpAt = -1;    // hang up before taking the block (once)
        qint64 wrongAckAt = -1;  // take the block, answer with the offset before it (always)
        qint64 statusAt = -1;    // refuse the block with status `status` (always)
        quint32 status = 3;
        qint64 badCrcAt = -1;    // refuse the block with a broken CRC (always)
        qint64 restartOffsetDelta = 0;  // a re-start of the session answers held + delta
        QByteArray transition = QByteArray::fromHex("aa46");
        QByteArray afterTransition;  // progress bytes sent after the transition
        bool hangUpAfterFinish = false;
        // Status port.
        quint32 statusPercent = 0;
        quint32 statusState = 2;
        bool statusBadCrc = false;
        quint32 statusSessionDelta = 0;
        int statusTrickleMs = 0;  // the reply goes one byte at a time this far apart
        // Legacy port.
        bool legacySilent = false;
        int legacyWrongXorAt = -1;   // block number (from 0) whose XOR is answered wrong
        QByteArray legacyAfterEnd;   // progress bytes sent after the end frame
    };

    FakeWiFiModule() : FakeWiFiModule(Script()) {}
    explicit FakeWiFiModule(const Script &script);
    ~FakeWiFiModule();

    quint16 UploadPort() const { return uploadPort_; }
    quint16 StatusPort() const { return statusPort_; }
    quint16 LegacyPort() const { return legacyPort_; }

    // What the module received.
    QByteArray Image() const;           // bytes held by the framed upload
    QList<quint32> BlockOffsets() const;  // offset of every block frame, in arrival order
    QList<int> BlockLengths() const;
    int Connections() const;
    qint64 GreetingBytesSent() const;   // of the greeting without end, taken by the client
    int Finishes() const;
    QByteArray LegacyImage() const;     // blocks of the older protocol, as sent
    bool LegacyEnded() const;
    QByteArray LegacyHeader() const;

private:
    class Worker;
    QThread thread_;
    Worker *worker_;
    quint16 uploadPort_ = 0, statusPort_ = 0, legacyPort_ = 0;
};

}  // namespace vantorel::test
