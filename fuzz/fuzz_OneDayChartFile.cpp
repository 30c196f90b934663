// A one-day chart file is whatever the user picks: it must load or be refused, and a loaded
// file must write back byte for byte.
#include "charts/ChartFiles.h"
#include "charts/CodecError.h"

#include <cstddef>
#include <cstdint>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const TOneDayChartFile chart = ReadOneDayChart(bytes);
        if (chart.Series[0].size() != OneDayPoints) __builtin_trap();
        if (WriteOneDayChart(chart) != bytes.left(OneDayFileSize(OneDayPoints))) __builtin_trap();
    } catch (const CodecError &) {
    }
    return 0;
}
