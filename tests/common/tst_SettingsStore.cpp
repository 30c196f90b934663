// ctest-labels: unit
#include "common/SecretStore.h"
#include "common/SettingsStore.h"
#include "common/LocalSettings.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>

using namespace vantorel;

namespace {

// Each fixture owns a fresh temporary folder, an in-memory secret store and a settings store built
// on both. The members are declared in this order because store is initialised from dir and
// secrets, which C++ constructs first.
struct TFixture {
    QTemporaryDir dir;
    std::shared_ptr<TMemorySecretStore> secrets = std::make_shared<TMemorySecretStore>();
    TSettingsStore store{secrets, dir.path()};
    // Every name the store reports writing, in order, including defaults that the Read* functions
    // create for missing entries.
    QStringList writes;

    TFixture()
    {
        // Registered before any test step runs, so the first-start defaults are recorded as well.
        // The lambda captures this, which ties the observer to this fixture's lifetime.
        store.SetWriteObserver([this](const QString &name) { writes.append(name); });
    }
    // The file after the store has written out what it holds.
    QString FileText()
    {
        // Sync first so values the store still holds are in the file before it is read. A file
        // that cannot be opened gives an empty string, which the password test rejects with its
        // isEmpty check.
        store.Sync();
        QFile file(store.Location());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    // The file as another program would read it, without this store's name handling.
    QVariant Raw(const QString &key)
    {
        store.Sync();
        // A plain QSettings on the same path skips the store's case folding and secret routing, so
        // it shows exactly what is on disk.
        QSettings raw(store.Location(), QSettings::IniFormat);
        return raw.value(key);
    }
};

// Builds three accounts whose texts carry the prefix. For example, prefix "s" gives "slogin2" and
// "sSecret#2" for the second account. The shared "Secret#" part lets the password test search the
// file for any leaked password.
TAccountTexts Accounts(const QString &prefix)
{
    TAccountTexts texts;
    for (int i = 0; i < 3; ++i) {
        texts.logins[i] = prefix + QStringLiteral("login%1").arg(i + 1);
        texts.passwords[i] = prefix + QStringLiteral("Secret#%1").arg(i + 1);
    }
    return texts;
}

}  // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void firstStartWritesDefaultsInOrder()
    {
        TFixture f;
        QVERIFY(!f.store.KeyExists());

        // On a first start, reading the settings created at login writes the missing style
        // defaults, index first and name second, and returns index 1 with name "Dark".
        const TStyleSetting style = ReadLoginCreatedSettings(f.store);
        QCOMPARE(style.index, 1);
        QCOMPARE(style.name, QStringLiteral("Dark"));
        QCOMPARE(f.writes, (QStringList{"EStyle", "EStyle_Name"}));
        QVERIFY(f.store.KeyExists());

        f.writes.clear();
        // The login settings create their missing entries in the order the list below shows.
        // Server mode defaults to on, every direct port to 80, and accounts 2 and 3 to off.
        const TLoginSettings login = ReadLoginShownSettings(f.store);
        // Passwords have no entry to create: a missing one reads as its default.
        QCOMPARE(f.writes, (QStringList{"RLogin", "RLogin2", "RLogin3", "REmail", "DirectIP1", "DirectIP2",
                                        "DirectIP3", "VANTORE2_EN", "VANTORE3_EN", "DirectPortE1",
                                        "DirectPortE2", "DirectPortE3", "Server_EN"}));
        QVERIFY(login.serverMode);
        QCOMPARE(login.directPorts, (std::array<qint32, 3>{80, 80, 80}));
        QVERIFY(!login.account2On && !login.account3On);
        QCOMPARE(login.serverLogins[0], QString());
        QCOMPARE(login.serverPasswords[2], QString());

        f.writes.clear();
        // The two false arguments switch accounts 2 and 3 off. Only the first chart check box
        // entry is then created, and the other two read as empty optionals.
        const TMainShownSettings main = ReadMainShownSettings(f.store, false, false);
        QCOMPARE(f.writes,
                 (QStringList{"ROUTER_SSID", "ROUTER_IP", "ROUTER_GATEWAY", "DYNAMIC_IP", "CELL_COUNT",
                              "CELL_COUNTE2", "CELL_COUNTE3", "BMS_CELL_OVERVOLTAGE", "BMS_CELL_OVERVOLTAGE_RELEASE",
                              "BMS_CELL_UNDERVOLTAGE", "BMS_CELL_UNDERVOLTAGE_RELEASE", "BMS_PACK_OVERVOLTAGE",
                              "BMS_PACK_OVERVOLTAGE_RELEASE", "COMBO_CHART1", "COMBO_CHART2", "Language",
                              "Inverter_Voltage", "Battery_TypeE3", "Battery_TypeE2", "Battery_TypeE1",
                              "ChartCheckBoxE1", "Temp1", "Temp2", "Temp3", "Temp4"}));
        QCOMPARE(main.routerSsid, QStringLiteral("SSID"));
        // The router password was not among the writes, yet it reads as eight asterisks, because a
        // missing password gives its default without creating an entry.
        QCOMPARE(main.routerPassword, QStringLiteral("********"));
        QCOMPARE(main.routerIp, QStringLiteral("192.168.1.100"));
        QVERIFY(main.dynamicIp);
        // BMS limits come back as texts with comma decimals, not as numbers.
        QCOMPARE(main.bmsLimits[0], QStringLiteral("3,55"));
        QCOMPARE(main.bmsLimits[5], QStringLiteral("56,2"));
        QCOMPARE(main.comboChart2, 2);
        QCOMPARE(main.inverterVoltage, 2);
        QCOMPARE(main.chartChecks[0], std::optional<bool>(true));
        QVERIFY(!main.chartChecks[1] && !main.chartChecks[2]);
        QCOMPARE(main.temperatureNames[3], QStringLiteral("Temp4 BMS"));
        QCOMPARE(main.style, 1);

        // A second start finds everything and writes nothing.
        f.writes.clear();
        // The second pass finds every entry, so the observer records nothing.
        ReadLoginCreatedSettings(f.store);
        ReadLoginShownSettings(f.store);
        ReadMainShownSettings(f.store, false, false);
        QCOMPARE(f.writes, QStringList());
        // The texts with a comma come back whole.
        QCOMPARE(f.Raw("BMS_CELL_UNDERVOLTAGE").toString(), QStringLiteral("2,70"));
    }

    void chartCheckBoxesOfSwitchedOnAccounts()
    {
        TFixture f;
        // Only the third account's check box is stored beforehand. With both extra accounts on,
        // the second one is created as false and the third keeps its stored 1.
        f.store.WriteInteger("ChartCheckBoxE3", 1);
        const TMainShownSettings main = ReadMainShownSettings(f.store, true, true);
        QCOMPARE(main.chartChecks[1], std::optional<bool>(false));
        QCOMPARE(main.chartChecks[2], std::optional<bool>(true));
        QVERIFY(f.writes.contains("ChartCheckBoxE2"));
    }

    void serverModeOnlyForOne_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("serverMode");
        QTest::newRow("1 server") << 1 << true;
        QTest::newRow("2 direct") << 2 << false;
        QTest::newRow("0 direct") << 0 << false;
        QTest::newRow("-1 direct") << -1 << false;
    }
    // Server mode means exactly the stored integer 1; 0, 2 and -1 all read as direct mode.
    void serverModeOnlyForOne()
    {
        QFETCH(int, stored);
        QFETCH(bool, serverMode);
        TFixture f;
        f.store.WriteInteger("Server_EN", stored);
        QCOMPARE(ReadLoginShownSettings(f.store).serverMode, serverMode);
    }

    void dynamicIpOnlyForOne_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dynamic");
        QTest::newRow("\"1\"") << "1" << true;
        QTest::newRow("\"true\" is static") << "true" << false;
        QTest::newRow("\"0\"") << "0" << false;
        QTest::newRow("\" 1\"") << " 1" << false;
    }
    // DYNAMIC_IP is compared as text. Only exactly "1" means dynamic, so "true" and " 1" with a
    // leading blank both read as static.
    void dynamicIpOnlyForOne()
    {
        QFETCH(QString, stored);
        QFETCH(bool, dynamic);
        TFixture f;
        f.store.WriteString("DYNAMIC_IP", stored);
        QCOMPARE(ReadMainShownSettings(f.store, false, false).dynamicIp, dynamic);
    }

    void portFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("80a") << "80a" << 80;
        QTest::newRow("blanks around") << " 8081 " << 8081;
        QTest::newRow("empty") << "" << 80;
        QTest::newRow("decimal") << "80,5" << 80;
        QTest::newRow("beyond 32 bits") << "4294967296" << 80;
        QTest::newRow("plain") << "8083" << 8083;
    }
    // Blanks around the number are trimmed. Anything that is not a plain whole number fitting in
    // 32 bits gives port 80, including an empty text, a decimal and 2^32.
    void portFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(PortFromText(text), port);
    }

    void loginsStorePortsAsNumbers()
    {
        TFixture f;
        // Server login with account 2 on and account 3 off. The three port texts are stored as
        // integers, so "80a" and "" become 80, and the enable flags are stored as 1 and 0.
        WriteServerLogin(f.store, Accounts("s"), true, false, {"80a", "8082", ""});
        QCOMPARE(f.store.ReadInteger("DirectPortE1"), std::optional<qint32>(80));
        QCOMPARE(f.store.ReadInteger("DirectPortE2"), std::optional<qint32>(8082));
        QCOMPARE(f.store.ReadInteger("DirectPortE3"), std::optional<qint32>(80));
        QCOMPARE(f.store.ReadInteger("Server_EN"), std::optional<qint32>(1));
        QCOMPARE(f.store.ReadInteger("VANTORE2_EN"), std::optional<qint32>(1));
        QCOMPARE(f.store.ReadInteger("VANTORE3_EN"), std::optional<qint32>(0));

        f.writes.clear();
        // The direct login writes each address followed by its password, then both enable flags,
        // Server_EN and the three ports. Password names appear among the writes even though their
        // values go to the secret store.
        WriteDirectLogin(f.store, Accounts("d"), false, true, {"1", "2", "3"});
        QCOMPARE(f.writes, (QStringList{"DirectIP1", "DirectPass1", "DirectIP2", "DirectPass2", "DirectIP3",
                                        "DirectPass3", "VANTORE2_EN", "VANTORE3_EN", "Server_EN", "DirectPortE1",
                                        "DirectPortE2", "DirectPortE3"}));
        QCOMPARE(f.store.ReadInteger("Server_EN"), std::optional<qint32>(0));
    }

    void modeSwitchWritesPortsOnlyWhenLeavingDirect()
    {
        TFixture f;
        // Without port texts no port entry is written. With the last argument false, Server_EN is
        // written last and holds 0.
        WriteModeSwitch(f.store, Accounts("s"), Accounts("d"), std::nullopt, false);
        QVERIFY(!f.writes.contains("DirectPortE1"));
        QCOMPARE(f.writes.last(), QStringLiteral("Server_EN"));
        QCOMPARE(f.store.ReadInteger("Server_EN"), std::optional<qint32>(0));

        f.writes.clear();
        WriteModeSwitch(f.store, Accounts("s"), Accounts("d"), std::array<QString, 3>{"80a", "90", "x"}, true);
        // After the first twelve account writes, the three ports come before Server_EN. "80a"
        // again becomes 80 and "90" stays 90.
        QCOMPARE(f.writes.mid(12), (QStringList{"DirectPortE1", "DirectPortE2", "DirectPortE3", "Server_EN"}));
        QCOMPARE(f.store.ReadInteger("DirectPortE1"), std::optional<qint32>(80));
        QCOMPARE(f.store.ReadInteger("DirectPortE2"), std::optional<qint32>(90));
        // Both account sets are written, so the server side's second login reads back as
        // "slogin2".
        QCOMPARE(f.store.Text("RLogin2"), QStringLiteral("slogin2"));
    }

    void namesIgnoreCase()
    {
        TFixture f;
        f.store.WriteString("REmail", "a@b.pl");
        QCOMPARE(f.store.ReadString("Remail"), std::optional<QString>("a@b.pl"));
        f.store.WriteString("remail", "c@d.pl");
        QCOMPARE(f.store.ReadString("REMAIL"), std::optional<QString>("c@d.pl"));
        // Integers follow the same case rule as strings: written as "estyle", the value is read
        // back as "EStyle".
        f.store.WriteInteger("estyle", 2);
        QCOMPARE(f.store.Integer("EStyle"), 2);
        // One entry each, under the first spelling.
        QVERIFY(f.store.Sync());
        // The file is read raw and its keys are sorted, so the comparison does not depend on the
        // order in which QSettings lists them.
        QSettings raw(f.store.Location(), QSettings::IniFormat);
        QStringList keys = raw.allKeys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"EStyle", "REmail"}));
    }

    void storedSpellingOfAnotherProgramIsFound()
    {
        TFixture f;
        {
            QSettings raw(f.store.Location(), QSettings::IniFormat);
            // Stored under a lower-case spelling, as another program might write it. 2 means
            // direct mode, and the store must find this entry rather than create a second
            // Server_EN.
            raw.setValue("server_en", 2);
        }
        QVERIFY(!ReadLoginShownSettings(f.store).serverMode);
        QVERIFY(!f.writes.contains("Server_EN"));
    }

    void noPasswordReachesTheSettingsFile()
    {
        TFixture f;
        // Passwords are written through every path: server login, direct login, mode switch and
        // the router password in WriteRegisters. An integer is then written under the router
        // password's name as well.
        WriteServerLogin(f.store, Accounts("srv"), true, true, {"1", "2", "3"});
        WriteDirectLogin(f.store, Accounts("dir"), true, true, {"1", "2", "3"});
        WriteModeSwitch(f.store, Accounts("sw"), Accounts("swd"), std::nullopt, true);
        TRegisterValues values;
        values.routerPassword = QStringLiteral("WifiSecret#9");
        TAccountCounts counts;
        QVERIFY(WriteRegisters(f.store, values, counts));
        f.store.WriteInteger("ROUTER_PASSWORD", 4321);

        // The file is searched for any "Secret#" text, for the integer 4321 and for every password
        // name in any case.
        const QString text = f.FileText();
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains("Secret#"), qPrintable(text));
        QVERIFY(!text.contains("4321"));
        QVERIFY(!text.contains("RPassword", Qt::CaseInsensitive));
        QVERIFY(!text.contains("DirectPass", Qt::CaseInsensitive));
        QVERIFY(!text.contains("ROUTER_PASSWORD", Qt::CaseInsensitive));
        // The logins stay in the file, the passwords are in the secret store.
        QVERIFY(text.contains("swlogin1"));
        // The mode switch ran last, so its "sw" and "swd" passwords overwrote the earlier ones in
        // the secret store.
        QCOMPARE(f.secrets->Read("RPassword2"), std::optional<QString>("swSecret#2"));
        QCOMPARE(f.secrets->Read("DirectPass3"), std::optional<QString>("swdSecret#3"));
        // Text returns passwords from the secret store whatever the case of the name. The integer
        // written under ROUTER_PASSWORD comes back as the text "4321".
        QCOMPARE(f.store.Text("rpassword"), QStringLiteral("swSecret#1"));
        QCOMPARE(f.store.Text("ROUTER_PASSWORD"), QStringLiteral("4321"));
    }

    void missingPasswordsGiveTheirDefaults()
    {
        TFixture f;
        // A missing router password reads as eight asterisks and a missing direct password as
        // empty. Neither read writes anything, and Exists stays false.
        QCOMPARE(f.store.Text("ROUTER_PASSWORD"), QStringLiteral("********"));
        QCOMPARE(f.store.Text("DirectPass2"), QString());
        QVERIFY(!f.store.Exists("RPassword"));
        QCOMPARE(f.writes, QStringList());
        // An emptied password is kept empty, not turned back into the default.
        f.store.WriteString("ROUTER_PASSWORD", QString());
        QCOMPARE(f.store.Text("ROUTER_PASSWORD"), QString());
    }

    void clearTextPasswordMovesToSecretStore()
    {
        TFixture f;
        {
            QSettings raw(f.store.Location(), QSettings::IniFormat);
            // A password stored as plain text in the file, next to its login.
            raw.setValue("RPassword", "legacy1");
            raw.setValue("RLogin", "jan");
        }
        // Reading the login settings returns the plain-text password, moves it into the secret
        // store and removes it from the file. The login next to it stays in the file.
        QCOMPARE(ReadLoginShownSettings(f.store).serverPasswords[0], QStringLiteral("legacy1"));
        QVERIFY(!f.FileText().contains("legacy1"));
        QCOMPARE(f.secrets->Read("RPassword"), std::optional<QString>("legacy1"));
        QCOMPARE(f.Raw("RLogin").toString(), QStringLiteral("jan"));
    }

    void integerThatIsNotANumberReadsAsDefault()
    {
        TFixture f;
        // A non-number stored under an integer name. ReadInteger gives nothing, and Integer gives
        // the default 16 without overwriting the entry. The text itself is still readable.
        f.store.WriteString("CELL_COUNT", "sixteen");
        QCOMPARE(f.store.ReadInteger("CELL_COUNT"), std::nullopt);
        f.writes.clear();
        QCOMPARE(f.store.Integer("CELL_COUNT"), 16);
        QCOMPARE(f.writes, QStringList());
        QCOMPARE(f.store.ReadString("CELL_COUNT"), std::optional<QString>("sixteen"));
    }

    void updateCacheGroup()
    {
        TFixture f;
        // Group gives a store whose names live in the FData section. Those names also ignore case
        // and are not visible at the top level.
        TSettingsStore cache = f.store.Group("FData");
        cache.WriteString("F0", "7.58");
        cache.WriteString("f1", "758");
        QCOMPARE(cache.ReadString("F0"), std::optional<QString>("7.58"));
        QCOMPARE(cache.ReadString("F1"), std::optional<QString>("758"));
        QVERIFY(!f.store.Exists("F0"));
        QCOMPARE(f.Raw("FData/F0").toString(), QStringLiteral("7.58"));
        // The observer reports group names with a backslash separator, spelled as each write
        // spelled them.
        QCOMPARE(f.writes, (QStringList{"FData\\F0", "FData\\f1"}));
    }

    void writeRegistersOrder()
    {
        TFixture f;
        TRegisterValues v;
        v.routerSsid = "Home";
        v.routerPassword = "pw";
        v.routerIp = "192.168.1.50";
        v.routerGateway = "192.168.1.1";
        v.dynamicIp = false;
        v.inverterEnable = true;
        v.bmsEnable = false;
        v.comboChart1 = 3;
        v.comboChart2 = 4;
        v.checkedAccount = 2;
        v.cellCountText = "15";
        for (int i = 0; i < 6; ++i)
            v.bmsLimits[i] = QStringLiteral("3,%1").arg(i);
        for (int i = 0; i < 4; ++i)
            v.temperatureNames[i] = QStringLiteral("T%1").arg(i);
        v.language = 1;
        v.inverterVoltage = 3;
        v.batteryType = 2;
        v.styleIndex = 2;
        v.styleName = "Light";
        v.serverMode = true;
        // The port texts go through the same parsing as PortFromText, so " 8083 " is trimmed to
        // 8083.
        v.portTexts = {QString("80a"), QString("8082"), QString(" 8083 ")};
        TAccountCounts counts;
        // String and phase counts are written for all three accounts. The expected list shows cell
        // count and battery type only for the checked account 2, as CELL_COUNTE2 and
        // Battery_TypeE2.
        counts.stringCount = {1, 2, 1};
        counts.phaseCount = {3, 1, 1};
        QVERIFY(WriteRegisters(f.store, v, counts));
        QCOMPARE(f.writes,
                 (QStringList{"ROUTER_SSID", "ROUTER_PASSWORD", "ROUTER_IP", "ROUTER_GATEWAY", "DYNAMIC_IP",
                              "STRING_COUNTE1", "STRING_COUNTE2", "STRING_COUNTE3", "PHASE_COUNTE1",
                              "PHASE_COUNTE2", "PHASE_COUNTE3", "INVERTER_ENABLE", "BMS_ENABLE", "COMBO_CHART1",
                              "COMBO_CHART2", "CELL_COUNTE2", "BMS_CELL_OVERVOLTAGE",
                              "BMS_CELL_OVERVOLTAGE_RELEASE", "BMS_CELL_UNDERVOLTAGE",
                              "BMS_CELL_UNDERVOLTAGE_RELEASE", "BMS_PACK_OVERVOLTAGE",
                              "BMS_PACK_OVERVOLTAGE_RELEASE", "Temp1", "Temp2", "Temp3", "Temp4", "Language",
                              "Inverter_Voltage", "Battery_TypeE2", "EStyle", "EStyle_Name", "Server_EN",
                              "DirectPortE1", "DirectPortE2", "DirectPortE3"}));
        QCOMPARE(f.store.ReadString("DYNAMIC_IP"), std::optional<QString>("0"));
        QCOMPARE(f.store.ReadInteger("INVERTER_ENABLE"), std::optional<qint32>(1));
        QCOMPARE(f.store.ReadInteger("CELL_COUNTE2"), std::optional<qint32>(15));
        // WriteRegisters also updates counts: the checked account's cell count becomes 15 from its
        // text, and the other two keep 16.
        QCOMPARE(counts.cellCount, (std::array<qint32, 3>{16, 15, 16}));
        QCOMPARE(f.store.ReadInteger("PHASE_COUNTE1"), std::optional<qint32>(3));
        QCOMPARE(f.store.ReadInteger("DirectPortE1"), std::optional<qint32>(80));
        QCOMPARE(f.store.ReadInteger("DirectPortE3"), std::optional<qint32>(8083));
        QCOMPARE(f.store.ReadString("EStyle_Name"), std::optional<QString>("Light"));
    }

    void writeRegistersSkipsBadCellCountOnly()
    {
        TFixture f;
        TRegisterValues v;
        v.checkedAccount = 1;
        // "16a" does not parse, so account 1's CELL_COUNT is skipped and counts keeps 12.
        // WriteRegisters still returns true and goes on writing the values after it.
        v.cellCountText = "16a";
        v.batteryType = 1;
        v.language = 1;
        v.serverMode = false;
        TAccountCounts counts;
        counts.cellCount = {12, 16, 16};
        QVERIFY(WriteRegisters(f.store, v, counts));
        QVERIFY(!f.store.Exists("CELL_COUNT"));
        QCOMPARE(counts.cellCount[0], 12);
        // The values after it are written all the same.
        QCOMPARE(f.store.ReadInteger("Language"), std::optional<qint32>(1));
        QCOMPARE(f.store.ReadInteger("Battery_TypeE1"), std::optional<qint32>(1));
        QCOMPARE(f.store.ReadInteger("Server_EN"), std::optional<qint32>(0));
    }

    void writeRegistersWithoutCheckedAccount()
    {
        TFixture f;
        TRegisterValues v;
        // checkedAccount 0 selects no account. Neither cell count nor battery type is written, and
        // counts stays at 16 for each account.
        v.checkedAccount = 0;
        v.cellCountText = "8";
        v.batteryType = 1;
        TAccountCounts counts;
        QVERIFY(WriteRegisters(f.store, v, counts));
        for (const QString &name : f.writes)
            QVERIFY2(!name.startsWith("CELL_COUNT") && !name.startsWith("Battery_Type"), qPrintable(name));
        QCOMPARE(counts.cellCount, (std::array<qint32, 3>{16, 16, 16}));
    }

    void accountOptionsReadTheirOwnValues()
    {
        TFixture f;
        f.store.WriteInteger("CELL_COUNTE3", 8);
        f.store.WriteInteger("Battery_TypeE3", 2);
        // Account 3 reads its E3 entries. Account 1 uses CELL_COUNT without a suffix together with
        // Battery_TypeE1, and creates both when they are missing.
        const TAccountOptionSettings third = ReadAccountOptionSettings(f.store, 3);
        QCOMPARE(third.cellCount, 8);
        QCOMPARE(third.batteryType, 2);
        f.writes.clear();
        QCOMPARE(ReadAccountOptionSettings(f.store, 1).cellCount, 16);
        QCOMPARE(f.writes, (QStringList{"CELL_COUNT", "Battery_TypeE1"}));
    }

    void missingFolderIsCreated()
    {
        QTemporaryDir dir;
        // No secret store, and a folder two levels deep that does not exist yet. The first write
        // creates it, and a second store on the folder then finds the value under another case.
        TSettingsStore store(nullptr, dir.filePath("a/Vantorel"));
        QVERIFY(!store.KeyExists());
        QVERIFY(store.WriteInteger("Language", 1));
        QVERIFY(store.KeyExists());
        TSettingsStore again(nullptr, dir.filePath("a/Vantorel"));
        QCOMPARE(again.ReadInteger("language"), std::optional<qint32>(1));
        QVERIFY(store.Sync());
        // settings.ini is the file this store keeps inside its folder.
        QVERIFY(QFile::exists(dir.filePath("a/Vantorel/settings.ini")));
    }

    // Nothing waits for the disk when a value is written: it reaches the file by itself.
    void writesReachTheFileWithoutBeingAsked()
    {
        QTemporaryDir dir;
        TSettingsStore store(nullptr, dir.path());
        // There is no Sync call here. QTRY polls a fresh QSettings until the value shows up, so
        // the store has to write out by itself, for group values and removals as well.
        store.WriteString("Temp2", "Bojler");
        store.Group("FData").WriteString("F3", "x");
        const QString path = store.Location();
        QTRY_COMPARE(QSettings(path, QSettings::IniFormat).value("Temp2").toString(), QStringLiteral("Bojler"));
        QTRY_COMPARE(QSettings(path, QSettings::IniFormat).value("FData/F3").toString(), QStringLiteral("x"));
        store.Remove("temp2");
        QTRY_VERIFY(!QSettings(path, QSettings::IniFormat).contains("Temp2"));
    }

    // A background task's store on the same folder and the window's store are one: each sees the
    // other's writes at once, also while they are written from both threads.
    void storesOnOneFolderShareTheirValues()
    {
        TFixture f;
        f.store.WriteString("Temp1", "Piec");
        // The task receives only the folder path and opens its own store on a pool thread. Its 200
        // group writes run while the test thread makes 200 writes of its own.
        QFuture<std::optional<QString>> task = QtConcurrent::run([folder = f.store.Folder()] {
            TSettingsStore own(nullptr, folder);
            TSettingsStore cache = own.Group("FData");
            for (int i = 0; i < 200; ++i)
                cache.WriteString(QStringLiteral("F%1").arg(i % 20), QString::number(i));
            return own.ReadString("temp1");
        });
        for (int i = 0; i < 200; ++i)
            f.store.WriteInteger("Language", i % 2);
        // result() waits for the task, which read Temp1 under a different case. After that the
        // last values are final: F19 is 199 (199 % 20 = 19) and Language is 1 (199 % 2).
        QCOMPARE(task.result(), std::optional<QString>("Piec"));
        QCOMPARE(f.store.Group("FData").ReadString("F19"), std::optional<QString>("199"));
        QCOMPARE(f.Raw("FData/F19").toString(), QStringLiteral("199"));
        QCOMPARE(f.Raw("Language").toInt(), 1);
    }

    // What another program writes to the file is taken up at the next write-out.
    void otherProgramsWritesAreTakenUp()
    {
        TFixture f;
        f.store.WriteString("Temp1", "Piec");
        // This Sync puts Temp1 on disk before the raw write adds Temp3 beside it.
        QVERIFY(f.store.Sync());
        {
            QSettings raw(f.store.Location(), QSettings::IniFormat);
            raw.setValue("Temp3", "Garaz");
        }
        f.store.WriteString("Temp4", "Dom");
        // The next write-out takes up Temp3 from the file and keeps Temp1 and Temp4 in it.
        QVERIFY(f.store.Sync());
        QCOMPARE(f.store.ReadString("TEMP3"), std::optional<QString>("Garaz"));
        QCOMPARE(f.Raw("Temp1").toString(), QStringLiteral("Piec"));
        QCOMPARE(f.Raw("Temp4").toString(), QStringLiteral("Dom"));
    }

    // The program's own way out: the event loop ends, main returns. A value written just before
    // is in the file afterwards.
    void valueWrittenRightBeforeExitIsInTheFile()
    {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTOREL_SETTINGS_EXIT_DIR"), dir.path());
        child.setProcessEnvironment(env);
        // Runs this same test binary as a child. The environment variable sends its main down the
        // exit path instead of into the tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Both values are read raw after the child ended, which shows they reached the file even
        // though the child never called Sync.
        QSettings raw(dir.filePath(QString::fromLatin1(TSettingsStore::FileName)), QSettings::IniFormat);
        QCOMPARE(raw.value("EStyle_Name").toString(), QStringLiteral("Light"));
        QCOMPARE(raw.value("FData/F1").toString(), QStringLiteral("758"));
    }

    void batchWritesOnceAndReadsItsOwnWrites()
    {
        TFixture f;
        {
            // Inside the batch, a write is at once readable through the same store. Finish writes
            // it out, so a new store on the folder reads it afterwards.
            TSettingsWriteBatch batch(f.store);
            f.store.WriteString("Temp1", "Piec");
            QCOMPARE(f.store.Text("Temp1"), QStringLiteral("Piec"));
            QVERIFY(batch.Finish());
        }
        TSettingsStore other(nullptr, f.dir.path());
        QCOMPARE(other.ReadString("TEMP1"), std::optional<QString>("Piec"));
    }

    void loginCreatedTakesEmptyNameAsDark()
    {
        TFixture f;
        // An empty style name with index 0 still reads as "Dark", and the stored index 0 is kept.
        f.store.WriteString("EStyle_Name", QString());
        f.store.WriteInteger("EStyle", 0);
        const TStyleSetting style = ReadLoginCreatedSettings(f.store);
        QCOMPARE(style.name, QStringLiteral("Dark"));
        QCOMPARE(style.index, 0);
    }
};

// With VANTOREL_SETTINGS_EXIT_DIR set, the program's exit in small: writes as the event loop
// is told to end, then returns from main.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // With the variable empty or unset, the program runs the tests instead.
    const QString exitDir = qEnvironmentVariable("VANTOREL_SETTINGS_EXIT_DIR");
    if (!exitDir.isEmpty()) {
        TSettingsStore store(nullptr, exitDir);
        // A zero-delay single shot runs the writes once the loop starts, and quit() follows them
        // directly. Nothing else gives the store a turn of the event loop before exec returns and
        // main ends.
        QTimer::singleShot(0, &app, [&] {
            store.Group("FData").WriteString("F1", "758");
            store.WriteString("EStyle_Name", "Light");
            app.quit();
        });
        return app.exec();
    }
    // Otherwise the slots run as a normal test object under the application created above.
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SettingsStore.moc"
