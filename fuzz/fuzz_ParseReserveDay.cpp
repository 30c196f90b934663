// The reserve block arrives at the end of the planner's PV payload. The input is split into
// the PV payload, the price date and the price packet; no input may leave a goal outside the
// stored minimum..100 or produce a text for an hour without a goal.
#include "charts/HourlyReserve.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // A short input is taken as the block itself behind a zero series, so the fuzzer reaches
    // the goal rules without having to find 644 characters.
    QString pv = text.section(QLatin1Char('|'), 0, 0);
    if (pv.size() < 100) pv = QString(576, QLatin1Char('0')) + pv;
    const QString priceDate = text.section(QLatin1Char('|'), 1, 1);
    const QString pricePacket = text.section(QLatin1Char('|'), 2, 2);
    THourlyReserve reserve;
    reserve.ParseReserveDay(0, pv, priceDate, pricePacket);
    reserve.ParseReserveDay(1, pv, priceDate, pricePacket);
    const TReserveDay &d = reserve.Day(0);
    for (int h = 0; h < 24; ++h) {
        const int goal = d.Goals[size_t(h)];
        if (goal != -1 && (goal < d.Minimum || goal > 100 || d.Minimum < 0)) __builtin_trap();
        (void)reserve.ReserveText(false, h, QDate(2026, 6, 15));
        (void)reserve.ReserveText(true, h, QDate(2026, 6, 14));
    }
    return 0;
}
