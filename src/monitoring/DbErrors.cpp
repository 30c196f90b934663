/*
 * Turns the native error codes that QSqlError holds as decimal text into decisions about a
 * connection, and builds QSqlError values from the MySQL client library's statement and session
 * errors. A client-side fault carries an empty code, which marks the connection unusable.
 */
#include "monitoring/DbErrors.h"

#include <QStringList>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

namespace vantorel {

bool ConnectionLost(const QSqlError &error)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, ER_CLIENT_INTERACTION_TIMEOUT
    static const QStringList codes = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("4031")};
    // The code is compared as exact text, so a code with extra characters never matches.
    return codes.contains(error.nativeErrorCode());
}

bool ServerUnreachable(const QSqlError &error)
{
    return error.type() == QSqlError::ConnectionError || ConnectionLost(error);
}

QSqlError StatementError(MYSQL_STMT *stmt, const QString &what)
{
    return QSqlError(what, QString::fromUtf8(mysql_stmt_error(stmt)), QSqlError::StatementError,
                     QString::number(mysql_stmt_errno(stmt)));
}

QSqlError QueryError(MYSQL *mysql, const QString &what)
{
    return QSqlError(what, QString::fromUtf8(mysql_error(mysql)), QSqlError::StatementError,
                     QString::number(mysql_errno(mysql)));
}

QSqlError ClientError(const QString &what)
{
    // The empty native code is what marks this as a client-side fault below.
    return QSqlError(what, what, QSqlError::StatementError, QString());
}

bool LeavesConnectionUnusable(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt();
    // Example: "2013" and "2055" give true, "1064" gives false; an empty code, which toInt turns
    // into 0, is caught by the last test.
    return ConnectionLost(error) || (code >= 2000 && code < 3000) || error.nativeErrorCode().isEmpty();
}

bool MustPrepareAgain(const QSqlError &error)
{
    // An empty or non-numeric code becomes 0 and matches no case.
    switch (error.nativeErrorCode().toUInt()) {
    case ER_UNKNOWN_STMT_HANDLER:
    case ER_NEED_REPREPARE:
    case CR_NO_PREPARE_STMT:
    case CR_STMT_CLOSED:
    case CR_NEW_STMT_METADATA:
        return true;
    default:
        return false;
    }
}

}  // namespace vantorel
