#pragma once
// What the AI plan tab shows, worked out from the plan packets and the planner's snapshot: the
// planner figures, the summary texts, the three rows of hourly codes, the points of the price,
// forecast and weather charts and the status line. The page only places what these compute.
#include "charts/PlanPackets.h"
#include "charts/RDNPlanSnapshot.h"
#include "common/BiText.h"

#include <QDate>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>

namespace vantorel {

// --- planner figures: two blocks of 56 characters in the configuration payload ---
inline constexpr int KpiTodayOffset = 84;
inline constexpr int KpiTomorrowOffset = 140;

struct TKpiBlock {
    double Unshown12 = 0;  // int16 / 10 at +12, read and not shown
    double GridBuy = 0;    // word / 100 at +16
    double Unshown20 = 0;  // word / 100 at +20, read and not shown
    double PV = 0;         // word / 100 at +32
    double Usage = 0;      // word / 100 at +36
    double Heater = 0;     // word / 100 at +40, hot water still to heat
    double Deposit = 0;    // int16 / 10 at +48
};
TKpiBlock ReadKpiBlock(const QString &payload, int blockOffset);

struct TNamedText {
    QString Name;
    QString Text;
    bool operator==(const TNamedText &) const = default;
};
// The ten figure labels of a configuration payload; raises CodecError "niekompletny pakiet
// planu" below 196 characters.
QVector<TNamedText> PlanFigureTexts(const QString &payload);

// --- summary card ---
// The day's gross savings ("12,34 zł") when the day is current and priced, otherwise "—".
QString PlanAmountText(const TPlanSnapshot &snapshot, int day, const QDate &today);
QString PlanDecisionText(const TPlanSnapshot &snapshot, int day, const QDate &today);
QString MonthlyForecastText(const TPlanSnapshot &snapshot, const QDate &today);
// The labels the summary fills from a snapshot (all waiting texts for a zero one).
QVector<TNamedText> PlanSummaryTexts(const TPlanSnapshot &snapshot, const QDate &today);

// --- hourly code rows (colours are ARGB) ---
quint32 PlanCodeColor(int code);
struct TPlanCodeCell {
    QString Name;        // label: "%sCode%.2d" or "%sRow%dCode%.2d"
    QString MarkerName;  // its rectangle: "%sMarker%.2d" or "%sRow%dMarker%.2d"
    QString Text;        // two letters or "--"
    quint32 TextColor = 0;
    quint32 Fill = 0;  // fill and outline of the rectangle
    bool operator==(const TPlanCodeCell &) const = default;
};
// The rectangle under a code label (names as PlanCodeLabelName, "Marker" for "Code").
QString PlanMarkerName(bool tomorrow, int row, int hour);
// The cells of one row (1..3) read from the payload at the row's offset.
std::array<TPlanCodeCell, 24> PlanCodeRow(const QString &payload, bool tomorrow, int row);
// All 72 cells of a price payload: row 1 at 0, row 2 at 600, row 3 at 624. An empty payload
// gives "NI" in row 1 and "--" in rows 2 and 3.
QVector<TPlanCodeCell> PlanCodeCells(const QString &pricePayload, bool tomorrow);

// --- charts ---
struct TPriceChartPoints {
    QVector<QPointF> Price;  // 48 points: (h, p), (h + 1, p), p of the hour's first slot
    QVector<QPointF> PV;     // 144 points (k / 6, word)
    QVector<QPointF> Out;
    double AxisMaximum = 0;  // highest price (from 0) x 1.05
};
// Raises CodecError "niekompletne dane wykresu" for a price payload below 600 characters or a
// forecast below 576.
TPriceChartPoints PriceChartPoints(const QString &pricePayload, const QString &pvPayload,
                                   const QString &outPayload);

struct TWeatherPoints {
    QVector<QPointF> Sun;     // left axis 0..900
    QVector<QPointF> Clouds;  // right axis 0..100 %
    double SunMaximum = 0;
    double CloudMaximum = 0;
};
// Raises CodecError "niekompletne dane pogody" for a payload below 576 characters.
TWeatherPoints WeatherChartPoints(const QString &sunPayload, const QString &cloudPayload);

// --- the row of the parameters table and its packets ---
struct TRDNRow {
    QString Config, TodayPrice, TodayPV, TodayOut, TomorrowPrice, TomorrowPV, TomorrowOut, Sun,
        Clouds;
    QString InverterParameters;
    int PriceSource = 0;  // 0 also when the server has no such column
    int DeviceModel = 0;
};

struct TRDNDay {
    bool Valid = false;  // price, PV and consumption all unpacked
    QString Price, PV, Out;
    QString PricePacket;  // the price packet's text, whose CRC field the reserve names
};
struct TRDNPackets {
    bool ConfigValid = false;
    QString Config;
    std::array<TRDNDay, 2> Days;  // today, tomorrow
    bool WeatherValid = false;
    QString Sun, Clouds;
};
// Unpacks every packet in order; a day stops at its first packet that does not unpack, so the
// payloads after it stay empty.
TRDNPackets UnpackRDNRow(const TRDNRow &row);

// The status line after a load that got its row.
QString RDNStatusText(const TRDNPackets &packets, const TWeatherPoints &weather, int deviceModel,
                      const QDateTime &now);
TBiText RDNBusyText();
QString RDNLoadingText();
QString RDNErrorText(const QString &message);

}  // namespace vantorel
