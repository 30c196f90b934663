/*
 * Decides whether a home network name and password may be sent, returning the bilingual refusal of
 * the first rule they break. The checks run in a fixed order: the broken-text checks of both
 * texts, the name's UTF-8 byte count, the password's byte count, and then the firmware's forbidden
 * characters.
 */
#include "setup/WifiCredentialRules.h"

#include "common/TypedText.h"

namespace vantorel {

namespace {

// The controller's firmware stores the texts in a quoted command: quotes, backslashes and control
// characters, C0 and C1 alike, would break it.
bool FirmwareRefuses(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The refused codes are C0 controls below 32, the double quote (34), the backslash (92),
        // and DEL plus the C1 controls (127..159).
        if (u < 32 || u == 34 || u == 92 || (u >= 127 && u <= 159)) return true;
    }
    return false;
}

}  // namespace

std::optional<TBiText> WifiCredentialRefusal(const QString &ssid, const QString &password)
{
    // First: the byte counts of a broken text are those of what it would become.
    if (std::optional<TBiText> refusal =
            BrokenTextRefusal(ssid, {QStringLiteral("Nazwa sieci"), QStringLiteral("Network name")}))
        return refusal;
    // The password is examined only after the name has passed the same check, so a refusal names
    // one field.
    if (std::optional<TBiText> refusal =
            BrokenTextRefusal(password, {QStringLiteral("Haslo Wi-Fi"), QStringLiteral("Wi-Fi password")}))
        return refusal;
    // Limits count UTF-8 bytes, not characters. For example, "Łódź" is 4 characters but 7 bytes,
    // because Ł, ó and ź take 2 bytes each.
    const qsizetype ssidBytes = ssid.toUtf8().size();
    if (ssidBytes < 1 || ssidBytes > kWifiTextMaxBytes)
        return TBiText{QStringLiteral("Nazwa sieci musi miec 1-29 bajtow UTF-8. Polskie litery "
                                      "zajmuja wiecej niz jeden bajt."),
                       QStringLiteral("Network name must be 1-29 UTF-8 bytes. Non-ASCII characters "
                                      "use more than one byte.")};
    const qsizetype passwordBytes = password.toUtf8().size();
    // An empty password passes and means an open network. A 7-byte password is refused, while
    // 8..29 bytes are accepted.
    if (passwordBytes != 0 && (passwordBytes < kWifiPasswordMinBytes || passwordBytes > kWifiTextMaxBytes))
        return TBiText{QStringLiteral("Haslo Wi-Fi musi miec 8-29 bajtow UTF-8 albo byc puste dla "
                                      "sieci otwartej."),
                       QStringLiteral("Wi-Fi password must be 8-29 UTF-8 bytes, or empty for an open "
                                      "network.")};
    // The character rule comes after the length rules, so a text that is both too long and
    // contains a quote gets the length message.
    if (FirmwareRefuses(ssid) || FirmwareRefuses(password))
        return TBiText{QStringLiteral("Obecne firmware nie obsluguje cudzyslowu, ukosnika wstecznego "
                                      "ani znakow sterujacych w danych Wi-Fi."),
                       QStringLiteral("Current firmware does not support double quotes, backslashes "
                                      "or control characters in Wi-Fi credentials.")};
    return std::nullopt;
}

}  // namespace vantorel
