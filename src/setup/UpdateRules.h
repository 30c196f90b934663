#pragma once
// What the update window and the update button show, worked out from plain values: version
// texts, availability of the automatic firmware update, colours, the expansion BMS button and
// the remote flags read back from the server.
#include "common/BiText.h"
#include "platform/FtpClient.h"

#include <QString>

namespace vantorel {

// ARGB colours of the version labels and the update button.
inline constexpr quint32 kColourCurrent = 0xFF90EE90;
inline constexpr quint32 kColourOutdated = 0xFFFF0000;
inline constexpr quint32 kColourNewVersion = 0xFFFFA500;
inline constexpr quint32 kColourPlain = 0xFFFFFFFF;

// A version digit text of the version table: "533" shows "5.33"; shorter than 2 shows "0".
QString GridVersionText(const QString &digits);
inline bool GridVersionKnown(const QString &digits) { return digits.size() >= 2; }

// A row the update window lists from the version table is offered, and shows its values, only
// when it holds what it needs; otherwise its cells are empty and choosing it chooses nothing.
// Firmware: a version of two digits or more and a file with a local name.
bool FirmwareRowOffered(const QString &digits, const QString &file);
// The Wi-Fi module: a version longer than one character.
inline bool WiFiModuleRowOffered(const QString &espVer) { return espVer.size() > 1; }
// The first cell of the Wi-Fi module row in both languages; empty when the row is not offered.
TBiText WiFiModuleCellText(const QString &espVer);

// Whether the server's firmware list may be used for the controller's firmware, and why not.
struct TFirmwareAvailability {
    bool gridEnabled = true;
    TBiText text;
};
TFirmwareAvailability FirmwareAvailability(int firmwareVer);

// The application version line and whether the installer may be downloaded.
struct TAppVersionLine {
    TBiText text;
    bool downloadEnabled = false;
};
TAppVersionLine AppVersionLine(int versionNr, int newver, const QString &vername,
                               const QString &versionString);

// "Aktualnie:\r\n5.33" and its colour against the server's row 0 version.
TBiText CurrentFirmwareText(int firmwareVer);
quint32 CurrentFirmwareColour(int firmwareVer, const QString &row0Digits);
// The Wi-Fi module line; `versionWithFlash` is the version with its flash size.
TBiText WiFiFirmwareText(const QString &versionWithFlash);
quint32 WiFiFirmwareColour(const QString &wifiFirmwareVersion, const QString &espVer);

// "Wybrano <what> Czy napewno pobrac i wgrac Firmware ?" and its English text.
TBiText FirmwareChoiceText(const QString &what);
// A Wi-Fi module grid row chosen: the button may be enabled and the label text (empty: keep).
struct TEspChoice {
    bool enable = false;
    TBiText text;
};
TEspChoice EspChoice(const TBiText &cell, const QString &wifiFirmwareVersion);

// The expansion BMS update: available for a server login of account 1 on firmware 7 or newer.
bool ExpansionUpdateAvailable(bool loginOK, bool serverMode, const QString &login,
                              int liveFirmwareVer);
// Digits and points after the first "_X4V=" of the status text; "?" when there are none.
QString X4VersionText(const QString &statusText);
QString ExpansionButtonText(bool available, const QString &statusText);
// What the request reports when it changed no row. `rowFound` and `flags` come from the
// read-back after it.
QString ExpansionRequestMessage(const QString &login, bool ordered, bool rowFound,
                                const QString &flags);

// Character 6 of the command flags: remote configuration mode.
bool ConfigModeOn(const QString &flags);
// Character 7 after a Wi-Fi module update was asked for.
enum class TWiFiUpdateState { Running, Done, Failed };
TWiFiUpdateState WiFiUpdateState(const QString &flags);

// The update button: idle (never checked), running, or a check's outcome.
struct TUpdateCheckState {
    bool running = false;
    bool ready = false;
    bool available = false;
    bool failed = false;
    int percent = -1;  // of the file being fetched while running; -1 when not known
};
struct TUpdateButtonLook {
    TBiText caption;
    quint32 colour = kColourPlain;
    bool enabled = true;
};
TUpdateButtonLook UpdateButtonLook(const TUpdateCheckState &state);

// What the update window says when the installer's download ended without the file.
TBiText InstallerDownloadFailureText(TFtpFailure kind, const QString &detail, const TFtpLimits &limits);

}  // namespace vantorel
