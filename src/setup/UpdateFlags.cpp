#include "setup/UpdateFlags.h"

#include "common/Clock.h"
#include "common/SavesInFlight.h"
#include "monitoring/DbConnection.h"
#include "monitoring/LostSave.h"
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

const QString SqlFlags = QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login");

// The flags of the login, read on `connection`; nothing when the read failed or found no row.
std::optional<QString> FlagsOn(ScopedConnection &connection, const QString &login)
{
    const std::optional<TSqlRows> rows = connection.Run(SqlFlags, {{QStringLiteral(":login"), login}});
    if (!rows || rows->rows.isEmpty()) return std::nullopt;
    return rows->rows.first().value(0).toString();
}

// Whether the flags read show character `position` (1-based) as `digit`, in the writer's
// normalised form.
std::optional<bool> FlagShown(ScopedConnection &connection, const QString &login, int position, QChar digit)
{
    const std::optional<QString> flags = FlagsOn(connection, login);
    if (!flags) return std::nullopt;
    const QString trimmed = flags->trimmed();
    const QString normalised = trimmed.startsWith(QLatin1String("____")) ? QString(16, QLatin1Char('0'))
                                                                         : trimmed.leftJustified(16, QLatin1Char('0'));
    return normalised.size() >= position && normalised.at(position - 1) == digit;
}

// One flag UPDATE: on a save's connection, and once more on a new one after a failure. A failure
// that may have landed is read back first: seen landed, it is done. A run that matches no row
// while an earlier one may have landed is done when the flag shows raised: that run found it so.
TFlagResult WriteFlag(const TDatabaseConfig &config, const QString &sql, const TSqlValues &values,
                      const TSavedProbe &raised)
{
    TFlagResult r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScopedConnection connection(config);
        if (!connection.OpenForWrites()) {
            r.error = connection.OpenError().text();
            continue;
        }
        QSqlError failure;
        const std::optional<TSqlRows> rows = connection.Run(sql, values, &failure);
        if (rows) {
            r.error.clear();
            r.matched = rows->affected > 0 || (r.unsure && raised(connection) == true);
            r.unsure = false;
            return r;
        }
        r.error = failure.text();
        switch (FateOfFailedWrite(config, connection, failure, raised)) {
        case TSaveFate::Saved:
            r.error.clear();
            r.matched = true;
            r.unsure = false;
            return r;
        case TSaveFate::Unknown: r.unsure = true; break;
        case TSaveFate::NotSaved: break;
        }
    }
    return r;
}

}  // namespace

TBiText FlagSentUnconfirmedText()
{
    return {QStringLiteral("Połączenie przerwane po wysłaniu zmiany; może już być zapisana na serwerze."),
            QStringLiteral("The connection was lost after the change was sent; it may already be on the server.")};
}

TFlagResult SetCommandFlag(const TDatabaseConfig &config, const QString &login, int position,
                           QChar digit)
{
    return WriteFlag(config,
                     QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(") + kNormalisedFlags +
                         QStringLiteral(", :position, 1, :digit) WHERE BINARY e_login = :login"),
                     {{QStringLiteral(":position"), position},
                      {QStringLiteral(":digit"), QString(digit)},
                      {QStringLiteral(":login"), login}},
                     [&](ScopedConnection &check) { return FlagShown(check, login, position, digit); });
}

TFlagResult ReadCommandFlags(const TDatabaseConfig &config, const QString &login)
{
    TFlagResult r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScopedConnection connection(config);
        if (!connection.Open()) {
            r.error = connection.OpenError().text();
            continue;
        }
        QSqlError failure;
        const std::optional<TSqlRows> rows = connection.Run(SqlFlags, {{QStringLiteral(":login"), login}}, &failure);
        if (!rows) {
            r.error = failure.text();
            continue;
        }
        r.error.clear();
        r.matched = !rows->rows.isEmpty();
        if (r.matched) r.flags = rows->rows.first().value(0).toString();
        return r;
    }
    return r;
}

TExpansionRequest RequestExpansionUpdate(const TDatabaseConfig &config, const QString &login)
{
    TExpansionRequest r;
    const TFlagResult written = WriteFlag(
        config,
        QStringLiteral(
            "UPDATE vt_parameters SET e_command=INSERT(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),14,1,'1') "
            "WHERE BINARY e_login=:login AND TRIM(COALESCE(e_command,'')) REGEXP '^[0-9]{0,16}$' "
            "AND SUBSTRING(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),14,1) IN ('0','2','3') "
            "AND SUBSTRING(RPAD(TRIM(COALESCE(e_command,'')),16,'0'),10,1)='0'"),
        {{QStringLiteral(":login"), login}},
        [&](ScopedConnection &check) { return FlagShown(check, login, kFlagExpansion, QLatin1Char('1')); });
    if (written.unsure) {
        r.unsure = true;
        r.message = FlagSentUnconfirmedText().pl;
        return r;
    }
    if (!written.error.isEmpty()) {
        r.message = written.error;
        return r;
    }
    r.ordered = written.matched;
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
    if (write.unsure) return TWiFiUpdateEnd::SentUnconfirmed;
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
        if (connection.IsOpen() || connection.Open()) flags = FlagsOn(connection, login).value_or(QString());
        switch (WiFiUpdateState(flags)) {
        case TWiFiUpdateState::Done: return TWiFiUpdateEnd::Done;
        case TWiFiUpdateState::Failed: return TWiFiUpdateEnd::Failed;
        case TWiFiUpdateState::Running: break;
        }
    }
}

}  // namespace vantorel
