#include "monitoring/LostSave.h"

#include "monitoring/DbConnection.h"

#include <QDeadlineTimer>
#include <QThread>

namespace vantorel {

namespace {

// The look on a connection of its own is bounded: the user waits for it.
constexpr int kCheckTimeoutSeconds = 5;
constexpr int kSessionGoneWithinMs = 5000;
constexpr int kSessionGonePollMs = 20;

// The server stopped the session itself while the statement ran, or the client lost the link
// (its own errors are 2000..2999): the statement may have run.
bool OutcomeUnknown(const QSqlError &error)
{
    // ER_SERVER_SHUTDOWN, ER_QUERY_INTERRUPTED, ER_CONNECTION_KILLED
    static const QStringList sessionStopped = {QStringLiteral("1053"), QStringLiteral("1317"), QStringLiteral("1927")};
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return !numeric || (code >= 2000 && code < 3000) || ConnectionLost(error)
           || sessionStopped.contains(error.nativeErrorCode());
}

// Ends the session on the server and waits until the server no longer lists it: from then on
// nothing of it can change a row.
bool EndSession(ScopedConnection &check, quint64 session)
{
    const TSqlValues id{{QStringLiteral(":session"), session}};
    // Refused as unknown: it is gone already. Any other refusal: the wait below tells.
    check.Run(QStringLiteral("KILL :session"), id);
    const QDeadlineTimer deadline(kSessionGoneWithinMs);
    for (;;) {
        const std::optional<TSqlRows> listed =
            check.Run(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :session"), id);
        if (!listed || listed->rows.isEmpty()) return false;
        if (listed->rows.first().value(0).toLongLong() == 0) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(kSessionGonePollMs);
    }
}

}  // namespace

TSaveFate FateOfFailedWrite(const TDatabaseConfig &config, ScopedConnection &connection, const QSqlError &error,
                            const TSavedProbe &isSaved)
{
    if (!OutcomeUnknown(error)) return TSaveFate::NotSaved;
    ScopedConnection check(config, kCheckTimeoutSeconds);
    if (!check.OpenForReadBack()) return TSaveFate::Unknown;
    const bool sameRun = connection.Server() && check.Server() && *connection.Server() == *check.Server()
                         && connection.SessionId() != 0;
    const bool sessionGone = sameRun && EndSession(check, connection.SessionId());
    const std::optional<bool> saved = isSaved(check);
    if (saved == true) return TSaveFate::Saved;
    if (saved == false && sessionGone) return TSaveFate::NotSaved;
    return TSaveFate::Unknown;
}

}  // namespace vantorel
