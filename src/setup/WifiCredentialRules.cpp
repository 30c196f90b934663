#include "setup/WifiCredentialRules.h"

#include <QList>

namespace vantorel {

namespace {

// The controller's firmware stores the texts in a quoted command: quotes, backslashes and
// control characters would break it.
bool FirmwareRefuses(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 34 || u == 92 || u == 127) return true;
    }
    return false;
}

// The first character above U+00FF, whole (a pair of surrogates is one character).
std::optional<QString> BeyondOneByte(const QString &text)
{
    for (const char32_t u : text.toUcs4())
        if (u > 0xFF) return QString::fromUcs4(&u, 1);
    return std::nullopt;
}

}  // namespace

std::optional<TBiText> WifiCharacterRefusal(const QString &ssid, const QString &password,
                                            TWifiTextEncoding encoding)
{
    if (FirmwareRefuses(ssid) || FirmwareRefuses(password))
        return TBiText{QStringLiteral("Obecne firmware nie obsluguje cudzyslowu, ukosnika wstecznego "
                                      "ani znakow sterujacych w danych Wi-Fi."),
                       QStringLiteral("Current firmware does not support double quotes, backslashes "
                                      "or control characters in Wi-Fi credentials.")};
    if (encoding == TWifiTextEncoding::Utf8) return std::nullopt;
    if (const std::optional<QString> c = BeyondOneByte(ssid))
        return TBiText{QStringLiteral("Nazwa sieci SSID zawiera znak „%1”, którego nie można wysłać: ta "
                                      "konfiguracja przesyła jeden bajt na znak (znaki do U+00FF). Zmień "
                                      "nazwę albo użyj kreatora konfiguracji.")
                           .arg(*c),
                       QStringLiteral("The network name SSID holds the character \u201c%1\u201d, which cannot be "
                                      "sent: this set-up sends one byte per character (characters up to "
                                      "U+00FF). Change the name or use the configuration wizard.")
                           .arg(*c)};
    // The password is masked on screen; its characters are not repeated here.
    if (BeyondOneByte(password))
        return TBiText{QStringLiteral("Hasło do Wi-Fi zawiera znak, którego nie można wysłać: ta "
                                      "konfiguracja przesyła jeden bajt na znak (znaki do U+00FF). Zmień "
                                      "hasło albo użyj kreatora konfiguracji."),
                       QStringLiteral("The Wi-Fi password holds a character that cannot be sent: this "
                                      "set-up sends one byte per character (characters up to U+00FF). "
                                      "Change the password or use the configuration wizard.")};
    return std::nullopt;
}

}  // namespace vantorel
