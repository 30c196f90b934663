#pragma once
// The Wi-Fi module's framed firmware upload: 276-byte "U2BL" requests with a session number
// and CRC-32, 20-byte "U2AK" acknowledgements, a status query "U2ST" on its own connection,
// and block recovery within a 10-second window after a lost connection. Numbers on the wire
// are little-endian.
#include <QByteArray>
#include <QString>

class QTcpSocket;

namespace vantorel {

class Clock;

// Standard CRC-32 (reflected 0xEDB88320, initial and final XOR 0xFFFFFFFF); 0 for no bytes.
quint32 Crc32(const char *data, qsizetype count);
inline quint32 Crc32(const QByteArray &bytes) { return Crc32(bytes.constData(), bytes.size()); }

void PutLE16(QByteArray &bytes, int offset, quint16 value);
void PutLE32(QByteArray &bytes, int offset, quint32 value);
quint32 GetLE32(const QByteArray &bytes, int offset);

inline constexpr int kUploadFrameSize = 276;
inline constexpr int kUploadAckSize = 20;
inline constexpr int kUploadBlockSize = 256;
inline constexpr int kStatusQuerySize = 12;
inline constexpr int kStatusReplySize = 20;
inline const QByteArray kUploadGreeting = QByteArrayLiteral("VTR-UPLOAD-2");

enum class TUploadCommand : quint8 { Start = 1, Block = 2, Finish = 3 };

// A request frame; `count` (0..256) bytes of `data` are sent, the rest is zero.
QByteArray BuildUploadFrame(quint32 session, TUploadCommand command, quint32 offset,
                            const char *data, int count);
// The next offset of an acknowledgement for `session`; throws std::runtime_error otherwise
// ("Invalid upload acknowledgement", "Upload acknowledgement CRC/session mismatch",
// "ESP upload status <n>").
quint32 ParseUploadAck(const QByteArray &ack, quint32 session);

QByteArray BuildStatusQuery(quint32 session);
// True with percent and state when the reply is a good "U2ST" for `session`, percent at most
// 100 and state below 5.
bool ParseStatusReply(const QByteArray &reply, quint32 session, int &percent, int &state);

class TFirmwareUploadV2 {
public:
    static constexpr quint16 kDefaultUploadPort = 3233;
    static constexpr quint16 kDefaultStatusPort = 3234;
    static constexpr int kRecoveryWindowMs = 10000;

    // `client` is borrowed and used on the calling thread only.
    TFirmwareUploadV2(QTcpSocket &client, const QString &host, Clock &clock,
                      quint16 uploadPort = kDefaultUploadPort,
                      quint16 statusPort = kDefaultStatusPort);

    bool Detect();
    void Start(quint32 total);
    void SendBlock(const char *data, int count);
    bool QueryProgress(int &percent, int &state);
    void Finish();

    quint32 Session() const { return FSession; }
    quint32 Offset() const { return FOffset; }
    void SetRecoveryWindowMs(int ms) { FRecoveryWindowMs = ms; }

private:
    int RemainingTimeout() const;
    void Reconnect();
    quint32 Exchange(TUploadCommand command, quint32 offset, const char *data, int count);

    QTcpSocket &FClient;
    QString FHost;
    Clock &FClock;
    quint16 FUploadPort;
    quint16 FStatusPort;
    int FRecoveryWindowMs = kRecoveryWindowMs;
    int FReadTimeoutMs = 1000;
    qint64 FDeadline = 0;
    quint32 FSession = 0;
    quint32 FTotal = 0;
    quint32 FOffset = 0;
};

}  // namespace vantorel
