#pragma once
// The one rule set for the home network's name and password, whichever path sends them (the
// set-up wizard or the options tab's Wi-Fi set-up, over USB or the access point). Every path
// sends the texts as UTF-8 and the frames' fields are counted in bytes, so a text's UTF-8 length
// is what must fit. Nothing is cut: a text that does not fit is refused.
#include "common/BiText.h"

#include <QString>
#include <optional>

namespace vantorel {

inline constexpr int kWifiTextMaxBytes = 29;
inline constexpr int kWifiPasswordMinBytes = 8;

// The refusal of the first rule the credentials break; nullopt when they may be sent.
std::optional<TBiText> WifiCredentialRefusal(const QString &ssid, const QString &password);

}  // namespace vantorel
