/*
 * Pure helpers for the set-up wizard. They choose the step after the account check, validate Wi-Fi
 * credentials, and lay out the fixed-size, zero-filled frames sent to the controller. Each
 * credential frame builder checks the credentials first and writes its texts with PutUtf8, so a
 * refused or oversized text throws instead of producing a frame.
 */
#include "setup/WizardProtocol.h"

#include "setup/WifiCredentialRules.h"

#include <stdexcept>

namespace vantorel {

TWizardStep NextStepAfterAccountCheck(bool /*useUsb*/, bool registered, bool wifiConfigured)
{
    // Registration comes first whatever the Wi-Fi state; only a registered account that already
    // has Wi-Fi configured goes straight to wsDone.
    if (!registered) return TWizardStep::wsRegistration;
    return wifiConfigured ? TWizardStep::wsDone : TWizardStep::wsWifi;
}

bool ValidateWifiCredentials(const QString &ssid, const QString &password, TBiText &message)
{
    const std::optional<TBiText> refusal = WifiCredentialRefusal(ssid, password);
    if (refusal) message = *refusal;
    return !refusal;
}

void CheckWifiCredentials(const QString &ssid, const QString &password)
{
    TBiText message;
    if (!ValidateWifiCredentials(ssid, password, message))
        throw std::invalid_argument(message.en.toStdString());
}

void PutUtf8(QByteArray &bytes, int offset, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The size is counted in UTF-8 bytes, not characters: "ł" takes two bytes, so a text of 30
    // characters can need more than 30 bytes.
    if (offset < 0 || offset + utf8.size() > bytes.size())
        throw std::out_of_range("UTF-8 text does not fit its field");
    for (qsizetype i = 0; i < utf8.size(); ++i) bytes[offset + i] = utf8[i];
}

QByteArray BuildAccessPointFrame(const QString &ssid, const QString &password)
{
    CheckWifiCredentials(ssid, password);
    QByteArray frame(kAccessPointFrameSize, '\0');
    PutUtf8(frame, 0, QStringLiteral("SECO"));
    PutUtf8(frame, 4, ssid);
    PutUtf8(frame, 34, password);
    frame[71] = 1;  // automatic addressing
    frame[72] = 1;  // server mode
    return frame;
}

QByteArray BuildUsbCredentialsFrame(const QString &ssid, const QString &password)
{
    CheckWifiCredentials(ssid, password);
    QByteArray frame(kUsbCredentialsFrameSize, '\0');
    frame[0] = char(0x82);
    frame[1] = 2;
    PutUtf8(frame, 2, ssid);
    PutUtf8(frame, 32, password);
    return frame;
}

QByteArray BuildUsbNetworkFrame()
{
    QByteArray frame(kUsbNetworkFrameSize, '\0');
    frame[0] = char(0x83);
    frame[1] = 2;
    PutUtf8(frame, 2, QStringLiteral("0.0.0.0"));
    return frame;
}

}  // namespace vantorel
