/*
 * Turns the decoded chart tables and the page's state into what the charts tab shows. Column takes
 * one series column out of a day or month table and scales it, BarView pairs two such columns and
 * fits the axis to both, and the bar titles then read those views by bar index. NiceAxisTicks,
 * CategoryLabelStep and ChartNumberLocale size and format the axes, while the day-position
 * functions, button states, request key and status texts drive navigation and the status line. No
 * function keeps state between calls beyond its constant lookup tables.
 */
#include "charts/ChartView.h"

#include "common/NumFmt.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// An unknown code yields an empty record, so its title and unit come out empty and its divisor is
// zero, which makes Column return zeros.
const TChartSeriesInfo &Info(int code)
{
    static const TChartSeriesInfo none{};
    const TChartSeriesInfo *info = ChartSeries(code);
    return info ? *info : none;
}

// Points 0..rows-2: the used rows 1..rows-2 and the unused row 0 as 0.
template <size_t N>
QVector<double> Column(const std::array<std::array<qint32, ChartSeriesCount>, N> &table, int code, int divisor)
{
    // The vector has N-1 points: 32 (0..31) for the day table, 13 (0..12) for the month table. Row
    // 0 stays 0 and the last row is left out. Example: a cell of 12345 with divisor 100 becomes
    // 123.45.
    const int rows = int(N);
    QVector<double> values(rows - 1, 0.0);
    if (!ChartSeries(code) || divisor == 0) return values;
    for (int row = 1; row < rows - 1; ++row) values[row] = double(table[size_t(row)][size_t(code)]) / divisor;
    return values;
}

TBarChartView BarView(QVector<double> first, QVector<double> second, int series1, int series2)
{
    TBarChartView view;
    view.Values = {std::move(first), std::move(second)};
    for (const QVector<double> &values : view.Values) {
        // AxisMax starts at 0, so negative values never pull the axis below zero; it is the
        // largest value of both series together.
        for (double v : values) view.AxisMax = std::max(view.AxisMax, v);
    }
    view.Titles = {Info(series1).Title, Info(series2).Title};
    view.Units = {Info(series1).Unit, Info(series2).Unit};
    return view;
}

QString BarTitle(const QString &head, const TBarChartView &view, int index, int decimals)
{
    QString text = head + QString::number(index) + QStringLiteral("   ");
    for (int i = 0; i < 2; ++i) {
        const QVector<double> &values = view.Values[size_t(i)];
        // An index outside the series shows 0 rather than failing; each unit ends with its own
        // space, which separates the two values.
        const double v = index >= 0 && index < values.size() ? values[index] : 0.0;
        text += NumFmt::Format(v, decimals) + view.Units[size_t(i)];
    }
    return text;
}

}  // namespace

QString WeekDayName(int weekDay, bool english)
{
    static const std::array<const char *, 7> en = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                    "Friday", "Saturday", "Sunday"};
    static const std::array<const char *, 7> pl = {"Poniedzialek", "Wtorek", "Środa", "Czwartek",
                                                    "Piątek", "Sobota", "Niedziela"};
    if (weekDay < 1 || weekDay > 7) return {};
    return QString::fromUtf8((english ? en : pl)[size_t(weekDay - 1)]);
}

QString ChartDateCaption(const QDate &date, bool dayDate, bool unknown, bool omitted, bool english)
{
    static const std::array<const char *, 12> en = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const std::array<const char *, 12> pl = {"Sty", "Lut", "Mar", "Kwi", "Maj", "Cze",
                                                     "Lip", "Sie", "Wrz", "Paź", "Lis", "Gru"};
    // An invalid date gives an empty caption even when the flags are set.
    if (!date.isValid()) return {};
    const QString month = QString::fromUtf8((english ? en : pl)[size_t(date.month() - 1)]);
    QString text = QStringLiteral(" - ");
    if (dayDate) text += QStringLiteral("%1 ").arg(date.day(), 2, 10, QLatin1Char('0'));
    text += month + QLatin1Char(' ') + QString::number(date.year());
    if (unknown) text += english ? QStringLiteral(" [date unconfirmed]") : QStringLiteral(" [data niepotwierdzona]");
    if (omitted) text += english ? QStringLiteral(" [other dates omitted]") : QStringLiteral(" [pominieto inne daty]");
    return text;
}

QString DayChartTitle(const TChartModel &model, int weekDay, bool english)
{
    return WeekDayName(weekDay, english)
           + ChartDateCaption(model.ChartDayReference, true, model.DayDateUnknown, model.DayDatesOmitted, english);
}

TBarChartView DailyChartView(const TDaysData &days, int series1, int series2)
{
    return BarView(Column(days, series1, Info(series1).DayDivisor), Column(days, series2, Info(series2).DayDivisor),
                   series1, series2);
}

TBarChartView MonthChartView(const TMonthData &months, int series1, int series2)
{
    // Month cells are divided by 10 for every series code.
    return BarView(Column(months, series1, 10), Column(months, series2, 10), series1, series2);
}

QString DailyChartTitle(const TBarChartView &view, int index)
{
    return BarTitle(QStringLiteral("Days : "), view, index, 2);
}

QString MonthChartTitle(const TBarChartView &view, int index)
{
    return BarTitle(QStringLiteral("Months : "), view, index, 1);
}

TAxisTicks NiceAxisTicks(double max, int maxIntervals)
{
    // A non-positive or NaN max, or no intervals allowed, gives the default ticks. Example: max
    // 1.3 and 6 intervals give raw 0.2167 and magnitude 0.1; 0.1 and 0.2 are too small, so 0.25 is
    // taken, and 25 is the first whole multiple, at 2 decimals.
    if (!(max > 0) || maxIntervals < 1) return {};
    const double raw = max / maxIntervals;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Used when raw exceeds 5 times the magnitude, e.g. raw 7 gives interval 10.
    double interval = 10 * magnitude;
    for (double nice : {1.0, 2.0, 2.5, 5.0}) {
        // The small tolerance keeps an exact fit such as max 12 over 6 steps (raw 2) at interval
        // 2, despite rounding in log10 and pow.
        if (nice * magnitude >= raw * (1 - 1e-9)) {
            interval = nice * magnitude;
            break;
        }
    }
    int decimals = 0;
    // Decimals grow until the interval times a power of ten is whole, capped at 6.
    while (decimals < 6 && std::abs(interval * std::pow(10.0, decimals) - std::round(interval * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return {interval, decimals};
}

QString AxisLabelFormat(int decimals)
{
    return QStringLiteral("%.%1f").arg(decimals);
}

QLocale ChartNumberLocale()
{
    // A fixed locale whose decimal separator is the one every other number uses.
    QLocale locale(QLocale::Polish, QLocale::Poland);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

int CategoryLabelStep(double plotWidth, double labelWidth, int count)
{
    // Qt Charts keeps a padding on both sides of a label and shortens one that does not fit.
    constexpr double Room = 12;
    if (count < 1 || plotWidth <= 0) return 1;
    const double perLabel = plotWidth / count;
    for (int step = 1; step < count; ++step) {
        // Example: width 600, label 40, 31 labels give 19.35 per label; steps 1 and 2 give 19.35
        // and 38.7, below 52, and step 3 gives 58.06, so 3 is returned. If no step below count
        // fits, count is returned.
        if (perLabel * step >= labelWidth + Room) return step;
    }
    return count;
}

TDayPosition DayBack(TDayPosition p)
{
    // The offset cycles 0..-6 and wraps from -6 back to 0 while the weekday wraps from 1 to 7, so
    // both move one day together.
    p.Offset = p.Offset - 1 < -6 ? 0 : p.Offset - 1;
    p.WeekDay = p.WeekDay <= 1 ? 7 : p.WeekDay - 1;
    return p;
}

TDayPosition DayForward(TDayPosition p)
{
    // The reverse wrap: offset 0 goes to -6 as weekday 7 goes to 1.
    p.Offset = p.Offset + 1 > 0 ? -6 : p.Offset + 1;
    p.WeekDay = p.WeekDay >= 7 ? 1 : p.WeekDay + 1;
    return p;
}

TChartButtons ChartButtonStates(int selectedAccount, int yearForChart, int yearNow, bool canWrite)
{
    // Account 0 disables the four navigation buttons; the set button depends only on canWrite. The
    // year goes back only above FirstChartYear and forward only below the current year.
    const bool single = selectedAccount != 0;
    return {single, single, single && yearForChart > FirstChartYear, single && yearForChart < yearNow, canWrite};
}

QString BuildChartRequestKey(const QString &sessionKey, int year, int weekDay, int series1, int series2,
                             const std::array<bool, 3> &checkBoxes, const std::array<int, 3> &stringCounts)
{
    QString checks;
    // Each checkbox adds "True" or "False" with no separator, e.g. "TrueFalseFalse" when only the
    // first is checked; all fields are then joined with '|'.
    for (bool c : checkBoxes) checks += c ? QStringLiteral("True") : QStringLiteral("False");
    return QStringList{sessionKey, QString::number(year), QString::number(weekDay), QString::number(series1),
                       QString::number(series2), checks, QString::number(stringCounts[0]),
                       QString::number(stringCounts[1]), QString::number(stringCounts[2])}
        .join(QLatin1Char('|'));
}

TBiText ChartsLoadingText()
{
    return {QStringLiteral("Odczytywanie wykresow..."), QStringLiteral("Loading charts...")};
}

TBiText ChartResultText(TChartReadResult result, bool retryPending)
{
    // A pending retry takes precedence over the busy and failed texts.
    if ((result == crBusy || result == crFailed) && retryPending) {
        return {QStringLiteral("Wykresy niedostepne. Odczyt zostanie ponowiony."),
                QStringLiteral("Charts unavailable. A retry is scheduled.")};
    }
    switch (result) {
    case crLoaded:
        return {QStringLiteral("Odczytano dane wykresow."), QStringLiteral("Charts loaded.")};
    case crNoData:
        return {QStringLiteral("Brak danych wykresow dla wybranych kont."),
                QStringLiteral("No chart data for selected accounts.")};
    case crBusy:
        return {QStringLiteral("Odczyt wykresow odlozony: polaczenie zajete."),
                QStringLiteral("Chart read deferred: connection busy.")};
    case crFailed:
        return {QStringLiteral("Nie odczytano wykresow. Ponow odczyt."),
                QStringLiteral("Charts could not be loaded. Please retry.")};
    case crSkipped:
        break;
    }
    return {};
}

int DayOffsetForWeekDay(int todayWeekDay, int weekDay)
{
    // C++ % keeps the sign of the left operand, so 7 is added before the second %. Example: today
    // 3, weekDay 5: (3-5)%7 is -2, +7 gives 5, so the result is -5. The same weekday gives 0.
    return -(((todayWeekDay - weekDay) % 7 + 7) % 7);
}

}  // namespace vantorel
