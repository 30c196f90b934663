/*
 * Reads and writes the login, chart, display and register settings in a TSettingsStore under fixed
 * key names, for three accounts at a time. Key names are built from a base and an account number:
 * some keys of the first account have no number (RLogin, CELL_COUNT), while others are numbered
 * from 1 (DirectIP1). Each public reader or writer holds a TSettingsWriteBatch for its whole body,
 * and several of them call EnsureKey or EnsureDefault before they touch any value. Port texts are
 * converted with PortFromText, which falls back to 80.
 */
#include "common/LocalSettings.h"

#include "common/NumFmt.h"

#include <limits>

namespace vantorel {

namespace {

QString Name(const char *name)
{
    return QString::fromLatin1(name);
}

QString Numbered(const char *base, int account)
{
    // Appends the number in decimal with no separator, so ("DirectPortE", 2) gives "DirectPortE2".
    return Name(base) + QString::number(account);
}

std::optional<qint32> WholeNumber(const QString &text)
{
    // Parses into 64 bits first and refuses anything outside qint32, so "3000000000" gives none
    // and does not wrap.
    const std::optional<qint64> value = NumFmt::ParseInt(text);
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}

// "CELL_COUNT", "CELL_COUNTE2", "CELL_COUNTE3".
QString CellCountName(int account)
{
    return account == 1 ? Name("CELL_COUNT") : Numbered("CELL_COUNTE", account);
}

// "RLogin", "RLogin2", "RLogin3" when the first is unnumbered, else "DirectIP1".."DirectIP3".
QString AccountKey(const char *base, int i, bool firstUnnumbered)
{
    return firstUnnumbered && i == 0 ? Name(base) : Numbered(base, i + 1);
}

void WriteAccounts(TSettingsStore &store, const TAccountTexts &texts, const char *loginBase,
                   const char *passwordBase, bool firstUnnumbered)
{
    // For each of the three accounts it writes the login and then the password, whatever the texts
    // hold, so all six keys are written on every call.
    for (int i = 0; i < 3; ++i) {
        store.WriteString(AccountKey(loginBase, i, firstUnnumbered), texts.logins[i]);
        store.WriteString(AccountKey(passwordBase, i, firstUnnumbered), texts.passwords[i]);
    }
}

void WriteServerAccounts(TSettingsStore &store, const TAccountTexts &texts)
{
    WriteAccounts(store, texts, "RLogin", "RPassword", true);
}

void WriteDirectAccounts(TSettingsStore &store, const TAccountTexts &texts)
{
    WriteAccounts(store, texts, "DirectIP", "DirectPass", false);
}

void WritePorts(TSettingsStore &store, const std::array<QString, 3> &portTexts)
{
    // Each port text goes through PortFromText, so a blank or non-numeric field is stored as 80.
    for (int i = 0; i < 3; ++i)
        store.WriteInteger(Numbered("DirectPortE", i + 1), PortFromText(portTexts[i]));
}

// A login saves the accounts of its mode, the account switches, the mode and the ports.
void WriteLogin(TSettingsStore &store, bool serverMode, const TAccountTexts &accounts, bool account2On,
                bool account3On, const std::array<QString, 3> &portTexts)
{
    // The batch is held for the whole function, so every write below happens while it exists.
    TSettingsWriteBatch batch(store);
    store.EnsureKey();
    // Only the accounts of the chosen mode are written. The other mode's stored accounts keep
    // their earlier values.
    if (serverMode)
        WriteServerAccounts(store, accounts);
    else
        WriteDirectAccounts(store, accounts);
    store.WriteInteger(Name("VANTORE2_EN"), account2On ? 1 : 0);
    store.WriteInteger(Name("VANTORE3_EN"), account3On ? 1 : 0);
    store.WriteInteger(Name("Server_EN"), serverMode ? 1 : 0);
    WritePorts(store, portTexts);
}

}  // namespace

TStyleSetting ReadLoginCreatedSettings(TSettingsStore &store)
{
    TSettingsWriteBatch batch(store);
    store.EnsureKey();
    TStyleSetting style;
    style.index = store.Integer(Name("EStyle"));
    style.name = store.Text(Name("EStyle_Name"));
    // A missing or empty style name becomes "Dark". The index is returned as it is stored.
    if (style.name.isEmpty())
        style.name = QStringLiteral("Dark");
    return style;
}

TLoginSettings ReadLoginShownSettings(TSettingsStore &store)
{
    TSettingsWriteBatch batch(store);
    static constexpr const char *kOrder[] = {
        "RLogin", "RPassword", "RLogin2", "RPassword2", "RLogin3", "RPassword3", "REmail",
        "DirectIP1", "DirectPass1", "DirectIP2", "DirectPass2", "DirectIP3", "DirectPass3",
        "VANTORE2_EN", "VANTORE3_EN", "DirectPortE1", "DirectPortE2", "DirectPortE3", "Server_EN"};
    // Each key in kOrder gets EnsureDefault in the listed order before any value is read.
    for (const char *name : kOrder)
        store.EnsureDefault(Name(name));

    TLoginSettings s;
    s.email = store.Text(Name("REmail"));
    s.account2On = store.Integer(Name("VANTORE2_EN")) != 0;
    s.account3On = store.Integer(Name("VANTORE3_EN")) != 0;
    for (int i = 0; i < 3; ++i)
        s.directPorts[i] = store.Integer(Numbered("DirectPortE", i + 1));
    // Server mode needs exactly 1; 0, 2 or any other value means direct mode. The account switches
    // above count any non-zero value as on.
    s.serverMode = store.Integer(Name("Server_EN")) == 1;
    for (int i = 0; i < 3; ++i) {
        s.serverLogins[i] = store.Text(AccountKey("RLogin", i, true));
        s.directAddresses[i] = store.Text(AccountKey("DirectIP", i, false));
    }
    const TLoginPasswords passwords = ReadLoginPasswords(store);
    s.serverPasswords = passwords.server;
    s.directPasswords = passwords.direct;
    return s;
}

TLoginPasswords ReadLoginPasswords(TSettingsStore &store)
{
    TLoginPasswords p;
    for (int i = 0; i < 3; ++i) {
        p.server[i] = store.Text(AccountKey("RPassword", i, true));
        p.direct[i] = store.Text(AccountKey("DirectPass", i, false));
    }
    return p;
}

qint32 StoredLanguage(const TSettingsStore &store)
{
    return store.IntegerOrDefault(Name("Language"));
}

TStoredChartChoices ReadStoredChartChoices(const TSettingsStore &store, bool account2On, bool account3On)
{
    TStoredChartChoices c;
    c.comboChart1 = store.IntegerOrDefault(Name("COMBO_CHART1"));
    c.comboChart2 = store.IntegerOrDefault(Name("COMBO_CHART2"));
    const std::array<bool, 3> on{true, account2On, account3On};
    // Account 1 is always eligible, so only its stored flag decides. For accounts 2 and 3, a
    // switched-off account reads as unchecked whatever is stored, and && skips the store lookup
    // for it.
    for (int i = 0; i < 3; ++i) c.checked[i] = on[i] && store.IntegerOrDefault(Numbered("ChartCheckBoxE", i + 1)) != 0;
    return c;
}

qint32 PortFromText(const QString &text)
{
    // Trims first, so " 8080 " gives 8080. Blank text, letters or a value outside qint32 give 80.
    return WholeNumber(text.trimmed()).value_or(80);
}

void WriteModeSwitch(TSettingsStore &store, const TAccountTexts &server, const TAccountTexts &direct,
                     const std::optional<std::array<QString, 3>> &portTextsLeavingDirect, bool newServerMode)
{
    TSettingsWriteBatch batch(store);
    store.EnsureKey();
    // Both account sets are written whichever mode is being entered, so the texts of both modes
    // are saved before the switch.
    WriteServerAccounts(store, server);
    WriteDirectAccounts(store, direct);
    // Ports are written only when the optional holds texts. Otherwise the stored ports stay as
    // they are.
    if (portTextsLeavingDirect)
        WritePorts(store, *portTextsLeavingDirect);
    store.WriteInteger(Name("Server_EN"), newServerMode ? 1 : 0);
}

void WriteServerLogin(TSettingsStore &store, const TAccountTexts &server, bool account2On, bool account3On,
                      const std::array<QString, 3> &portTexts)
{
    WriteLogin(store, true, server, account2On, account3On, portTexts);
}

void WriteDirectLogin(TSettingsStore &store, const TAccountTexts &direct, bool account2On, bool account3On,
                      const std::array<QString, 3> &portTexts)
{
    WriteLogin(store, false, direct, account2On, account3On, portTexts);
}

TMainShownSettings ReadMainShownSettings(TSettingsStore &store, bool account2On, bool account3On)
{
    TSettingsWriteBatch batch(store);
    TMainShownSettings s;
    s.login = store.Text(Name("RLogin"));
    s.password = store.Text(Name("RPassword"));
    s.email = store.Text(Name("Remail"));
    s.routerSsid = store.Text(Name("ROUTER_SSID"));
    s.routerPassword = store.Text(Name("ROUTER_PASSWORD"));
    s.routerIp = store.Text(Name("ROUTER_IP"));
    s.routerGateway = store.Text(Name("ROUTER_GATEWAY"));
    s.dynamicIp = store.Text(Name("DYNAMIC_IP")) == QLatin1String("1");
    for (int account = 1; account <= 3; ++account)
        s.cellCounts[account - 1] = store.Integer(CellCountName(account));
    for (std::size_t i = 0; i < kBmsLimitValues.size(); ++i)
        s.bmsLimits[i] = store.Text(Name(kBmsLimitValues[i]));
    s.comboChart1 = store.Integer(Name("COMBO_CHART1"));
    s.comboChart2 = store.Integer(Name("COMBO_CHART2"));
    s.language = store.Integer(Name("Language"));
    s.inverterVoltage = store.Integer(Name("Inverter_Voltage"));
    for (int account = 3; account >= 1; --account)
        s.batteryTypes[account - 1] = store.Integer(Numbered("Battery_TypeE", account));
    s.chartChecks[0] = store.Integer(Name("ChartCheckBoxE1")) != 0;
    // The flag of a switched-off account is not read and keeps the value TMainShownSettings starts
    // with.
    if (account2On)
        s.chartChecks[1] = store.Integer(Name("ChartCheckBoxE2")) != 0;
    if (account3On)
        s.chartChecks[2] = store.Integer(Name("ChartCheckBoxE3")) != 0;
    for (int i = 0; i < 4; ++i)
        s.temperatureNames[i] = store.Text(Numbered("Temp", i + 1));
    s.style = store.Integer(Name("EStyle"));
    return s;
}

TAccountOptionSettings ReadAccountOptionSettings(TSettingsStore &store, int account)
{
    TSettingsWriteBatch batch(store);
    TAccountOptionSettings s;
    // An account outside 1..3 returns the default settings without reading the store.
    if (account < 1 || account > 3)
        return s;
    s.cellCount = store.Integer(CellCountName(account));
    s.batteryType = store.Integer(Numbered("Battery_TypeE", account));
    return s;
}

bool WriteRegisters(TSettingsStore &store, const TRegisterValues &v, TAccountCounts &counts)
{
    TSettingsWriteBatch batch(store);
    bool ok = true;
    auto text = [&](const QString &name, const std::optional<QString> &value) {
        if (value)
            ok = store.WriteString(name, *value) && ok;
    };
    auto integer = [&](const QString &name, const std::optional<qint32> &value) {
        if (value)
            ok = store.WriteInteger(name, *value) && ok;
    };
    auto flag = [&](const QString &name, const std::optional<bool> &value) {
        if (value)
            ok = store.WriteInteger(name, *value ? 1 : 0) && ok;
    };
    // A checkedAccount outside 1..3 skips only the cell count and the battery type. All other
    // present values are still written.
    const bool accountChecked = v.checkedAccount >= 1 && v.checkedAccount <= 3;

    text(Name("ROUTER_SSID"), v.routerSsid);
    text(Name("ROUTER_PASSWORD"), v.routerPassword);
    text(Name("ROUTER_IP"), v.routerIp);
    text(Name("ROUTER_GATEWAY"), v.routerGateway);
    if (v.dynamicIp)
        ok = store.WriteString(Name("DYNAMIC_IP"), *v.dynamicIp ? QStringLiteral("1") : QStringLiteral("0")) && ok;
    for (int i = 0; i < 3; ++i)
        integer(Numbered("STRING_COUNTE", i + 1), counts.stringCount[i]);
    for (int i = 0; i < 3; ++i)
        integer(Numbered("PHASE_COUNTE", i + 1), counts.phaseCount[i]);
    flag(Name("INVERTER_ENABLE"), v.inverterEnable);
    flag(Name("BMS_ENABLE"), v.bmsEnable);
    integer(Name("COMBO_CHART1"), v.comboChart1);
    integer(Name("COMBO_CHART2"), v.comboChart2);
    if (accountChecked && v.cellCountText) {
        // A count that is not a whole number is left out; the later values still count.
        if (const std::optional<qint32> cells = WholeNumber(*v.cellCountText)) {
            // The in-memory count changes only together with the stored count, so counts.cellCount
            // and the store agree for that account.
            counts.cellCount[v.checkedAccount - 1] = *cells;
            integer(CellCountName(v.checkedAccount), cells);
        }
    }
    for (std::size_t i = 0; i < kBmsLimitValues.size(); ++i)
        text(Name(kBmsLimitValues[i]), v.bmsLimits[i]);
    for (int i = 0; i < 4; ++i)
        text(Numbered("Temp", i + 1), v.temperatureNames[i]);
    integer(Name("Language"), v.language);
    integer(Name("Inverter_Voltage"), v.inverterVoltage);
    if (accountChecked)
        integer(Numbered("Battery_TypeE", v.checkedAccount), v.batteryType);
    integer(Name("EStyle"), v.styleIndex);
    text(Name("EStyle_Name"), v.styleName);
    flag(Name("Server_EN"), v.serverMode);
    for (int i = 0; i < 3; ++i) {
        if (v.portTexts[i])
            integer(Numbered("DirectPortE", i + 1), PortFromText(*v.portTexts[i]));
    }
    // Finish runs before ok is tested, so the batch is finished even after a failed write. The
    // result is true only when both the batch and every write succeeded.
    return batch.Finish() && ok;
}

}  // namespace vantorel
