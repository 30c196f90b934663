/*
 * Moves settings between the settings structs and the controls of the main, login and registration
 * windows, finding the controls by object name through TControlIndex. Each entry point builds an
 * index per window once and then does many lookups in it. Writers skip a missing control without a
 * trace. Readers return nullopt for a missing control, so callers can tell it apart from an empty
 * or unchecked one. Account numbers run from 1 to 3 and map to array index account - 1.
 */
#include "widgets/SettingsBinding.h"

#include "common/LanguageTables.h"
#include "widgets/ControlLookup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>

namespace vantorel {

namespace {

QString Name(const char *name)
{
    return QString::fromLatin1(name);
}

// Writes to every control with the name: line edits directly, others through a writable text
// property; any other kind is skipped.
void SetText(const TControlIndex &controls, const QString &name, const QString &text)
{
    for (QWidget *control : controls.Find(name)) {
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            edit->setText(text);
        } else {
            const int property = control->metaObject()->indexOfProperty("text");
            if (property >= 0 && control->metaObject()->property(property).isWritable())
                control->setProperty("text", text);
        }
    }
}

// Only the control FindOne gives is set; when it finds none, nothing changes.
void SetIndex(const TControlIndex &controls, const QString &name, int index)
{
    if (auto *combo = controls.FindOne<QComboBox>(name))
        combo->setCurrentIndex(index);
}

void SetChecked(const TControlIndex &controls, const QString &name, bool checked)
{
    if (auto *button = controls.FindOne<QAbstractButton>(name))
        button->setChecked(checked);
}

// The first line edit, or control with a valid text property, answers; nullopt means no such
// control, unlike an empty string.
std::optional<QString> Text(const TControlIndex &controls, const QString &name)
{
    for (QWidget *control : controls.Find(name)) {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            return edit->text();
        const QVariant text = control->property("text");
        if (text.isValid())
            return text.toString();
    }
    return std::nullopt;
}

std::optional<qint32> Index(const TControlIndex &controls, const QString &name)
{
    if (auto *combo = controls.FindOne<QComboBox>(name))
        return combo->currentIndex();
    return std::nullopt;
}

std::optional<bool> Checked(const TControlIndex &controls, const QString &name)
{
    if (auto *button = controls.FindOne<QAbstractButton>(name))
        return button->isChecked();
    return std::nullopt;
}

// The order is shared: index i pairs with bmsLimits[i] both when shown and when collected.
constexpr std::array<const char *, 6> kBmsLimitEdits{
    "EditBMScellOvervoltage", "EditBMSCellOvRelease", "EditBMSCellUndervoltage",
    "EditBMSCellUVRelease", "EditBMSPackOvervoltage", "EditBMSPackOvRelease"};

QString Numbered(const char *base, int n)
{
    // E.g. ("RadioButtonOpE", 2) gives "RadioButtonOpE2".
    return Name(base) + QString::number(n);
}

// The lowest checked of the three wins; 0 when none is checked or none exists.
int CheckedAccount(const TControlIndex &main)
{
    for (int n = 1; n <= 3; ++n) {
        if (Checked(main, Numbered("RadioButtonOpE", n)).value_or(false))
            return n;
    }
    return 0;
}

}  // namespace

void ApplyLoginShownSettings(const TLoginSettings &s, const TSettingsWindows &windows)
{
    const TControlIndex login(windows.login), registration(windows.registration);
    SetText(registration, Name("Editemail"), s.email);
    SetChecked(login, Name("CheckBoxVantore2"), s.account2On);
    SetChecked(login, Name("CheckBoxVantore3"), s.account3On);
    // directPorts[0..2] go to EditDirectPortE1..3 as decimal text.
    for (int i = 0; i < 3; ++i)
        SetText(login, Numbered("EditDirectPortE", i + 1), QString::number(s.directPorts[i]));
}

TMainShownSettings ApplyMainShownSettings(TSettingsStore &store, const TSettingsWindows &windows,
                                          const TControlIndex &main, TAccountCounts &counts)
{
    // One walk of each window for the thirty-odd controls, not one per control.
    const TControlIndex login(windows.login), registration(windows.registration);
    // The login window's account boxes are read first because the stored values read next depend
    // on them; a missing box counts as off.
    const bool account2On = Checked(login, Name("CheckBoxVantore2")).value_or(false);
    const bool account3On = Checked(login, Name("CheckBoxVantore3")).value_or(false);
    const TMainShownSettings s = ReadMainShownSettings(store, account2On, account3On);

    SetText(registration, Name("EditLogin"), s.login);
    SetText(registration, Name("EditPassword"), s.password);
    SetText(registration, Name("Editemail"), s.email);
    SetText(main, Name("EditSSID"), s.routerSsid);
    // Same name as the registration password, but each index covers only its own window.
    SetText(main, Name("EditPassword"), s.routerPassword);
    SetText(main, Name("EditRouterIP"), s.routerIp);
    SetText(main, Name("EditGateway"), s.routerGateway);
    SetChecked(main, Name("RadioDynamicIP"), s.dynamicIp);
    // Both buttons are set, so the pair matches the stored choice.
    SetChecked(main, Name("RadioStaticIP"), !s.dynamicIp);
    // All cell counts are kept; the edit shows only account 1's.
    counts.cellCount = s.cellCounts;
    SetText(main, Name("EditCellCount"), QString::number(s.cellCounts[0]));
    for (std::size_t i = 0; i < kBmsLimitEdits.size(); ++i)
        SetText(main, Name(kBmsLimitEdits[i]), s.bmsLimits[i]);
    SetIndex(main, Name("ComboChart1"), s.comboChart1);
    SetIndex(main, Name("ComboChart2"), s.comboChart2);
    SetIndex(main, Name("ComboBoxLanguage"), s.language);
    // The language follows the list even if its change signal is blocked or not connected yet.
    if (auto *language = main.FindOne<QComboBox>(Name("ComboBoxLanguage")))
        LanguageState().SetIndex(language->currentIndex());
    SetIndex(main, Name("Combo_INV_Voltage"), s.inverterVoltage);
    SetIndex(main, Name("ComboBatType"), s.batteryTypes[0]);
    for (int i = 0; i < 3; ++i) {
        // An unset entry leaves its check box as it was.
        if (s.chartChecks[i])
            SetChecked(main, Numbered("ChartCheckBoxE", i + 1), *s.chartChecks[i]);
    }
    // Fills EditT1Name to EditT4Name.
    for (int i = 0; i < 4; ++i)
        SetText(main, QStringLiteral("EditT%1Name").arg(i + 1), s.temperatureNames[i]);
    return s;
}

void ApplyAccountOptionSettings(TSettingsStore &store, QWidget *mainWindow, int account, TAccountCounts &counts)
{
    // Only accounts 1 to 3; e.g. account 2 writes counts.cellCount[1].
    if (account < 1 || account > 3)
        return;
    const TAccountOptionSettings s = ReadAccountOptionSettings(store, account);
    counts.cellCount[account - 1] = s.cellCount;
    const TControlIndex main(mainWindow);
    SetIndex(main, Name("ComboBatType"), s.batteryType);
    SetText(main, Name("EditCellCount"), QString::number(s.cellCount));
}

int CheckedOptionsAccount(QWidget *mainWindow)
{
    return CheckedAccount(TControlIndex(mainWindow));
}

TRegisterValues CollectRegisterValues(const TSettingsWindows &windows)
{
    // The registration window isn't read; every value comes from the main and login windows.
    const TControlIndex main(windows.main), login(windows.login);
    TRegisterValues v;
    // Each optional stays empty when its control is missing, so WriteRegisters can tell that from
    // an empty text or unchecked box.
    v.routerSsid = Text(main, Name("EditSSID"));
    v.routerPassword = Text(main, Name("EditPassword"));
    v.routerIp = Text(main, Name("EditRouterIP"));
    v.routerGateway = Text(main, Name("EditGateway"));
    v.dynamicIp = Checked(main, Name("RadioDynamicIP"));
    v.inverterEnable = Checked(main, Name("CheckBoxInverter"));
    v.bmsEnable = Checked(main, Name("CheckBoxBMS"));
    v.comboChart1 = Index(main, Name("ComboChart1"));
    v.comboChart2 = Index(main, Name("ComboChart2"));
    v.checkedAccount = CheckedAccount(main);
    v.cellCountText = Text(main, Name("EditCellCount"));
    for (std::size_t i = 0; i < kBmsLimitEdits.size(); ++i)
        v.bmsLimits[i] = Text(main, Name(kBmsLimitEdits[i]));
    for (int i = 0; i < 4; ++i)
        v.temperatureNames[i] = Text(main, QStringLiteral("EditT%1Name").arg(i + 1));
    v.language = Index(main, Name("ComboBoxLanguage"));
    v.inverterVoltage = Index(main, Name("Combo_INV_Voltage"));
    v.batteryType = Index(main, Name("ComboBatType"));
    // Without the style list, styleIndex and styleName keep their defaults.
    if (auto *styles = main.FindOne<QComboBox>(Name("ComboStyles"))) {
        v.styleIndex = styles->currentIndex();
        v.styleName = styles->currentText();
    }
    v.serverMode = Checked(login, Name("RadioModeSerwer"));
    for (int i = 0; i < 3; ++i)
        v.portTexts[i] = Text(login, Numbered("EditDirectPortE", i + 1));
    return v;
}

bool WriteRegistersFromWindows(TSettingsStore &store, const TSettingsWindows &windows, TAccountCounts &counts)
{
    // Collects from the windows first, then returns what WriteRegisters reports.
    return WriteRegisters(store, CollectRegisterValues(windows), counts);
}

}  // namespace vantorel
