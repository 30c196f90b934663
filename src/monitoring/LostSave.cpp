#include "monitoring/LostSave.h"

#include "monitoring/DbConnection.h"

#include <QDeadlineTimer>
#include <QThread>

#include <optional>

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

// Ends the save's session where it holds its mark (IS_USED_LOCK names the session holding a lock,
// on the server asked), and waits until the mark is let go: from then on nothing of the session
// can change a row. false when the session is not proven here, or not gone in time.
bool EndSession(ScopedConnection &check, const QString &mark)
{
    const QString sqlHolder = QStringLiteral("SELECT IS_USED_LOCK(:mark)");
    const TSqlValues named{{QStringLiteral(":mark"), mark}};
    const std::optional<TSqlRows> holder = check.Run(sqlHolder, named);
    if (!holder || holder->rows.isEmpty() || holder->rows.first().isNull(0)) return false;
    // Refused as unknown: it is gone already. Any other refusal: the wait below tells.
    const quint64 session = holder->rows.first().value(0).toULongLong();
    check.Run(QStringLiteral("KILL :session"), {{QStringLiteral(":session"), session}});
    const QDeadlineTimer deadline(kSessionGoneWithinMs);
    for (;;) {
        const std::optional<TSqlRows> held = check.Run(sqlHolder, named);
        if (!held || held->rows.isEmpty()) return false;
        if (held->rows.first().isNull(0)) return true;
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
    if (!check.Open()) return TSaveFate::Unknown;
    const bool sessionGone = !connection.SessionMark().isEmpty() && EndSession(check, connection.SessionMark());
    const std::optional<bool> saved = isSaved(check);
    if (saved == true) return TSaveFate::Saved;
    if (saved == false && sessionGone) return TSaveFate::NotSaved;
    return TSaveFate::Unknown;
}

}  // namespace vantorel
