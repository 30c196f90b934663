/*
 * Runs the options tab's two saves. A click checks that the page shows the current account's
 * settings, disables its button, reserves a status line action, runs the checks through
 * StartInverterSave or StartBmsSave, and hands the job to the settings writer unless the busy flag
 * shows another write. A refusal or a write that did not start re-enables the button through
 * EndSave at once. A started write does the same from the writer's finished hook, after the
 * registers are written and the poll timer runs again.
 */
#include "settings/ui/OptionsSave.h"

#include "common/LanguageTables.h"
#include "settings/SettingsRangeChecks.h"
#include "settings/ui/OptionsTab.h"

#include <QPushButton>

namespace vantorel {

TOptionsSave::TOptionsSave(TOptionsTab *page, IOptionsSaveHost *host, QObject *parent)
    : QObject(parent), LateAnswer(new TLateAnswerWatch(this)), page_(page), host_(host)
{
    connect(page->Button5, &QPushButton::clicked, this, &TOptionsSave::Button5Click);
    connect(page->Button6, &QPushButton::clicked, this, &TOptionsSave::Button6Click);
}

// The checks run in a fixed order: tariff windows, then ranges, then lists. The first failure
// becomes the refusal.
TSaveStart StartInverterSave(TOptionsTab &page, const QString &optionsLogin)
{
    TSaveStart start;
    // Stores the message in `start` and returns that copy, so each refusal below is a single
    // return statement.
    auto refuse = [&start](const TBiText &message) {
        start.refusal = message;
        return start;
    };
    const TInverterSettings settings = page.CollectInverterSettings();
    const TCheckResult windows = ValidateTariffWindows(settings);
    if (!windows.ok) return refuse(windows.message);
    TBrandTabValues tab = page.CollectBrandTabValues();
    // The brand block is judged under the protocol of the collected settings, not whatever
    // protocol the tab values carry.
    tab.protocolIndex = settings.protocolIndex;
    const TInverterSaveCheck check = CheckInverterSave(settings, BrandBlockRequired(page.Brand, tab));
    // The checked values go back onto the page before the result is looked at. A refused save
    // therefore still shows its replacements.
    page.ShowInverterSettings(check.settings);
    if (!check.result.ok) return refuse(check.result.message);
    const TCheckResult lists = CheckInverterListValues(check.settings);
    if (!lists.ok) return refuse(lists.message);

    start.job.kind = TWriteKind::Inverter;
    start.job.login = optionsLogin;
    // The brand values are collected again here, after ShowInverterSettings. The job carries the
    // page as corrected, not the earlier `tab` copy.
    start.job.inverter = {check.settings, page.Brand, page.CollectBrandTabValues()};
    return start;
}

TSaveStart StartBmsSave(TOptionsTab &page, const QString &optionsLogin, bool serverMode)
{
    TSaveStart start;
    const TBmsSaveCheck check = CheckBmsSave(page.CollectBmsSettings());
    // As with the inverter save, the corrected values are shown even when the check refuses the
    // save.
    page.ShowBmsSettings(check.settings);
    if (!check.result.ok) {
        start.refusal = check.result.message;
        return start;
    }
    start.job.kind = TWriteKind::Bms;
    start.job.login = optionsLogin;
    start.job.bms = check.settings;
    // Carries the trimmed login, the mode and the X4 login left by the last BMS read.
    start.job.bmsContext = {optionsLogin.trimmed(), serverMode, page.FX4OptionsLogin};
    return start;
}

void TOptionsSave::Button5Click()
{
    if (!page_) return;
    TOptionsTab &page = *page_;
    const QString shown = page.FInvOptionsLogin;
    // An empty FInvOptionsLogin, as in the default state, or another account's options ignores the
    // click before the button is touched.
    if (shown.isEmpty() || shown != host_->CurrentAccountLogin()) return;
    // Files the shown state for its login before the checks can alter the controls.
    page.RememberInverterOptions();
    page.Button5->setEnabled(false);
    // The save is the newest action from the click on: its refusal, a silent one too, replaces
    // an older outcome on the status line.
    const TStatusAction status = host_->StatusLine().Reserve();
    const TSaveStart start = StartInverterSave(page, host_->OptionsAccountLogin());
    if (start.refusal) {
        status.Show(*start.refusal);
        // A refusal is shown on the line and in a warning box, then the button is usable again and
        // InverterSaveEnded is emitted.
        return EndSave(page.Button5, &TOptionsSave::InverterSaveEnded, *start.refusal);
    }
    // Another write runs: the line is that write's.
    if (!Send(start.job, page.Button5, &TOptionsSave::InverterSaveEnded, status))
        EndSave(page.Button5, &TOptionsSave::InverterSaveEnded, {});
}

void TOptionsSave::Button6Click()
{
    if (!page_) return;
    TOptionsTab &page = *page_;
    if (host_->ServerMode()) {
        const QString loaded = page.FBMSLoadedLogin;
        // A pending BMS read (FBMSRead set), or settings not yet loaded for this login, stops the
        // save. It returns before the button is disabled or a status action is reserved.
        if (page.FBMSRead || loaded.isEmpty() || loaded != host_->CurrentAccountLogin()) {
            host_->StatusLine().Begin({QStringLiteral("Poczekaj na odczyt ustawien BMS przed zapisem."),
                                       QStringLiteral("Wait for BMS settings to load before saving.")});
            return;
        }
    }
    page.Button6->setEnabled(false);
    const TStatusAction status = host_->StatusLine().Reserve();
    const TSaveStart start = StartBmsSave(page, host_->OptionsAccountLogin(), host_->ServerMode());
    if (start.refusal) {
        status.Show(*start.refusal);
        return EndSave(page.Button6, &TOptionsSave::BmsSaveEnded, *start.refusal);
    }
    if (!Send(start.job, page.Button6, &TOptionsSave::BmsSaveEnded, status))
        EndSave(page.Button6, &TOptionsSave::BmsSaveEnded, {});
}

void TOptionsSave::EndSave(QPushButton *button, void (TOptionsSave::*ended)(), const TBiText &message)
{
    // An empty message shows no box.
    if (!message.IsEmpty()) host_->ShowMessageAsync(L(message), TMessageKind::Warning);
    button->setEnabled(true);
    // Emits whichever of the two ended signals the caller passed as a member pointer.
    emit(this->*ended)();
}

bool TOptionsSave::Send(const TSettingsWriteJob &job, QPushButton *button, void (TOptionsSave::*ended)(),
                        const TStatusAction &status)
{
    const TBusyFlag busy = host_->BusyFlag();
    // Another write runs: the poll timer is that write's to bring back.
    if (busy.IsSet()) return false;
    host_->StopPoll();
    TWriterHooks hooks;
    IOptionsSaveHost *host = host_;
    hooks.status = [status](const TBiText &text) { status.Show(text); };
    hooks.box = [host](const QString &text, TMessageKind kind) { host->ShowMessageAsync(text, kind); };
    QPointer<QPushButton> target(button);
    // A watch left from an earlier save stops before this write begins.
    LateAnswer->Stop();
    // The job and status action are captured by value, because the hook runs after this call has
    // returned.
    hooks.finished = [this, target, ended, status, job](const TWriteResult &result) {
        // An unconfirmed write is handed to LateAnswer, which keeps watching for the controller's
        // late answer under the same status action.
        if (result.outcome == TWriteOutcome::NotAnswered)
            WatchLateAnswer(LateAnswer, host_->Database(), job.login, job.kind, status);
        host_->WriteRegisters();
        host_->StartPoll();
        // If the button was destroyed meanwhile, EndSave does not run and no ended signal is
        // emitted.
        if (target) EndSave(target, ended, {});
    };
    // True means the writer took the job, and `finished` ends the save later. False means it did
    // not start, so the poll restarts here and the caller ends the save.
    if (Send_MYSQL_ParametersAndCommand(host_->Database(), busy, job, this, hooks, clock_)) return true;
    host_->StartPoll();
    return false;
}

}  // namespace vantorel
