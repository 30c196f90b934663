#pragma once
// Server database connections. A thread keeps its own; two threads never share one. The layer's
// rules, each kept in one place:
// - every connection is opened by the one opener (ServerLink.h): close-on-exec, no reconnect,
//   bounded time-outs and the options that would break these rules refused, one statement per
//   text, the session idle bound where a save takes a lock or a transaction, and the session's
//   mark for a save's read-back;
// - only a read is sent again after a lost connection (DbReadSql.h); a save never runs a
//   statement again, and what became of one whose answer was lost is read back (LostSave.h);
// - values bind and read alike on both ways a statement runs (DbValues.h), and a value reaches a
//   statement's text only as a literal the client library escaped (DbSqlText.h);
// - what a connection holds on the server is bounded: a few kept statements (DbStatementCache.h),
//   and a kept connection closed once unused for its idle time (KeptConnection);
// - a connection an error left unusable is dropped, never used again (DbErrors.h).
#include "common/AppConfig.h"
#include "common/Clock.h"
#include "monitoring/DbErrors.h"
#include "monitoring/DbReadSql.h"
#include "monitoring/DbValues.h"
#include "monitoring/ServerLink.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QString>
#include <memory>
#include <optional>

namespace vantorel {

class TStatementCache;

// A connection one task opens for its own statements and closes when it ends: every save, and
// the reads that run once. Its statements go as text, one round trip each, and it never runs one
// again: a statement whose answer was lost may have run on the server, and only the save that
// sent it can tell what to do (LostSave.h).
class ScopedConnection {
public:
    explicit ScopedConnection(const TDatabaseConfig &config, int timeoutSeconds = 5);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    // For reads: the handshake is all.
    bool Open();
    // For a save: its session is bounded on the server by the lock session idle time as well, and
    // holds its mark. Fails when the server's answer to that set-up did not come.
    bool OpenForWrites();
    bool IsOpen() const { return link_ != nullptr; }
    // Why the last open failed.
    const QSqlError &OpenError() const { return openError_; }

    // Runs one statement, its values bound; nothing on error, with the error in `error`. An error
    // that ended the session closes the connection.
    std::optional<TSqlRows> Run(const QString &sql, const TSqlValues &values = {}, QSqlError *error = nullptr);

    // The server's id of the session, 0 before an open. Still known after the link broke, so that
    // another connection can end the session.
    quint64 SessionId() const { return sessionId_; }
    // The session's mark (see TServerLink::SessionMark); still known after the link broke.
    const QString &SessionMark() const { return sessionMark_; }

private:
    bool OpenAs(TOpenFor use);

    TDatabaseConfig config_;
    int timeoutSeconds_;
    std::unique_ptr<TServerLink> link_;
    QSqlError openError_;
    quint64 sessionId_ = 0;
    QString sessionMark_;
};

// A connection one thread keeps from read to read: opened on first use, again after an error
// that ended it or when the settings change, and closed once it has been unused for the
// configured idle time (the next read opens it again). Only the thread that opened it may use
// it. Its round trips are timed on `clock`.
class KeptConnection {
public:
    explicit KeptConnection(Clock &clock = Clock::System(), int timeoutSeconds = 5);
    ~KeptConnection();
    KeptConnection(const KeptConnection &) = delete;
    KeptConnection &operator=(const KeptConnection &) = delete;

    // false: the server could not be reached; the next Open tries again.
    bool Open(const TDatabaseConfig &config);
    // Forgets the connection after an error.
    void Drop();
    // The last Open connected anew rather than reusing the kept connection.
    bool Fresh() const { return fresh_; }
    // Why the last Open that failed could not connect.
    const QSqlError &OpenError() const { return openError_; }
    bool IsOpen() const { return link_ != nullptr; }

    // Runs a statement that only reads, its values bound, opening the connection first when
    // needed. Every run costs one round trip: a statement prepared on this connection is executed,
    // any other is sent as text with its values escaped by the client library, and prepared later,
    // when the thread has time for it (PrepareNextUsed). A statement the server says must be
    // prepared again is run again as text at once. A kept connection the server ended meanwhile is
    // opened once more and the statement run again: only a read (DbReadSql.h) may be. Nothing on
    // error, with the error in `error`; an error that ended the connection drops it.
    std::optional<TSqlRows> Run(const TDatabaseConfig &config, const TReadSql &sql, const TSqlValues &values = {},
                                QSqlError *error = nullptr);
    // Runs any statement, a write among them, the same way, but never again: a statement whose
    // answer was lost may have run on the server. Never one that takes a lock or opens a
    // transaction: a kept connection's session has no short idle bound (ServerLink.h).
    std::optional<TSqlRows> RunOnce(const TDatabaseConfig &config, const QString &sql, const TSqlValues &values = {},
                                    QSqlError *error = nullptr);

    // A statement this connection ran as text waits to be prepared.
    bool HasUnprepared() const;
    // Prepares the most recently run of them; false when none was waiting. At most a few
    // statements stay prepared on a connection (the least recently run goes), and none more once
    // the server has refused one for its statement limit.
    bool PrepareNextUsed();
    bool IsPrepared(const QString &sql) const;
    // How long the last statement or prepare on the server took: what the next prepare is
    // expected to cost. 0 before any.
    qint64 LastRoundTripMs() const { return lastRoundTripMs_; }

    // When the connection, unused since its last statement, is to be closed; never when it is
    // closed already.
    QDeadlineTimer IdleDeadline() const;
    // Closes the connection once that time has come.
    void CloseIfIdle();

private:
    std::optional<TSqlRows> RunOn(const TDatabaseConfig &config, const QString &sql, const TSqlValues &values,
                                  QSqlError *error, bool mayRunAgain);
    TStatementCache &Statements();

    Clock &clock_;
    int timeoutSeconds_;
    std::unique_ptr<TServerLink> link_;
    TDatabaseConfig config_;
    bool fresh_ = false;
    qint64 lastRoundTripMs_ = 0;
    QSqlError openError_;
    QDeadlineTimer idleDeadline_;
    std::unique_ptr<TStatementCache> statements_;
};

}  // namespace vantorel
