#pragma once
// Server database connections. Qt ties a connection to the thread that opened it, so every
// thread opens its own, all with the same settings.
#include "common/AppConfig.h"

#include <QDeadlineTimer>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

namespace vantorel {

// Applies host, database, account and options to a QMYSQL connection. Every connection gets
// CLIENT_FOUND_ROWS, so "rows affected" counts the rows an UPDATE matched, and the given
// connect, read and write time-outs in seconds.
void ConfigureConnection(QSqlDatabase &db, const TDatabaseConfig &config, int timeoutSeconds);

// A unique connection name for one thread's use.
QString NewConnectionName(const QString &purpose);

// Adds a uniquely named connection and removes it again when the holder goes out of scope.
class ScopedConnection {
public:
    ScopedConnection(const TDatabaseConfig &config, const QString &purpose, int timeoutSeconds = 5);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase &db() { return db_; }
    bool open();
    // Opens a connection that will take locks or run a transaction: its session ends on the
    // server once the client has said nothing for the configured lock session idle time.
    bool OpenForLocks();
    // Why the last open or OpenForLocks failed. A failed session set-up closes the connection,
    // which leaves no error on it: its reason is kept from before the close.
    QSqlError OpenError() const;
    QString errorText() const;
    // The server's id of this connection's session, 0 when it is not open. Still known after
    // the link broke, so that another connection can end the session.
    quint64 SessionId();

private:
    QString name_;
    QSqlDatabase db_;
    int lockSessionIdleSeconds_;
    QString refusedOptions_;
    QSqlError setUpError_;
};

// Values bound to a statement's ":name" placeholders, by name.
using TSqlValues = QList<std::pair<QString, QVariant>>;

// What one statement gave back: its rows, each with the names of its columns, and the rows it
// changed (matched, for an UPDATE).
struct TSqlRows {
    QList<QSqlRecord> rows;
    qint64 affected = 0;
};

class TServerLink;
class TStatementCache;

// A connection one thread keeps from read to read: opened on first use, again after an error
// that ended it or when the settings change, and closed once it has been unused for the
// configured idle time (the next read opens it again). Only the thread that opened it may use
// it.
class KeptConnection {
public:
    explicit KeptConnection(int timeoutSeconds = 5);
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

    // Runs one reading statement, its values bound, opening the connection first when needed.
    // Every run costs one round trip: a statement prepared on this connection is executed, any
    // other is sent as text with its values escaped by the client library, and prepared later,
    // once the thread has nothing else to do (PrepareNextUsed). A statement the server says
    // must be prepared again is run again as text at once. A kept connection the server ended
    // meanwhile is opened once more and the statement run again, which is why only reads come
    // here. Nothing on error, with the error in `error`; an error that ended the connection
    // drops it.
    std::optional<TSqlRows> Run(const TDatabaseConfig &config, const QString &sql, const TSqlValues &values = {},
                                QSqlError *error = nullptr);

    // A statement this connection ran as text waits to be prepared.
    bool HasUnprepared() const;
    // Prepares the most recently run of them; false when none was waiting. At most a few
    // statements stay prepared on a connection (the least recently run goes), and none more once
    // the server has refused one for its statement limit.
    bool PrepareNextUsed();
    bool IsPrepared(const QString &sql) const;

    // When the connection, unused since its last statement, is to be closed; never when it is
    // closed already.
    QDeadlineTimer IdleDeadline() const;
    // Closes the connection once that time has come.
    void CloseIfIdle();

private:
    TStatementCache &Statements();

    int timeoutSeconds_;
    std::unique_ptr<TServerLink> link_;
    TDatabaseConfig config_;
    bool fresh_ = false;
    QSqlError openError_;
    QDeadlineTimer idleDeadline_;
    std::unique_ptr<TStatementCache> statements_;
};

// Statements one connection keeps prepared at most.
inline constexpr int KeptStatementLimit = 8;

// The server or the network ended the connection (gone away, lost during a query, idle too long).
bool ConnectionLost(const QSqlError &error);

// The server could not be reached, or ended the connection: nothing was said about the statement.
bool ServerUnreachable(const QSqlError &error);

}  // namespace vantorel
