/*
 * Runs the monitoring tab's server reads and the host controller's two saves off the window's
 * thread. Reads go through RunRequestTask onto a database worker's kept connection. Saves go
 * through RunSaveTask onto the global thread pool, each with a fresh ScopedConnection and a
 * BeginSave token held for the task's life. Each task returns a deliver closure that is posted to
 * the receiver and dropped if the request was cancelled by then. A host save reads the row's flag
 * string, raises one character, writes it, then polls until a save-specific test sees the
 * controller's answer or a save-specific limit gives up.
 */
#include "monitoring/AnrAsyncIO.h"

#include "common/Clock.h"
#include "common/MainThread.h"
#include "common/SavesInFlight.h"
#include "monitoring/DbConnection.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/LostSave.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QThreadPool>
#include <stdexcept>

namespace vantorel {

namespace {

// A database failure inside a task, carried to the task's end as its error text.
struct TaskError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads only the flags column; it is used both before the write and for every poll afterwards.
const QString SqlHostCommand = QStringLiteral("SELECT R_command FROM re_parameters WHERE BINARY R_login=:login");
// Reads back a write whose answer was lost: column 0 is compared to the payload and column 1 to
// the raised flag.
const QString SqlHostRow =
    QStringLiteral("SELECT Write_Param, R_command FROM re_parameters WHERE BINARY R_login=:login");
// Used when the save has a payload, so the text and the raised flag change in one statement.
const QString SqlHostWrite =
    QStringLiteral("UPDATE re_parameters SET Write_Param=:payload, R_command=:command WHERE BINARY R_login=:login");
// Used for the filter reset, which has no payload and touches only the flags.
const QString SqlFilterReset = QStringLiteral("UPDATE re_parameters SET R_command=:command WHERE BINARY R_login=:login");
// Error texts of the host saves; the timeout text is the only error NotConfirmed ever carries.
const QString HostAccountNotFound = QStringLiteral("EHostWrite: Host account not found");
const QString DeviceConfirmationTimeout = QStringLiteral("EHostWrite: Device confirmation timeout");
// Pause between polls. With the filter reset's 21 reads there are 20 pauses, about 10 s plus query
// time, because no pause follows the last read.
constexpr int HostPollPauseMs = 500;

// One of the host controller's two saves: its flags read, written back with the save's flag
// raised (and its settings text, when it has one) in one statement, then read until the
// controller answers.
struct THostSave {
    // Matched exactly by the BINARY comparison in each statement.
    QString login;
    std::optional<QString> payload;  // the settings text; none for the filter reset
    // Flags shorter than this are padded with '0' up to it before it is raised.
    int flagAt = 0;                  // the save's character of the flags, from 0
    // Tested on each successful poll with the flags read and the command string that was written;
    // true ends the save as Confirmed.
    std::function<bool(const QString &flags, const QString &written)> answered;
    // Checked after every poll, whether or not the read succeeded, with the poll count and the
    // milliseconds since polling began; true ends the save as NotConfirmed.
    std::function<bool(int reads, qint64 waitedMs)> givenUp;
};

// Defaults to NotWritten with an empty error.
struct THostSaveResult {
    THostSaveEnd end = THostSaveEnd::NotWritten;
    QString error;
};

THostSaveResult HostSaveFailed(THostSaveEnd end, const QSqlError &error)
{
    // Converts the driver error into the 'QSqlError: …' text.
    return {end, SqlErrorText(error)};
}

// The flags of the login's row, read on `connection` (opened again when an error closed it);
// nothing when they could not be read.
std::optional<QString> PollHostFlags(ScopedConnection &connection, const TSqlValues &login)
{
    // A connection closed by an earlier error is reopened first; if that fails, this poll counts
    // as no answer but polling goes on.
    if (!connection.IsOpen() && !connection.Open()) return std::nullopt;
    const std::optional<TSqlRows> rows = connection.Run(SqlHostCommand, login);
    // A missing row reads as no answer, not as an error.
    if (!rows || rows->rows.isEmpty()) return std::nullopt;
    return rows->rows.first().value(0).toString();
}

// Order: open for writes, read the flags, raise the save's character, write, on a failed write ask
// FateOfFailedWrite whether it landed, then poll. Every failure before the write ends as
// NotWritten.
THostSaveResult RunHostSave(const TDatabaseConfig &config, ScopedConnection &connection, const THostSave &save,
                            Clock &clock)
{
    const TSqlValues login{{QStringLiteral(":login"), save.login}};
    if (!connection.OpenForWrites()) return HostSaveFailed(THostSaveEnd::NotWritten, connection.OpenError());
    QSqlError failure;
    // Flags that could not be read are not made up: nothing is written.
    const std::optional<TSqlRows> read = connection.Run(SqlHostCommand, login, &failure);
    if (!read) return HostSaveFailed(THostSaveEnd::NotWritten, failure);
    // No row for the login: nothing is written and the account is reported as not found.
    if (read->rows.isEmpty()) return {THostSaveEnd::NotWritten, HostAccountNotFound};
    QString command = read->rows.first().value(0).toString();
    // Example: an empty flag string, or one starting with '____', becomes '00000000'; with flagAt
    // 2 it is written as '00100000'.
    if (command.isEmpty() || command.startsWith(QLatin1String("____"))) command = QStringLiteral("00000000");
    while (command.size() <= save.flagAt) command += QLatin1Char('0');
    // Padding happens first, e.g. '0' with flagAt 2 becomes '000' and then '001'; other characters
    // are kept as read.
    command[save.flagAt] = QLatin1Char('1');
    // This exact command is what the filter reset compares its polls against.
    TSqlValues values = login + TSqlValues{{QStringLiteral(":command"), command}};
    if (save.payload) values.append({QStringLiteral(":payload"), *save.payload});
    const std::optional<TSqlRows> written =
        connection.Run(save.payload ? SqlHostWrite : SqlFilterReset, values, &failure);
    if (!written) {
        // The text there with the flag down, or the flags without the save's raised, tell
        // nothing: the controller may have taken the flag since, and answers a reset by
        // changing the flags, which may then read as before it.
        const TSaveFate fate = FateOfFailedWrite(config, connection, failure, [&](ScopedConnection &check) {
            const std::optional<TSqlRows> rows = check.Run(SqlHostRow, login);
            if (!rows) return std::optional<bool>();
            if (rows->rows.isEmpty()) return std::optional<bool>(false);
            const QSqlRecord &row = rows->rows.first();
            if (save.payload && row.value(0).toString() != *save.payload) return std::optional<bool>(false);
            if (row.value(1).toString().mid(save.flagAt, 1) == QLatin1String("1")) return std::optional<bool>(true);
            return std::optional<bool>();
        });
        // NotSaved and Unknown end here with the write's own error; any other fate falls through
        // to polling.
        if (fate == TSaveFate::NotSaved) return HostSaveFailed(THostSaveEnd::NotWritten, failure);
        if (fate == TSaveFate::Unknown) return HostSaveFailed(THostSaveEnd::MayBeWritten, failure);
        // Only the answer was lost: the controller may answer as to any write.
    } else if (written->affected < 1) {
        // The statement succeeded but changed no row, which is reported as account not found.
        return {THostSaveEnd::NotWritten, HostAccountNotFound};
    }
    // A read that fails is no answer: the next one goes on a connection opened again.
    const qint64 since = clock.MonotonicMs();
    // Polling also stops as soon as TSaveInFlight reports that controller waits ended, which
    // yields NotConfirmed at once.
    for (int reads = 0; !TSaveInFlight::ControllerWaitsEnded();) {
        const std::optional<QString> flags = PollHostFlags(connection, login);
        ++reads;
        // The host write ignores the written command; the filter reset compares against it.
        if (flags && save.answered(*flags, command)) return {THostSaveEnd::Confirmed, {}};
        // Failed reads count toward the limit too; a break here skips the pause after the last
        // poll.
        if (save.givenUp(reads, clock.MonotonicMs() - since)) break;
        clock.SleepMs(HostPollPauseMs);
    }
    // Reached both on giving up and when waits end; both report the timeout text.
    return {THostSaveEnd::NotConfirmed, DeviceConfirmationTimeout};
}

// Wraps RunHostSave in a save task. The clock defaults to the system clock, so a caller can pass
// its own. Cancelling the returned request only suppresses delivery; the save itself still runs.
TRequestRef StartHostSave(const TDatabaseConfig &source, QObject *receiver, const THostSave &save,
                          THostSaveCompleted completed, Clock *clock)
{
    auto request = std::make_shared<TRequest>();
    Clock *useClock = clock ? clock : &Clock::System();
    RunSaveTask(source, receiver, request, [source, save, completed, useClock](ScopedConnection &connection) {
        const THostSaveResult result = RunHostSave(source, connection, save, *useClock);
        // The result is copied into the closure that runs on the receiver's thread.
        return std::function<void()>([completed, result] { completed(result.end, result.error); });
    });
    return request;
}

// Used only for TaskError, whose text already has the 'Class: message' form when it came from
// SqlErrorText.
QString ErrorText(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

// Each statement yields one value for a login. The queue check yields '1' when a row exists and an
// empty value otherwise.
const TReadSql SqlBms("SELECT BMS_Parameters FROM vt_parameters WHERE BINARY e_login=:login");
const TReadSql SqlForecastQueue("SELECT 1 FROM vt_forecast_queue WHERE BINARY e_login=:login");

// Indexed by the selection's series numbers 0..7; ChartSeriesName guards the range.
const char *const SeriesNames[8] = {"Grid", "PV", "OUT", "BATVOLT", "BATIN", "BATOUT", "TOGRID", "FROMGRID"};

// The date stays unknown when the column is missing from the record or NULL. A value that does not
// convert stays known but invalid, and RaiseChartReference skips it.
TChartDate ReadChartDate(const QSqlRecord &record, const QString &column)
{
    TChartDate date;
    const int i = record.indexOf(column);
    if (i < 0 || record.isNull(i)) return date;
    date.Known = true;
    date.Value = record.value(i).toDate();
    return date;
}

void RaiseChartReference(QDate &reference, const TChartDate &date)
{
    // Keeps the latest valid known date; a null reference takes the first such date.
    if (date.Known && date.Value.isValid() && (reference.isNull() || date.Value > reference)) {
        reference = date.Value;
    }
}

}  // namespace

QString SqlErrorText(const QSqlError &error)
{
    // Picks the most specific non-empty text: the database's, then the driver's, then the combined
    // text. For example, a failure with only driver text gives 'QSqlError: <driver text>'.
    QString message = error.databaseText();
    if (message.isEmpty()) message = error.driverText();
    if (message.isEmpty()) message = error.text();
    return QStringLiteral("QSqlError: ") + message;
}

void RunRequestTask(QObject *receiver, const TRequestRef &request,
                    std::function<std::function<void()>(KeptConnection &connection)> work)
{
    // Held as a QPointer, which becomes null if the receiver is destroyed before delivery.
    QPointer<QObject> target(receiver);
    RunOnDbWorker([target, request, work = std::move(work)](KeptConnection &connection) {
        // Nobody waits for a cancelled read any more.
        if (request->IsCancelled()) return;
        const std::function<void()> deliver = work(connection);
        // The work may return an empty function to deliver nothing.
        if (!deliver) return;
        PostToReceiver(target, [request, deliver](QObject *) {
            // Cancellation is checked again on the receiver's thread, since it may arrive while
            // the post is queued.
            if (!request->IsCancelled()) deliver();
        });
    });
}

void RunSaveTask(const TDatabaseConfig &config, QObject *receiver, const TRequestRef &request,
                 std::function<std::function<void()>(ScopedConnection &connection)> work)
{
    QPointer<QObject> target(receiver);
    // The BeginSave token is taken when the task is queued, not when it starts, so a save still
    // waiting in the pool already counts.
    QThreadPool::globalInstance()->start([save = BeginSave(), config, target, request, work = std::move(work)] {
        std::function<void()> deliver;
        {
            // Created unopened; the work opens it as it needs.
            ScopedConnection connection(config);
            deliver = work(connection);
        }  // the connection is gone before anything is delivered
        if (!deliver) return;
        PostToReceiver(target, [request, deliver](QObject *) {
            if (!request->IsCancelled()) deliver();
        });
    });
}

void RunSingleValueRead(const TDatabaseConfig &source, QObject *receiver, const TRequestRef &request,
                        const QString &login, const TReadSql &sql, TTextReadCompleted completed)
{
    RunRequestTask(receiver, request, [source, login, sql, completed](KeptConnection &connection) {
        QString value, error;
        QSqlError failure;
        // An empty result set is not an error: value and error both stay empty.
        const std::optional<TSqlRows> rows = connection.Run(source, sql, {{QStringLiteral(":login"), login}}, &failure);
        if (!rows) error = SqlErrorText(failure);
        else if (!rows->rows.isEmpty()) value = rows->rows.first().value(0).toString();
        return std::function<void()>([completed, value, error] { completed(value, error); });
    });
}

TRequestRef BeginAccountValueRead(const TDatabaseConfig &source, QObject *receiver,
                                  const QString &account, const TReadSql &sql,
                                  TTextReadCompleted completed)
{
    // The request is created here so the caller can cancel delivery.
    auto request = std::make_shared<TRequest>();
    RunSingleValueRead(source, receiver, request, account, sql, std::move(completed));
    return request;
}

TRequestRef BeginBMSParametersRead(const TDatabaseConfig &source, QObject *receiver,
                                   const QString &login, TTextReadCompleted completed)
{
    return BeginAccountValueRead(source, receiver, login, SqlBms, std::move(completed));
}

TRequestRef BeginForecastQueueCheck(const TDatabaseConfig &source, QObject *receiver,
                                    const QString &login, TTextReadCompleted completed)
{
    return BeginAccountValueRead(source, receiver, login, SqlForecastQueue, std::move(completed));
}

TRequestRef BeginHostWrite(const TDatabaseConfig &source, QObject *receiver, const QString &account,
                           const QString &parameters, THostSaveCompleted completed, Clock *clock)
{
    THostSave save;
    save.login = account;
    save.payload = parameters;
    // Confirmed once the first flag character reads '0'. Example: written '10000000', a poll
    // reading '00000000' confirms.
    save.answered = [](const QString &flags, const QString &) { return flags.startsWith(QLatin1Char('0')); };
    // Gives up on elapsed time alone: the first poll finishing at 10000 ms or later ends the wait.
    save.givenUp = [](int, qint64 waitedMs) { return waitedMs >= 10000; };
    return StartHostSave(source, receiver, save, std::move(completed), clock);
}

TRequestRef BeginFilterReset(const TDatabaseConfig &source, QObject *receiver, const QString &account,
                             THostSaveCompleted completed, Clock *clock)
{
    THostSave save;
    save.login = account;
    // Raises the third flag character, index 2.
    save.flagAt = 2;
    // Any change from the written command counts, e.g. written '00100000' and read '00000000'.
    save.answered = [](const QString &flags, const QString &written) { return flags != written; };
    // The 21st poll ends the wait, whatever the time.
    save.givenUp = [](int reads, qint64) { return reads >= 21; };
    return StartHostSave(source, receiver, save, std::move(completed), clock);
}

QString ChartSeriesName(int series)
{
    // Outside 0..7 this gives an empty name; BuildChartStatement rejects such series before it
    // builds names.
    return series >= 0 && series <= 7 ? QLatin1String(SeriesNames[series]) : QString();
}

QString ChartYearSuffix(int year)
{
    // Only years 2025 to 2027 get a two-digit suffix, e.g. 2026 gives '26'; any other year selects
    // the month columns without a suffix.
    return year >= 2025 && year <= 2027 ? QString::number(year % 100) : QString();
}

TChartStatement BuildChartStatement(const TChartSelection &s)
{
    TChartStatement st;
    // An out-of-range day or series leaves sql empty, which BeginChartRead reports as an invalid
    // selection.
    if (s.Day < 1 || s.Day > 7 || s.Series1 < 0 || s.Series1 > 7 || s.Series2 < 0 || s.Series2 > 7) {
        return st;
    }
    // Example: Day 3, Series1 1, Series2 4, Year 2026 gives One_Day_Chart3, OD3, PV23, SS3,
    // Days_Chart_PV, Days_Chart_BATIN, Months_Chart_PV26 and Months_Chart_BATIN26.
    const QString day = QString::number(s.Day);
    const QString suffix = ChartYearSuffix(s.Year);
    st.d1 = QStringLiteral("One_Day_Chart") + day;
    st.d2 = QStringLiteral("OD") + day;
    st.d3 = QStringLiteral("PV2") + day;
    st.d4 = QStringLiteral("SS") + day;
    st.a1 = QStringLiteral("Days_Chart_") + ChartSeriesName(s.Series1);
    st.a2 = QStringLiteral("Days_Chart_") + ChartSeriesName(s.Series2);
    st.m1 = QStringLiteral("Months_Chart_") + ChartSeriesName(s.Series1) + suffix;
    st.m2 = QStringLiteral("Months_Chart_") + ChartSeriesName(s.Series2) + suffix;
    QStringList columns = {QStringLiteral("EID"), st.d1, st.d2, st.d3, st.d4, st.a1, st.m1,
                           st.d1 + QStringLiteral("_Date"), st.d2 + QStringLiteral("_Date"),
                           st.d3 + QStringLiteral("_Date"), st.d4 + QStringLiteral("_Date"),
                           QStringLiteral("Days_Chart_Period")};
    // Added only when the series differ, so no column repeats. With equal series, a2 and m2 name
    // the same columns as a1 and m1, and the row reads them twice.
    if (s.Series1 != s.Series2) columns << st.a2 << st.m2;
    // Column names come only from the fixed tables above; the login is bound.
    st.sql = TReadSql::WithColumns("SELECT %1 FROM vt_chart WHERE BINARY e_login=:login", columns);
    return st;
}

TRequestRef BeginChartRead(const TDatabaseConfig &source, QObject *receiver,
                           const TChartSelection &selection, TChartsCompleted completed)
{
    auto request = std::make_shared<TRequest>();
    RunRequestTask(receiver, request, [source, selection, completed](KeptConnection &connection) {
        TChartSnapshot snapshot;
        QString error;
        try {
            // Built inside the task; a bad selection ends with the error text and an empty
            // snapshot.
            const TChartStatement st = BuildChartStatement(selection);
            if (!st.sql) throw TaskError("EChartRead: Invalid chart selection");
            // Up to three accounts; unselected slots keep a default row.
            for (int i = 0; i < 3; ++i) {
                if (!selection.Selected[i]) continue;
                QSqlError failure;
                const std::optional<TSqlRows> rows =
                    connection.Run(source, *st.sql, {{QStringLiteral(":login"), selection.Logins[i]}}, &failure);
                // The first failing query ends the whole read; rows already read for earlier
                // accounts stay in the snapshot delivered with the error.
                if (!rows) throw TaskError(SqlErrorText(failure).toStdString());
                TChartRow row;
                bool first = true;
                for (const QSqlRecord &r : rows->rows) {
                    ++row.RowCount;
                    const TChartDate pv = ReadChartDate(r, st.d1 + QStringLiteral("_Date"));
                    const TChartDate out = ReadChartDate(r, st.d2 + QStringLiteral("_Date"));
                    const TChartDate pv2 = ReadChartDate(r, st.d3 + QStringLiteral("_Date"));
                    const TChartDate sun = ReadChartDate(r, st.d4 + QStringLiteral("_Date"));
                    const TChartDate period = ReadChartDate(r, QStringLiteral("Days_Chart_Period"));
                    // Values come only from the first row, but every row raises the references.
                    if (first) {
                        first = false;
                        row.Found = true;
                        row.EID = r.value(QStringLiteral("EID")).toString();
                        row.PV = r.value(st.d1).toString();
                        row.OutPower = r.value(st.d2).toString();
                        row.PV2 = r.value(st.d3).toString();
                        row.Sun = r.value(st.d4).toString();
                        row.Days1 = r.value(st.a1).toString();
                        row.Days2 = r.value(st.a2).toString();
                        row.Months1 = r.value(st.m1).toString();
                        row.Months2 = r.value(st.m2).toString();
                        row.PVDate = pv;
                        row.OutDate = out;
                        row.PV2Date = pv2;
                        row.SunDate = sun;
                        row.MonthDate = period;
                    }
                    // The day reference becomes the latest of the four day dates across all
                    // accounts and rows; the month reference comes from the period column.
                    for (const TChartDate &d : {pv, out, pv2, sun}) RaiseChartReference(snapshot.DayReference, d);
                    RaiseChartReference(snapshot.MonthReference, period);
                }
                snapshot.Rows[i] = row;
            }
        } catch (const TaskError &e) {
            error = ErrorText(e);
        }
        return std::function<void()>([completed, snapshot, error] { completed(snapshot, error); });
    });
    return request;
}

}  // namespace vantorel
