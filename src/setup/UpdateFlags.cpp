#include "setup/UpdateFlags.h"

#include "common/Clock.h"
#include "common/SavesInFlight.h"
#include "monitoring/DbConnection.h"
#include "setup/UpdateRules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace vantorel {

namespace {

// The flags as sixteen characters: the trimmed value padded with "0", or sixteen "0" for one
// that begins with "____".
const QString kNormalisedFlags = QStringLiteral(
    "CASE WHEN TRIM(COALESCE(e_command,'')) LIKE '\\_\\_\\_\\_%' THEN '0000000000000000' "
    "ELSE RPAD(TRIM(COALESCE(e_command,'')),16,'0') END");

// Runs the statement on a connection of this thread; on an error once more on a new one.
template <typename Bind>
bool ExecWithRetry(const TDatabaseConfig &config, const QString &sql, const Bind &bind,
                   const std::function<void(QSqlQuery &)> &done, QString &error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScopedConnection connection(config, QStringLiteral("update flags"));
        if (!connection.open()) {
            error = connection.errorText();
            continue;
        }
        QSqlQuery q(connection.db());
        q.prepare(sql);
        bind(q);
        if (!q.exec()) {
            error = q.lastError().text();
            continue;
        }
        error.clear();
        done(q);
        return true;
    }
    return false;
}

}  // namespace

TFlagResult SetCommandFlag(const TDatabaseConfig &config, const QString &login, int position,
                           QChar digit)
{
    TFlagResult r;
    ExecWithRetry(
        config,
        QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(") + kNormalisedFlags +
            QStringLiteral(", :position, 1, :digit) WHERE BINARY e_login = :login"),
        [&](QSqlQuery &q) {
            q.bindValue(QStringLiteral(":position"), position);
            q.bindValue(QStringLiteral(":digit"), QString(digit));
            q.bindValue(QStringLiteral(":login"), login);
        },
        [&](QSqlQuery &q) { r.matched = q.numRowsAffected() > 0; }, r.error);
    return r;
}

TFlagResult ReadCommandFlags(const TDatabaseConfig &config, const QString &login)
{
    TFlagResult r;
    ExecWithRetry(
        config, QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login"),
        [&](QSqlQuery &q) { q.bindValue(QStringLiteral(":login"), login); },
        [&](QSqlQuery &q) {
            r.matched = q.next();
            if (r.matched) r.flags = q.value(0).toString();
        },
        r.error);
    return r;
}

TExpansionRequest RequestExpansionUpdate(const TDatabaseConfig &config, const QString &login)
{
    TExpansionRequest r;
    QString error;
    const bool ran = ExecWithRetry(
        config,
        QStringLiteral(
            "UPDATE vt_parameters SET e_command=INSERT(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),14,1,'1') "
            "WHERE BINARY e_login=:login AND TRIM(COALESCE(e_command,'')) REGEXP '^[0-9]{0,16}$' "
            "AND SUBSTRING(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),14,1) IN ('0','2','3') "
            "AND SUBSTRING(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),10,1)='0'"),
        [&](QSqlQuery &q) { q.bindValue(QStringLiteral(":login"), login); },
        [&](QSqlQuery &q) { r.ordered = q.numRowsAffected() == 1; }, error);
    if (!ran) {
        r.message = error;
        return r;
    }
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
    ScopedConnection connection(config, QStringLiteral("wifi module update"));
    const qint64 start = clock.MonotonicMs();
    for (;;) {
        const qint64 elapsed = clock.MonotonicMs() - start;
        if (elapsed >= kWiFiUpdateLimitMs) return TWiFiUpdateEnd::TimedOut;
        if (countdown) countdown(int(180 - std::lrint(double(elapsed) / 1000.0)));
        clock.SleepMs(1000);
        QString flags;  // a failed read counts as still running
        if (connection.open()) {
            QSqlQuery q(connection.db());
            q.prepare(QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login"));
            q.bindValue(QStringLiteral(":login"), login);
            if (q.exec() && q.next()) flags = q.value(0).toString();
            else if (q.lastError().isValid()) connection.db().close();
        }
        switch (WiFiUpdateState(flags)) {
        case TWiFiUpdateState::Done: return TWiFiUpdateEnd::Done;
        case TWiFiUpdateState::Failed: return TWiFiUpdateEnd::Failed;
        case TWiFiUpdateState::Running: break;
        }
    }
}

}  // namespace vantorel
