#pragma once
// What became of a save whose connection broke. Until its writing statement (or its commit) was
// handed to the server, nothing of it can be there. From then on the client cannot tell: the
// link may have broken before the statement arrived, or after the server ran it, and bytes the
// network holds may still arrive. Only the server that held the save's session, in the same run,
// can say it is not there, once that session is gone. The rules of the read-back:
// - it opens a connection of its own (one more connection for a moment) and ends the save's
//   session only on the server, and the run of it, that the save's connection recorded at open:
//   elsewhere that session id is another client's, or nobody's, and nothing is ended;
// - a session still listed after it was ended may still change the row: the verdict waits until
//   the server no longer lists it, a few seconds at most;
// - the change seen is Saved, wherever it is seen (a committed row is not taken back); not seen is
//   NotSaved only once the session is known gone, and Unknown otherwise.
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
