#pragma once
#include "monitoring/AnrAsyncIO.h"

namespace vantorel {

using TNRGReadCompleted = std::function<void(const QString &nrgText, int priceSource, bool success)>;

// Reads the energy-meter settings text and the price source of a login. A server without the
// price source column still gives the text, with price source 0.
TRequestRef BeginNRGRead(const TDatabaseConfig &source, QObject *receiver, const QString &requestedLogin,
                         TNRGReadCompleted completed);

}  // namespace vantorel
