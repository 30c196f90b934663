#pragma once
// A controller as the set-up and maintenance functions meet it directly: its USB serial link,
// its configuration access point and its Wi-Fi module's upload ports. The frames are written
// from the controller's own field tables, so the program's codecs are checked against an
// independent view. No I/O here: bytes in, reply bytes out, events for the log.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace vantorel::sim {

struct TDeviceIdentity {
    qint32 eid = 70010;
    int model = 7;
    int firmware = 120;             // the extended field carries it; byte 7 its low byte
    quint32 wifiFirmware = 0x010402;  // 1.4.2
};

struct TSeenNetwork {
    QByteArray ssid;  // UTF-8, empty for a hidden network
    int auth = 0;     // 0 open, 3 WPA2-PSK, ...
    int rssi = 0;     // dBm, -127..-1
};

// What the controller knows of itself and sees around it.
struct TDeviceProfile {
    TDeviceIdentity identity;
    QByteArray moduleType;   // the Wi-Fi module's identification text
    QList<TSeenNetwork> networks;
    QByteArray pin = "1234";  // four digits
};

// The demo's controller: a new one, not yet registered to any account.
TDeviceProfile DefaultDeviceProfile();

// 20 bytes; header 76 11 on the serial link, C1 B2 on the access point.
QByteArray IdentityFrame(const TDeviceIdentity &id, bool accessPoint);
// Reply to "NET2": header A1 A2, payload length, count, status 6, then the records.
QByteArray ScanReply(const QList<TSeenNetwork> &networks);
// The module type text in 34-byte frames 75 11, 30 text bytes each.
QByteArray ModuleTypeReply(const QByteArray &text);

// Standard CRC-32 (reflected 0xEDB88320), as the Wi-Fi module's upload frames carry it.
quint32 Crc32(const QByteArray &bytes);

using TEventSink = std::function<void(const QJsonObject &)>;

// The controller's end of the serial link. Requests are told apart by their first bytes; the
// network frame 83 comes 63 bytes long from the wizard and 30 from the main window, so a 30-byte
// one is taken only once the line has gone quiet.
class TSerialSide {
public:
    TSerialSide(TDeviceProfile &profile, TEventSink events);

    // Adds received bytes; returns the replies to every request now complete.
    QByteArray Receive(const QByteArray &bytes);
    // The line has been quiet: a short network frame waiting is taken.
    QByteArray Quiet();
    // True while the buffer holds a frame that Quiet() would complete.
    bool WaitsForQuiet() const;

private:
    QByteArray Drain(bool quiet);
    QByteArray Answer(const QByteArray &frame);

    TDeviceProfile &profile_;
    TEventSink events_;
    QByteArray buffer_;
    QByteArray pendingSsid_;  // from the credentials frame, until the network frame
};

// One connection to the configuration access point.
class TAccessPointSession {
public:
    TAccessPointSession(const TDeviceProfile &profile, TEventSink events);

    // Adds received bytes; returns the replies. `close` becomes true on a request it does not
    // know: the controller hangs up.
    QByteArray Receive(const QByteArray &bytes, bool &close);

private:
    const TDeviceProfile &profile_;
    TEventSink events_;
    QByteArray buffer_;
};

// The Wi-Fi module's framed upload: "U2BL" frames of 276 bytes answered "U2AK", the programming
// transition AA 46 after the finish. Shared by every connection, as the module holds one image.
class TUploadModule {
public:
    explicit TUploadModule(TEventSink events);

    static QByteArray Greeting();  // "VTR-UPLOAD-2\r\n"
    static constexpr int kFrameSize = 276;
    static constexpr int kStatusQuerySize = 12;

    // One request frame; the reply bytes. `finished` becomes true when it ended the transfer:
    // programming starts.
    QByteArray Frame(const QByteArray &frame, bool &finished);
    // Programming moves on by one step: the progress frame A0 77 for the upload connection,
    // empty once it is done.
    QByteArray ProgrammingStep();
    bool Programming() const { return programming_; }
    // Reply to one 12-byte "U2ST" query; empty for a query that is not one.
    QByteArray Status(const QByteArray &query) const;

private:
    static QByteArray Ack(quint32 session, quint32 next, quint32 status);

    TEventSink events_;
    quint32 session_ = 0;
    quint32 total_ = 0;
    QByteArray image_;
    bool programming_ = false;
    int percent_ = 0;
    int state_ = 0;  // as the status port reports it: 0 idle, 2 programming, 3 done
};

}  // namespace vantorel::sim
