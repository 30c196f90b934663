#pragma once
// Server database connections. Qt ties a connection to the thread that opened it, so every
// thread opens its own, all with the same settings.
#include "common/AppConfig.h"

#include <QSqlDatabase>
#include <QString>

namespace vantorel {

// Applies host, database, account and options to a QMYSQL connection. Every connection gets
// CLIENT_FOUND_ROWS, so "rows affected" counts the rows an UPDATE matched, and the given
// connect, read and write time-outs in seconds.
void ConfigureConnection(QSqlDatabase &db, const TDatabaseConfig &config, int timeoutSeconds);

// A unique connection name for one thread's use.
QString NewConnectionName(const QString &purpose);

// Adds a uniquely named connection and removes it again when the holder goes out of scope.
class ScopedConnection {
public:
    ScopedConnection(const TDatabaseConfig &config, const QString &purpose, int timeoutSeconds = 5);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase &db() { return db_; }
    bool open() { return db_.isOpen() || db_.open(); }
    QString errorText() const;

private:
    QString name_;
    QSqlDatabase db_;
};

// A connection one thread keeps from read to read: opened on first use, and again only after
// an error or when the settings change. Only the thread that opened it may use it.
class KeptConnection {
public:
    explicit KeptConnection(const QString &purpose) : purpose_(purpose) {}
    ~KeptConnection() { Drop(); }
    KeptConnection(const KeptConnection &) = delete;
    KeptConnection &operator=(const KeptConnection &) = delete;

    // false: the server could not be reached; the next Open tries again.
    bool Open(const TDatabaseConfig &config, int timeoutSeconds);
    // Forgets the connection after an error.
    void Drop();
    // The last Open connected anew rather than reusing the kept connection.
    bool Fresh() const { return fresh_; }
    QSqlDatabase &db() { return db_; }

private:
    QString purpose_;
    QString name_;
    QSqlDatabase db_;
    TDatabaseConfig config_;
    bool fresh_ = false;
};

// The server or the network ended the connection (gone away, lost during a query, idle too long).
bool ConnectionLost(const QSqlError &error);

}  // namespace vantorel
