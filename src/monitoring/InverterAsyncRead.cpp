#include "monitoring/InverterAsyncRead.h"

namespace vantorel {

TRequestRef BeginInverterRead(const TDatabaseConfig &source, QObject *receiver, const QString &requestedLogin,
                              TInverterReadCompleted completed)
{
    auto request = std::make_shared<TInverterReadRequest>();
    RunSingleValueRead(source, receiver, request, requestedLogin,
                       QStringLiteral("SELECT INV_Parameters FROM vt_parameters WHERE BINARY e_login = :login"),
                       std::move(completed));
    return request;
}

}  // namespace vantorel
