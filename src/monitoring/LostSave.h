#pragma once
// What became of a save whose connection broke. Until its writing statement (or its commit) was
// handed to the server, nothing of it can be there. From then on the client cannot tell: the
// link may have broken before the statement arrived, or after the server ran it, and bytes the
// network holds may still arrive. Only the server that holds the save's session can say it is not
// there, once that session is gone. The rules of the read-back:
// - it opens a connection of its own (one more connection for a moment), which may reach another
//   server than the save's (a balancer, a replica, a server started again), where the save's
//   session id is another client's or nobody's;
// - it ends a session only where the proof of the save's own is: the session that holds the save's
//   mark (ServerLink.h), a lock name nobody else knows, on the server the look reached. Not held
//   there (another server, or the session already gone), nothing is ended;
// - a session still there after it was ended may still change the row: the verdict waits until
//   the mark is let go, which the server does only once the session has stopped, a few seconds at
//   most;
// - the change seen is Saved, wherever it is seen (a committed row is not taken back); not seen is
//   NotSaved only once the save's session is known gone, and Unknown otherwise.
#include "common/AppConfig.h"

#include <QSqlError>
#include <functional>
#include <optional>

namespace vantorel {

class ScopedConnection;

enum class TSaveFate {
    NotSaved,  // the server refused the statement, or it is clearly not on the server
    Saved,     // the server holds what it wrote
    Unknown,   // nothing tells whether the server holds it
};

// Whether the values the save wrote are on the server, read on `check`; nothing when it cannot
// tell.
using TSavedProbe = std::function<std::optional<bool>(ScopedConnection &check)>;

// The writing statement (or the commit) of a save on `connection` failed with `error`. An error
// of the server's own saved nothing. Otherwise the read-back above, on a connection of its own to
// `config`, with `isSaved` looking.
TSaveFate FateOfFailedWrite(const TDatabaseConfig &config, ScopedConnection &connection, const QSqlError &error,
                            const TSavedProbe &isSaved);

}  // namespace vantorel
