#pragma once
// The one opener of the program's server connections. Each is a session of the program's own,
// opened by the client library in two round trips (the server's greeting, the authentication)
// with the character set and the database in the handshake, and nothing asked after it. The rules
// every connection keeps, whatever it is for:
// - its socket is kept from the programs this one starts (close-on-exec): a child holding it would
//   hold the session, and its locks, after the program ended;
// - "rows affected" counts the rows an UPDATE matched (CLIENT_FOUND_ROWS);
// - it gives up after its connect, read and write time-outs: the configuration may set them
//   otherwise, never to 0 (no limit) nor beyond a bound;
// - it never connects again by itself: a session the server ended stays ended, so a connection's
//   session id, locks, transaction and statements always belong to the one session it opened
//   (the configuration may not turn the client library's reconnect on);
// - one text is one statement: the server refuses a text of several.
// A connection that writes (a save) asks the server more, in one statement right after the
// handshake: to end its session once its client has said nothing for the configured lock session
// idle time, so a network that drops never leaves a lock or a transaction held for the server's
// hours; and to hold a named lock whose name nobody else knows, the session's mark, so that a save
// whose answer was lost can prove, on whatever server a later connection reaches, which session
// there is its own (LostSave.h). A save connection whose set-up was not answered is not opened.
#include "common/AppConfig.h"

#include <QSqlError>
#include <QString>
#include <memory>

struct st_mysql;

namespace vantorel {

enum class TOpenFor {
    Reads,   // the handshake is all
    Writes,  // and the session's idle bound and its mark
};

// The longest connect, read or write time-out the configuration may set, in seconds.
inline constexpr unsigned LongestTimeoutSeconds = 60;

class TServerLink {
public:
    ~TServerLink();
    TServerLink(const TServerLink &) = delete;
    TServerLink &operator=(const TServerLink &) = delete;

    // A session to `config`'s server, or nothing with `error` (the server not reached, the
    // account refused, or options the program cannot keep its rules with).
    static std::unique_ptr<TServerLink> Open(const TDatabaseConfig &config, TOpenFor use, int timeoutSeconds,
                                             QSqlError &error);

    // The client library's handle of the session: only this link's owner talks through it.
    st_mysql *Handle() const { return mysql_; }
    // The server's id of the session.
    quint64 SessionId() const { return sessionId_; }
    // The name of the lock the session holds as its mark, for a link opened for writes; empty
    // when the server takes no named lock (it then has none).
    const QString &SessionMark() const { return sessionMark_; }

private:
    explicit TServerLink(st_mysql *mysql);

    st_mysql *mysql_;
    quint64 sessionId_;
    QString sessionMark_;
};

// Why the connect options of the configuration (database/options, "KEY=VALUE;KEY") cannot be
// used; empty when they can.
QString RefusedOptions(const QString &options);

}  // namespace vantorel
