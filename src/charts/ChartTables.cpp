/*
 * Holds the fixed description of the eight chart series in code order and hands out one entry by
 * code. The table is a function-local static, built on the first call and kept to program end, so
 * a returned pointer stays valid for later use.
 */
#include "charts/ChartTables.h"

namespace vantorel {

const TChartSeriesInfo *ChartSeries(int code)
{
    static const std::array<TChartSeriesInfo, ChartSeriesCount> series = {{
        {QStringLiteral("Grid Voltage"), QStringLiteral("Grid"), QStringLiteral("GRID"),
         QStringLiteral("Grid Volt"), QStringLiteral("V "), 10, 10},
        {QStringLiteral("PV Power"), QStringLiteral("PV"), QStringLiteral("PV"),
         QStringLiteral("PV Power"), QStringLiteral("kWh "), 100, 10},
        {QStringLiteral("OUT Power"), QStringLiteral("OUT"), QStringLiteral("OUT"),
         QStringLiteral("Out Pow"), QStringLiteral("kWh "), 100, 10},
        {QStringLiteral("BAT Voltage"), QStringLiteral("BATVOLT"), QStringLiteral("BATVOLT"),
         QStringLiteral("BAT Volt"), QStringLiteral("V "), 10, 10},
        {QStringLiteral("BAT IN Power"), QStringLiteral("BATIN"), QStringLiteral("BATIN"),
         QStringLiteral("BAT IN"), QStringLiteral("kWh "), 100, 10},
        {QStringLiteral("BAT OUT Power"), QStringLiteral("BATOUT"), QStringLiteral("BATOUT"),
         QStringLiteral("BAT Out"), QStringLiteral("kWh "), 100, 10},
        {QStringLiteral("To Grid Power"), QStringLiteral("TOGRID"), QStringLiteral("TOGRID"),
         QStringLiteral("To Grid"), QStringLiteral("kWh "), 100, 10},
        {QStringLiteral("From Grid Power"), QStringLiteral("FROMGRID"), QStringLiteral("FROMGRID"),
         QStringLiteral("From Grid"), QStringLiteral("kWh "), 100, 10},
    }};
    // Codes outside 0..7 give nullptr; the view and write-back code test for it before using a
    // code as a table column index.
    if (code < 0 || code >= ChartSeriesCount) return nullptr;
    return &series[size_t(code)];
}

}  // namespace vantorel
