// ctest-labels: gui
#include "common/LanguageTables.h"
#include "common/SecretStore.h"
#include "widgets/ControlLookup.h"
#include "widgets/SettingsBinding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace vantorel;

namespace {

// Creates a control of type T as a child of the given widget, so the widget owns and deletes it.
// It also sets the object name, which is how the test helpers M, Lg and R, and the settings code,
// find the control.
template <typename T>
T *Add(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Fills the combo with the texts "item 0" to "item n-1" so index-based settings have entries to
// select. For example, 8 entries let ComboChart1 take the stored index 5.
QComboBox *AddCombo(QWidget *parent, const char *name, int items)
{
    auto *combo = Add<QComboBox>(parent, name);
    for (int i = 0; i < items; ++i)
        combo->addItem(QStringLiteral("item %1").arg(i));
    return combo;
}

// The three windows with the controls the settings reach, named as in the real windows.
struct TWindows {
    // The controls are children of these three windows and are destroyed with them. Default member
    // initializers run before the constructor body, so TWindows() can already use main.get() and
    // the others.
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> login = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> registration = std::make_unique<QWidget>();

    TWindows()
    {
        // "EditPassword" is created here in the main window and again in the registration window.
        // The settings code has to keep the two apart, which mainShownFillsControls checks.
        for (const char *name : {"EditSSID", "EditPassword", "EditRouterIP", "EditGateway", "EditCellCount",
                                 "EditBMScellOvervoltage", "EditBMSCellOvRelease", "EditBMSCellUndervoltage",
                                 "EditBMSCellUVRelease", "EditBMSPackOvervoltage", "EditBMSPackOvRelease",
                                 "EditT1Name", "EditT2Name", "EditT3Name", "EditT4Name"})
            Add<QLineEdit>(main.get(), name);
        // Radio buttons in one QButtonGroup are exclusive, so checking one unchecks the other. The
        // tests rely on this when they expect RadioStaticIP checked and RadioDynamicIP unchecked.
        auto *ipGroup = new QButtonGroup(main.get());
        ipGroup->addButton(Add<QRadioButton>(main.get(), "RadioDynamicIP"));
        ipGroup->addButton(Add<QRadioButton>(main.get(), "RadioStaticIP"));
        // writeRegistersTakesTheControls checks RadioButtonOpE3 and then expects the cell count
        // and battery type under the E3 keys. So the checked button here chooses the account those
        // values are stored for.
        auto *accountGroup = new QButtonGroup(main.get());
        for (const char *name : {"RadioButtonOpE1", "RadioButtonOpE2", "RadioButtonOpE3"})
            accountGroup->addButton(Add<QRadioButton>(main.get(), name));
        for (const char *name : {"ChartCheckBoxE1", "ChartCheckBoxE2", "ChartCheckBoxE3", "CheckBoxInverter",
                                 "CheckBoxBMS"})
            Add<QCheckBox>(main.get(), name);
        AddCombo(main.get(), "ComboChart1", 8);
        AddCombo(main.get(), "ComboChart2", 8);
        auto *language = Add<QComboBox>(main.get(), "ComboBoxLanguage");
        // Two entries: the stored "Language" value 1 selects the second one and makes IsEN() true.
        language->addItems({"Polski", "English"});
        auto *voltage = Add<QComboBox>(main.get(), "Combo_INV_Voltage");
        // Four entries, so the stored "Inverter_Voltage" 3 selects the fourth, which the test
        // compares by its text "HV".
        voltage->addItems({"12 V", "24 V", "48 V", "HV"});
        AddCombo(main.get(), "ComboBatType", 4);
        auto *styles = Add<QComboBox>(main.get(), "ComboStyles");
        // With three entries, index 2 is "Light", the text writeRegistersTakesTheControls expects
        // under "EStyle_Name".
        styles->addItems({"Air", "Dark", "Light"});

        // Only accounts 2 and 3 have an enable switch here; none is created for account 1.
        Add<QCheckBox>(login.get(), "CheckBoxVantore2");
        Add<QCheckBox>(login.get(), "CheckBoxVantore3");
        for (const char *name : {"EditDirectPortE1", "EditDirectPortE2", "EditDirectPortE3"})
            Add<QLineEdit>(login.get(), name);
        auto *modeGroup = new QButtonGroup(login.get());
        modeGroup->addButton(Add<QRadioButton>(login.get(), "RadioModeSerwer"));
        modeGroup->addButton(Add<QRadioButton>(login.get(), "RadioModeDirect"));

        // The registration window's "EditPassword" gets the "RPassword" value, while the main
        // window's control of the same name gets "ROUTER_PASSWORD".
        for (const char *name : {"EditLogin", "EditPassword", "Editemail"})
            Add<QLineEdit>(registration.get(), name);
    }

    // Hands out raw pointers and keeps ownership, so the returned TSettingsWindows must not
    // outlive this TWindows.
    TSettingsWindows Windows() const { return {main.get(), login.get(), registration.get()}; }

    // M, Lg and R look a control up by object name in one window. findChild searches children
    // recursively and returns nullptr when no child of that type and name exists, which the tests
    // then dereference directly.
    template <typename T = QWidget>
    T *M(const char *name) const { return main->findChild<T *>(QString::fromLatin1(name)); }
    template <typename T = QWidget>
    T *Lg(const char *name) const { return login->findChild<T *>(QString::fromLatin1(name)); }
    template <typename T = QWidget>
    T *R(const char *name) const { return registration->findChild<T *>(QString::fromLatin1(name)); }
};

// Members are built in declaration order, so dir and secrets exist before store is constructed
// from them. Sharing the secret store lets a test read secrets directly. The store's files live in
// the temporary directory and are removed with the fixture.
struct TStoreFixture {
    QTemporaryDir dir;
    std::shared_ptr<TMemorySecretStore> secrets = std::make_shared<TMemorySecretStore>();
    TSettingsStore store{secrets, dir.path()};
};

}  // namespace

class TestSettingsBinding : public QObject {
    Q_OBJECT
private slots:
    // Applying settings can change the shared language state, as mainShownFillsControls does with
    // "Language" 1. This reset puts every test back at the first language.
    void init() { LanguageState().SetIndex(0); }

    void loginShownFillsSwitchesPortsAndEmail()
    {
        TStoreFixture s;
        TWindows w;
        // A stored 5 for account 3 checks its switch, while the unwritten account 2 value leaves
        // that switch unchecked.
        s.store.WriteInteger("VANTORE3_EN", 5);
        s.store.WriteInteger("DirectPortE2", 8082);
        // A stored 2 gives serverMode false.
        s.store.WriteInteger("Server_EN", 2);
        s.store.WriteString("REmail", "jan@example.pl");
        s.store.WriteString("DirectPass1", "dp1");
        // Reading and applying are separate steps. The read result also carries values no control
        // shows, such as serverMode and directPasswords, which the test checks on the result
        // itself.
        const TLoginSettings result = ReadLoginShownSettings(s.store);
        ApplyLoginShownSettings(result, w.Windows());
        QVERIFY(!w.Lg<QCheckBox>("CheckBoxVantore2")->isChecked());
        QVERIFY(w.Lg<QCheckBox>("CheckBoxVantore3")->isChecked());
        // No "DirectPortE1" was written, so the port shows the default "80".
        QCOMPARE(w.Lg<QLineEdit>("EditDirectPortE1")->text(), QStringLiteral("80"));
        QCOMPARE(w.Lg<QLineEdit>("EditDirectPortE2")->text(), QStringLiteral("8082"));
        QCOMPARE(w.R<QLineEdit>("Editemail")->text(), QStringLiteral("jan@example.pl"));
        QVERIFY(!result.serverMode);
        // directPasswords is zero-based: "DirectPass1" lands at index 0.
        QCOMPARE(result.directPasswords[0], QStringLiteral("dp1"));
    }

    void mainShownFillsControls()
    {
        TStoreFixture s;
        TWindows w;
        s.store.WriteString("RLogin", "jan");
        s.store.WriteString("RPassword", "reg-secret");
        s.store.WriteString("ROUTER_PASSWORD", "wifi-secret");
        s.store.WriteString("DYNAMIC_IP", "true");
        s.store.WriteInteger("CELL_COUNT", 15);
        s.store.WriteInteger("CELL_COUNTE3", 8);
        s.store.WriteInteger("Language", 1);
        s.store.WriteInteger("Inverter_Voltage", 3);
        s.store.WriteInteger("Battery_TypeE1", 2);
        s.store.WriteInteger("COMBO_CHART1", 5);
        s.store.WriteInteger("ChartCheckBoxE1", 0);
        s.store.WriteInteger("ChartCheckBoxE3", 1);
        s.store.WriteString("Temp2", "Bojler");
        s.store.WriteInteger("EStyle", 2);
        // Switching account 3 on in the login window before applying turns it on; account 2 stays
        // off. ChartCheckBoxE1 is pre-checked so the stored 0 is seen to uncheck it.
        w.Lg<QCheckBox>("CheckBoxVantore3")->setChecked(true);
        w.M<QCheckBox>("ChartCheckBoxE1")->setChecked(true);

        TAccountCounts counts;
        const TMainShownSettings result = ApplyMainShownSettings(s.store, w.Windows(), TControlIndex(w.main.get()), counts);
        QCOMPARE(w.R<QLineEdit>("EditLogin")->text(), QStringLiteral("jan"));
        // Two windows have an "EditPassword": each gets its own value.
        QCOMPARE(w.R<QLineEdit>("EditPassword")->text(), QStringLiteral("reg-secret"));
        QCOMPARE(w.M<QLineEdit>("EditPassword")->text(), QStringLiteral("wifi-secret"));
        QCOMPARE(w.M<QLineEdit>("EditSSID")->text(), QStringLiteral("SSID"));
        QCOMPARE(w.M<QLineEdit>("EditGateway")->text(), QStringLiteral("192.168.1.1"));
        // The stored text "true" leaves the static address selected.
        // writeRegistersTakesTheControls shows that "1" is the text written for dynamic.
        QVERIFY(w.M<QRadioButton>("RadioStaticIP")->isChecked());
        QVERIFY(!w.M<QRadioButton>("RadioDynamicIP")->isChecked());
        QCOMPARE(w.M<QLineEdit>("EditCellCount")->text(), QStringLiteral("15"));
        // Account 1 gets 15 from "CELL_COUNT" and account 3 gets 8 from "CELL_COUNTE3". Account 2,
        // with nothing stored, comes out as 16. The edit shows account 1's value.
        QCOMPARE(counts.cellCount, (std::array<qint32, 3>{15, 16, 8}));
        // The default release voltage is shown with a comma as the decimal separator.
        QCOMPARE(w.M<QLineEdit>("EditBMSCellUVRelease")->text(), QStringLiteral("2,75"));
        QCOMPARE(w.M<QComboBox>("ComboChart1")->currentIndex(), 5);
        QCOMPARE(w.M<QComboBox>("ComboChart2")->currentIndex(), 2);
        QCOMPARE(w.M<QComboBox>("ComboBoxLanguage")->currentIndex(), 1);
        QVERIFY(IsEN());
        QCOMPARE(w.M<QComboBox>("Combo_INV_Voltage")->currentText(), QStringLiteral("HV"));
        QCOMPARE(w.M<QComboBox>("ComboBatType")->currentIndex(), 2);
        QVERIFY(!w.M<QCheckBox>("ChartCheckBoxE1")->isChecked());
        QVERIFY(w.M<QCheckBox>("ChartCheckBoxE3")->isChecked());
        QCOMPARE(w.M<QLineEdit>("EditT2Name")->text(), QStringLiteral("Bojler"));
        // The second name comes from "Temp2". The fourth was never written and gets its default
        // text.
        QCOMPARE(w.M<QLineEdit>("EditT4Name")->text(), QStringLiteral("Temp4 BMS"));
        // The style list is left to the show sequence.
        QCOMPARE(result.style, 2);
        // The stored style is returned in result.style, while the combo keeps its first entry.
        QCOMPARE(w.M<QComboBox>("ComboStyles")->currentIndex(), 0);
        // Account 2 is off: its chart switch is neither read nor created.
        QVERIFY(!s.store.Exists("ChartCheckBoxE2"));
    }

    // The dialog is a child of the main window, so a recursive search of the main window also
    // reaches the dialog's "EditPassword". Both applying and collecting must still tell the two
    // controls apart.
    void dialogOwnedByTheMainWindowIsNotTheMainWindow()
    {
        TStoreFixture s;
        TWindows w;
        // Parented to the main window, the dialog is deleted along with it.
        auto *registration = new QDialog(w.main.get());
        auto *regPassword = Add<QLineEdit>(registration, "EditPassword");
        s.store.WriteString("RPassword", "account");
        s.store.WriteString("ROUTER_PASSWORD", "router");
        TAccountCounts counts;
        ApplyMainShownSettings(s.store, {w.main.get(), w.login.get(), registration}, TControlIndex(w.main.get()),
                               counts);
        QCOMPARE(regPassword->text(), QStringLiteral("account"));
        QCOMPARE(w.M<QLineEdit>("EditPassword")->text(), QStringLiteral("router"));
        // The router password is taken from the main window's own "EditPassword" and not from the
        // dialog's "account".
        TRegisterValues values = CollectRegisterValues({w.main.get(), w.login.get(), registration});
        QCOMPARE(values.routerPassword, std::optional<QString>("router"));
    }

    void optionsAccountReadsItsCellsAndBattery()
    {
        TStoreFixture s;
        TWindows w;
        s.store.WriteInteger("CELL_COUNTE2", 24);
        s.store.WriteInteger("Battery_TypeE2", 3);
        TAccountCounts counts;
        // For account 2 the values come from the E2 keys and go to cellCount[1], since the array
        // is zero-based. They are also shown in the shared cell count and battery controls.
        ApplyAccountOptionSettings(s.store, w.main.get(), 2, counts);
        QCOMPARE(counts.cellCount[1], 24);
        QCOMPARE(w.M<QLineEdit>("EditCellCount")->text(), QStringLiteral("24"));
        QCOMPARE(w.M<QComboBox>("ComboBatType")->currentIndex(), 3);
    }

    void writeRegistersTakesTheControls()
    {
        TStoreFixture s;
        TWindows w;
        w.M<QLineEdit>("EditSSID")->setText("Dom");
        // The '#' and the text are checked below to reach only the secret store and never the
        // settings file.
        w.M<QLineEdit>("EditPassword")->setText("Wifi#Secret");
        w.M<QRadioButton>("RadioDynamicIP")->setChecked(true);
        w.M<QCheckBox>("CheckBoxInverter")->setChecked(true);
        // Selecting account 3 sends the cell count and battery type to "CELL_COUNTE3" and
        // "Battery_TypeE3", leaving "CELL_COUNT" unwritten.
        w.M<QRadioButton>("RadioButtonOpE3")->setChecked(true);
        w.M<QLineEdit>("EditCellCount")->setText("12");
        w.M<QComboBox>("ComboBatType")->setCurrentIndex(1);
        w.M<QLineEdit>("EditBMSPackOvRelease")->setText("55,1");
        w.M<QComboBox>("ComboStyles")->setCurrentIndex(2);
        w.M<QComboBox>("ComboBoxLanguage")->setCurrentIndex(1);
        w.Lg<QRadioButton>("RadioModeDirect")->setChecked(true);
        // "80a" is not a number and is stored as 80. " 8082 " is trimmed to 8082. The untouched E3
        // port is stored as 80.
        w.Lg<QLineEdit>("EditDirectPortE1")->setText("80a");
        w.Lg<QLineEdit>("EditDirectPortE2")->setText(" 8082 ");
        TAccountCounts counts;
        QVERIFY(WriteRegistersFromWindows(s.store, w.Windows(), counts));

        QCOMPARE(s.store.ReadString("ROUTER_SSID"), std::optional<QString>("Dom"));
        // A checked dynamic radio is stored as the text "1", and the direct mode below as
        // "Server_EN" 0.
        QCOMPARE(s.store.ReadString("DYNAMIC_IP"), std::optional<QString>("1"));
        QCOMPARE(s.store.ReadInteger("INVERTER_ENABLE"), std::optional<qint32>(1));
        QCOMPARE(s.store.ReadInteger("BMS_ENABLE"), std::optional<qint32>(0));
        QCOMPARE(s.store.ReadInteger("CELL_COUNTE3"), std::optional<qint32>(12));
        QVERIFY(!s.store.Exists("CELL_COUNT"));
        QCOMPARE(counts.cellCount[2], 12);
        QCOMPARE(s.store.ReadInteger("Battery_TypeE3"), std::optional<qint32>(1));
        QCOMPARE(s.store.ReadString("BMS_PACK_OVERVOLTAGE_RELEASE"), std::optional<QString>("55,1"));
        QCOMPARE(s.store.ReadInteger("Language"), std::optional<qint32>(1));
        QCOMPARE(s.store.ReadInteger("EStyle"), std::optional<qint32>(2));
        QCOMPARE(s.store.ReadString("EStyle_Name"), std::optional<QString>("Light"));
        QCOMPARE(s.store.ReadInteger("Server_EN"), std::optional<qint32>(0));
        QCOMPARE(s.store.ReadInteger("DirectPortE1"), std::optional<qint32>(80));
        QCOMPARE(s.store.ReadInteger("DirectPortE2"), std::optional<qint32>(8082));
        QCOMPARE(s.store.ReadInteger("DirectPortE3"), std::optional<qint32>(80));
        QCOMPARE(s.secrets->Read("ROUTER_PASSWORD"), std::optional<QString>("Wifi#Secret"));
        // After Sync the settings file on disk must not contain the router password, which went to
        // the secret store.
        QVERIFY(s.store.Sync());
        QFile file(s.store.Location());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("Wifi#Secret"));
    }

    // With an empty main window and no registration window, only values whose source still exists
    // are written. That is the string and phase counts plus the login window's mode and ports, ten
    // writes in this order.
    void missingControlsAreSkipped()
    {
        TStoreFixture s;
        QWidget emptyMain;
        TWindows w;
        QStringList writes;
        s.store.SetWriteObserver([&](const QString &name) { writes << name; });
        TAccountCounts counts;
        QVERIFY(WriteRegistersFromWindows(s.store, {&emptyMain, w.login.get(), nullptr}, counts));
        QCOMPARE(writes, (QStringList{"STRING_COUNTE1", "STRING_COUNTE2", "STRING_COUNTE3", "PHASE_COUNTE1",
                                      "PHASE_COUNTE2", "PHASE_COUNTE3", "Server_EN", "DirectPortE1",
                                      "DirectPortE2", "DirectPortE3"}));
        // Readers write their defaults even when nothing shows them.
        TAccountCounts shown;
        // Applying to an empty main window still stores the defaults, so "ROUTER_SSID" becomes
        // "SSID" with no edit to show it.
        ApplyMainShownSettings(s.store, {&emptyMain, nullptr, nullptr}, TControlIndex(&emptyMain), shown);
        QCOMPARE(s.store.ReadString("ROUTER_SSID"), std::optional<QString>("SSID"));
    }
};

QTEST_MAIN(TestSettingsBinding)
#include "tst_SettingsBinding.moc"
