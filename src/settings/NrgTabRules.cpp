/*
 * Widget-free rules for the NRG tab: each function maps the tab's state to a value the page
 * applies. MarketHourIndex turns the current time into an hour of the market day. MarketPriceView
 * uses that index, the price-read result and the row's EPrice and hourly lists to build the label
 * text, its colour and an optional log line.
 */
#include "settings/NrgTabRules.h"

#include "charts/Prices.h"
#include "common/NumFmt.h"

#include <QTimeZone>
#include <algorithm>

namespace vantorel {

TOut010Enabling Out010EnablingFor(int dataFromItem)
{
    // Only the sunlight-sensor source enables the limit pairs. Every other source leaves both
    // pairs off and asks for the check boxes to be cleared.
    if (dataFromItem == nrgSunlightSensor) return {true, false, false};
    return {false, false, true};
}

int LimitSsvMin(int value)
{
    return std::clamp(value, 100, 2800);
}

QString SsvMinText(int value)
{
    return QStringLiteral("SSV Min: ") + QString::number(value);
}

QString ToggledDirection(const QString &text)
{
    if (text == QLatin1String(">")) return QStringLiteral("<");
    if (text == QLatin1String("<")) return QStringLiteral(">");
    return text;
}

int MarketHourIndex(const QDateTime &now)
{
    // When the named zone is not available, the system zone is used instead, so the index then
    // counts from local midnight.
    QTimeZone market(QByteArrayLiteral("Europe/Warsaw"));
    if (!market.isValid()) market = QTimeZone::systemTimeZone();
    const QDateTime local = now.toTimeZone(market);
    const QDateTime midnight(local.date(), QTime(0, 0), market);
    // Integer division counts only started hours. The max turns a negative span into hour 0.
    return int(std::max<qint64>(0, midnight.secsTo(local) / 3600));
}

TMarketPriceView MarketPriceView(TPriceReadResult read, const TPriceRow &row, int source, int hourIndex)
{
    TMarketPriceView v;
    v.result = read;
    v.text = QStringLiteral("--");
    // Any read other than prLoaded keeps its result and shows "--" with no colour.
    if (read != prLoaded) return v;
    // The text before the '_' is the RCE price and the text after it is the fallback. A text
    // without '_' is reported as no data, with a log line.
    const qsizetype mark = row.EPrice.indexOf(QLatin1Char('_'));
    if (mark < 0) {
        v.result = prNoData;
        v.logLine = QStringLiteral("invalid Eprice format");
        return v;
    }
    const QString rcePart = row.EPrice.left(mark);
    const QString fallbackPart = row.EPrice.mid(mark + 1);

    double x = 0;
    if (source == PriceSourceRCE) {
        x = ParseLocaleNumber(rcePart);
    } else {
        // Source ids other than RCE, Fixing I, Fixing II and Pstryk, including 0, read the Average
        // list.
        const QString &hourly = source == PriceSourceFixing2                                     ? row.Fixing2
                                : source == PriceSourceFixing1 || source == PriceSourcePstryk ? row.Fixing1
                                                                                               : row.Average;
        const QVector<double> values = ParseHourlyList(hourly);
        // The hourly list is used only when it has at least 24 entries and the index lies inside
        // it. Otherwise the value after '_' is read: a 23-entry list at hour 5 gives the fallback.
        x = values.size() >= 24 && hourIndex >= 0 && hourIndex < values.size() ? values[hourIndex]
                                                                                : ParseLocaleNumber(fallbackPart);
        if (source == PriceSourcePstryk) x += 80;
    }
    // Prices are per MWh: 412 becomes 0.412 zł/kWh. The colour compares the per-MWh value, so 100
    // marks 0.100 zł/kWh, and exactly 0 takes the negative colour.
    v.text = NumFmt::Format(x / 1000.0, 3) + QStringLiteral(" zł/kWh");
    v.colour = x > 100 ? PriceHighColour : x > 0 ? PriceLowColour : PriceNegativeColour;
    return v;
}

}  // namespace vantorel
