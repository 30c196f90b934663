#pragma once
// The day-ahead prices of one day for the day chart, read off the window's thread.
#include "charts/Prices.h"
#include "common/AppConfig.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/MyReadIsolation.h"

#include <QDate>
#include <functional>
#include <optional>

namespace vantorel {

struct TRDNPriceOutcome {
    QDate Date;
    TPriceReadResult Result = prNotRead;
    std::optional<THourlyPrices> Prices;  // set exactly when Result is prLoaded
    bool Incomplete = false;              // a row, but neither text held 24 values
};

// The row of the day (two attempts, each logged under "rdn-price"), its text chosen by the
// price source; fewer than 24 values in both texts give prNoData and a log line.
TRDNPriceOutcome ReadRDNPrices(KeptConnection &connection, const TDatabaseConfig &source, const QDate &date,
                               int priceSource);

using TRDNPriceCompleted = std::function<void(const TRDNPriceOutcome &outcome)>;
TRequestRef BeginRDNPriceRead(const TDatabaseConfig &source, QObject *receiver, const QDate &date,
                              int priceSource, TRDNPriceCompleted completed);

}  // namespace vantorel
