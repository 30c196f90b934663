#pragma once
// The value tables of the daily and monthly history charts and the series codes that name
// their columns.
#include <QString>
#include <array>

namespace vantorel {

inline constexpr int ChartSeriesCount = 8;
// Rows 1..31 are the days of the month; rows 0 and 32 are never used.
using TDaysData = std::array<std::array<qint32, ChartSeriesCount>, 33>;
// Rows 1..12 are the months; rows 0 and 13 are never used.
using TMonthData = std::array<std::array<qint32, ChartSeriesCount>, 14>;

struct TChartSeriesInfo {
    QString ComboItem;
    QString ReadSuffix;
    QString WriteSuffix;
    QString Title;
    QString Unit;
    int DayDivisor;    // the tables keep raw cells: tenths or hundredths
    int MonthDivisor;
};
// Series codes 0..7; nullptr for any other code.
const TChartSeriesInfo *ChartSeries(int code);

}  // namespace vantorel
