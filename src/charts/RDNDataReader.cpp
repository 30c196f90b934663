/*
 * Turns the raw payloads of the AI plan tab into what its widgets show: label texts, code-cell
 * colours, chart points and status lines. UnpackRDNRow first unpacks the table row's packets into
 * payloads and validity flags. The configuration payload then feeds the planner figures, the price
 * payload feeds the hourly code rows and the price chart, and the forecast payloads feed the chart
 * and weather series. The summary texts come from a decoded TPlanSnapshot and show waiting texts
 * for any day PlanDayIsCurrent rejects. Payloads too short to read raise CodecError rather than
 * giving partial results.
 */
#include "charts/RDNDataReader.h"

#include "charts/CodecError.h"
#include "charts/PlanHover.h"
#include "common/LanguageTables.h"
#include "common/NumFmt.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// 196 is KpiTomorrowOffset (140) plus one 56-character block, so both KPI blocks lie inside the
// payload.
constexpr int KpiPayloadMinimum = 196;
constexpr int PriceChartMinimum = 600;
// Row n of the code grid starts at RowOffsets[n - 1]; hour i of that row is read at that offset
// plus i.
constexpr int RowOffsets[3] = {0, 600, 624};

// Cells with nothing to name get NoNameFill and NoNameText; NameText and DarkText are the two text
// colours NameTextOn chooses between for coded cells.
constexpr quint32 NoNameFill = 0xFF263544;
constexpr quint32 NoNameText = 0xFF718096;
constexpr quint32 NameText = 0xFFEAF2FA;
constexpr quint32 DarkText = 0xFF07111D;

// Relative luminance of an ARGB colour, as the usual accessibility guidance defines it.
double Luminance(quint32 argb)
{
    // Linearises one 0..255 channel: small values scale linearly and the rest follow the power
    // curve, e.g. 128 gives v ≈ 0.502 and about 0.216.
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The alpha byte is ignored; green weighs most, so a pure green fill comes out far brighter
    // than a pure blue one.
    return 0.2126 * channel((argb >> 16) & 0xFF) + 0.7152 * channel((argb >> 8) & 0xFF) + 0.0722 * channel(argb & 0xFF);
}

double Contrast(quint32 a, quint32 b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The ratio runs from 1 for equal luminances to 21 for black against white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The light text on dark fills, the dark one on light fills: whichever reads better.
quint32 NameTextOn(quint32 fill)
{
    // On a tie the light text wins, because the comparison is >=.
    return Contrast(NameText, fill) >= Contrast(DarkText, fill) ? NameText : DarkText;
}

QString OneDecimal(double value)
{
    return NumFmt::Format(value, 1);
}

}  // namespace

TKpiBlock ReadKpiBlock(const QString &payload, int b)
{
    TKpiBlock k;
    // Words are divided by 100 and int16 fields by 10: a word of 1234 gives 12.34, an int16 of -25
    // gives -2.5.
    k.Unshown12 = HexInt16At(payload, b + 12) / 10.0;
    k.GridBuy = HexWordAt(payload, b + 16) / 100.0;
    k.Unshown20 = HexWordAt(payload, b + 20) / 100.0;
    k.PV = HexWordAt(payload, b + 32) / 100.0;
    k.Usage = HexWordAt(payload, b + 36) / 100.0;
    k.Heater = HexWordAt(payload, b + 40) / 100.0;
    k.Deposit = HexInt16At(payload, b + 48) / 10.0;
    return k;
}

QVector<TNamedText> PlanFigureTexts(const QString &payload)
{
    // Checked before reading, so neither block is read past the payload's end.
    if (payload.size() < KpiPayloadMinimum) throw CodecError(QStringLiteral("niekompletny pakiet planu"));
    const TKpiBlock today = ReadKpiBlock(payload, KpiTodayOffset);
    const TKpiBlock tomorrow = ReadKpiBlock(payload, KpiTomorrowOffset);
    // Each figure has a today and a tomorrow label; all are formatted with one decimal.
    return {
        {QStringLiteral("AIKpiImportValue"), OneDecimal(today.GridBuy)},
        {QStringLiteral("AIKpiImportTomorrowValue"), OneDecimal(tomorrow.GridBuy)},
        {QStringLiteral("AIKpiPVValue"), OneDecimal(today.PV)},
        {QStringLiteral("AIKpiPVTomorrowValue"), OneDecimal(tomorrow.PV)},
        {QStringLiteral("AIKpiUsageValue"), OneDecimal(today.Usage)},
        {QStringLiteral("AIKpiUsageTomorrowValue"), OneDecimal(tomorrow.Usage)},
        {QStringLiteral("AIKpiExportValue"), OneDecimal(today.Heater)},
        {QStringLiteral("AIKpiHeaterTomorrowValue"), OneDecimal(tomorrow.Heater)},
        {QStringLiteral("AIKpiAutonomyValue"), OneDecimal(today.Deposit)},
        {QStringLiteral("AIKpiDepositTomorrowValue"), OneDecimal(tomorrow.Deposit)},
    };
}

QString PlanAmountText(const TPlanSnapshot &snapshot, int day, const QDate &today)
{
    // A day that is stale, invalid or not yet priced shows "—" instead of a possibly outdated
    // amount.
    if (!PlanDayIsCurrent(snapshot, day, today) || !snapshot.Days[size_t(day)].Priced) return QStringLiteral("—");
    return NumFmt::Format(snapshot.Days[size_t(day)].SavingsTotal, 2) + QStringLiteral(" zł");
}

QString PlanDecisionText(const TPlanSnapshot &snapshot, int day, const QDate &today)
{
    if (!PlanDayIsCurrent(snapshot, day, today)) return QStringLiteral("Oczekiwanie na aktualny plan.");
    const TPlanDay &d = snapshot.Days[size_t(day)];
    // Code 2 is checked before the charge energy, so a disabled storage hides any planned charge.
    if (d.DecisionCode == 2) return QStringLiteral("Magazyn jest wyłączony w ustawieniach planu.");
    // Energies at or below 0.01 kWh count as no grid charging and fall through to the code 4 and
    // default texts.
    if (d.GridChargeEnergy > 0.01) {
        return QStringLiteral("Planowane ładowanie baterii z sieci: %1 kWh.").arg(OneDecimal(d.GridChargeEnergy));
    }
    if (d.DecisionCode == 4) {
        return QStringLiteral("Bateria nie będzie ładowana z sieci. Dom pobierze część energii bezpośrednio z sieci.");
    }
    return QStringLiteral("Bez ładowania z sieci. Panele i bateria pokryją potrzeby domu.");
}

QString MonthlyForecastText(const TPlanSnapshot &snapshot, const QDate &today)
{
    // The monthly figure shows only when it is flagged valid and both today and tomorrow are
    // current.
    if (snapshot.MonthlyValid && PlanDayIsCurrent(snapshot, 0, today) && PlanDayIsCurrent(snapshot, 1, today)) {
        return QStringLiteral("Prognoza oszczędności / miesiąc: ") + NumFmt::Format(snapshot.Monthly, 2)
               + QStringLiteral(" zł brutto");
    }
    return QStringLiteral("Prognoza miesięczna: oczekiwanie na wycenę obu dni");
}

QVector<TNamedText> PlanSummaryTexts(const TPlanSnapshot &snapshot, const QDate &today)
{
    // Each amount is computed once and filled into two labels below.
    const QString todayAmount = PlanAmountText(snapshot, 0, today);
    const QString tomorrowAmount = PlanAmountText(snapshot, 1, today);
    QString decision = QStringLiteral("Zapas baterii: oczekiwanie na aktualny plan");
    // The midnight charge levels need both days current; otherwise the waiting text set above
    // stays. The \r\n splits the label into two lines.
    if (PlanDayIsCurrent(snapshot, 0, today) && PlanDayIsCurrent(snapshot, 1, today)) {
        decision = QStringLiteral("Zapas baterii o północy:\r\nDziś %1% · jutro %2%")
                       .arg(NumFmt::Format(snapshot.Days[0].MidnightSOC, 0),
                            NumFmt::Format(snapshot.Days[1].MidnightSOC, 0));
    }
    return {
        {QStringLiteral("AIPlanTodayValue"), todayAmount},
        {QStringLiteral("AIKpiSavingsValue"), todayAmount},
        {QStringLiteral("AIKpiSavingsTomorrowValue"), tomorrowAmount},
        {QStringLiteral("AIPlanTomorrowValue"), tomorrowAmount},
        {QStringLiteral("AIPlanMonthly"), MonthlyForecastText(snapshot, today)},
        {QStringLiteral("AIPlanDecision"), decision},
    };
}

quint32 PlanCodeColor(int code)
{
    static constexpr quint32 colours[9] = {0xFF465565, 0xFFFF9F1C, 0xFFFFD700, 0xFF2563EB, 0xFF76FF03,
                                        0xFF22C55E, 0xFF60A5FA, 0xFFFF4A4A, 0xFFC17DFF};
    // Codes 1 to 8 get their own colour; 0, negatives and anything above 8 share colours[0].
    return code >= 1 && code <= 8 ? colours[code] : colours[0];
}

QString PlanMarkerName(bool tomorrow, int row, int hour)
{
    return PlanCodeLabelName(tomorrow, row, hour).replace(QStringLiteral("Code"), QStringLiteral("Marker"));
}

std::array<TPlanCodeCell, 24> PlanCodeRow(const QString &payload, bool tomorrow, int row)
{
    std::array<TPlanCodeCell, 24> cells;
    // The row is clamped only for choosing the offset: row 0 reads row 1's offset and row 7 reads
    // row 3's, while the names below still use the row as passed.
    const int offset = RowOffsets[qBound(1, row, 3) - 1];
    for (int i = 0; i < 24; ++i) {
        TPlanCodeCell &c = cells[size_t(i)];
        const int code = HexCodeAt(payload, offset + i);
        // Row 1 names every hour, including code 0; rows 2 and 3 show "--" on NoNameFill for code
        // 0.
        const bool named = row == 1 || code != 0;
        c.Name = PlanCodeLabelName(tomorrow, row, i);
        c.MarkerName = PlanMarkerName(tomorrow, row, i);
        c.Text = named ? PlanCodeName(code) : QStringLiteral("--");
        c.Fill = named ? PlanCodeColor(code) : NoNameFill;
        // The text colour depends on the fill just chosen, so Fill must be set before this line.
        c.TextColor = named ? NameTextOn(c.Fill) : NoNameText;
    }
    return cells;
}

QVector<TPlanCodeCell> PlanCodeCells(const QString &pricePayload, bool tomorrow)
{
    QVector<TPlanCodeCell> cells;
    // 72 is three rows of 24 hours; cells come out row 1 first, hour 0 to 23 within each row.
    cells.reserve(72);
    for (int row = 1; row <= 3; ++row) {
        for (const TPlanCodeCell &c : PlanCodeRow(pricePayload, tomorrow, row)) cells << c;
    }
    return cells;
}

TPriceChartPoints PriceChartPoints(const QString &pricePayload, const QString &pvPayload,
                                   const QString &outPayload)
{
    // Every input is checked before any is read, so a short payload never yields a partly filled
    // chart.
    if (pricePayload.size() < PriceChartMinimum || pvPayload.size() < SeriesPayloadLength
        || outPayload.size() < SeriesPayloadLength) {
        throw CodecError(QStringLiteral("niekompletne dane wykresu"));
    }
    TPriceChartPoints points;
    const auto pv = ReadSeriesPayload(pvPayload);
    const auto out = ReadSeriesPayload(outPayload);
    double highest = 0;
    for (int k = 0; k < SlotsPerDay; ++k) {
        // Price slot k sits at 24 + 4k; highest starts at 0, so a day of only negative prices
        // leaves it at 0.
        highest = std::max(highest, HexInt16At(pricePayload, 24 + 4 * k) / 10.0);
        points.PV << QPointF(k / 6.0, pv[size_t(k)]);
        points.Out << QPointF(k / 6.0, out[size_t(k)]);
    }
    for (int h = 0; h < 24; ++h) {
        // Each hour takes its first slot, slot 6h at offset 24 + 24h; hour 2 reads offset 72.
        const double p = HexInt16At(pricePayload, 24 + 4 * 6 * h) / 10.0;
        // Two points per hour, at h and h + 1 with the same price, draw the price as flat steps;
        // 24 hours give 48 points.
        points.Price << QPointF(h, p) << QPointF(h + 1, p);
    }
    // Leaves 5 % headroom above the top price: a highest price of 50.0 gives an axis of 52.5.
    points.AxisMaximum = highest * 1.05;
    return points;
}

TWeatherPoints WeatherChartPoints(const QString &sunPayload, const QString &cloudPayload)
{
    if (sunPayload.size() < SeriesPayloadLength || cloudPayload.size() < SeriesPayloadLength) {
        throw CodecError(QStringLiteral("niekompletne dane pogody"));
    }
    TWeatherPoints w;
    const auto sun = ReadSeriesPayload(sunPayload);
    const auto clouds = ReadSeriesPayload(cloudPayload);
    for (int k = 0; k < SlotsPerDay; ++k) {
        const double s = sun[size_t(k)];
        const double c = CloudPercent(clouds[size_t(k)]);
        // Both maxima start at their struct default of 0, so they never fall below 0.
        w.SunMaximum = std::max(w.SunMaximum, s);
        w.CloudMaximum = std::max(w.CloudMaximum, c);
        w.Sun << QPointF(k / 6.0, s);
        w.Clouds << QPointF(k / 6.0, c);
    }
    return w;
}

TRDNPackets UnpackRDNRow(const TRDNRow &row)
{
    TRDNPackets p;
    p.ConfigValid = TryUnpackPacket(row.Config, PacketType::Config, p.Config);
    // The struct holds references to the row's strings and the packet types, which are only read
    // while this function runs.
    const struct {
        const QString &price, &pv, &out;
        const QString &priceType, &pvType, &outType;
    } days[2] = {
        {row.TodayPrice, row.TodayPV, row.TodayOut, PacketType::TodayPrice, PacketType::TodayPV, PacketType::TodayOut},
        {row.TomorrowPrice, row.TomorrowPV, row.TomorrowOut, PacketType::TomorrowPrice, PacketType::TomorrowPV,
         PacketType::TomorrowOut},
    };
    for (int i = 0; i < 2; ++i) {
        TRDNDay &d = p.Days[size_t(i)];
        // The raw price packet is kept even when unpacking fails below.
        d.PricePacket = days[i].price;
        // The && chain stops at the first packet that fails, so later payloads of that day are
        // never unpacked.
        d.Valid = TryUnpackPacket(days[i].price, days[i].priceType, d.Price)
                  && TryUnpackPacket(days[i].pv, days[i].pvType, d.PV)
                  && TryUnpackPacket(days[i].out, days[i].outType, d.Out);
    }
    // Weather is valid only when both sun and clouds unpack; the configuration's flag is set
    // independently.
    p.WeatherValid = TryUnpackPacket(row.Sun, PacketType::Sun, p.Sun)
                     && TryUnpackPacket(row.Clouds, PacketType::Clouds, p.Clouds);
    return p;
}

QString RDNStatusText(const TRDNPackets &packets, const TWeatherPoints &weather, int deviceModel,
                      const QDateTime &now)
{
    // Device models below 7 return here, before any packet is looked at.
    if (deviceModel < 7) return L(QStringLiteral("Wyjścia RDN: funkcja nieaktywna"), QStringLiteral("RDN outputs: feature inactive"));
    if (!packets.ConfigValid) {
        return L(QStringLiteral("Nowe konto - wybierz lokalizację i zapisz konfigurację AI"),
                 QStringLiteral("New account - choose the location and save the AI configuration"));
    }
    // The data line needs both days and the weather; the maxima come from the weather points
    // passed in, not from the packets.
    if (packets.Days[0].Valid && packets.Days[1].Valid && packets.WeatherValid) {
        return L(QStringLiteral("Dane %1 | max słońce %2 | max chmury %3%"),
                 QStringLiteral("Data %1 | max sun %2 | max clouds %3%"))
            .arg(now.toString(QStringLiteral("dd.MM HH:mm")), NumFmt::Format(weather.SunMaximum, 0),
                 NumFmt::Format(weather.CloudMaximum, 0));
    }
    return L(QStringLiteral("Konfiguracja gotowa - oczekiwanie na pierwszą prognozę"),
             QStringLiteral("Configuration ready - waiting for the first forecast"));
}

TBiText RDNBusyText()
{
    // Returns both language texts unresolved, unlike the other status texts, which pass the Polish
    // and English pair through L.
    return {QStringLiteral("Baza zajęta - spróbuj ponownie"), QStringLiteral("Database busy - try again")};
}

QString RDNLoadingText()
{
    return L(QStringLiteral("Pobieranie danych..."), QStringLiteral("Loading data..."));
}

QString RDNErrorText(const QString &message)
{
    // The message is appended unchanged after the prefix.
    return L(QStringLiteral("Błąd danych: "), QStringLiteral("Data error: ")) + message;
}

}  // namespace vantorel
