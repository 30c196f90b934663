/*
 * Encodes and decodes the planner's snapshot section, a fixed 236-character hex block starting
 * with Marker that sits at the end of the payload's text, before any options tail.
 * AppendPlanSnapshot builds it field by field from a TPlanSnapshot, and ReadPlanSnapshot reads the
 * same fields back in the same order through FieldCursor. Dates are stored as day numbers counted
 * from DayOne. PlanDayIsCurrent decides whether a decoded day still belongs to today or tomorrow.
 */
#include "charts/RDNPlanSnapshot.h"

#include "charts/CodecError.h"
#include "charts/PlanPackets.h"
#include "charts/RDNConfig.h"
#include "common/DeviceTextFields.h"
#include "common/HexText.h"

namespace vantorel {

namespace {

const QDate DayOne(2020, 1, 1);
const QString Marker = QStringLiteral("505301");

// The section must be the last PlanSnapshotLength characters of the text, and it is recognised
// only by its leading Marker, in any letter case.
bool HasSectionAtEnd(const QString &rest)
{
    return rest.size() >= PlanSnapshotLength
           && QStringView(rest).right(PlanSnapshotLength).startsWith(Marker, Qt::CaseInsensitive);
}

QString HexCents32(double value)
{
    return HexInt32Clamped(value, 100);
}

// Reads the section's fields in order; any field that is not hex ends the read.
class FieldCursor {
public:
    explicit FieldCursor(QStringView section) : section_(section) {}
    quint32 Next(int width)
    {
        quint32 v = 0;
        if (!ParseHexStrict(section_.mid(pos_, width), v)) throw CodecError(QStringLiteral("Invalid plan hex"));
        pos_ += width;
        return v;
    }

private:
    QStringView section_;
    // Starts at 6 to skip the six-character Marker.
    int pos_ = 6;
};

QString EncodeDay(const TPlanDay &d)
{
    QString s = HexDayNumber(d.Date);
    // Bit 1 holds Valid and bit 2 Priced: a valid, priced day writes "03".
    s += HexByte((d.Valid ? 1 : 0) + (d.Priced ? 2 : 0));
    s += HexCents32(d.SavingsTotal) + HexCents32(d.SavingsPV) + HexCents32(d.SavingsBattery);
    for (double e : {d.PVEnergy, d.HouseEnergy, d.WaterEnergy, d.GridBuyEnergy, d.GridSellEnergy,
                     d.GridChargeEnergy}) {
        s += HexWordClamped(e, 100);
    }
    // Charge levels are stored in tenths: 50.0 % becomes 500.
    for (double level : {d.MidnightSOC, d.LowestSOC, d.ReserveSOC}) s += HexWordClamped(level, 10);
    s += HexWord(quint16(qBound(0, d.StartMinute, 65535)));
    s += HexAtLeast(d.Aux24 & 0xFFFFFF, 6);
    s += HexByte(d.DecisionCode) + HexByte(d.WarningBits);
    for (int v : d.SOCProfile) s += HexByte(qBound(0, v, 100));
    return s;
}

void DecodeDay(FieldCursor &f, TPlanDay &d)
{
    d.Date = DayFromNumber(int(f.Next(4)));
    const quint32 flags = f.Next(2);
    d.Valid = flags & 1;
    d.Priced = flags & 2;
    // The qint32 cast makes the 32-bit field signed: FFFFFF9C reads as -100, which gives -1.00.
    d.SavingsTotal = qint32(f.Next(8)) / 100.0;
    d.SavingsPV = qint32(f.Next(8)) / 100.0;
    d.SavingsBattery = qint32(f.Next(8)) / 100.0;
    for (double *e : {&d.PVEnergy, &d.HouseEnergy, &d.WaterEnergy, &d.GridBuyEnergy,
                      &d.GridSellEnergy, &d.GridChargeEnergy}) {
        *e = f.Next(4) / 100.0;
    }
    for (double *level : {&d.MidnightSOC, &d.LowestSOC, &d.ReserveSOC}) *level = f.Next(4) / 10.0;
    d.StartMinute = int(f.Next(4));
    d.Aux24 = f.Next(6);
    d.DecisionCode = int(f.Next(2));
    d.WarningBits = int(f.Next(2));
    for (int &v : d.SOCProfile) v = qBound(0, int(f.Next(2)), 100);
}

}  // namespace

QString HexDayNumber(const QDate &date)
{
    if (!date.isValid() || date < DayOne) return QStringLiteral("0000");
    return HexAtLeast(qMin<qint64>(DayOne.daysTo(date) + 1, 65535), 4);
}

QDate DayFromNumber(int number)
{
    if (number <= 0) return {};
    return DayOne.addDays(number - 1);
}

bool ReadPlanSnapshot(const QString &payload, TPlanSnapshot &snapshot)
{
    // Cleared first, so a false return without an exception still leaves an empty record.
    snapshot = TPlanSnapshot{};
    const QString rest = SplitOptionsTail(payload).Rest;
    if (!HasSectionAtEnd(rest)) return false;
    FieldCursor f(QStringView(rest).right(PlanSnapshotLength));
    try {
        const QDate day = DayFromNumber(int(f.Next(4)));
        const quint32 minutes = f.Next(4);
        // The midnight time is set before the minute check, so a minute of 1440 or more returns
        // false with only the generation day kept.
        if (day.isValid()) snapshot.Generated = QDateTime(day, QTime(0, 0));
        if (minutes >= 1440) return false;
        // Example: 750 minutes gives 12:30 (750 / 60 = 12, 750 % 60 = 30).
        if (day.isValid()) snapshot.Generated = QDateTime(day, QTime(int(minutes / 60), int(minutes % 60)));
        snapshot.MonthlyValid = f.Next(2) == 1;
        snapshot.Monthly = qint32(f.Next(8)) / 100.0;
        DecodeDay(f, snapshot.Days[0]);
        DecodeDay(f, snapshot.Days[1]);
    } catch (const CodecError &) {
        // Any field that is not hex resets the whole record, so no half-decoded days remain.
        snapshot = TPlanSnapshot{};
        return false;
    }
    return true;
}

QString AppendPlanSnapshot(const QString &text, const TPlanSnapshot &snapshot)
{
    const TOptionsSplit split = SplitOptionsTail(text);
    QString rest = split.Rest;
    // Any old section is removed first, so repeated appends replace it rather than stacking
    // copies.
    if (HasSectionAtEnd(rest)) rest.chop(PlanSnapshotLength);

    QString section = Marker;
    section += HexDayNumber(snapshot.Generated.date());
    const QTime t = snapshot.Generated.time();
    section += HexWord(quint16(snapshot.Generated.isValid() ? t.hour() * 60 + t.minute() : 0));
    section += snapshot.MonthlyValid ? QStringLiteral("01") : QStringLiteral("00");
    section += HexCents32(snapshot.Monthly);
    section += EncodeDay(snapshot.Days[0]);
    section += EncodeDay(snapshot.Days[1]);
    // 236 is a 24-character header plus two 106-character days; a field written wider than its
    // slot makes the length differ and throws.
    if (section.size() != PlanSnapshotLength) {
        throw CodecError(QStringLiteral("Plan snapshot length mismatch"));
    }
    return rest + section + split.Tail;
}

bool PlanDayIsCurrent(const TPlanSnapshot &snapshot, int index, const QDate &today)
{
    if (index < 0 || index > 1) return false;
    const TPlanDay &d = snapshot.Days[size_t(index)];
    // Index 0 must be dated today and index 1 tomorrow; any other index is false.
    return d.Valid && d.Date.isValid() && d.Date == today.addDays(index);
}

}  // namespace vantorel
