// The values of a controller's live row beside its status text, as the server returns them: the
// expansion board's report time and the server's now, the meter's age, the energy-meter
// settings text and the time of the last report. Each must give a value within its range,
// whatever type and value the column holds.
#include "FuzzInput.h"
#include "monitoring/ReaderRules.h"

using namespace vantorel;

namespace {

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    qint64 Long()
    {
        quint64 v = 0;
        for (int k = 0; k < 8; ++k) v = v << 8 | Byte();
        return qint64(v);
    }
    QString Text()
    {
        const size_t length = Byte() % 40;
        QString t;
        for (size_t k = 0; k < length && at < size; ++k) t += QChar(Byte());
        return t;
    }
    // A column value: null, a date and time as the driver gives it (near now, or anywhere the
    // column allows), a number or a text the driver would have to convert.
    QVariant Value()
    {
        switch (Byte() % 6) {
        case 0: return QVariant();
        case 1: return QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(Long() % 100000000);
        // Anywhere in the range of the server's DATETIME, 1000..9999.
        case 2: return QDateTime(QDate(1000, 1, 1), QTime(0, 0)).addSecs(qint64(quint64(Long()) % 284000000000ULL));
        case 3: return Long() % 1000;
        case 4: return Long();
        default: return Text();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader r{data, size};
    const QVariant reported = r.Value();
    const QVariant serverNow = r.Value();
    const int age = ExpansionAge(reported, serverNow);
    FUZZ_CHECK(age >= 0 && age <= 65535);
    if (reported.isNull() || serverNow.isNull()) FUZZ_CHECK(age == 65535);

    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    const QDateTime until = MeterValidUntil(r.Value(), now);
    if (until.isValid()) FUZZ_CHECK(until > now && until <= now.addSecs(60));

    const QVariant tmx = r.Value();
    const TLastTimeResult last = EvaluateLastTime(tmx.toDateTime(), now);
    FUZZ_CHECK(last.ok == tmx.toDateTime().isValid());
    FUZZ_CHECK(last.secondsDiff >= 0);
    if (last.connected) FUZZ_CHECK(last.ok && last.secondsDiff <= 60);

    const QString nrg = fuzz::TextFrom(data + std::min(r.at, size), size - std::min(r.at, size), false);
    const int source = SourceFromNrgText(nrg);
    FUZZ_CHECK(source >= 0 && source <= 4);
    return 0;
}
