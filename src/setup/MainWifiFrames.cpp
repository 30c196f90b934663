/*
 * Turns the set-up form's texts into the byte frames the controller takes. ParseIPv4 checks a
 * dotted address strictly and throws on anything else. The access-point frame stores both parsed
 * addresses as four bytes each at fixed offsets, while the USB network frame copies the address
 * text byte by byte and reads the gateway numbers leniently.
 */
#include "setup/MainWifiFrames.h"

#include "common/NumFmt.h"
#include "setup/WizardProtocol.h"

#include <QStringList>
#include <stdexcept>

namespace vantorel {

namespace {

// Low byte of each code unit of an address text, at most `width` of them, from `offset` on.
void PutLowBytes(QByteArray &frame, int offset, int width, const QString &text)
{
    // Longer texts are cut at `width`, and shorter ones leave the frame's zeros after them.
    const int n = int(qMin<qsizetype>(width, text.size()));
    for (int i = 0; i < n; ++i) frame[offset + i] = char(text.at(i).unicode() & 0xFF);
}

}  // namespace

std::array<quint8, 4> ParseIPv4(const QString &text)
{
    // KeepEmptyParts makes "1.2.3." four parts, one of them empty, so the empty part reaches the
    // number check instead of the count check.
    const QStringList parts = text.split(u'.', Qt::KeepEmptyParts);
    if (parts.size() != 4) throw std::invalid_argument("Niepoprawny format adresu IP");
    std::array<quint8, 4> result{};
    for (int i = 0; i < 4; ++i) {
        const auto value = NumFmt::ParseInt(parts[i]);
        if (!value)
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a valid integer value").arg(parts[i]).toStdString());
        // Wrapping 300 to 44 would configure an address the user never typed.
        if (*value < 0 || *value > 255)
            throw std::invalid_argument(("Invalid IP: " + text).toStdString());
        result[i] = quint8(*value);
    }
    return result;
}

QByteArray BuildMainAccessPointFrame(const QString &ssid, const QString &password,
                                     const QString &ipText, const QString &gatewayText,
                                     bool dynamicIp, bool serverMode)
{
    CheckWifiCredentials(ssid, password);
    const auto ip = ParseIPv4(ipText);
    const auto gateway = ParseIPv4(gatewayText);
    QByteArray frame(kAccessPointFrameSize, '\0');
    // The tag is at 0, the SSID from 4, the password from 34, the address bytes at 63..66, the
    // gateway at 67..70 and the flags at 71 and 72; the rest stays zero.
    frame.replace(0, 4, "SECO");
    PutUtf8(frame, 4, ssid);
    PutUtf8(frame, 34, password);
    for (int i = 0; i < 4; ++i) {
        frame[63 + i] = char(ip[i]);
        frame[67 + i] = char(gateway[i]);
    }
    frame[71] = dynamicIp ? 1 : 0;
    frame[72] = serverMode ? 1 : 0;
    return frame;
}

QByteArray BuildMainUsbCredentialsFrame(const QString &ssid, const QString &password,
                                        bool staticIp)
{
    CheckWifiCredentials(ssid, password);
    QByteArray frame(kUsbCredentialsFrameSize, '\0');
    frame[0] = char(0x82);
    frame[1] = staticIp ? 1 : 2;
    PutUtf8(frame, 2, ssid);
    PutUtf8(frame, 32, password);
    return frame;
}

QByteArray BuildMainUsbNetworkFrame(const QString &ipText, const QString &gatewayText,
                                    bool staticIp)
{
    QByteArray frame(kMainUsbNetworkFrameSize, '\0');
    frame[0] = char(0x83);
    frame[1] = staticIp ? 1 : 2;
    PutLowBytes(frame, 2, 18, ipText);
    const QStringList parts = gatewayText.split(u'.', Qt::KeepEmptyParts);
    // Gateway bytes fill offsets 20 up to the frame's end, 10 at most. A part that does not parse
    // gives 0, and a larger number keeps its low byte, so 300 becomes 44.
    const int n = int(qMin<qsizetype>(parts.size(), kMainUsbNetworkFrameSize - 20));
    for (int i = 0; i < n; ++i) {
        const auto value = NumFmt::ParseInt(parts[i]);
        frame[20 + i] = char(value ? (*value & 0xFF) : 0);
    }
    return frame;
}

}  // namespace vantorel
