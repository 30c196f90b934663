#include "monitoring/NRGAsyncRead.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace vantorel {

namespace {
// MySQL's "Unknown column": the only failure that the statement without the price source mends.
const QString UnknownColumn = QStringLiteral("1054");
}

TRequestRef BeginNRGRead(const TDatabaseConfig &source, QObject *receiver, const QString &requestedLogin,
                         TNRGReadCompleted completed)
{
    auto request = std::make_shared<TNRGReadRequest>();
    RunRequestTask(source, receiver, request, [requestedLogin, completed](QSqlDatabase &db) {
        QString text;
        int priceSource = 0;
        bool success = false;
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT e_login, vt_NRG, Energy_Price_Source FROM vt_parameters WHERE BINARY e_login = :login"));
            q.bindValue(QStringLiteral(":login"), requestedLogin);
            if (q.exec()) {
                if (q.next()) {
                    text = q.value(1).toString();
                    priceSource = q.value(2).toInt();
                }
                success = true;
            } else if (q.lastError().nativeErrorCode() == UnknownColumn) {
                q.prepare(QStringLiteral("SELECT e_login, vt_NRG FROM vt_parameters WHERE BINARY e_login = :login"));
                q.bindValue(QStringLiteral(":login"), requestedLogin);
                if (q.exec()) {
                    if (q.next()) text = q.value(1).toString();
                    success = true;
                }
            }
        }
        return std::function<void()>([completed, text, priceSource, success] {
            completed(text, priceSource, success);
        });
    });
    return request;
}

}  // namespace vantorel
