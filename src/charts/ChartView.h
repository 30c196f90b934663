#pragma once
// What the charts tab shows for the decoded tables and where its navigation goes: titles,
// captions, scaled bars, axis maxima, button states, the request key and the status texts.
// The page only applies these.
#include "charts/ChartData.h"
#include "common/BiText.h"
#include "monitoring/StartupRecovery.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVector>
#include <array>

namespace vantorel {

inline constexpr int FirstChartYear = 2024;

// "Monday" .. "Sunday" / "Poniedzialek" .. "Niedziela" for 1..7; empty otherwise.
QString WeekDayName(int weekDay, bool english);
// " - 05 Mar 2026" (day) or " - Mar 2026" (period), then the notes of the flags; empty for no date.
QString ChartDateCaption(const QDate &date, bool dayDate, bool unknown, bool omitted, bool english);
QString DayChartTitle(const TChartModel &model, int weekDay, bool english);

struct TBarChartView {
    std::array<QVector<double>, 2> Values;  // scaled, points 0..31 (daily) or 0..12 (monthly)
    double AxisMax = 0;
    std::array<QString, 2> Titles;          // legend texts of the two sets
    std::array<QString, 2> Units;
    bool operator==(const TBarChartView &) const = default;
};
// Days are tenths for voltages and hundredths otherwise; the axis fits both scaled series.
TBarChartView DailyChartView(const TDaysData &days, int series1, int series2);
// Months are tenths for every code.
TBarChartView MonthChartView(const TMonthData &months, int series1, int series2);
// "Days : 12   123,45kWh 230,50V " and "Months : 3   ..." for the bar at index.
QString DailyChartTitle(const TBarChartView &view, int index);
QString MonthChartTitle(const TBarChartView &view, int index);

// The ticks of a value axis from 0 to max: a round interval (1, 2, 2,5 or 5 times a power of
// ten) that gives at most maxIntervals steps, and the decimals its labels need.
struct TAxisTicks {
    double Interval = 1;
    int Decimals = 0;
    bool operator==(const TAxisTicks &) const = default;
};
TAxisTicks NiceAxisTicks(double max, int maxIntervals = 6);
// The axis label format of that many decimals ("%.1f").
QString AxisLabelFormat(int decimals);
// How the charts write numbers: "," as decimal separator and no group separator.
QLocale ChartNumberLocale();
// The smallest step n (1 = every label) at which every n-th of `count` labels, each at most
// labelWidth wide, has room on an axis plotWidth wide.
int CategoryLabelStep(double plotWidth, double labelWidth, int count);

// Navigation of the shown weekday: the offset from today stays in -6..0 and wraps around.
struct TDayPosition {
    int Offset = 0;   // Days_Move_On_Chart
    int WeekDay = 1;  // WeekDayToShow
    bool operator==(const TDayPosition &) const = default;
};
TDayPosition DayBack(TDayPosition p);
TDayPosition DayForward(TDayPosition p);
// The offset (-6..0) from today of the last day that fell on weekDay.
int DayOffsetForWeekDay(int todayWeekDay, int weekDay);

struct TChartButtons {
    bool DayBack = false;     // Button9
    bool DayForward = false;  // Button10
    bool YearBack = false;    // Button1
    bool YearForward = false; // Button12
    bool Set = false;         // Button11
    bool operator==(const TChartButtons &) const = default;
};
TChartButtons ChartButtonStates(int selectedAccount, int yearForChart, int yearNow, bool canWrite);

// The key a chart read is started with; a result whose key differs when it arrives is stale.
QString BuildChartRequestKey(const QString &sessionKey, int year, int weekDay, int series1, int series2,
                             const std::array<bool, 3> &checkBoxes, const std::array<int, 3> &stringCounts);

TBiText ChartsLoadingText();
// The status line after a chart read; empty pair for crSkipped (the line is left).
TBiText ChartResultText(TChartReadResult result, bool retryPending);

}  // namespace vantorel
