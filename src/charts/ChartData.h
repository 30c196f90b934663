#pragma once
// Turns the server's chart rows into what the history charts show: the five day series, the
// outage marks, the day-of-month and month tables, and the context the write-back needs.
#include "charts/ChartTables.h"
#include "charts/ChartRecords.h"
#include "monitoring/StartupRecovery.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVector>
#include <array>

namespace vantorel {

inline constexpr int DayCells = 144;
inline constexpr int MonthDayCells = 31;
inline constexpr int MonthCells = 12;

// Day chart series that the decode fills (the sixth, the price steps, is drawn elsewhere).
enum DaySeriesIndex { DaySeriesPV = 0, DaySeriesOutage = 1, DaySeriesOut = 2, DaySeriesPV2 = 3,
                      DaySeriesSun = 4, DaySeriesCount = 5 };

struct TChartWriteContext {
    QString EID;  // empty = write-back refused
    QString Login;
    QString Session;
    int Account = 0;
    int Year = 0;
    int Day = 0;
    int Series1 = 0;
    int Series2 = 0;

    bool operator==(const TChartWriteContext &) const = default;
};

struct TOutage {
    qint32 Hour = 0;
    qint32 Minute = 0;
    qint32 Slots = 0;  // ten-minute slots, at least 1

    bool operator==(const TOutage &) const = default;
};

// Everything the decode reads and writes besides the snapshot; it lives between decodes.
struct TChartModel {
    std::array<QVector<double>, DaySeriesCount> DaySeries;  // y of points x = 0..143
    double LeftAxisMax = 200;
    double BottomAxisMax = 144;
    std::array<TOutage, 10> No_Power{};
    int No_Power_Counter = 0;
    TDaysData Days_Data{};
    TMonthData Month_Data{};
    TChartWriteContext Write;
    QDate ChartDayReference;    // null = none yet
    QDate ChartMonthReference;
    bool DayDateUnknown = false;
    bool MonthDateUnknown = false;
    bool DayDatesOmitted = false;
    bool MonthDatesOmitted = false;
};

// What the decode takes from the windows; arrays index 0..2 are accounts 1..3.
struct TChartDecodeInput {
    bool ServerMode = false;
    bool LoggedIn = false;
    std::array<bool, 3> Checked{};  // available and its chart box checked
    int SelectedAccount = 0;        // SelectedChartAccount
    std::array<QString, 3> Logins;
    std::array<int, 3> StringCounts{};
    int Series1 = 0;
    int Series2 = 0;
    int YearForChart = 0;
    int WeekDayToShow = 1;
    QString SessionKey;
};

// The only checked chart account when the program may write charts back, else 0.
int SelectedChartAccount(bool loginWindowExists, bool serverMode, bool loggedIn,
                         const std::array<bool, 3> &checkBoxes, const std::array<bool, 3> &available);

// One cell: "$" and "0x" prefixes allowed, 0 for anything that is not 1..8 hex digits.
qint32 ParseChartHexValue(QStringView cell);
QString PadWithZeros(const QString &text, int length);
void PadChartSeries(TChartModel &model);
void LoadChartReferenceDates(const TChartSnapshot &snapshot, TChartModel &model);
// A text of a date other than the reference becomes zeros; the first known date met becomes
// the reference when there is none.
void AlignChartRowDate(const TChartDate &date, QString &text, QDate &reference, bool &unknown,
                       bool &omitted, int cells);

struct TChartRowStrings {
    QString PV, Out, PV2, Sun, Days1, Days2, Months1, Months2;
};
// The working texts of one account, aligned and padded; false when its row was not found.
bool LoadChartRowStrings(const TChartSnapshot &snapshot, const TChartDecodeInput &input,
                         int account, TChartModel &model, TChartRowStrings &strings);

// Raises CodecError when an outage record is not hexadecimal; the model is then unchanged.
TChartReadResult Get_MYSQL_Chart_Data(const TChartSnapshot &snapshot,
                                      const TChartDecodeInput &input, TChartModel &model);

}  // namespace vantorel
