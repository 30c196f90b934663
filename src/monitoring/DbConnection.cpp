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

bool KeptConnection::Open(const TDatabaseConfig &config, int timeoutSeconds)
{
    const bool same = config.host == config_.host && config.port == config_.port && config.name == config_.name
                      && config.user == config_.user && config.password == config_.password
                      && config.options == config_.options;
    fresh_ = false;
    if (!name_.isEmpty() && same && db_.isOpen()) return true;
    Drop();
    name_ = NewConnectionName(purpose_);
    config_ = config;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    ConfigureConnection(db_, config, timeoutSeconds);
    fresh_ = true;
    if (db_.open()) return true;
    Drop();
    return false;
}

void KeptConnection::Drop()
{
    if (name_.isEmpty()) return;
    if (db_.isOpen()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

bool ConnectionLost(const QSqlError &error)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, ER_CLIENT_INTERACTION_TIMEOUT
    static const QStringList codes = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("4031")};
    return codes.contains(error.nativeErrorCode());
}

QString ScopedConnection::errorText() const
{
    return db_.lastError().text();
}

}  // namespace vantorel
