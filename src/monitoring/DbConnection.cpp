/*
 * Both connection kinds open through TServerLink::Open and differ in what happens after an error.
 * ScopedConnection opens once, sends each statement as text and, after an error that leaves the
 * link unusable, stays closed so that later runs fail without reaching the server. KeptConnection
 * keeps its link while the settings match, runs statements through a statement cache created on
 * first use, times each round trip on its clock and moves its idle deadline forward.
 * KeptConnection::RunOn tries a statement at most twice.
 */
#include "monitoring/DbConnection.h"

#include "monitoring/DbErrors.h"
#include "monitoring/DbSqlText.h"
#include "monitoring/DbStatementCache.h"
#include "monitoring/ServerLink.h"

#include <chrono>

namespace vantorel {

ScopedConnection::ScopedConnection(const TDatabaseConfig &config, int timeoutSeconds)
    : config_(config), timeoutSeconds_(timeoutSeconds)
{
}

ScopedConnection::~ScopedConnection() = default;

bool ScopedConnection::Open()
{
    return OpenAs(TOpenFor::Reads);
}

bool ScopedConnection::OpenForWrites()
{
    return OpenAs(TOpenFor::Writes);
}

bool ScopedConnection::OpenAs(TOpenFor use)
{
    // On failure link_ stays null and openError_ says why.
    link_ = TServerLink::Open(config_, use, timeoutSeconds_, openError_);
    if (!link_) return false;
    // Copied now so that both stay known after Run resets link_.
    sessionId_ = link_->SessionId();
    sessionMark_ = link_->SessionMark();
    return true;
}

std::optional<TSqlRows> ScopedConnection::Run(const QString &sql, const TSqlValues &values, QSqlError *error)
{
    QSqlError failure;
    std::optional<TSqlRows> rows;
    if (!link_) failure = ClientError(QStringLiteral("The connection is not open"));
    else rows = RunAsText(link_->Handle(), sql, values, failure);
    // After this reset IsOpen is false and every later Run fails with the client error at once.
    if (!rows && link_ && LeavesConnectionUnusable(failure)) link_.reset();
    // `error` is written only on failure; on success it keeps what it held.
    if (!rows && error) *error = failure;
    return rows;
}

KeptConnection::KeptConnection(Clock &clock, int timeoutSeconds) : clock_(clock), timeoutSeconds_(timeoutSeconds) {}

KeptConnection::~KeptConnection()
{
    Drop();
}

bool KeptConnection::Open(const TDatabaseConfig &config)
{
    // Every field but idleCloseSeconds takes part, so a new idle time alone never reopens the
    // connection; it is taken over just below.
    const bool same = config.host == config_.host && config.port == config_.port && config.name == config_.name
                      && config.user == config_.user && config.password == config_.password
                      && config.options == config_.options;
    // Cleared first so that reusing the kept link reports it as not fresh; fresh_ stays true after
    // a failed fresh open.
    fresh_ = false;
    config_.idleCloseSeconds = config.idleCloseSeconds;
    if (same && IsOpen()) return true;
    // Different settings, or a link dropped after an error, lead to a new connection under the new
    // settings.
    Drop();
    config_ = config;
    fresh_ = true;
    link_ = TServerLink::Open(config, TOpenFor::Reads, timeoutSeconds_, openError_);
    if (!link_) return false;
    // Opened ahead of its first statement, it is closed as an unused one would be.
    idleDeadline_ = QDeadlineTimer(std::chrono::seconds(config.idleCloseSeconds));
    return true;
}

void KeptConnection::Drop()
{
    statements_.reset();  // before the connection they belong to
    link_.reset();
}

std::optional<TSqlRows> KeptConnection::Run(const TDatabaseConfig &config, const TReadSql &sql,
                                            const TSqlValues &values, QSqlError *error)
{
    if (!sql.IsValid()) {
        // Nothing reaches the server; the connection is as good as before.
        if (error) *error = ClientError(QStringLiteral("Refused statement: a name in it is no column's name"));
        return std::nullopt;
    }
    // Only a checked read may be sent again after a lost connection.
    return RunOn(config, sql.Text(), values, error, true);
}

std::optional<TSqlRows> KeptConnection::RunOnce(const TDatabaseConfig &config, const QString &sql,
                                                const TSqlValues &values, QSqlError *error)
{
    return RunOn(config, sql, values, error, false);
}

std::optional<TSqlRows> KeptConnection::RunOn(const TDatabaseConfig &config, const QString &sql,
                                              const TSqlValues &values, QSqlError *error, bool mayRunAgain)
{
    QSqlError failure;
    // Example: a kept link the server closed fails with a lost connection; since it was not fresh
    // it is dropped and attempt 1 opens a fresh one, and a second loss on that fresh link is not
    // retried.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Open(config)) {
            failure = openError_;
            break;
        }
        const qint64 sent = clock_.MonotonicMs();
        std::optional<TSqlRows> rows = Statements().Run(sql, values, failure);
        // Measured on failure too, and it includes creating the statement cache on first use.
        lastRoundTripMs_ = clock_.MonotonicMs() - sent;
        // Moved forward after every attempt, whether it succeeded or not.
        idleDeadline_ = QDeadlineTimer(std::chrono::seconds(config_.idleCloseSeconds));
        if (rows) return rows;
        // An error the connection survives, such as one in the statement, keeps the link and is
        // returned without another attempt.
        if (!LeavesConnectionUnusable(failure)) break;
        // A session the server ended while the connection was kept, not one just opened.
        const bool retry = mayRunAgain && !Fresh() && ConnectionLost(failure);
        // Dropped in either case; the retry opens a new link through Open.
        Drop();
        if (!retry) break;
    }
    if (error) *error = failure;
    return std::nullopt;
}

bool KeptConnection::HasUnprepared() const
{
    // False when closed or before the cache exists, so nothing is prepared on a dropped link.
    return IsOpen() && statements_ && statements_->HasUnprepared();
}

bool KeptConnection::PrepareNextUsed()
{
    if (!HasUnprepared()) return false;
    QSqlError error;
    const qint64 sent = clock_.MonotonicMs();
    // The prepare's error is not returned: true only says that a waiting statement was dealt with.
    statements_->PrepareNextUsed(error);
    lastRoundTripMs_ = clock_.MonotonicMs() - sent;
    // Only an error that leaves the link unusable drops it; any other keeps the connection.
    if (error.isValid() && LeavesConnectionUnusable(error)) Drop();
    return true;
}

bool KeptConnection::IsPrepared(const QString &sql) const
{
    return statements_ && statements_->IsPrepared(sql);
}

QDeadlineTimer KeptConnection::IdleDeadline() const
{
    // Forever while closed, so a thread waiting on this deadline does not wake to close nothing.
    return IsOpen() ? idleDeadline_ : QDeadlineTimer(QDeadlineTimer::Forever);
}

void KeptConnection::CloseIfIdle()
{
    if (IsOpen() && idleDeadline_.hasExpired()) Drop();
}

TStatementCache &KeptConnection::Statements()
{
    // Needs an open link: callers reach it only after Open succeeded. Drop resets the cache with
    // the link, so a new link always gets a new cache.
    if (!statements_) statements_ = std::make_unique<TStatementCache>(link_->Handle());
    return *statements_;
}

}  // namespace vantorel
