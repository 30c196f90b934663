/*
 * Turns the server's price texts into numbers and chart points. ParseHourlyList splits an
 * "R"-separated text, normalises each part and hands it to ParseLocaleNumber. SelectHourlyPrices
 * picks the row's text by price source, falling back to the average. PriceStepPoints turns the 24
 * results into a step line on the 144-slot axis.
 */
#include "charts/Prices.h"

#include "common/NumFmt.h"
#include "charts/PriceRow.h"

#include <QDate>

namespace vantorel {

namespace {

constexpr QChar NoBreakSpace(0x00A0);

}  // namespace

double ParseLocaleNumber(const QString &text)
{
    // The parser trims blanks (the no-break space among them) and takes "." or "," as the mark.
    QString t = text;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    // Every occurrence of whichever mark comes first is removed, so "1.234,5" becomes "1234,5" and
    // reads 1234.5.
    if (dot >= 0 && comma >= 0) t.remove(comma < dot ? QLatin1Char(',') : QLatin1Char('.'));
    return NumFmt::Parse(t).value_or(0.0);
}

QVector<double> ParseHourlyList(const QString &text)
{
    QVector<double> values;
    // Checked first because splitting an empty text would give one part and so one 0 value.
    if (text.isEmpty()) return values;
    const QStringList parts = text.split(QLatin1Char('R'));
    values.reserve(parts.size());
    for (const QString &part : parts) {
        QString p = part;
        p.remove(NoBreakSpace);
        p.remove(QLatin1Char(' '));
        // After this a part never holds ".", so the both-marks rule in ParseLocaleNumber never
        // applies to hourly values.
        p.replace(QLatin1Char('.'), QLatin1Char(','));
        values.append(ParseLocaleNumber(p));
    }
    return values;
}

std::optional<THourlyPrices> SelectHourlyPrices(const TPriceRow &row, int source)
{
    const QString *chosen = &row.Average;
    if (source == PriceSourceRCE || source == PriceSourceFixing1 || source == PriceSourcePstryk) {
        chosen = &row.Fixing1;
    } else if (source == PriceSourceFixing2) {
        chosen = &row.Fixing2;
    }
    QVector<double> values = ParseHourlyList(*chosen);
    // Falls back only when the chosen text has fewer than 24 values; values past the 24th are
    // ignored.
    if (values.size() < 24) values = ParseHourlyList(row.Average);
    if (values.size() < 24) return std::nullopt;
    THourlyPrices prices{};
    for (int h = 0; h < 24; ++h) {
        // Pstryk's 80 is added even when the average text was used as the fallback.
        prices[size_t(h)] = values[h] + (source == PriceSourcePstryk ? 80.0 : 0.0);
    }
    return prices;
}

QVector<QPointF> PriceStepPoints(const THourlyPrices &prices)
{
    QVector<QPointF> points;
    points.reserve(48);
    for (int h = 0; h < 24; ++h) {
        // Hour h spans x = 6h to 6h+6, giving two points per hour and 48 in all; hour 23 runs from
        // 138 to 144.
        points.append(QPointF(6 * h, prices[size_t(h)]));
        points.append(QPointF(6 * h + 6, prices[size_t(h)]));
    }
    return points;
}

TBiText PricesUnavailableText()
{
    return {QStringLiteral("Nie odczytano cen RDN."), QStringLiteral("RDN prices unavailable.")};
}

QString PricesLoadedText(const QDate &date)
{
    return QStringLiteral("RDN - Załadowano z vt_price dla daty ") + date.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace vantorel
