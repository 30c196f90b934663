// The main window's part of direct mode: what the controllers' replies change in the window.
#include "app/Vantore.h"

#include "common/LanguageTables.h"
#include "monitoring/Accounts.h"
#include "monitoring/DirectLiveJson.h"
#include "monitoring/StartupLog.h"
#include "monitoring/StartupRecovery.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/DirectSettingsJson.h"
#include "settings/ui/OptionsTab.h"
#include "settings/ui/NRGLiveIndicators.h"

#include <QPushButton>
#include <QScopeGuard>
#include <exception>

namespace vantorel {

void TForm1::RecordDirectConnectionResult(int account, bool connected)
{
    if (ServerModeSelected() || account < 1 || account > 3) return;
    const std::size_t k = std::size_t(account - 1);
    AccountStatusKnown[k] = true;
    // Connected once the controller's values are here: its settings replies alone leave the
    // values at "--". A failure after a good reading keeps showing the time of that reading.
    AccountConnected[k] = connected && Direct[k].replyTime.isValid();
    AccountLastDataText[k] = DirectLastDataText(Direct[k].replyTime, IsEN());
    emit AccountStatusApplied(account);
}

void TForm1::Check_Last_Time_Direct(int account)
{
    if (account >= 1 && account <= 3 && account == TAccounts::Instance().snapshot().current)
        UpdateConnectionStatusFromCurrentVTR();
}

void TForm1::ApplyDirectReply(int account, const QString &command, const QJsonObject &reply)
{
    if (AppClosing) return;
    if (command == u"live") Get_DIRECT_JSON_Data(account, reply);
    else if (command == u"ipar") Get_DIRECT_INV_Parameters(account, reply);
    else if (command == u"bpar") Get_DIRECT_BMS_Parameters(account, reply);
}

void TForm1::Get_DIRECT_JSON_Data(int account, const QJsonObject &reply)
{
    if (account < 1 || account > 3) return;
    const std::size_t k = std::size_t(account - 1);
    TDirectLiveSettings settings;
    settings.PhaseCount = Counts.phaseCount[k];
    settings.StringCount = Counts.stringCount[k];
    settings.GeneratorEnabled = std::array{GEN_Enabled_E1, GEN_Enabled_E2, GEN_Enabled_E3}[k];
    settings.CellCount = Counts.cellCount[k];
    settings.NrgSource = LiveData[k].NRGDataFrom;
    const QDateTime now = clock_->Now();
    const std::optional<TBMSData> reading = DecodeDirectLive(reply, settings, now);
    if (!reading) return;
    Direct[k].replyTime = now;
    StoreLiveReading(account, *reading);
    emit LiveReadingApplied(account);
    // The save itself still checks that the account's NRG settings were loaded.
    NrgLive->Button3->setEnabled(true);
}

void TForm1::RunDirectSettingsRead(int account, const QString &stage, bool TDirectAccountState::*loaded,
                                   int TDirectAccountState::*failures, const std::function<bool()> &apply)
{
    // Another controller's settings never reach the options tab of the shown one.
    if (account < 1 || account > 3 || account != TAccounts::Instance().snapshot().current) return;
    // Not while a settings write runs; the next poll asks again.
    if (!MYSQL_Busy.TryClaim()) return;
    const auto release = qScopeGuard([this] { MYSQL_Busy.Release(); });
    TDirectAccountState &state = Direct[std::size_t(account - 1)];
    bool applied = false;
    try {
        applied = apply();
    } catch (const std::exception &e) {
        WriteStartupLog(stage, account, ExceptionText(e));
    }
    // A refused reply, or one whose apply broke off, is asked again a bounded number of times.
    if (applied) state.*loaded = true;
    else TDirectAccountState::CountFailure(state.*failures, state.*loaded);
}

void TForm1::Get_DIRECT_INV_Parameters(int account, const QJsonObject &reply)
{
    RunDirectSettingsRead(account, QStringLiteral("direct-ipar"), &TDirectAccountState::invLoaded,
                          &TDirectAccountState::invFailures, [this, account, &reply] {
        // The tab takes the account's own state first; the read starts from it.
        if (!optionsTab_->BeginInverterApply(account)) return false;
        const TDirectInverterRead read = DecodeDirectInverterParameters(
            reply, optionsTab_->CollectInverterSettings(), {&JsdDataValid, &FelicityDataValid});
        if (read.read.outcome != TInverterReadOutcome::Full) return false;
        // The tab applies it as a server read and hands the account's switches and counts back.
        optionsTab_->ApplyInverterRead(read.read, read.brandData);
        Counts.phaseCount[std::size_t(account - 1)] = read.phaseCount;
        return true;
    });
}

void TForm1::Get_DIRECT_BMS_Parameters(int account, const QJsonObject &reply)
{
    RunDirectSettingsRead(account, QStringLiteral("direct-bpar"), &TDirectAccountState::bmsLoaded,
                          &TDirectAccountState::bmsFailures, [this, &reply] {
        const std::optional<TBmsReadResult> read = DecodeDirectBmsParameters(reply, optionsTab_->CollectBmsSettings());
        if (!read) return false;
        optionsTab_->ApplyBmsRead(*read, TAccounts::Instance().snapshot().CurrentLogin());
        return true;
    });
}

}  // namespace vantorel
