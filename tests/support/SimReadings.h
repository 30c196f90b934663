#pragma once
// The program's live readings held against what the controller simulator printed.
#include "monitoring/BMSData.h"
#include "support/SimulatorProcess.h"

#include <optional>

namespace vantorel::test {

// The simulator's line for the status text `eData`, if it printed one.
std::optional<QJsonObject> SimLineForText(SimProcess &sim, const QString &eData);

// A value of a simulator line as the windows write it: fixed decimals with a decimal comma.
QString ShownValue(const QJsonObject &line, const char *key, int decimals);

// The decoded reading, as it is when called, is that of the simulator's line for its status
// text, written for `login`; the line may come a little after the reading (a failed comparison
// ends the calling test function's check, as QCOMPARE does).
void CompareWithSimulator(SimProcess &sim, const TBMSData &reading, const QString &login);

}  // namespace vantorel::test
