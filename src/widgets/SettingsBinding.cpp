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

void SetText(QWidget *root, const QString &name, const QString &text)
{
    for (QWidget *control : FindControls(root, name)) {
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            edit->setText(text);
        } else {
            const int property = control->metaObject()->indexOfProperty("text");
            if (property >= 0 && control->metaObject()->property(property).isWritable())
                control->setProperty("text", text);
        }
    }
}

void SetIndex(QWidget *root, const QString &name, int index)
{
    if (auto *combo = FindControl<QComboBox>(root, name))
        combo->setCurrentIndex(index);
}

void SetChecked(QWidget *root, const QString &name, bool checked)
{
    if (auto *button = FindControl<QAbstractButton>(root, name))
        button->setChecked(checked);
}

std::optional<QString> Text(QWidget *root, const QString &name)
{
    for (QWidget *control : FindControls(root, name)) {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            return edit->text();
        const QVariant text = control->property("text");
        if (text.isValid())
            return text.toString();
    }
    return std::nullopt;
}

std::optional<qint32> Index(QWidget *root, const QString &name)
{
    if (auto *combo = FindControl<QComboBox>(root, name))
        return combo->currentIndex();
    return std::nullopt;
}

std::optional<bool> Checked(QWidget *root, const QString &name)
{
    if (auto *button = FindControl<QAbstractButton>(root, name))
        return button->isChecked();
    return std::nullopt;
}

constexpr std::array<const char *, 6> kBmsLimitEdits{
    "EditBMScellOvervoltage", "EditBMSCellOvRelease", "EditBMSCellUndervoltage",
    "EditBMSCellUVRelease", "EditBMSPackOvervoltage", "EditBMSPackOvRelease"};

QString Numbered(const char *base, int n)
{
    return Name(base) + QString::number(n);
}

}  // namespace

TLoginSettings ApplyLoginShownSettings(TSettingsStore &store, const TSettingsWindows &windows)
{
    const TLoginSettings s = ReadLoginShownSettings(store);
    SetText(windows.registration, Name("Editemail"), s.email);
    SetChecked(windows.login, Name("CheckBoxVantore2"), s.account2On);
    SetChecked(windows.login, Name("CheckBoxVantore3"), s.account3On);
    for (int i = 0; i < 3; ++i)
        SetText(windows.login, Numbered("EditDirectPortE", i + 1), QString::number(s.directPorts[i]));
    return s;
}

TMainShownSettings ApplyMainShownSettings(TSettingsStore &store, const TSettingsWindows &windows,
                                          TAccountCounts &counts)
{
    const bool account2On = Checked(windows.login, Name("CheckBoxVantore2")).value_or(false);
    const bool account3On = Checked(windows.login, Name("CheckBoxVantore3")).value_or(false);
    const TMainShownSettings s = ReadMainShownSettings(store, account2On, account3On);
    QWidget *main = windows.main;

    SetText(windows.registration, Name("EditLogin"), s.login);
    SetText(windows.registration, Name("EditPassword"), s.password);
    SetText(windows.registration, Name("Editemail"), s.email);
    SetText(main, Name("EditSSID"), s.routerSsid);
    SetText(main, Name("EditPassword"), s.routerPassword);
    SetText(main, Name("EditRouterIP"), s.routerIp);
    SetText(main, Name("EditGateway"), s.routerGateway);
    SetChecked(main, Name("RadioDynamicIP"), s.dynamicIp);
    SetChecked(main, Name("RadioStaticIP"), !s.dynamicIp);
    counts.cellCount = s.cellCounts;
    SetText(main, Name("EditCellCount"), QString::number(s.cellCounts[0]));
    for (std::size_t i = 0; i < kBmsLimitEdits.size(); ++i)
        SetText(main, Name(kBmsLimitEdits[i]), s.bmsLimits[i]);
    SetIndex(main, Name("ComboChart1"), s.comboChart1);
    SetIndex(main, Name("ComboChart2"), s.comboChart2);
    SetIndex(main, Name("ComboBoxLanguage"), s.language);
    // The language follows the list even if its change signal is blocked or not connected yet.
    if (auto *language = FindControl<QComboBox>(main, Name("ComboBoxLanguage")))
        LanguageState().SetIndex(language->currentIndex());
    SetIndex(main, Name("Combo_INV_Voltage"), s.inverterVoltage);
    SetIndex(main, Name("ComboBatType"), s.batteryTypes[0]);
    for (int i = 0; i < 3; ++i) {
        if (s.chartChecks[i])
            SetChecked(main, Numbered("ChartCheckBoxE", i + 1), *s.chartChecks[i]);
    }
    for (int i = 0; i < 4; ++i)
        SetText(main, QStringLiteral("EditT%1Name").arg(i + 1), s.temperatureNames[i]);
    return s;
}

void ApplyAccountOptionSettings(TSettingsStore &store, QWidget *mainWindow, int account, TAccountCounts &counts)
{
    if (account < 1 || account > 3)
        return;
    const TAccountOptionSettings s = ReadAccountOptionSettings(store, account);
    counts.cellCount[account - 1] = s.cellCount;
    SetIndex(mainWindow, Name("ComboBatType"), s.batteryType);
    SetText(mainWindow, Name("EditCellCount"), QString::number(s.cellCount));
}

int CheckedOptionsAccount(QWidget *mainWindow)
{
    for (int n = 1; n <= 3; ++n) {
        if (Checked(mainWindow, Numbered("RadioButtonOpE", n)).value_or(false))
            return n;
    }
    return 0;
}

TRegisterValues CollectRegisterValues(const TSettingsWindows &windows)
{
    QWidget *main = windows.main;
    TRegisterValues v;
    v.routerSsid = Text(main, Name("EditSSID"));
    v.routerPassword = Text(main, Name("EditPassword"));
    v.routerIp = Text(main, Name("EditRouterIP"));
    v.routerGateway = Text(main, Name("EditGateway"));
    v.dynamicIp = Checked(main, Name("RadioDynamicIP"));
    v.inverterEnable = Checked(main, Name("CheckBoxInverter"));
    v.bmsEnable = Checked(main, Name("CheckBoxBMS"));
    v.comboChart1 = Index(main, Name("ComboChart1"));
    v.comboChart2 = Index(main, Name("ComboChart2"));
    v.checkedAccount = CheckedOptionsAccount(main);
    v.cellCountText = Text(main, Name("EditCellCount"));
    for (std::size_t i = 0; i < kBmsLimitEdits.size(); ++i)
        v.bmsLimits[i] = Text(main, Name(kBmsLimitEdits[i]));
    for (int i = 0; i < 4; ++i)
        v.temperatureNames[i] = Text(main, QStringLiteral("EditT%1Name").arg(i + 1));
    v.language = Index(main, Name("ComboBoxLanguage"));
    v.inverterVoltage = Index(main, Name("Combo_INV_Voltage"));
    v.batteryType = Index(main, Name("ComboBatType"));
    if (auto *styles = FindControl<QComboBox>(main, Name("ComboStyles"))) {
        v.styleIndex = styles->currentIndex();
        v.styleName = styles->currentText();
    }
    v.serverMode = Checked(windows.login, Name("RadioModeSerwer"));
    for (int i = 0; i < 3; ++i)
        v.portTexts[i] = Text(windows.login, Numbered("EditDirectPortE", i + 1));
    return v;
}

bool WriteRegistersFromWindows(TSettingsStore &store, const TSettingsWindows &windows, TAccountCounts &counts)
{
    return WriteRegisters(store, CollectRegisterValues(windows), counts);
}

}  // namespace vantorel
