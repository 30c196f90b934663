#pragma once
// Firmware upload through the Wi-Fi module: the Intel HEX check of the image, the older upload
// protocol on the module's port 80 (each send answered AA and the XOR of what was sent), and
// the wait for the module's programming result.
#include <QByteArray>
#include <QString>
#include <functional>

class QTcpSocket;

namespace vantorel {

class Clock;

enum class TProgrammingResult { prSuccess, prDeviceError, prUnknown };

// True when the file is an Intel HEX image for the controller's flash that leaves the
// protected EEPROM sector alone; otherwise false with `error` set.
bool ValidateIntelHexFile(const QString &fileName, QString &error);
// The same check on the file's contents.
bool ValidateIntelHexText(const QByteArray &contents, QString &error);

// Progress frames A0 77 percent state, found in a byte stream through a 4-byte window.
class TProgressFrameWindow {
public:
    // True when the byte completes a frame (the window then empties).
    bool Push(quint8 byte, int &percent, int &state);
    static bool IsProgressFrame(const quint8 *four);

private:
    quint8 bytes_[4] = {};
    int held_ = 0;
};

// The older upload protocol on the module's port 80.
class TLegacyUploadClient {
public:
    static constexpr quint16 kDefaultPort = 80;

    // `onNotConnected` is told of each failed connect attempt (for the status line).
    TLegacyUploadClient(QTcpSocket &client, const QString &host, quint16 port, Clock &clock,
                        std::function<void()> onNotConnected = {});

    // Connects, retrying once a second for up to about 10 s; throws std::runtime_error
    // "Unable to connect to host after multiple attempts." when it never succeeds.
    void SetupTCPClient();
    // One send and its `replyBytes`-byte answer within `timeoutMs`; false with LastError() set.
    bool SendDataTCPClient(const QByteArray &bytes, int replyBytes, int timeoutMs);

    QString LastError() const { return FLastTCPError; }
    bool WifiConnected() const { return FWifiConnected; }

private:
    QTcpSocket &FClient;
    QString FHost;
    quint16 FPort;
    Clock &FClock;
    std::function<void()> FOnNotConnected;
    QString FLastTCPError;
    bool FWifiConnected = false;
};

using TProgressQuery = std::function<bool(int &percent, int &state)>;
// Best percent so far and whether progress has stalled.
using TProgressDisplay = std::function<void(int percent, bool stalled)>;

// Waits on the upload connection's progress frames and, when given, the status query (every
// `pollMs`), until the module reports success or failure, or `giveUpMs` pass without progress.
TProgrammingResult WaitForProgrammingResult(QTcpSocket *client, const TProgressQuery &query,
                                            const TProgressDisplay &progress, int giveUpMs,
                                            int pollMs, int stallMs, Clock &clock);

}  // namespace vantorel
