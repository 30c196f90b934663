#pragma once
// What became of a save whose connection broke. Until its writing statement (or its commit) was
// handed to the server, nothing of it can be there. From then on the client cannot tell: the
// link may have broken before the statement arrived, or after the server ran it, and bytes the
// network holds may still arrive. Only the server can say, once the save's session is gone.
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
// of the server's own saved nothing. Otherwise, on a connection of its own to `config`: the
// save's session is ended on the server and, within a few seconds, seen gone (so nothing still
// travelling can land later); then `isSaved` looks. NotSaved and Saved only once the session is
// gone.
TSaveFate FateOfFailedWrite(const TDatabaseConfig &config, ScopedConnection &connection, const QSqlError &error,
                            const TSavedProbe &isSaved);

}  // namespace vantorel
