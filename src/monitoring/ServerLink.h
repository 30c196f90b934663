#pragma once
// The one opener of the program's server connections. Each is a session of the program's own,
// opened by the client library in two round trips (the server's greeting, the authentication)
// with the character set and the database in the handshake, and nothing asked after it. The rules
// every connection keeps, whatever it is for:
// - its socket is kept from the programs this one starts (close-on-exec): a child holding it would
//   hold the session, and its locks, after the program ended;
// - "rows affected" counts the rows an UPDATE matched (CLIENT_FOUND_ROWS);
// - it gives up after its connect, read and write time-outs;
// - it never connects again by itself: a session the server ended stays ended, so a connection's
//   session id, locks, transaction and statements always belong to the one session it opened
//   (the configuration may not turn the client library's reconnect on).
// A connection that writes (a save) asks the server one thing more, in one round trip right after
// the handshake: to end its session once its client has said nothing for the configured lock
// session idle time, so a network that drops never leaves a lock or a transaction held for the
// server's hours.
#include "common/AppConfig.h"

#include <QSqlError>
#include <QString>
#include <memory>

struct st_mysql;

namespace vantorel {

enum class TOpenFor {
    Reads,   // the handshake is all
    Writes,  // and the session's idle bound
};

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
    // The server's id of the session, known from the handshake; still known after the link broke.
    quint64 SessionId() const;

private:
    explicit TServerLink(st_mysql *mysql) : mysql_(mysql) {}

    st_mysql *mysql_;
};

// Why the connect options of the configuration (database/options, "KEY=VALUE;KEY") cannot be
// used; empty when they can.
QString RefusedOptions(const QString &options);

}  // namespace vantorel
