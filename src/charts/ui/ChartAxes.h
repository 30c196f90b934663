#pragma once
// What every chart of the charts and plan tabs does with its value axes and numbers.
class QChart;
class QValueAxis;

namespace vantorel {

// The axis from min to max with its ticks on round values (NiceAxisTicks) from 0.
void SetRoundTicks(QValueAxis *axis, double min, double max);
// Numbers on the chart's axes as everywhere else: with the decimal comma.
void LocaliseNumbers(QChart *chart);

}  // namespace vantorel
