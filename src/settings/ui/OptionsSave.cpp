#include "settings/ui/OptionsSave.h"

#include "common/LanguageTables.h"
#include "widgets/ControlLookup.h"
#include "settings/SettingsRangeChecks.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace vantorel {

namespace {

QString Text(QWidget *page, const QString &name)
{
    if (auto *edit = FindControl<QLineEdit>(page, name)) return edit->text();
    if (auto *spin = FindControl<QAbstractSpinBox>(page, name)) return spin->text();
    if (auto *combo = FindControl<QComboBox>(page, name)) return combo->currentText();
    return {};
}

void SetText(QWidget *page, const QString &name, const QString &text)
{
    if (auto *edit = FindControl<QLineEdit>(page, name)) edit->setText(text);
}

bool Checked(QWidget *page, const QString &name)
{
    auto *box = FindControl<QAbstractButton>(page, name);
    return box && box->isChecked();
}

bool Enabled(QWidget *page, const QString &name)
{
    QWidget *w = FindControl<QWidget>(page, name);
    return w && w->isEnabled();
}

int Index(QWidget *page, const QString &name)
{
    auto *combo = FindControl<QComboBox>(page, name);
    return combo ? combo->currentIndex() : -1;
}

void SetIndex(QWidget *page, const QString &name, int index)
{
    if (auto *combo = FindControl<QComboBox>(page, name)) combo->setCurrentIndex(index);
}

// A list's items with the device codes they carry as item data.
TChoiceList Choices(QWidget *page, const QString &name)
{
    TChoiceList list;
    auto *combo = FindControl<QComboBox>(page, name);
    if (!combo) return list;
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        const int code = combo->itemData(i).toInt(&ok);
        list.Add(combo->itemText(i), ok ? code : -1);
    }
    list.SelectIndex(combo->currentIndex());
    return list;
}

QString N(const char *name, int k)
{
    return QString::fromLatin1(name).arg(k + 1);
}

}  // namespace

TInverterSettings CollectInverterSettings(QWidget *page)
{
    TInverterSettings s;
    s.protocolIndex = Index(page, "ComboINVProtocol");
    s.batteryVoltageIndex = Index(page, "Combo_INV_Voltage");
    s.mode = Choices(page, "ComboMode");
    s.priority = Choices(page, "ComboPriority");
    s.lowReturn = Choices(page, "ComboLowReturn");
    s.fullReturn = Choices(page, "ComboFullReturn");
    s.cutOffVoltage = Text(page, "EditCutOFF");
    s.chargeVoltage = Text(page, "EditChargeVoltage");
    s.floatVoltage = Text(page, "EditFloatVoltage");
    s.maxChargingCurrent = Choices(page, "ComboMaxChargingCurrent");
    s.utilityChargingCurrent = Choices(page, "ComboMaxUtilityChargingCurrent");
    s.ifbatOn = Checked(page, "CheckBoxIFBAT");
    s.ifbatValue = Text(page, "EditIFBAT");
    s.ifbatCurrent = Choices(page, "ComboMaxChargingCurrentIFBAT");
    for (int k = 0; k < 2; ++k) {
        TTariffSettings &t = s.tariff[size_t(k)];
        t.chargeOn = Checked(page, N("CheckBoxTaryfa%1", k));
        t.buySocOn = Checked(page, N("CheckBoxT%1BuySOC", k));
        t.buyPriceOn = Checked(page, N("CheckBoxT%1BuyPrice", k));
        t.sellOn = Checked(page, N("CheckBoxT%1Sell", k));
        t.sellSocOn = Checked(page, N("CheckBoxT%1SellSOC", k));
        t.sellPriceOn = Checked(page, N("CheckBoxT%1SellPrice", k));
        t.chargeStart = Index(page, N("ComboCharge%1ON", k));
        t.chargeEnd = Index(page, N("ComboCharge%1OFF", k));
        t.utilityCurrent = Choices(page, N("ComboMaxUtilityChargingCurrentTaryfa%1", k));
        t.buySoc = Index(page, N("ComboT%1BuySOC", k));
        t.buyPrice = Text(page, N("EditT%1BuyPrice", k));
        t.sellFrom = Index(page, N("ComboT%1SellFrom", k));
        t.sellTo = Index(page, N("ComboT%1SellTo", k));
        t.sellCurrent = Choices(page, N("ComboT%1SellCurrent", k));
        t.sellSoc = Index(page, N("ComboT%1SellSOC", k));
        t.sellPrice = Text(page, N("EditT%1SellPrice", k));
    }
    s.socFromInverter = Checked(page, "CheckBoxSOCfromInv");
    s.pua = Checked(page, "CheckBoxPUA");
    s.phaseCountIndex = Index(page, "ComboPhaseCount");
    s.stringCountIndex = Index(page, "ComboStringCount");
    s.inverterLink = Checked(page, "CheckBoxInverter");
    s.bmsLink = Checked(page, "CheckBoxBMS");
    s.inverterAddress = Text(page, "Edit_Inv_Addr");
    s.portIndex = Index(page, "ComboINV0_232_1_485");
    s.genInput = Checked(page, "CheckBoxGenEnabled");
    return s;
}

void ApplyInverterSaveState(QWidget *page, const TInverterSettings &s)
{
    SetText(page, "EditChargeVoltage", s.chargeVoltage);
    SetText(page, "EditFloatVoltage", s.floatVoltage);
    SetText(page, "EditCutOFF", s.cutOffVoltage);
    SetText(page, "Edit_Inv_Addr", s.inverterAddress);
    for (int k = 0; k < 2; ++k) {
        const TTariffSettings &t = s.tariff[size_t(k)];
        SetIndex(page, N("ComboMaxUtilityChargingCurrentTaryfa%1", k), t.utilityCurrent.index);
        SetIndex(page, N("ComboCharge%1ON", k), t.chargeStart);
        SetIndex(page, N("ComboCharge%1OFF", k), t.chargeEnd);
        if (auto *box = FindControl<QAbstractButton>(page, N("CheckBoxTaryfa%1", k))) box->setChecked(t.chargeOn);
    }
}

namespace {

struct TBmsTextControl {
    const char *name;
    QString TBmsSettings::*text;
};

// The BMS text edits; the save writes them back as its checks leave them ("," for ".").
constexpr TBmsTextControl BmsTextControls[] = {
    {"EditNominalCapacity", &TBmsSettings::nominalCapacity},
    {"EditBMScellOvervoltage", &TBmsSettings::cellOvervoltage},
    {"EditBMSCellOvRelease", &TBmsSettings::cellOvRelease},
    {"EditBMSCellUndervoltage", &TBmsSettings::cellUndervoltage},
    {"EditBMSCellUVRelease", &TBmsSettings::cellUvRelease},
    {"EditBMSPackOvervoltage", &TBmsSettings::packOvervoltage},
    {"EditBMSPackOvRelease", &TBmsSettings::packOvRelease},
    {"ActiveOFF", &TBmsSettings::activeOff},
    {"EditActiveMaxCell", &TBmsSettings::activeMaxCell},
    {"Edit_BMS_Addr", &TBmsSettings::bmsAddress},
    {"EditCellCount", &TBmsSettings::cellCount},
};

}  // namespace

TBmsSettings CollectBmsSettings(QWidget *page, int bmsType)
{
    TBmsSettings s;
    for (const TBmsTextControl &e : BmsTextControls) s.*e.text = Text(page, QLatin1String(e.name));
    s.activeSoc = Checked(page, "CheckBoxActiveSOC");
    s.activeMaxVolt = Checked(page, "CheckBoxActiveMaxVolt");
    s.bmsLink = Checked(page, "CheckBoxBMS");
    s.bmsType = bmsType;
    s.inverterLink = Checked(page, "CheckBoxInverter");
    for (int port = 0; port < 4; ++port) s.expansionAddress[size_t(port)] = Text(page, N("EditExpAddr%1", port));
    s.expansionEditsEnabled = Enabled(page, "EditExpAddr1");
    s.expanderEnabled = Enabled(page, "CheckBoxBMSExpander");
    s.expanderChecked = Checked(page, "CheckBoxBMSExpander");
    return s;
}

void ApplyBmsSaveState(QWidget *page, const TBmsSettings &s)
{
    for (const TBmsTextControl &e : BmsTextControls) SetText(page, QLatin1String(e.name), s.*e.text);
}

TOptionsSave::TOptionsSave(QWidget *page, IOptionsSaveHost *host, QObject *parent)
    : QObject(parent), page_(page), host_(host)
{
}

void TOptionsSave::SetButtonEnabled(const char *name, bool enabled)
{
    if (QWidget *button = FindControl<QWidget>(page_, QLatin1String(name))) button->setEnabled(enabled);
}

void TOptionsSave::Button5Click()
{
    if (page_) SaveInverter(CollectInverterSettings(page_));
}

void TOptionsSave::Button6Click()
{
    if (page_) SaveBms(CollectBmsSettings(page_, host_->BmsType()));
}

void TOptionsSave::SaveInverter(const TInverterSettings &settings)
{
    const QString current = host_->CurrentAccountLogin();
    const QString shown = host_->InvOptionsLogin();
    if (shown.isEmpty() || shown != current) return;
    host_->RememberInverterOptions();
    SetButtonEnabled("Button5", false);
    auto refuse = [this](const TBiText &message) { EndSave("Button5", &TOptionsSave::InverterSaveEnded, message); };

    const TCheckResult windows = ValidateTariffWindows(settings);
    if (!windows.ok) return refuse(windows.message);
    const TInverterSaveCheck check = CheckInverterSave(settings);
    if (page_) ApplyInverterSaveState(page_, check.settings);
    if (!check.result.ok) return refuse(check.result.message);

    TSettingsWriteJob job;
    job.kind = TWriteKind::Inverter;
    job.login = host_->OptionsAccountLogin();
    job.inverter = MakeInverterWriteInputs(check.settings, host_->BrandState(), job.login, host_->FirmwareMajor());
    if (!Send(job, "Button5", &TOptionsSave::InverterSaveEnded)) refuse({});
}

void TOptionsSave::SaveBms(const TBmsSettings &settings)
{
    if (host_->ServerMode()) {
        const QString loaded = host_->BmsLoadedLogin();
        if (host_->BmsReadPending() || loaded.isEmpty() || loaded != host_->CurrentAccountLogin()) {
            host_->SetInfoText(L(QStringLiteral("Poczekaj na odczyt ustawien BMS przed zapisem."),
                                 QStringLiteral("Wait for BMS settings to load before saving.")));
            return;
        }
    }
    SetButtonEnabled("Button6", false);
    auto refuse = [this](const TBiText &message) { EndSave("Button6", &TOptionsSave::BmsSaveEnded, message); };
    const TBmsSaveCheck check = CheckBmsSave(settings);
    if (page_) ApplyBmsSaveState(page_, check.settings);
    if (!check.result.ok) return refuse(check.result.message);

    TSettingsWriteJob job;
    job.kind = TWriteKind::Bms;
    job.login = host_->OptionsAccountLogin();
    job.bms = check.settings;
    job.bmsContext = {job.login.trimmed(), host_->ServerMode(), host_->X4OptionsLogin()};
    if (!Send(job, "Button6", &TOptionsSave::BmsSaveEnded)) refuse({});
}

void TOptionsSave::EndSave(const char *button, void (TOptionsSave::*ended)(), const TBiText &message)
{
    if (!message.IsEmpty()) host_->ShowMessageAsync(L(message));
    SetButtonEnabled(button, true);
    emit(this->*ended)();
}

bool TOptionsSave::Send(const TSettingsWriteJob &job, const char *button, void (TOptionsSave::*ended)())
{
    const TBusyFlag busy = host_->BusyFlag();
    // Another write runs: the poll timer is that write's to bring back.
    if (busy.IsSet()) return false;
    host_->StopPoll();
    TWriterHooks hooks;
    IOptionsSaveHost *host = host_;
    hooks.status = [host](const QString &text) { host->SetInfoText(text); };
    hooks.box = [host](const QString &text) { host->ShowMessageAsync(text); };
    hooks.finished = [this, button, ended](const TWriteResult &) {
        host_->WriteRegisters();
        host_->StartPoll();
        EndSave(button, ended, {});
    };
    if (Send_MYSQL_ParametersAndCommand(host_->Database(), busy, job, this, hooks, clock_)) return true;
    host_->StartPoll();
    return false;
}

}  // namespace vantorel
