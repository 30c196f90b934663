#pragma once
// What the windows read from and write to the local settings store, as plain values: the login
// window created and shown, its mode switch and logins, the main window shown, the options-tab
// account choice and the main window's WriteRegisters. Each reader writes a missing value with
// its default first, in the order given here.
#include "common/SettingsStore.h"

#include <QString>
#include <array>
#include <optional>

namespace vantorel {

struct TStyleSetting {
    qint32 index = 1;
    QString name = QStringLiteral("Dark");
};
// Login window created: "EStyle", "EStyle_Name" (an empty name is taken as "Dark").
TStyleSetting ReadLoginCreatedSettings(TSettingsStore &store);

struct TLoginSettings {
    QString email;
    bool account2On = false;
    bool account3On = false;
    std::array<qint32, 3> directPorts{80, 80, 80};
    bool serverMode = true;  // "Server_EN" exactly 1
    std::array<QString, 3> serverLogins, serverPasswords;
    std::array<QString, 3> directAddresses, directPasswords;
};
TLoginSettings ReadLoginShownSettings(TSettingsStore &store);
// The passwords of the login window's accounts alone, both modes' (empty until the secret store
// has them).
struct TLoginPasswords {
    std::array<QString, 3> server, direct;
};
TLoginPasswords ReadLoginPasswords(TSettingsStore &store);

// The language chosen last ("Language", 0 Polish, 1 English), read before any window is shown so
// that the first one already speaks it; a missing value is left for the main window's reader to
// write in its turn.
qint32 StoredLanguage(const TSettingsStore &store);

// What the day chart's read asks for, as the main window's show puts it on the charts tab: the
// items of its two series lists and the accounts checked (accounts 2 and 3 only when switched on);
// read ahead of that show, without writing the defaults, which its reader writes in its turn.
struct TStoredChartChoices {
    qint32 comboChart1 = 1, comboChart2 = 2;
    std::array<bool, 3> checked{true, false, false};
};
TStoredChartChoices ReadStoredChartChoices(const TSettingsStore &store, bool account2On, bool account3On);

// A port edit's value: the trimmed text as a whole number, 80 when it is not one.
qint32 PortFromText(const QString &text);

struct TAccountTexts {
    std::array<QString, 3> logins;     // trimmed by the caller
    std::array<QString, 3> passwords;  // as typed
};
// Mode switch: both modes' accounts, the ports when the mode left is direct, then the new mode.
void WriteModeSwitch(TSettingsStore &store, const TAccountTexts &server, const TAccountTexts &direct,
                     const std::optional<std::array<QString, 3>> &portTextsLeavingDirect, bool newServerMode);
// Successful server login.
void WriteServerLogin(TSettingsStore &store, const TAccountTexts &server, bool account2On, bool account3On,
                      const std::array<QString, 3> &portTexts);
// Direct login, before its connection test.
void WriteDirectLogin(TSettingsStore &store, const TAccountTexts &direct, bool account2On, bool account3On,
                      const std::array<QString, 3> &portTexts);

// Per-account copies the main window keeps: Cell_CountE1..E3, String_CountE1..E3, Phase_CountE1..E3.
struct TAccountCounts {
    std::array<qint32, 3> cellCount{16, 16, 16};
    std::array<qint32, 3> stringCount{0, 0, 0};
    std::array<qint32, 3> phaseCount{0, 0, 0};
};

inline constexpr std::array<const char *, 6> kBmsLimitValues{
    "BMS_CELL_OVERVOLTAGE", "BMS_CELL_OVERVOLTAGE_RELEASE", "BMS_CELL_UNDERVOLTAGE",
    "BMS_CELL_UNDERVOLTAGE_RELEASE", "BMS_PACK_OVERVOLTAGE", "BMS_PACK_OVERVOLTAGE_RELEASE"};

struct TMainShownSettings {
    QString login, password, email;  // pre-fill of the registration window
    QString routerSsid, routerPassword, routerIp, routerGateway;
    bool dynamicIp = true;  // "DYNAMIC_IP" exactly "1"
    std::array<qint32, 3> cellCounts{16, 16, 16};
    std::array<QString, 6> bmsLimits;
    qint32 comboChart1 = 1, comboChart2 = 2;
    qint32 language = 0;
    qint32 inverterVoltage = 2;
    std::array<qint32, 3> batteryTypes{0, 0, 0};
    // Accounts 2 and 3 are read only when switched on in the login window.
    std::array<std::optional<bool>, 3> chartChecks;
    std::array<QString, 4> temperatureNames;
    qint32 style = 1;
};
TMainShownSettings ReadMainShownSettings(TSettingsStore &store, bool account2On, bool account3On);

struct TAccountOptionSettings {
    qint32 cellCount = 16;
    qint32 batteryType = 0;
};
// The options tab's account radio button n (1..3).
TAccountOptionSettings ReadAccountOptionSettings(TSettingsStore &store, int account);

// What WriteRegisters takes from the windows; a value whose control does not exist is left out.
struct TRegisterValues {
    std::optional<QString> routerSsid, routerPassword, routerIp, routerGateway;
    std::optional<bool> dynamicIp;
    std::optional<bool> inverterEnable, bmsEnable;
    std::optional<qint32> comboChart1, comboChart2;
    int checkedAccount = 0;  // options-tab radio button 1..3; 0 when none is checked
    std::optional<QString> cellCountText;
    std::array<std::optional<QString>, 6> bmsLimits;
    std::array<std::optional<QString>, 4> temperatureNames;
    std::optional<qint32> language, inverterVoltage, batteryType;
    std::optional<qint32> styleIndex;
    std::optional<QString> styleName;
    std::optional<bool> serverMode;
    std::array<std::optional<QString>, 3> portTexts;
};
// Writes in the fixed order. A cell count that is not a whole number is skipped and everything
// else is still written; a valid one is also stored in counts for the checked account.
// Returns false when the store reported an error.
bool WriteRegisters(TSettingsStore &store, const TRegisterValues &values, TAccountCounts &counts);

}  // namespace vantorel
