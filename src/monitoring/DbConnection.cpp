#include "monitoring/DbConnection.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QThread>

namespace vantorel {

void ConfigureConnection(QSqlDatabase &db, const TDatabaseConfig &config, int timeoutSeconds)
{
    db.setHostName(config.host);
    db.setPort(config.port);
    db.setDatabaseName(config.name);
    db.setUserName(config.user);
    db.setPassword(config.password);
    QStringList options = {
        QStringLiteral("CLIENT_FOUND_ROWS"),
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(timeoutSeconds),
        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(timeoutSeconds),
        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(timeoutSeconds),
    };
    const QString extra = config.options.trimmed();
    if (!extra.isEmpty()) options << extra;
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

QString NewConnectionName(const QString &purpose)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("%1-%2").arg(purpose).arg(counter.fetchAndAddRelaxed(1) + 1);
}

ScopedConnection::ScopedConnection(const TDatabaseConfig &config, const QString &purpose,
                                   int timeoutSeconds)
    : name_(NewConnectionName(purpose))
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    ConfigureConnection(db_, config, timeoutSeconds);
}

ScopedConnection::~ScopedConnection()
{
    if (db_.isOpen()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

QString ScopedConnection::errorText() const
{
    return db_.lastError().text();
}

}  // namespace vantorel
