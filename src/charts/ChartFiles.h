#pragma once
// Local chart files: "vtrl" holds the two value tables with the year and the series pair,
// "vtday" the five day series with the day chart's axis maxima. Little-endian, no padding.
#include "charts/ChartTables.h"
#include "common/BiText.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>
#include <array>

namespace vantorel {

struct TChartDataFile {
    qint32 Year = 0;
    qint32 Series1 = 0;
    qint32 Series2 = 0;
    TDaysData Days{};
    TMonthData Months{};

    bool operator==(const TChartDataFile &) const = default;
};

inline constexpr int ChartDataFileSize = 1521;
inline constexpr int OneDayPoints = 144;
inline constexpr int OneDaySeriesCount = 5;

struct TOneDayChartFile {
    qint32 Year = 0;
    qint32 WeekDay = 1;  // 1 Monday .. 7 Sunday
    double LeftMax = 0;
    double BottomMax = 0;
    // PV, outage line, OUT, PV2, sun sensor; the point count is series 0's.
    std::array<QVector<double>, OneDaySeriesCount> Series;

    bool operator==(const TOneDayChartFile &) const = default;
};

inline constexpr int OneDayFileSize(int points) { return 33 + 40 * points; }

// The readers raise CodecError and return nothing on any fault, so a refused file changes
// nothing. Whoever applies a loaded chart data file also clears the write-back context: data
// from a file is never written to the server.
QByteArray WriteChartData(const TChartDataFile &data);
TChartDataFile ReadChartData(const QByteArray &bytes);
// A series missing points is written with zeros up to series 0's count.
QByteArray WriteOneDayChart(const TOneDayChartFile &chart);
TOneDayChartFile ReadOneDayChart(const QByteArray &bytes);

// File access; errors raise CodecError.
void SaveChartDataToFile(const QString &path, const TChartDataFile &data);
TChartDataFile LoadChartDataFromFile(const QString &path);
void Save_OneDay_Chart_ToFile(const QString &path, const TOneDayChartFile &chart);
TOneDayChartFile Load_OneDay_Chart_FromFile(const QString &path);

// Dialog texts and proposed names.
namespace ChartFileDialogs {
inline const QString SaveDataTitle = QStringLiteral("Zapisz dane Vantorel");
inline const QString LoadDataTitle = QStringLiteral("Wybierz plik Vantorel");
inline const QString DataFilter = QStringLiteral("Pliki Vantorel (*.vtrl)|*.vtrl");
inline const QString DataExtension = QStringLiteral("vtrl");
inline const QString SaveOneDayTitle = QStringLiteral("Zapisz wykres jednodniowy");
inline const QString LoadOneDayTitle = QStringLiteral("Wczytaj wykres jednodniowy");
inline const QString OneDayFilter = QStringLiteral("Wykres dnia (*.vtday)|*.vtday");
inline const QString OneDayExtension = QStringLiteral("vtday");
}  // namespace ChartFileDialogs

QString ProposedChartDataName(int year);
// "OneDay_2026-07-14.vtday": the date of the day the file holds.
QString ProposedOneDayName(const QDate &day);
// The chosen path with "." + extension appended unless it ends with it already (in any case):
// a file of another ending would not be listed by the load dialog.
QString WithDefaultExtension(const QString &path, const QString &extension);

TBiText ChartDataSavedText(const QString &path);
TBiText ChartDataLoadedText();
TBiText ChartDataLoadErrorText(const QString &message);
TBiText OneDaySavedText(const QString &path);
TBiText OneDayLoadedText();
TBiText OneDayLoadErrorText(const QString &message);

}  // namespace vantorel
