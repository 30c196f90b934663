/*
 * Starts a request task that reads a login's vt_NRG text and Energy_Price_Source from
 * vt_parameters on the thread's kept connection. The task returns a closure that calls `completed`
 * with the values it found. The returned handle is the request object given to RunRequestTask.
 */
#include "monitoring/NRGAsyncRead.h"

#include "monitoring/DbConnection.h"

namespace vantorel {

namespace {
// MySQL's "Unknown column": the only failure that the statement without the price source mends.
const QString UnknownColumn = QStringLiteral("1054");
// BINARY makes the login compare byte for byte, so case and accents count.
const TReadSql SqlNrg("SELECT e_login, vt_NRG, Energy_Price_Source FROM vt_parameters WHERE BINARY e_login = :login");
}

TRequestRef BeginNRGRead(const TDatabaseConfig &source, QObject *receiver, const QString &requestedLogin,
                         TNRGReadCompleted completed)
{
    auto request = std::make_shared<TNRGReadRequest>();
    RunRequestTask(receiver, request, [source, requestedLogin, completed](KeptConnection &connection) {
        QString text;
        int priceSource = 0;
        const TSqlValues login{{QStringLiteral(":login"), requestedLogin}};
        QSqlError error;
        std::optional<TSqlRows> rows = connection.Run(source, SqlNrg, login, &error);
        if (rows) {
            if (!rows->rows.isEmpty()) priceSource = rows->rows.first().value(2).toInt();
        } else if (error.nativeErrorCode() == UnknownColumn) {
            rows = connection.Run(source,
                                  TReadSql("SELECT e_login, vt_NRG FROM vt_parameters WHERE BINARY e_login = :login"),
                                  login);
        }
        // Success means a statement answered, even with no row: an unknown login gives empty text,
        // price source 0 and success true.
        const bool success = rows.has_value();
        if (rows && !rows->rows.isEmpty()) text = rows->rows.first().value(1).toString();
        // The values are captured by value, so the closure does not depend on this task's locals.
        return std::function<void()>([completed, text, priceSource, success] {
            completed(text, priceSource, success);
        });
    });
    return request;
}

}  // namespace vantorel
