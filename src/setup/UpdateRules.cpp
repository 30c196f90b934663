/*
 * Builds bilingual texts, colours and on/off decisions for the update window and button from plain
 * values, keeping no state. Flag strings are indexed from 0 for the 1-based character positions
 * named in comments, so flags[5] is character 6. The version table's digit texts become dotted
 * versions here, and the firmware colour compares text forms.
 */
#include "setup/UpdateRules.h"

#include "monitoring/FirmwareVersionInfo.h"
#include "setup/UpdateCheck.h"

namespace vantorel {

QString GridVersionText(const QString &digits)
{
    // "533" gives "5.33", while "5" or "" gives "0".
    if (!GridVersionKnown(digits)) return QStringLiteral("0");
    return digits.left(1) + QLatin1Char('.') + digits.mid(1);
}

bool FirmwareRowOffered(const QString &digits, const QString &file)
{
    QString name;
    // Only the success of LocalFileName counts; the name it fills is dropped. It is not called
    // when the digits are too short.
    return GridVersionKnown(digits) && LocalFileName(file, name);
}

TFirmwareAvailability FirmwareAvailability(int firmwareVer)
{
    const TBiText tooLow{QStringLiteral("Zbyt niska wersja firmware. AutoUpdate niedostępny."),
                         QStringLiteral("Firmware version is too low. AutoUpdate is unavailable.")};
    auto below = [&](const QString &minimum) {
        return TBiText{tooLow.pl + QStringLiteral("\r\nZaktualizuj oprogramowanie ręcznie do minimalnej wersji ") +
                           minimum + QLatin1Char('.'),
                       tooLow.en + QStringLiteral("\r\nUpdate the software manually to at least version ") +
                           minimum + QLatin1Char('.')};
    };
    // An unknown firmware disables the grid with an empty text.
    if (firmwareVer == 0) return {false, {}};
    const int major = VersionMajor(firmwareVer);
    // Any major other than 4, 5 or 6 enables the grid. Major 5 below 5.33, for example 5.20, gets
    // the too-low text plus the manual-update line naming 5.33.
    if (major == 4) return {false, tooLow};
    if (major == 5 && !VersionAtLeast(firmwareVer, 5, 33)) return {false, below(QStringLiteral("5.33"))};
    if (major == 6 && !VersionAtLeast(firmwareVer, 6, 13)) return {false, below(QStringLiteral("6.13"))};
    return {true, {}};
}

TAppVersionLine AppVersionLine(int versionNr, int newver, const QString &vername,
                               const QString &versionString)
{
    // Strictly older: an equal number offers no download, and the line names the local
    // versionString rather than vername.
    if (versionNr < newver)
        return {{QStringLiteral("Nowa wersja ") + vername + QStringLiteral(" dostępna. Pobrać?"),
                 QStringLiteral("New version ") + vername + QStringLiteral(" available. Download?")},
                true};
    return {{QStringLiteral("Najnowsza wersja to ") + versionString +
                 QStringLiteral(". Już używasz najnowszej wersji."),
             QStringLiteral("Latest version is ") + versionString +
                 QStringLiteral(". You are using the latest version.")},
            false};
}

TBiText CurrentFirmwareText(int firmwareVer)
{
    const QString v = VersionText(firmwareVer);
    return {QStringLiteral("Aktualnie:\r\n") + v, QStringLiteral("Current:\r\n") + v};
}

quint32 CurrentFirmwareColour(int firmwareVer, const QString &row0Digits)
{
    // The current firmware counts as current only when its VersionText matches GridVersionText
    // exactly, for example "5.33" against row digits "533".
    return VersionText(firmwareVer) == GridVersionText(row0Digits) ? kColourCurrent : kColourOutdated;
}

TBiText WiFiFirmwareText(const QString &versionWithFlash)
{
    return {QStringLiteral("Aktualna wersja firmware modułu Wi-Fi: ") + versionWithFlash,
            QStringLiteral("Actual Wi-Fi module firmware version: ") + versionWithFlash};
}

quint32 WiFiFirmwareColour(const QString &wifiFirmwareVersion, const QString &espVer)
{
    // An exact string comparison, with no parsing of the version parts.
    return wifiFirmwareVersion == espVer ? kColourCurrent : kColourOutdated;
}

TBiText FirmwareChoiceText(const QString &what)
{
    return {QStringLiteral("Wybrano ") + what + QStringLiteral(" Czy napewno pobrac i wgrac Firmware ?"),
            QStringLiteral("Selected ") + what +
                QStringLiteral(" Are you sure you want to download and install the firmware?")};
}

TBiText WiFiModuleCellText(const QString &espVer)
{
    // A version of one character or none gives empty texts, which EspChoice treats as no choice.
    if (!WiFiModuleRowOffered(espVer)) return {};
    return {QStringLiteral("Wersja modułu Wi-Fi: ") + espVer, QStringLiteral("Wi-Fi module version: ") + espVer};
}

TEspChoice EspChoice(const TBiText &cell, const QString &wifiFirmwareVersion)
{
    const QString invalid = QStringLiteral("0.0.0");
    // "0.0.0" takes precedence over any cell: the button stays disabled and the manual-update
    // message is shown.
    if (wifiFirmwareVersion == invalid)
        return {false,
                {QStringLiteral("Firmware ") + wifiFirmwareVersion + QStringLiteral(" nieprawidlowy !!! Zaktualizuj recznie."),
                 QStringLiteral("Firmware ") + wifiFirmwareVersion + QStringLiteral(" Incerrect !!! Update manual.")}};
    // Each language's prompt is built from that language's cell. Otherwise the empty text keeps
    // the label and the button stays disabled.
    if (cell.pl.size() > 1) return {true, {FirmwareChoiceText(cell.pl).pl, FirmwareChoiceText(cell.en).en}};
    return {};
}

bool ExpansionUpdateAvailable(bool loginOK, bool serverMode, const QString &login,
                              int liveFirmwareVer)
{
    // The major version must be 7 or higher, and a login of only spaces counts as empty.
    return loginOK && serverMode && !login.trimmed().isEmpty() && VersionMajor(liveFirmwareVer) > 6;
}

QString X4VersionText(const QString &statusText)
{
    // "a_X4V=1.2.3;b" gives "1.2.3". Only the first marker is read.
    const QString marker = QStringLiteral("_X4V=");
    const qsizetype at = statusText.indexOf(marker);
    QString v;
    if (at >= 0) {
        for (qsizetype i = at + marker.size(); i < statusText.size(); ++i) {
            const QChar c = statusText[i];
            // Limited to ASCII digits because isDigit also accepts other Unicode digits.
            if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.')) break;
            v += c;
        }
    }
    return v.isEmpty() ? QStringLiteral("?") : v;
}

QString ExpansionButtonText(bool available, const QString &statusText)
{
    if (!available) return QStringLiteral("Aktualizacja expandera BMS");
    return QStringLiteral("Aktualizuj expander BMS (") + X4VersionText(statusText) + QLatin1Char(')');
}

QString ExpansionRequestMessage(const QString &login, bool ordered, bool rowFound,
                                const QString &flags)
{
    if (ordered) return QStringLiteral("Zlecono aktualizacje expandera dla ") + login + QLatin1Char('.');
    if (!rowFound) return QStringLiteral("Brak wpisu vt_parameters dla konta ") + login + QLatin1Char('.');
    const QString f = flags.trimmed();
    // f[13] is character 14 and f[9] is character 10. An order already placed is reported before a
    // main update in progress.
    if (f.size() >= 14 && f[13] == QLatin1Char('1'))
        return QStringLiteral("Aktualizacja expandera dla ") + login + QStringLiteral(" jest juz zlecona.");
    if (f.size() >= 10 && f[9] == QLatin1Char('1'))
        return QStringLiteral("Dla ") + login + QStringLiteral(" trwa aktualizacja glownego Vantorel.");
    return QStringLiteral("Nie zapisano zlecenia dla ") + login +
           QStringLiteral(". Aktualna wartosc e_command: [") + f + QStringLiteral("].");
}

bool ConfigModeOn(const QString &flags)
{
    // Fewer than six characters means the mode is off. The string is not trimmed here.
    return flags.size() > 5 && flags[5] == QLatin1Char('1');
}

TWiFiUpdateState WiFiUpdateState(const QString &flags)
{
    // Strings shorter than eight characters, including the empty text of a failed read, count as
    // still running. flags[6] is character 7.
    if (flags.size() < 8) return TWiFiUpdateState::Running;
    if (flags[6] == QLatin1Char('0')) return TWiFiUpdateState::Done;
    if (flags[6] == QLatin1Char('2')) return TWiFiUpdateState::Failed;
    return TWiFiUpdateState::Running;
}

TUpdateButtonLook UpdateButtonLook(const TUpdateCheckState &state)
{
    // Checked in this order: running, then failed, then available, then plain. The button is
    // disabled only while a check runs.
    if (state.running) {
        const QString percent = state.percent >= 0 ? QStringLiteral(" %1%").arg(state.percent) : QString();
        return {{QStringLiteral("Sprawdzanie...") + percent, QStringLiteral("Checking...") + percent}, kColourPlain, false};
    }
    if (state.failed)
        return {{QStringLiteral("Ponów sprawdzanie"), QStringLiteral("Check again")}, kColourOutdated, true};
    if (state.available)
        return {{QStringLiteral("Nowa wersja"), QStringLiteral("New version")}, kColourNewVersion, true};
    return {{QStringLiteral("Aktualizacja"), QStringLiteral("Update")}, kColourPlain, true};
}

TBiText InstallerDownloadFailureText(TFtpFailure kind, const QString &detail, const TFtpLimits &limits)
{
    if (kind == TFtpFailure::Cancelled)
        return {QStringLiteral("Pobieranie nowej wersji przerwane. Nic nie zapisano."),
                QStringLiteral("Download of the new version cancelled. Nothing was saved.")};
    TBiText why = TBiText::Same(detail);
    if (kind == TFtpFailure::TimedOut) {
        // Rounded up to whole seconds. 150000 ms is 150 s, which is at least 120, so it shows
        // (150+59)/60 = 3 min. 90000 ms shows 90 s.
        const qint64 seconds = (limits.timeLimitMs + 999) / 1000;
        const bool minutes = seconds >= 120;
        const QString span = QString::number(minutes ? (seconds + 59) / 60 : seconds);
        why = {QStringLiteral("Pobieranie trwało dłużej niż %1 %2 i zostało przerwane.").arg(span, minutes ? "min" : "s"),
               QStringLiteral("The download took longer than %1 %2 and was stopped.").arg(span, minutes ? "min" : "s")};
    } else if (kind == TFtpFailure::SizeMismatch) {
        why = {QStringLiteral("Serwer przesłał plik innej wielkości, niż podał; nie zapisano go."),
               QStringLiteral("The server sent a file of another size than it stated; it was not saved.")};
    } else if (kind == TFtpFailure::TooLarge) {
        // Rounded up to whole MB: 10485761 bytes shows 11.
        const QString mb = QString::number((limits.maxBytes + 1024 * 1024 - 1) / (1024 * 1024));
        why = {QStringLiteral("Plik na serwerze jest większy niż %1 MB; nie pobrano go.").arg(mb),
               QStringLiteral("The file on the server is larger than %1 MB; it was not downloaded.").arg(mb)};
    }
    // Cancelled returns earlier without this "Error" prefix. Any other kind shows detail in both
    // languages.
    return {QStringLiteral("Błąd podczas pobierania nowej wersji:\r\n") + why.pl,
            QStringLiteral("Error while downloading new version:\r\n") + why.en};
}

}  // namespace vantorel
