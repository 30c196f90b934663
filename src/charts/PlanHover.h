#pragma once
// The read-outs of the plan charts when the pointer rests on an hour: on a code label under a
// chart, or on the chart itself.
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVector>
#include <optional>

namespace vantorel {

// Label names: prefix "AIPlanToday" / "AIPlanTomorrow", then "Code", "Row2Code" or "Row3Code"
// for rows 1..3, then the hour as two digits.
QString PlanCodeLabelName(bool tomorrow, int row, int hour);
std::optional<int> PlanHourFromLabelName(const QString &name);

// "14:00–15:00", with " | 523,10 PLN/MWh" when the price series has its 48 points.
QString PlanHourText(int hour, const QVector<QPointF> &priceSeries);

struct TPlanLabelHover {
    bool Active = false;  // the label shows one of the eight action codes
    bool Tomorrow = false;
    int Hour = 0;
    QString Hint;     // empty when not active: the label's hint is cleared
    QString Caption;  // text of the price hover label
};
TPlanLabelHover PlanLabelHover(const QString &labelName, const QString &labelText,
                               const QVector<QPointF> &priceSeries);

// The hour under the pointer from the bottom axis value: truncated, 24 counts as 23.
std::optional<int> PlanHourFromAxis(double axisValue);
// The chart hover's caption; empty unless the price series has its 48 points.
QString PlanChartHoverCaption(int hour, const QVector<QPointF> &priceSeries, const QString &reserveText);
// Code labels a chart hover highlights: any text but "NI", "--" or nothing.
bool IsHighlightedPlanCode(const QString &labelText);
// The yellow mark over the hovered hour's price step, in chart values.
std::optional<QLineF> PlanHoverPriceLine(int hour, const QVector<QPointF> &priceSeries);

}  // namespace vantorel
