#pragma once
// The background update check: the server's version table for the controller family of
// account 1, the small update cache F0..F12 in the settings store, and the firmware files
// fetched from the update file server into the one download folder.
#include "common/AppConfig.h"
#include "platform/FtpClient.h"

#include <QString>
#include <array>
#include <functional>

namespace vantorel {

class TSettingsStore;

// What the server's version table says (row 1 for the application and the Wi-Fi module,
// rows 1..3 for the firmware of the family).
struct TUpdateInfo {
    int newver = 0;  // last_ver
    QString vername_tmp;
    QString remotefile;
    QString FUpdateNewFunctions;
    std::array<QString, 3> FirmVNum;   // version digits, "533" is 5.33
    std::array<QString, 3> FirmVFile;  // path on the file server
    QString ESP_ver;
    QString ESP_FileName;
    QString ESP_details;
    bool operator==(const TUpdateInfo &) const = default;
};

// The folder "Vantorel" in the user's roaming application data (APPDATA on Windows, the data
// folder elsewhere), created when missing: every download goes there and the upload looks there.
QString FirmwareFolder();
// The local name of a server path: its last part ("/" and "\\" divide). False for a path holding
// a control character anywhere (NUL, CR, LF, TAB, DEL, the C1 range: the system ends a name at a
// NUL, so "a.hex\\0b" would be "a.hex"), an empty last part, "." or "..", a name the folder would
// not hold (a Qt resource path, ":..."), and for a path that climbs ("..") anywhere.
bool LocalFileName(const QString &serverPath, QString &name);
// Where a server path is fetched to in `folder`: the folder and its local name, checked once made:
// it lies directly in the folder, under that name. Empty when refused.
QString DownloadPath(const QString &folder, const QString &serverPath);
// What the update says of a refused server path; its control characters are written "\\xNN".
QString RefusedNameText(const QString &serverPath);

// --- update cache ---------------------------------------------------------------------------
inline constexpr int kFDataLast = 12;
using TFData = std::array<QString, kFDataLast + 1>;
inline const QString kFDataGroup = QStringLiteral("FData");

// Values F0..F12 of the store's "FData" group; missing ones are empty.
TFData LoadFData(const TSettingsStore &store);
// False when the store reported an error.
bool SaveFData(TSettingsStore &store, const TFData &values);
// The cache for these values.
TFData EncodeFData(int firmwareVer, const TUpdateInfo &info, const QString &wifiFirmwareVersion,
                   int wifiFlashMB);

// The cache as the update window applies it when shown.
struct TCachedUpdateView {
    int firmwareVer = 0;       // Firmware_Data1_ver
    TUpdateInfo info;
    QString wifiFirmwareVersion;
    int wifiFlashMB = 0;
    QString newFunctions;      // Label2
};
// `view` holds the values before; the cache overrides what it may.
void ApplyFData(const TFData &cache, bool loggedIn, int liveFirmwareVer, TCachedUpdateView &view);

// --- the check ------------------------------------------------------------------------------

// Bounds of the downloads. A controller's firmware image is a few MB of HEX text; the check
// fetches up to three of them.
inline constexpr TFtpLimits kFirmwareDownloadLimits{32LL * 1024 * 1024, 10LL * 60 * 1000};
inline constexpr TFtpLimits kInstallerDownloadLimits{512LL * 1024 * 1024, 60LL * 60 * 1000};

// Taken on the window's thread before the check starts.
struct TUpdateCheckInput {
    bool loginOK = false;
    int firmwareVer = 0;  // Firmware_Data1_ver
    QString wifiFirmwareVersion;
    int wifiFlashMB = 0;
    int versionNr = 0;    // the application's own version number
    TDatabaseConfig database;
    TUpdateServerConfig updateServer;
    QString downloadFolder;  // FirmwareFolder()
    QString settingsFolder;  // the settings store's folder (empty: the registry key)
    TFtpLimits downloadLimits = kFirmwareDownloadLimits;  // the check's files together
    // Asked before the check writes anything: false when the session that started it has ended
    // meanwhile, and then the check ends there. Empty: always true.
    std::function<bool()> stillAsked;
};

struct TUpdateCheckResult {
    bool asked = false;      // the server was asked (login, family 4..7)
    bool tableRead = false;  // and answered: `info` holds the version table
    bool available = false;  // a newer application exists
    QString error;           // empty on success
    TUpdateInfo info;
    QStringList downloaded;  // local paths fetched by this check
};

// Runs on a worker. Never throws: a failure is in `error`, and what was done before it stays
// (the cache then keeps the previous entry of every file that was not fetched). `cancel` ends the
// download in flight and leaves the files after it; the end of the program waits for the
// downloads, so none leaves a temporary file behind.
TUpdateCheckResult UPD_Check(const TUpdateCheckInput &input, const TFtpProgress &progress = {},
                             TFtpCancel cancel = {});

}  // namespace vantorel
