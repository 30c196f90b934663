#pragma once
// What the server's and the client library's errors mean for a connection: whether it can go on,
// whether a statement must be prepared again, whether anything was said about the statement.
#include <QSqlError>
#include <QString>

struct st_mysql;
struct st_mysql_stmt;

namespace vantorel {

// The server or the network ended the connection (gone away, lost during a query, idle too long).
bool ConnectionLost(const QSqlError &error);

// The server could not be reached, or ended the connection: nothing was said about the statement.
bool ServerUnreachable(const QSqlError &error);

// The last error of a statement, or of the session, as Qt's driver would report it.
QSqlError StatementError(st_mysql_stmt *stmt, const QString &what);
QSqlError QueryError(st_mysql *mysql, const QString &what);
// A fault of the client side, before anything reached the server.
QSqlError ClientError(const QString &what);

// Client errors (2000 and up, below the server's 3000s), a session the server ended and a fault
// of our own leave the connection unusable: its owner drops it and never sends on it again, since
// the session may be gone or out of step with the server.
bool LeavesConnectionUnusable(const QSqlError &error);

// The server no longer knows the statement, or its result has changed shape since it was
// prepared (a table altered while the program runs).
bool MustPrepareAgain(const QSqlError &error);

}  // namespace vantorel
