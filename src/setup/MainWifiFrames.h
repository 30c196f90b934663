#pragma once
// The main window's Wi-Fi set-up frames: the wizard's credentials, checked by the same rules and
// sent as the same UTF-8 bytes, with an optional static address. Every text is held to its field.
#include <QByteArray>
#include <QString>
#include <array>

namespace vantorel {

inline constexpr int kMainUsbNetworkFrameSize = 30;

// "a.b.c.d" to four bytes. Throws std::invalid_argument: "Niepoprawny format adresu IP" unless
// there are exactly four parts, a conversion error for a part that is not a whole number, and
// "Invalid IP: " + text for a part outside 0..255.
std::array<quint8, 4> ParseIPv4(const QString &text);

// "SECO" frame for the access point (80 bytes). Credentials the wizard's rules refuse throw
// std::invalid_argument with the English refusal. Both address texts are parsed whatever the
// addressing, so a malformed one throws like ParseIPv4.
QByteArray BuildMainAccessPointFrame(const QString &ssid, const QString &password,
                                     const QString &ipText, const QString &gatewayText,
                                     bool dynamicIp, bool serverMode);
// USB frame 0x82 (63 bytes); refused credentials throw as above.
QByteArray BuildMainUsbCredentialsFrame(const QString &ssid, const QString &password,
                                        bool staticIp);
// USB frame 0x83 (30 bytes): the address as text, then the gateway's numbers one byte each.
QByteArray BuildMainUsbNetworkFrame(const QString &ipText, const QString &gatewayText,
                                    bool staticIp);

}  // namespace vantorel
