/*
 * Reads the hourly battery reserve block from a day's PV payload and turns it into a read-out
 * text. ParseReserveBlock checks the payload length, a fixed marker, the date and the price
 * packet's last four characters before reading a minimum and 24 hourly goals. Any failed check
 * gives a cleared record. THourlyReserve holds two records, today and tomorrow, filled by
 * ParseReserveDay and read by ReserveText.
 */
#include "charts/HourlyReserve.h"

#include "charts/PlanPackets.h"
#include "common/DeviceTextFields.h"

namespace vantorel {

namespace {

// A byte of the block, -1 when it is not two hex digits.
int ByteOrNone(const QString &payload, int offset)
{
    quint32 v = 0;
    // A slice cut short by the payload's end also gives -1.
    if (!ParseHexStrict(QStringView(payload).mid(offset, 2), v) || payload.size() < offset + 2) return -1;
    return int(v);
}

}  // namespace

void ClearReserveDay(TReserveDay &day)
{
    day = TReserveDay{};
}

TReserveDay ParseReserveBlock(const QString &pvPayload, const QString &priceDate,
                              const QString &pricePacket)
{
    TReserveDay day;
    if (pvPayload.size() != PVPayloadWithReserveLength) return day;
    const QStringView pv(pvPayload);
    if (pv.mid(576, 6) != u"525601" || pv.mid(582, 8) != priceDate) return day;
    if (pricePacket.size() < 4 || pv.mid(590, 4) != QStringView(pricePacket).right(4)) return day;
    const int minimum = ByteOrNone(pvPayload, 594);
    if (minimum < 0 || minimum > 100) return day;
    std::array<int, 24> goals{};
    for (int h = 0; h < 24; ++h) {
        const int v = ByteOrNone(pvPayload, 596 + 2 * h);
        // 255 marks an hour with no goal. Any other value outside minimum..100 drops the whole
        // block.
        if (v == 255) {
            goals[size_t(h)] = -1;
        } else if (v >= minimum && v <= 100) {
            goals[size_t(h)] = v;
        } else {
            return day;
        }
    }
    // Nothing is stored until all 24 hours pass, so a partly valid block never shows.
    day.Minimum = minimum;
    day.Goals = goals;
    day.Day = priceDate;
    return day;
}

void THourlyReserve::ParseReserveDay(int dayIndex, const QString &pvPayload,
                                     const QString &priceDate, const QString &pricePacket)
{
    if (dayIndex < 0 || dayIndex > 1) return;
    ReserveDays[size_t(dayIndex)] = ParseReserveBlock(pvPayload, priceDate, pricePacket);
}

void THourlyReserve::Clear()
{
    for (TReserveDay &d : ReserveDays) ClearReserveDay(d);
}

QString THourlyReserve::ReserveText(bool tomorrow, int hour, const QDate &today) const
{
    const int index = tomorrow ? 1 : 0;
    const TReserveDay &d = ReserveDays[size_t(index)];
    // The index doubles as the day offset, so tomorrow's record must carry today plus one in
    // yyyyMMdd form.
    if (d.Day.isEmpty() || d.Day != today.addDays(index).toString(QStringLiteral("yyyyMMdd"))) return {};
    if (hour < 0 || hour > 23) return {};
    const int goal = d.Goals[size_t(hour)];
    if (goal < 0) return {};
    // With goal 60 and minimum 20 this reads 60%, min. 20% + 40 p.p., resuming at 65%. The resume
    // value is capped, so a goal of 98 gives 100.
    return QStringLiteral("Rezerwa %1% (min. %2% + %3 p.p.) · wznowienie %4%")
        .arg(goal)
        .arg(d.Minimum)
        .arg(goal - d.Minimum)
        .arg(qMin(goal + 5, 100));
}

}  // namespace vantorel
