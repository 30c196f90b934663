#pragma once
// The controller's answer to the network scan request "NET2": a 6-byte header (A1 A2, payload
// length, network count, status) and a payload of length-prefixed SSID records.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace vantorel {

struct TScannedNetwork {
    QString SSID;
    int Auth = 0;
    int RSSI = 0;
    bool operator==(const TScannedNetwork &) const = default;
};

inline constexpr int kScanHeaderSize = 6;
inline constexpr int kMaxScanPayload = 1500;
inline constexpr int kMaxScanNetworks = 30;

struct TScanHeader {
    int PayloadLength = 0;
    int Count = 0;
    int Status = 0;
};

// Checks the 6 header bytes in the controller's order; empty on success, else the error text
// ("Invalid scan response", "Device scan failed", ...).
QString CheckScanHeader(const QByteArray &header, TScanHeader &out);

// The payload's records. Throws std::runtime_error with the record error's text.
QVector<TScannedNetwork> ParseScanRecords(const QByteArray &payload, int count, int status);

// "OPEN", "WPA2-PSK", ... or "AUTH " + the code.
QString AuthModeName(int auth);
// 1..30 printable ASCII characters other than the double quote and the backslash.
bool IsSupportedSSID(const QString &ssid);

}  // namespace vantorel
