#pragma once
// Which characters of the home network's name and password a controller can take. The set-up
// wizard and the options tab's Wi-Fi set-up refuse the same ones; the options tab sends one byte
// per character and so refuses, besides, every character one byte cannot carry.
#include "common/BiText.h"

#include <QString>
#include <optional>

namespace vantorel {

enum class TWifiTextEncoding { Utf8, OneBytePerCharacter };

// The refusal for the first character that cannot be sent; nullopt when all can.
std::optional<TBiText> WifiCharacterRefusal(const QString &ssid, const QString &password,
                                            TWifiTextEncoding encoding);

}  // namespace vantorel
