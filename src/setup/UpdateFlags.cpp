#include "setup/UpdateFlags.h"

#include "common/Clock.h"
#include "common/SavesInFlight.h"
#include "monitoring/DbConnection.h"
#include "setup/UpdateRules.h"

#include <QSqlError>
#include <cmath>

namespace vantorel {

namespace {

// The flags as sixteen characters: the trimmed value padded with "0", or sixteen "0" for one
// that begins with "____".
const QString kNormalisedFlags = QStringLiteral(
    "CASE WHEN TRIM(COALESCE(e_command,'')) LIKE '\\_\\_\\_\\_%' THEN '0000000000000000' "
    "ELSE RPAD(TRIM(COALESCE(e_command,'')),16,'0') END");

// Runs the statement on a connection of its own; on an error once more on a new one.
std::optional<TSqlRows> RunWithRetry(const TDatabaseConfig &config, TOpenFor use, const QString &sql,
                                     const TSqlValues &values, QString &error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScopedConnection connection(config);
        if (!(use == TOpenFor::Writes ? connection.OpenForWrites() : connection.Open())) {
            error = connection.OpenError().text();
            continue;
        }
        QSqlError failure;
        std::optional<TSqlRows> rows = connection.Run(sql, values, &failure);
        if (!rows) {
            error = failure.text();
            continue;
        }
        error.clear();
        return rows;
    }
    return std::nullopt;
}

const QString SqlFlags = QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login");

}  // namespace

TFlagResult SetCommandFlag(const TDatabaseConfig &config, const QString &login, int position,
                           QChar digit)
{
    TFlagResult r;
    const std::optional<TSqlRows> rows = RunWithRetry(
        config, TOpenFor::Writes,
        QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(") + kNormalisedFlags +
            QStringLiteral(", :position, 1, :digit) WHERE BINARY e_login = :login"),
        {{QStringLiteral(":position"), position}, {QStringLiteral(":digit"), QString(digit)}, {QStringLiteral(":login"), login}},
        r.error);
    r.matched = rows && rows->affected > 0;
    return r;
}

TFlagResult ReadCommandFlags(const TDatabaseConfig &config, const QString &login)
{
    TFlagResult r;
    const std::optional<TSqlRows> rows = RunWithRetry(config, TOpenFor::Reads, SqlFlags, {{QStringLiteral(":login"), login}}, r.error);
    r.matched = rows && !rows->rows.isEmpty();
    if (r.matched) r.flags = rows->rows.first().value(0).toString();
    return r;
}

TExpansionRequest RequestExpansionUpdate(const TDatabaseConfig &config, const QString &login)
{
    TExpansionRequest r;
    QString error;
    const std::optional<TSqlRows> rows = RunWithRetry(
        config, TOpenFor::Writes,
        QStringLiteral(
            "UPDATE vt_parameters SET e_command=INSERT(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),14,1,'1') "
            "WHERE BINARY e_login=:login AND TRIM(COALESCE(e_command,'')) REGEXP '^[0-9]{0,16}$' "
            "AND SUBSTRING(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),14,1) IN ('0','2','3') "
            "AND SUBSTRING(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),10,1)='0'"),
        {{QStringLiteral(":login"), login}}, error);
    if (!rows) {
        r.message = error;
        return r;
    }
    r.ordered = rows->affected == 1;
    if (r.ordered) {
        r.message = ExpansionRequestMessage(login, true, true, {});
        return r;
    }
    const TFlagResult read = ReadCommandFlags(config, login);
    r.message = read.error.isEmpty() ? ExpansionRequestMessage(login, false, read.matched, read.flags)
                                     : read.error;
    return r;
}

TWiFiUpdateEnd RunWiFiModuleUpdate(const TDatabaseConfig &config, const QString &login,
                                   Clock &clock, const std::function<void(int)> &countdown,
                                   QString &error)
{
    // The end of the program waits for the write, not for the wait that follows it.
    const TFlagResult write = [&] {
        const TSaveInFlight save;
        return SetCommandFlag(config, login, kFlagWiFiModule, QLatin1Char('1'));
    }();
    if (!write.ok()) {
        error = write.error;
        return TWiFiUpdateEnd::NotWritten;
    }
    error.clear();
    // One connection for the whole wait: a read each second must not pay a connect.
    ScopedConnection connection(config);
    const qint64 start = clock.MonotonicMs();
    for (;;) {
        const qint64 elapsed = clock.MonotonicMs() - start;
        if (elapsed >= kWiFiUpdateLimitMs) return TWiFiUpdateEnd::TimedOut;
        if (countdown) countdown(int(180 - std::lrint(double(elapsed) / 1000.0)));
        clock.SleepMs(1000);
        QString flags;  // a failed read counts as still running
        if (connection.IsOpen() || connection.Open()) {
            const std::optional<TSqlRows> rows = connection.Run(SqlFlags, {{QStringLiteral(":login"), login}});
            if (rows && !rows->rows.isEmpty()) flags = rows->rows.first().value(0).toString();
        }
        switch (WiFiUpdateState(flags)) {
        case TWiFiUpdateState::Done: return TWiFiUpdateEnd::Done;
        case TWiFiUpdateState::Failed: return TWiFiUpdateEnd::Failed;
        case TWiFiUpdateState::Running: break;
        }
    }
}

}  // namespace vantorel
