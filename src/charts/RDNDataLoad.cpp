/*
 * Reads an account's AI plan row on a pool task and fills the plan tab from it on the window's
 * thread. LoadRDNData starts BeginRDNRead while holding the host's busy flag, and RowRead releases
 * the flag after applying or dropping the result. A full load also applies the price source, the
 * inverter context and the configuration through the seam. A refresh only redraws the plan,
 * reserve, charts, weather and status. After a save, PlanRequested marks the account's login as
 * pending; each timer tick then checks the forecast queue and refreshes once the queue is empty.
 */
#include "charts/RDNDataLoad.h"

#include "charts/CodecError.h"
#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "monitoring/DbConnection.h"

#include <QSqlError>
#include <QTimer>

#include <algorithm>

namespace vantorel {

namespace {

// MySQL's "Unknown column": the only failure that the statement without the price source mends.
const QString UnknownColumn = QStringLiteral("1054");

// Energy_Price_Source becomes the eleventh column only when requested. DeviceModel is 0 when the
// login has no customer row.
TReadSql RowStatement(bool withPriceSource)
{
    // Column names from this list only; the login is bound. The device model comes last.
    QStringList columns{QStringLiteral("p.RDN_Data_Config"),  QStringLiteral("p.RDN_Data_Dzis_Price"),
                        QStringLiteral("p.RDN_Data_Dzis_PV"), QStringLiteral("p.RDN_Data_Dzis_Out"),
                        QStringLiteral("p.RDN_Data_Jutro_Price"), QStringLiteral("p.RDN_Data_Jutro_PV"),
                        QStringLiteral("p.RDN_Data_Jutro_Out"), QStringLiteral("p.RDN_Data_Sun"),
                        QStringLiteral("p.RDN_Data_Clouds"),  QStringLiteral("p.INV_Parameters")};
    if (withPriceSource) columns << QStringLiteral("p.Energy_Price_Source");
    return TReadSql::WithColumns("SELECT %1, COALESCE(c.VTR_Mod,0) AS DeviceModel FROM vt_parameters p "
                                 "LEFT JOIN vt_customers c ON c.EID=p.EID WHERE BINARY p.e_login=:login",
                                 columns);
}

// Returns false with a status text in error; on success the first matching row fills row.
bool ReadRow(KeptConnection &connection, const TDatabaseConfig &source, const QString &login, TRDNRow &row,
             QString &error)
{
    const TSqlValues values{{QStringLiteral(":login"), login}};
    QSqlError failure;
    bool withPriceSource = true;
    std::optional<TSqlRows> rows = connection.Run(source, RowStatement(true), values, &failure);
    // Only MySQL's unknown-column code triggers the second query; any other failure is reported as
    // it is.
    if (!rows && failure.nativeErrorCode() == UnknownColumn) {
        withPriceSource = false;
        rows = connection.Run(source, RowStatement(false), values, &failure);
    }
    if (!rows) {
        // A connection error on a connection that is no longer open is shown as the short
        // no-connection text rather than the driver's message.
        error = failure.type() == QSqlError::ConnectionError && !connection.IsOpen()
                    ? QStringLiteral("brak połączenia z bazą")
                    : SqlErrorText(failure);
        return false;
    }
    if (rows->rows.isEmpty()) {
        error = QStringLiteral("brak rekordu użytkownika");
        return false;
    }
    const QSqlRecord &r = rows->rows.first();
    QString *texts[] = {&row.Config, &row.TodayPrice, &row.TodayPV, &row.TodayOut, &row.TomorrowPrice,
                        &row.TomorrowPV, &row.TomorrowOut, &row.Sun, &row.Clouds, &row.InverterParameters};
    // The pointers follow the order of RowStatement's first ten columns, so reordering that list
    // means reordering this array.
    for (int i = 0; i < 10; ++i) *texts[i] = r.value(i).toString();
    // Without the price source column, index 10 would be DeviceModel, so the source falls back to
    // 0 (no radio checked).
    row.PriceSource = withPriceSource ? r.value(10).toInt() : 0;
    // DeviceModel is read by its alias because its position shifts with the price source column.
    row.DeviceModel = r.value(QStringLiteral("DeviceModel")).toInt();
    return true;
}

}  // namespace

TRequestRef BeginRDNRead(const TDatabaseConfig &source, QObject *receiver, const QString &login,
                         TRDNRowCompleted completed)
{
    auto request = std::make_shared<TRequest>();
    RunRequestTask(receiver, request, [source, login, completed](KeptConnection &connection) {
        TRDNRow row;
        QString error;
        // A failed read hands back an empty row alongside the error, never a partly filled one.
        if (!ReadRow(connection, source, login, row, error)) row = TRDNRow{};
        return std::function<void()>([completed, row, error] { completed(row, error); });
    });
    return request;
}

TRDNDataLoad::TRDNDataLoad(IRDNHost &host, IRDNView &view, QTimer *planTimer, QObject *parent)
    : QObject(parent), host_(host), view_(view), planTimer_(planTimer), clock_(&Clock::System())
{
    if (planTimer) connect(planTimer, &QTimer::timeout, this, &TRDNDataLoad::CheckPendingPlan);
}

void TRDNDataLoad::SetClock(Clock *clock)
{
    clock_ = clock ? clock : &Clock::System();
}

QDate TRDNDataLoad::Today() const
{
    return clock_->Now().date();
}

QString TRDNDataLoad::PendingPlanLogin(int account) const
{
    // Accounts 1..3 map to slots 0..2; any other account has no pending login.
    return account >= 1 && account <= 3 ? pendingPlanLogin_[size_t(account - 1)] : QString();
}

void TRDNDataLoad::LoadRDNData(bool refresh, TDone done)
{
    // A full load forgets the loaded login, so a RefreshRDNData started before it finishes becomes
    // a full load too.
    if (!refresh) {
        loadedLogin_.clear();
        deviceModel_ = 0;
        if (seam_.BeforeFullLoad) seam_.BeforeFullLoad();
    }
    const TRDNHostState state = host_.RDNHostState();
    TLoadContext context{refresh, state.account, state.login, std::move(done)};
    // Nothing is read and the busy flag is left alone.
    if (!state.isLoginOK) {
        Finish(context, TRDNLoadOutcome::Failed);
        return;
    }
    if (load_) {
        // A newer load takes over the flag that the running one holds; the older result is dropped.
        load_->Cancel();
        load_.reset();
    } else if (host_.Is_MYSQL_Busy()) {
        view_.ShowRDNStatus(L(RDNBusyText()));
        Finish(context, TRDNLoadOutcome::Failed);
        return;
    } else {
        host_.SetMySQLBusy(true);
    }
    // The summary shows the cleared state while the read is in flight.
    UpdatePlanSummary(QString(), state.login);
    view_.ShowRDNStatus(RDNLoadingText());
    load_ = BeginRDNRead(host_.RDNDatabase(), this, state.login,
                         [this, context](const TRDNRow &row, const QString &error) { RowRead(context, row, error); });
}

void TRDNDataLoad::RowRead(const TLoadContext &context, const TRDNRow &row, const QString &error)
{
    // Cleared first so that LoadInFlight is false during the apply and a load started from a
    // callback runs normally.
    load_.reset();
    const TRDNHostState state = host_.RDNHostState();
    TRDNLoadOutcome outcome = TRDNLoadOutcome::Dropped;
    // A result for another account or login, or one arriving while closing, ends as Dropped; the
    // busy flag is released in every case.
    if (!state.appClosing && state.account == context.account && state.login == context.login) {
        outcome = TRDNLoadOutcome::Failed;
        if (!error.isEmpty()) {
            view_.ShowRDNStatus(RDNErrorText(error));
        } else {
            try {
                Apply(context, row);
                outcome = TRDNLoadOutcome::Loaded;
            } catch (const CodecError &e) {
                view_.ShowRDNStatus(RDNErrorText(e.message()));
            }
        }
    }
    host_.SetMySQLBusy(false);
    Finish(context, outcome);
}

void TRDNDataLoad::Apply(const TLoadContext &context, const TRDNRow &row)
{
    deviceModel_ = row.DeviceModel;
    if (!context.refresh) {
        host_.ApplyRDNPriceSource(row.PriceSource);
        host_.LoadRDNInverterContext(row.InverterParameters);
    }
    const TRDNPackets packets = UnpackRDNRow(row);
    // A refresh leaves the configuration controls untouched, so edits the user has not saved
    // remain.
    if (context.refresh) {
        if (packets.ConfigValid) ApplyPlanPacket(packets.Config, context.login);
    } else if (packets.ConfigValid) {
        // Decoded before any hook runs, so a short payload throws before the controls change.
        const TRDNConfig config = ReadConfigPayload(packets.Config);
        if (seam_.ApplyConfig) seam_.ApplyConfig(config);
        ApplyPlanPacket(packets.Config, context.login);
    } else {
        if (seam_.ResetConfig) seam_.ResetConfig();
        UpdatePlanSummary(QString(), context.login);
    }

    // Cleared before both days are parsed, so a day from an earlier load cannot linger.
    reserve_.Clear();
    for (int day = 0; day < 2; ++day) {
        const TRDNDay &d = packets.Days[size_t(day)];
        reserve_.ParseReserveDay(day, d.PV, PricePayloadDate(d.Price), d.PricePacket);
    }
    for (int day = 0; day < 2; ++day) {
        const TRDNDay &d = packets.Days[size_t(day)];
        if (d.Valid) {
            const TPriceChartPoints points = PriceChartPoints(d.Price, d.PV, d.Out);
            view_.ShowPlanDay(day, &points, PlanCodeCells(d.Price, day == 1));
        } else {
            // A null points pointer empties that day's series.
            view_.ShowPlanDay(day, nullptr, PlanCodeCells(QString(), day == 1));
        }
    }
    const TWeatherPoints weather = packets.WeatherValid ? WeatherChartPoints(packets.Sun, packets.Clouds) : TWeatherPoints{};
    view_.ShowWeather(weather);
    view_.ShowRDNStatus(RDNStatusText(packets, weather, deviceModel_, clock_->Now()));
    // Set only after a complete apply; RefreshRDNData compares the current login against it.
    loadedLogin_ = context.login;
    if (seam_.AfterLoad) seam_.AfterLoad();
}

void TRDNDataLoad::ApplyPlanPacket(const QString &payload, const QString &login)
{
    view_.ShowPlanTexts(PlanFigureTexts(payload));
    UpdatePlanSummary(payload, login);
}

void TRDNDataLoad::UpdatePlanSummary(const QString &payload, const QString &login)
{
    lastPlanLogin_ = login;
    ReadPlanSnapshot(payload, lastPlanSnapshot_);
    view_.ShowPlanTexts(PlanSummaryTexts(lastPlanSnapshot_, Today()));
}

TRDNDataLoad::TPlanDetailsData TRDNDataLoad::PlanDetailsFor(const QString &login)
{
    // A snapshot held for another login is replaced with the cleared one, which produces the
    // waiting texts.
    if (login != lastPlanLogin_) UpdatePlanSummary(QString(), login);
    return {lastPlanSnapshot_, reserve_};
}

void TRDNDataLoad::Finish(const TLoadContext &context, TRDNLoadOutcome outcome)
{
    // The caller's callback runs before LoadFinished is emitted.
    if (context.done) context.done(outcome);
    emit LoadFinished(outcome, context.refresh);
}

void TRDNDataLoad::ReloadRDNData()
{
    // Re-arms the plan refresh for all three accounts, including those stopped after a failure.
    refreshStopped_.fill(false);
    LoadRDNData(false);
}

void TRDNDataLoad::RefreshRDNData(TDone done)
{
    // Example: with "a" loaded and "b" now current, same is false and a full load runs.
    const bool same = !loadedLogin_.isEmpty() && loadedLogin_ == host_.RDNHostState().login;
    LoadRDNData(same, std::move(done));
}

void TRDNDataLoad::CheckPendingPlan()
{
    const TRDNHostState state = host_.RDNHostState();
    // Only one queue check runs at a time; ticks that arrive while one is in flight are skipped.
    if (state.appClosing || !state.appActive || !state.isLoginOK || !state.rdnTabShown || planCheck_) return;
    if (state.account < 1 || state.account > 3) return;
    const size_t i = size_t(state.account - 1);
    // Nothing is pending, the pending login belongs to another login, or a failed refresh stopped
    // this account.
    if (pendingPlanLogin_[i].isEmpty() || pendingPlanLogin_[i] != state.login || refreshStopped_[i]) return;
    const int account = state.account;
    const QString login = state.login;
    planCheck_ = BeginForecastQueueCheck(host_.RDNDatabase(), this, login,
                                         [this, account, login](const QString &value, const QString &error) {
                                             PlanQueueChecked(account, login, value, error);
                                         });
}

void TRDNDataLoad::PlanQueueChecked(int account, const QString &login, const QString &value, const QString &error)
{
    planCheck_.reset();
    if (!value.isEmpty() || !error.isEmpty()) return;  // still queued, or ask again next tick
    // The check ran asynchronously, so the host state is read again before refreshing.
    const TRDNHostState state = host_.RDNHostState();
    if (state.appClosing || !state.appActive || !state.isLoginOK || host_.Is_MYSQL_Busy() || !state.rdnTabShown
        || state.account != account || state.login != login) {
        return;
    }
    // Only Loaded clears the pending login; a Dropped refresh leaves it, so a later tick asks
    // again.
    RefreshRDNData([this, account](TRDNLoadOutcome outcome) {
        const size_t i = size_t(account - 1);
        if (outcome == TRDNLoadOutcome::Loaded) {
            pendingPlanLogin_[i].clear();
            const bool anyPending = std::any_of(pendingPlanLogin_.begin(), pendingPlanLogin_.end(),
                                                [](const QString &l) { return !l.isEmpty(); });
            // The timer stops once no account has a pending login.
            if (!anyPending && planTimer_) planTimer_->stop();
        } else if (outcome == TRDNLoadOutcome::Failed) {
            // The failure is on the status line; asking every 3 s would only repeat it.
            refreshStopped_[i] = true;
        }
    });
}

void TRDNDataLoad::PlanRequested(int account, const QString &login)
{
    if (account < 1 || account > 3) return;
    // A check started for earlier pending state is cancelled so its answer cannot trigger a
    // refresh.
    if (planCheck_) planCheck_->Cancel();
    planCheck_.reset();
    pendingPlanLogin_[size_t(account - 1)] = login;
    refreshStopped_[size_t(account - 1)] = false;
    if (planTimer_) planTimer_->start();
}

void TRDNDataLoad::DropPendingWork()
{
    if (planCheck_) planCheck_->Cancel();
    planCheck_.reset();
    // The busy flag is released only when a load was in flight, since only a load held it.
    if (load_) {
        load_->Cancel();
        load_.reset();
        host_.SetMySQLBusy(false);
    }
    if (planTimer_) planTimer_->stop();
}

}  // namespace vantorel
