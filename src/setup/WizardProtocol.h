#pragma once
// The set-up wizard's Wi-Fi credential frames. Texts go to the controller as UTF-8 and are
// checked strictly: nothing is cut, a text that does not fit is refused.
#include "common/BiText.h"

#include <QByteArray>
#include <QString>

namespace vantorel {

// The wizard's steps, in the order the user meets them.
enum class TWizardStep { wsWelcome, wsMethod, wsConnect, wsRegistration, wsWifi, wsInternet, wsDone };

// Where the wizard goes once the server has answered whether the EID has an account. The
// connection method does not matter.
TWizardStep NextStepAfterAccountCheck(bool useUsb, bool registered, bool wifiConfigured);

inline constexpr int kAccessPointFrameSize = 80;
inline constexpr int kUsbCredentialsFrameSize = 63;
inline constexpr int kUsbNetworkFrameSize = 63;

// True when the SSID and password can be sent; otherwise false with the message set.
bool ValidateWifiCredentials(const QString &ssid, const QString &password, TBiText &message);
// Throws std::invalid_argument with the English message when the credentials are refused.
void CheckWifiCredentials(const QString &ssid, const QString &password);

// Writes the UTF-8 bytes of `text` into `bytes` from `offset` on; throws std::out_of_range when
// they do not fit.
void PutUtf8(QByteArray &bytes, int offset, const QString &text);

// "SECO" frame for the access point, automatic addressing, server mode.
QByteArray BuildAccessPointFrame(const QString &ssid, const QString &password);
// USB frame 0x82: addressing 2 (automatic), SSID, password.
QByteArray BuildUsbCredentialsFrame(const QString &ssid, const QString &password);
// USB frame 0x83 asking for automatic addressing.
QByteArray BuildUsbNetworkFrame();

}  // namespace vantorel
