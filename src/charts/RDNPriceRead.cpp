/*
 * Reads one day's hourly day-ahead prices from the database and reports the result as a
 * TRDNPriceOutcome. ReadRDNPrices does the work on a kept connection and logs under the
 * "rdn-price" stage. BeginRDNPriceRead runs it as a request task and hands the outcome to the
 * caller's callback.
 */
#include "charts/RDNPriceRead.h"

#include "charts/PriceRow.h"
#include "monitoring/StartupLog.h"

namespace vantorel {

namespace {

const QString Stage = QStringLiteral("rdn-price");

}  // namespace

TRDNPriceOutcome ReadRDNPrices(KeptConnection &connection, const TDatabaseConfig &source, const QDate &date,
                               int priceSource)
{
    TRDNPriceOutcome outcome;
    // Set first, so every outcome carries its date, even a failed one.
    outcome.Date = date;
    TPriceRow row;
    outcome.Result = ReadPriceRow(connection, source, false, QDateTime(date, QTime(0, 0)), row,
                                  [](const QString &line) { WriteStartupLog(Stage, 0, line); });
    if (outcome.Result != prLoaded) return outcome;
    outcome.Prices = SelectHourlyPrices(row, priceSource);
    // A loaded row whose texts give no 24 hourly prices is turned into prNoData and marked
    // Incomplete.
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
    // Everything is captured by value, so the task keeps its inputs after this function returns.
    RunRequestTask(receiver, request, [source, date, priceSource, completed](KeptConnection &connection) {
        const TRDNPriceOutcome outcome = ReadRDNPrices(connection, source, date, priceSource);
        // The callback is wrapped in a returned function instead of being called here; completed
        // runs only when RunRequestTask invokes that function.
        return std::function<void()>([outcome, completed] { completed(outcome); });
    });
    return request;
}

}  // namespace vantorel
