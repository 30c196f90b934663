#include "monitoring/AnrAsyncIO.h"

#include "common/Clock.h"
#include "common/MainThread.h"
#include "common/SavesInFlight.h"
#include "monitoring/DbConnection.h"
#include "monitoring/DbWorkers.h"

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

void OpenForWrites(ScopedConnection &connection)
{
    if (!connection.OpenForWrites()) throw TaskError(SqlErrorText(connection.OpenError()).toStdString());
}

TSqlRows Run(ScopedConnection &connection, const QString &sql, const TSqlValues &values)
{
    QSqlError error;
    std::optional<TSqlRows> rows = connection.Run(sql, values, &error);
    if (!rows) throw TaskError(SqlErrorText(error).toStdString());
    return std::move(*rows);
}

const QString SqlHostCommand = QStringLiteral("SELECT R_command FROM re_parameters WHERE BINARY R_login=:login");

QString ErrorText(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

const TReadSql SqlBms("SELECT BMS_Parameters FROM vt_parameters WHERE BINARY e_login=:login");
const TReadSql SqlForecastQueue("SELECT 1 FROM vt_forecast_queue WHERE BINARY e_login=:login");

const char *const SeriesNames[8] = {"Grid", "PV", "OUT", "BATVOLT", "BATIN", "BATOUT", "TOGRID", "FROMGRID"};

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
    if (date.Known && date.Value.isValid() && (reference.isNull() || date.Value > reference)) {
        reference = date.Value;
    }
}

}  // namespace

QString SqlErrorText(const QSqlError &error)
{
    QString message = error.databaseText();
    if (message.isEmpty()) message = error.driverText();
    if (message.isEmpty()) message = error.text();
    return QStringLiteral("QSqlError: ") + message;
}

void RunRequestTask(QObject *receiver, const TRequestRef &request,
                    std::function<std::function<void()>(KeptConnection &connection)> work)
{
    QPointer<QObject> target(receiver);
    RunOnDbWorker([target, request, work = std::move(work)](KeptConnection &connection) {
        // Nobody waits for a cancelled read any more.
        if (request->IsCancelled()) return;
        const std::function<void()> deliver = work(connection);
        if (!deliver) return;
        PostToReceiver(target, [request, deliver](QObject *) {
            if (!request->IsCancelled()) deliver();
        });
    });
}

void RunSaveTask(const TDatabaseConfig &config, QObject *receiver, const TRequestRef &request,
                 std::function<std::function<void()>(ScopedConnection &connection)> work)
{
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([save = BeginSave(), config, target, request, work = std::move(work)] {
        std::function<void()> deliver;
        {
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
                           const QString &parameters, TWriteCompleted completed, Clock *clock)
{
    auto request = std::make_shared<TRequest>();
    Clock *useClock = clock ? clock : &Clock::System();
    RunSaveTask(source, receiver, request, [account, parameters, completed, useClock](ScopedConnection &connection) {
        QString error;
        try {
            OpenForWrites(connection);
            const TSqlValues login{{QStringLiteral(":login"), account}};
            auto readCommand = [&] {
                const TSqlRows rows = Run(connection, SqlHostCommand, login);
                if (rows.rows.isEmpty()) throw TaskError("EHostWrite: Host account not found");
                return rows.rows.first().value(0).toString();
            };
            QString command = readCommand();
            if (command.isEmpty() || command.startsWith(QLatin1String("____"))) command = QStringLiteral("00000000");
            command[0] = QLatin1Char('1');
            Run(connection,
                QStringLiteral("UPDATE re_parameters SET Write_Param=:payload, R_command=:command WHERE BINARY R_login=:login"),
                {{QStringLiteral(":payload"), parameters}, {QStringLiteral(":command"), command}, login.first()});
            const qint64 written = useClock->MonotonicMs();
            while (!readCommand().startsWith(QLatin1Char('0'))) {
                if (useClock->MonotonicMs() - written >= 10000) {
                    throw TaskError("EHostWrite: Device confirmation timeout");
                }
                useClock->SleepMs(500);
            }
        } catch (const TaskError &e) {
            error = ErrorText(e);
        }
        return std::function<void()>([completed, error] { completed(error); });
    });
    return request;
}

TRequestRef BeginFilterReset(const TDatabaseConfig &source, QObject *receiver, const QString &account,
                             TWriteCompleted completed, Clock *clock)
{
    auto request = std::make_shared<TRequest>();
    Clock *useClock = clock ? clock : &Clock::System();
    RunSaveTask(source, receiver, request, [account, completed, useClock](ScopedConnection &connection) {
        const QString none = QStringLiteral("00000000");
        const TSqlValues login{{QStringLiteral(":login"), account}};
        QString error;
        auto readCommand = [&]() -> QString {
            const std::optional<TSqlRows> rows = connection.Run(SqlHostCommand, login);
            if (!rows || rows->rows.isEmpty()) return none;
            return rows->rows.first().value(0).toString();
        };
        try {
            OpenForWrites(connection);
            QString command = readCommand();
            if (command.isEmpty() || command.startsWith(QLatin1String("____"))) command = none;
            while (command.size() < 3) command += QLatin1Char('0');
            command[2] = QLatin1Char('1');
            const TSqlRows updated = Run(connection, QStringLiteral("UPDATE re_parameters SET R_command=:command WHERE BINARY R_login=:login"),
                                         {{QStringLiteral(":command"), command}, login.first()});
            if (updated.affected < 1) throw TaskError("EHostWrite: Host account not found");
            int read = 0;
            while (readCommand() == command) {
                if (++read >= 21) throw TaskError("EHostWrite: Device confirmation timeout");
                useClock->SleepMs(500);
            }
        } catch (const TaskError &e) {
            error = ErrorText(e);
        }
        return std::function<void()>([completed, error] { completed(error); });
    });
    return request;
}

QString ChartSeriesName(int series)
{
    return series >= 0 && series <= 7 ? QLatin1String(SeriesNames[series]) : QString();
}

QString ChartYearSuffix(int year)
{
    return year >= 2025 && year <= 2027 ? QString::number(year % 100) : QString();
}

TChartStatement BuildChartStatement(const TChartSelection &s)
{
    TChartStatement st;
    if (s.Day < 1 || s.Day > 7 || s.Series1 < 0 || s.Series1 > 7 || s.Series2 < 0 || s.Series2 > 7) {
        return st;
    }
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
            const TChartStatement st = BuildChartStatement(selection);
            if (!st.sql) throw TaskError("EChartRead: Invalid chart selection");
            for (int i = 0; i < 3; ++i) {
                if (!selection.Selected[i]) continue;
                QSqlError failure;
                const std::optional<TSqlRows> rows =
                    connection.Run(source, *st.sql, {{QStringLiteral(":login"), selection.Logins[i]}}, &failure);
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
