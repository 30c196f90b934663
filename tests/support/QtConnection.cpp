/*
 * Opens an extra MySQL client session through Qt's QMYSQL driver under a connection name of its
 * own, with connect, read and write time-outs of timeoutSeconds, plus the configuration's own
 * options. The destructor closes the session and drops its handle before removing the name,
 * because Qt's connection registry expects no handle to be in use when a name is removed.
 */
#include "support/QtConnection.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QStringList>

namespace vantorel::test {

QtConnection::QtConnection(const TDatabaseConfig &config, int timeoutSeconds)
{
    static QAtomicInteger<quint64> counter;
    // A process-wide counter yields test-1, test-2 and so on, so two live connections never share
    // a registry entry.
    name_ = QStringLiteral("test-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    db_.setHostName(config.host);
    db_.setPort(config.port);
    db_.setDatabaseName(config.name);
    db_.setUserName(config.user);
    db_.setPassword(config.password);
    QStringList options = {
        QStringLiteral("CLIENT_FOUND_ROWS"),
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(timeoutSeconds),
        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(timeoutSeconds),
        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(timeoutSeconds),
    };
    if (!config.options.trimmed().isEmpty()) options << config.options.trimmed();
    db_.setConnectOptions(options.join(QLatin1Char(';')));
}

QtConnection::~QtConnection()
{
    if (db_.isOpen()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool QtConnection::open()
{
    return db_.isOpen() || db_.open();
}

QString QtConnection::errorText() const
{
    return db_.lastError().text();
}

}  // namespace vantorel::test
