#pragma once
#include "common/AppConfig.h"
#include "charts/PriceRow.h"

#include <QDateTime>
#include <functional>

namespace vantorel {

class KeptConnection;

enum TPriceReadResult { prNotRead, prLoaded, prNoData, prFailed };

using TLogLine = std::function<void(const QString &line)>;

// Reads the current price row (EP = 1) or the row of `day` on the thread's kept connection, in
// two attempts; an empty result is not retried. Each attempt reports one line through `log`.
TPriceReadResult ReadPriceRow(KeptConnection &connection, const TDatabaseConfig &source, bool current,
                              const QDateTime &day, TPriceRow &row, const TLogLine &log = {});

}  // namespace vantorel
