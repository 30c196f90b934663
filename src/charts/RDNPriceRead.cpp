#include "charts/RDNPriceRead.h"

#include "common/MainThread.h"
#include "charts/PriceRow.h"
#include "monitoring/StartupLog.h"

#include <QThreadPool>

namespace vantorel {

namespace {

const QString Stage = QStringLiteral("rdn-price");

}  // namespace

TRDNPriceOutcome ReadRDNPrices(const TDatabaseConfig &source, const QDate &date, int priceSource)
{
    TRDNPriceOutcome outcome;
    outcome.Date = date;
    TPriceRow row;
    outcome.Result = ReadPriceRow(source, false, QDateTime(date, QTime(0, 0)), row,
                                  [](const QString &line) { WriteStartupLog(Stage, 0, line); });
    if (outcome.Result != prLoaded) return outcome;
    outcome.Prices = SelectHourlyPrices(row, priceSource);
    if (!outcome.Prices) {
        outcome.Result = prNoData;
        outcome.Incomplete = true;
        WriteStartupLog(Stage, 0, IncompletePricesLogLine);
    }
    return outcome;
}

TRequestRef BeginRDNPriceRead(const TDatabaseConfig &source, QObject *receiver, const QDate &date,
                              int priceSource, TRDNPriceCompleted completed)
{
    auto request = std::make_shared<TRequest>();
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([source, target, request, date, priceSource, completed] {
        if (request->IsCancelled()) return;
        const TRDNPriceOutcome outcome = ReadRDNPrices(source, date, priceSource);
        PostToReceiver(target, [request, outcome, completed](QObject *) {
            if (!request->IsCancelled()) completed(outcome);
        });
    });
    return request;
}

}  // namespace vantorel
