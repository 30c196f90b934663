// The settings file, settings.ini: whatever an earlier run, another version or the user left in
// it. The login window, the main window, the options tab and the update window read it through
// the settings store, which fills in missing values and writes them out. Reading must work on
// any file, and a second run on the file the first one left must read the same settings.
#include "FuzzInput.h"
#include "common/LocalSettings.h"
#include "common/SecretStore.h"
#include "common/SettingsStore.h"
#include "common/SettingsValues.h"
#include "setup/UpdateCheck.h"

#include <QCoreApplication>

using namespace vantorel;

namespace {

struct TRead {
    TStyleSetting style;
    TLoginSettings login;
    TMainShownSettings main;
    std::array<TAccountOptionSettings, 3> options;
    TCachedUpdateView update;
};

TRead ReadAll(TSettingsStore &store, bool loggedIn)
{
    TRead r;
    r.style = ReadLoginCreatedSettings(store);
    r.login = ReadLoginShownSettings(store);
    r.main = ReadMainShownSettings(store, r.login.account2On, r.login.account3On);
    for (int account = 1; account <= 3; ++account) r.options[size_t(account - 1)] = ReadAccountOptionSettings(store, account);
    ApplyFData(LoadFData(store), loggedIn, 0, r.update);
    return r;
}

bool Same(const TRead &a, const TRead &b)
{
    const TLoginSettings &l = a.login, &k = b.login;
    const TMainShownSettings &m = a.main, &n = b.main;
    return a.style.index == b.style.index && a.style.name == b.style.name && l.email == k.email
           && l.account2On == k.account2On && l.account3On == k.account3On && l.directPorts == k.directPorts
           && l.serverMode == k.serverMode && l.serverLogins == k.serverLogins && l.serverPasswords == k.serverPasswords
           && l.directAddresses == k.directAddresses && l.directPasswords == k.directPasswords && m.login == n.login
           && m.password == n.password && m.email == n.email && m.routerSsid == n.routerSsid
           && m.routerPassword == n.routerPassword && m.routerIp == n.routerIp && m.routerGateway == n.routerGateway
           && m.dynamicIp == n.dynamicIp && m.cellCounts == n.cellCounts && m.bmsLimits == n.bmsLimits
           && m.comboChart1 == n.comboChart1 && m.comboChart2 == n.comboChart2 && m.language == n.language
           && m.inverterVoltage == n.inverterVoltage && m.batteryTypes == n.batteryTypes
           && m.chartChecks == n.chartChecks && m.temperatureNames == n.temperatureNames && m.style == n.style
           && a.options[0].cellCount == b.options[0].cellCount && a.options[1].cellCount == b.options[1].cellCount
           && a.options[2].cellCount == b.options[2].cellCount && a.options[0].batteryType == b.options[0].batteryType
           && a.options[1].batteryType == b.options[1].batteryType
           && a.options[2].batteryType == b.options[2].batteryType && a.update.firmwareVer == b.update.firmwareVer
           && a.update.info == b.update.info && a.update.wifiFirmwareVersion == b.update.wifiFirmwareVersion
           && a.update.wifiFlashMB == b.update.wifiFlashMB && a.update.newFunctions == b.update.newFunctions;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The store writes its file out on a thread of its own, which needs the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static const QStringList names = [] {
        QStringList n;
        for (const TSettingsValue &v : SettingsValueTable()) n << v.Name();
        for (int i = 0; i <= kFDataLast; ++i) n << QStringLiteral("F%1").arg(i);
        return n;
    }();
    static const QStringList sections{QStringLiteral("General"), kFDataGroup};
    fuzz::ScratchFile(QString::fromLatin1(TSettingsStore::FileName), fuzz::IniFrom(data + 1, size - 1, names, sections));
    const bool loggedIn = data[0] & 1;
    // Passwords found in the file move to the credential store: both runs share it.
    const auto secrets = std::make_shared<TMemorySecretStore>();
    TRead first;
    {
        TSettingsStore store(secrets, fuzz::ScratchFolder());
        first = ReadAll(store, loggedIn);
        TRead again = ReadAll(store, loggedIn);
        FUZZ_CHECK(Same(first, again));
    }
    {
        TSettingsStore store(secrets, fuzz::ScratchFolder());
        FUZZ_CHECK(Same(first, ReadAll(store, loggedIn)));
    }
    return 0;
}
