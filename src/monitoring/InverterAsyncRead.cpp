/*
 * Starts an asynchronous read of one login's inverter parameters text, handing the query and a new
 * request to RunSingleValueRead and returning that request.
 */
#include "monitoring/InverterAsyncRead.h"

#include "monitoring/DbReadSql.h"

namespace vantorel {

namespace {
const TReadSql SqlInverter("SELECT INV_Parameters FROM vt_parameters WHERE BINARY e_login = :login");
}  // namespace

TRequestRef BeginInverterRead(const TDatabaseConfig &source, QObject *receiver, const QString &requestedLogin,
                              TInverterReadCompleted completed)
{
    auto request = std::make_shared<TInverterReadRequest>();
    RunSingleValueRead(source, receiver, request, requestedLogin, SqlInverter, std::move(completed));
    return request;
}

}  // namespace vantorel
