#pragma once
// A connection of the test's own through Qt's QMYSQL driver: another client of the server (a
// controller, a session that holds a lock, the administrator), independent of the program's own
// client code. Uniquely named, and removed again when the holder goes out of scope.
#include "common/AppConfig.h"

#include <QSqlDatabase>
#include <QString>

namespace vantorel::test {

class QtConnection {
public:
    explicit QtConnection(const TDatabaseConfig &config, int timeoutSeconds = 5);
    ~QtConnection();
    QtConnection(const QtConnection &) = delete;
    QtConnection &operator=(const QtConnection &) = delete;

    bool open();
    QSqlDatabase &db() { return db_; }
    QString errorText() const;

private:
    QString name_;
    QSqlDatabase db_;
};

}  // namespace vantorel::test
