#include "charts/ui/ChartAxes.h"

#include "charts/ChartView.h"

#include <QChart>
#include <QValueAxis>

namespace vantorel {

void SetRoundTicks(QValueAxis *axis, double min, double max)
{
    const TAxisTicks ticks = NiceAxisTicks(max - min);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    // The axis makes an item per tick at once: the order keeps their number between the old
    // count and the new one.
    if (ticks.Interval >= axis->tickInterval()) {
        axis->setTickInterval(ticks.Interval);
        axis->setRange(min, max);
    } else {
        axis->setRange(min, max);
        axis->setTickInterval(ticks.Interval);
    }
    axis->setLabelFormat(AxisLabelFormat(ticks.Decimals));
}

void LocaliseNumbers(QChart *chart)
{
    chart->setLocale(ChartNumberLocale());
    chart->setLocalizeNumbers(true);
}

}  // namespace vantorel
