#pragma once
// What the chart read asks the server for and what it brings back: one row per account, the
// texts as the database returns them.
#include <QDate>
#include <QString>
#include <array>

namespace vantorel {

// Index 0..2 of the arrays is account 1..3.
struct TChartSelection {
    std::array<QString, 3> Logins;
    std::array<bool, 3> Selected{};
    int Year = 0;     // only its last two digits name the month columns (2025..2027)
    int Day = 1;      // one-day chart slot, 1 Monday .. 7 Sunday
    int Series1 = 0;  // series codes 0..7
    int Series2 = 0;
};

// A stored date; only its date part is meaningful.
struct TChartDate {
    bool Known = false;
    QDate Value;
};

struct TChartRow {
    bool Found = false;
    int RowCount = 0;
    QString EID;
    QString PV;        // One_Day_Chart<Day>
    QString OutPower;  // OD<Day>
    QString PV2;       // PV2<Day>
    QString Sun;       // SS<Day>
    QString Days1;     // Days_Chart_<Series1>
    QString Days2;     // Days_Chart_<Series2>
    QString Months1;   // Months_Chart_<Series1><year suffix>
    QString Months2;   // Months_Chart_<Series2><year suffix>
    TChartDate PVDate;
    TChartDate OutDate;
    TChartDate PV2Date;
    TChartDate SunDate;
    TChartDate MonthDate;  // Days_Chart_Period
};

struct TChartSnapshot {
    std::array<TChartRow, 3> Rows;  // accounts 1..3
    QDate DayReference;             // latest known day-chart date; null = none
    QDate MonthReference;           // latest known period date; null = none
};

}  // namespace vantorel
