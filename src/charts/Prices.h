#pragma once
// Day-ahead (RDN) prices: the number parsers for the server's price texts and the choice of
// the hourly text by the user's price source.
#include "common/BiText.h"

#include <QDate>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace vantorel {

struct TPriceRow;

// Price sources of the NRG tab; 0 before any choice.
enum EnergyPriceSource { PriceSourceNone = 0, PriceSourceRCE = 1, PriceSourceFixing1 = 2,
                         PriceSourceFixing2 = 3, PriceSourcePstryk = 4 };

// A number with "." or "," as decimal mark; when both appear the first is a thousands mark.
// 0 when the text is no number.
double ParseLocaleNumber(const QString &text);
// Values separated by "R"; every part counts, a part that is no number as 0.
QVector<double> ParseHourlyList(const QString &text);

using THourlyPrices = std::array<double, 24>;
// The 24 hourly prices of a row for a source (falling back to the average when the chosen text
// is incomplete; Pstryk adds 80), or nothing when neither text has 24 values.
std::optional<THourlyPrices> SelectHourlyPrices(const TPriceRow &row, int source);

// The price steps of the day chart: each hour flat across its six ten-minute slots.
QVector<QPointF> PriceStepPoints(const THourlyPrices &prices);

TBiText PricesUnavailableText();
QString PricesLoadedText(const QDate &date);
inline const QString IncompletePricesLogLine = QStringLiteral("incomplete hourly prices");

}  // namespace vantorel
