/*
 * Declares the start of an asynchronous inverter-parameter read and the callback that receives its
 * text or an error.
 */
#pragma once
#include "monitoring/AnrAsyncIO.h"

namespace vantorel {

using TInverterReadCompleted = std::function<void(const QString &inverterText, const QString &error)>;

TRequestRef BeginInverterRead(const TDatabaseConfig &source, QObject *receiver, const QString &requestedLogin,
                              TInverterReadCompleted completed);

}  // namespace vantorel
