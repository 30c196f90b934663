/*
 * Decodes the controller's scan answer. CheckScanHeader checks and unpacks the 6 header bytes, and
 * ParseScanRecords then walks the payload using the header's count and status, throwing at the
 * first inconsistency. AuthModeName turns the auth code of a record into display text.
 * IsSupportedSSID is a separate check on a decoded name.
 */
#include "setup/WiFiScanProtocol.h"

#include <QStringDecoder>
#include <stdexcept>

namespace vantorel {

QString CheckScanHeader(const QByteArray &header, TScanHeader &out)
{
    out = {};
    if (header.size() != kScanHeaderSize || quint8(header[0]) != 0xA1 || quint8(header[1]) != 0xA2)
        return QStringLiteral("Invalid scan response");
    // The length is big-endian: bytes 01 2C give 300.
    out.PayloadLength = (quint8(header[2]) << 8) | quint8(header[3]);
    out.Count = quint8(header[4]);
    out.Status = quint8(header[5]);
    // Device error statuses are tested before the limits, so their specific text wins even when
    // the length or count is also out of range.
    switch (out.Status) {
    case 0xE1: return QStringLiteral("Device scan failed");
    case 0xE2: return QStringLiteral("Device scan response overflow");
    case 0xE3: return QStringLiteral("Invalid device scan data");
    default: break;
    }
    if (out.PayloadLength > kMaxScanPayload || out.Count > kMaxScanNetworks || out.Status != 6)
        return QStringLiteral("Unsupported scan response");
    return {};
}

QVector<TScannedNetwork> ParseScanRecords(const QByteArray &payload, int count, int status)
{
    // The header limits are checked again here, so values that never went through CheckScanHeader
    // are also refused.
    if (count < 0 || count > kMaxScanNetworks || payload.size() > kMaxScanPayload || status != 6)
        throw std::runtime_error("Invalid scan header");
    QVector<TScannedNetwork> networks;
    networks.reserve(count);
    qsizetype pos = 0;
    for (int i = 0; i < count; ++i) {
        // A record is a length byte n (0..32), n SSID bytes, an auth byte and a signed RSSI byte,
        // 3 + n bytes in all. For example, 02 'a' 'b' 03 C4 is the SSID "ab" with auth 3 and RSSI
        // -60, and it advances pos by 5.
        if (payload.size() - pos < 1) throw std::runtime_error("Incomplete network record");
        const int ssidLength = quint8(payload[pos]);
        if (ssidLength > 32) throw std::runtime_error("SSID too long");
        if (payload.size() - pos - 1 < ssidLength + 2)
            throw std::runtime_error("Incomplete network record");
        const QByteArray ssidBytes = payload.mid(pos + 1, ssidLength);
        const int auth = quint8(payload[pos + 1 + ssidLength]);
        const int rssi = qint8(payload[pos + 2 + ssidLength]);
        pos += 3 + ssidLength;
        // RSSI must lie in -127..0.
        if (rssi == -128 || rssi > 0) throw std::runtime_error("Invalid RSSI");
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString ssid = decode(ssidBytes);
        // The decoder's error flag and a round trip back to UTF-8 together refuse any SSID bytes
        // that would not come back unchanged.
        if (decode.hasError() || ssid.toUtf8() != ssidBytes)
            throw std::runtime_error("Invalid SSID encoding");
        networks.append({ssid, auth, rssi});
    }
    // Bytes left after the last counted record make the whole answer invalid.
    if (pos != payload.size()) throw std::runtime_error("Unexpected scan data");
    return networks;
}

QString AuthModeName(int auth)
{
    static const char *const names[] = {"OPEN",     "WEP",      "WPA-PSK",   "WPA2-PSK", "WPA/WPA2",
                                        "WPA2-EAP", "WPA3-PSK", "WPA2/WPA3", "WAPI",     "OWE"};
    // Codes past the table, such as 12, become "AUTH 12".
    if (auth >= 0 && auth < int(std::size(names))) return QString::fromLatin1(names[auth]);
    return QStringLiteral("AUTH ") + QString::number(auth);
}

bool IsSupportedSSID(const QString &ssid)
{
    // Since only ASCII passes the loop, the UTF-16 size checked here equals the character count.
    if (ssid.isEmpty() || ssid.size() > 30) return false;
    for (QChar c : ssid) {
        const char16_t u = c.unicode();
        if (u < 32 || u > 126 || u == u'"' || u == u'\\') return false;
    }
    return true;
}

}  // namespace vantorel
