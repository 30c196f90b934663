/*
 * Maps hover targets on the plan charts to an hour and builds the texts and the price mark shown
 * for that hour. A label name carries the hour in its last two characters, and an axis value
 * carries it by truncation. A 48-point price series, with two points per hour, supplies the hour's
 * price; any other size leaves the price out.
 */
#include "charts/PlanHover.h"

#include "charts/PlanPackets.h"
#include "common/NumFmt.h"

#include <cmath>

namespace vantorel {

namespace {

// Two points per hour mark the start and end of that hour's step: point 2h starts hour h and point
// 2h+1 ends it.
constexpr int PricePoints = 48;

QString Range(int hour)
{
    return QStringLiteral("%1:00–%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(hour + 1, 2, 10, QLatin1Char('0'));
}

bool HasPrice(int hour, const QVector<QPointF> &priceSeries)
{
    return priceSeries.size() == PricePoints && hour >= 0 && hour < 24;
}

}  // namespace

QString PlanCodeLabelName(bool tomorrow, int row, int hour)
{
    const QString prefix = tomorrow ? QStringLiteral("AIPlanTomorrow") : QStringLiteral("AIPlanToday");
    const QString kind = row == 2 ? QStringLiteral("Row2Code") : row == 3 ? QStringLiteral("Row3Code")
                                                                          : QStringLiteral("Code");
    return prefix + kind + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
}

std::optional<int> PlanHourFromLabelName(const QString &name)
{
    if (name.size() < 2) return std::nullopt;
    // Reads only the last two characters, e.g. "AIPlanTodayCode07" gives 7.
    const auto hour = NumFmt::ParseInt(QStringView(name).right(2));
    if (!hour || *hour < 0 || *hour > 23) return std::nullopt;
    return int(*hour);
}

QString PlanHourText(int hour, const QVector<QPointF> &priceSeries)
{
    QString text = Range(hour);
    if (HasPrice(hour, priceSeries)) {
        text += QStringLiteral(" | ") + NumFmt::Format(priceSeries[2 * hour].y(), 2) + QStringLiteral(" PLN/MWh");
    }
    return text;
}

TPlanLabelHover PlanLabelHover(const QString &labelName, const QString &labelText,
                               const QVector<QPointF> &priceSeries)
{
    TPlanLabelHover hover;
    const QString description = PlanCodeDescription(labelText);
    const auto hour = PlanHourFromLabelName(labelName);
    // Stays inactive with empty texts when the code has no description or the name lacks a valid
    // hour.
    if (description.isEmpty() || !hour) return hover;
    hover.Active = true;
    hover.Hour = *hour;
    hover.Tomorrow = labelName.contains(QStringLiteral("Tomorrow"));
    const QString hourText = PlanHourText(*hour, priceSeries);
    hover.Hint = description + QStringLiteral("\r\nGodzina znacznika: ") + hourText;
    hover.Caption = labelText + QStringLiteral(" | ") + hourText;
    return hover;
}

std::optional<int> PlanHourFromAxis(double axisValue)
{
    if (!std::isfinite(axisValue)) return std::nullopt;
    // Truncates toward zero: 23.7 gives 23 and the axis end 24 counts as 23, while -0.5 truncates
    // to -0 and counts as hour 0.
    const double hour = std::trunc(axisValue);
    if (hour == 24) return 23;
    if (hour < 0 || hour > 23) return std::nullopt;
    return int(hour);
}

QString PlanChartHoverCaption(int hour, const QVector<QPointF> &priceSeries, const QString &reserveText)
{
    if (!HasPrice(hour, priceSeries)) return {};
    QString text = PlanHourText(hour, priceSeries);
    if (!reserveText.isEmpty()) text += QStringLiteral(" | ") + reserveText;
    return text;
}

bool IsHighlightedPlanCode(const QString &labelText)
{
    return !labelText.isEmpty() && labelText != QStringLiteral("NI") && labelText != QStringLiteral("--");
}

std::optional<QLineF> PlanHoverPriceLine(int hour, const QVector<QPointF> &priceSeries)
{
    if (!HasPrice(hour, priceSeries)) return std::nullopt;
    const QPointF from = priceSeries[2 * hour];
    // A horizontal line at the hour's start price, running from the step's start x to its end x.
    return QLineF(from, QPointF(priceSeries[2 * hour + 1].x(), from.y()));
}

}  // namespace vantorel
