#pragma once
// What the simulator tells about each write, one JSON object per line on stdout, in the
// decoded units a reader shows (V, A, W, %, °C), so a test can compare the program's view with
// what was written without decoding the texts itself.
#include "SimModel.h"

#include <QJsonObject>
#include <QString>

#include <array>

namespace vantorel::sim {

// The energy manager's data source: the digit at character 141 of the NRG settings text,
// 0 when it is missing, not a digit or outside 0..4.
int SourceFromNrgText(const QString &nrgText);

// The excess power a reader works out for this reading and source, assuming two PV strings
// and no generator.
int ExcessPower(const TSimReading &r, int source);

QJsonObject ReadingJson(const QString &login, const TSimReading &r, const QString &statusText,
                        int source);
QJsonObject ExpansionJson(const std::array<TExpansionModule, 4> &modules);

// Writes one compact JSON line to stdout and flushes it.
void PrintJsonLine(const QJsonObject &object);

}  // namespace vantorel::sim
