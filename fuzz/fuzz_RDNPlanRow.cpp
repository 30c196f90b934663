// The AI plan row of the server's parameters table: nine packets the planner and the price
// service wrote, unpacked and read the way the plan page reads them. Any row must load or be
// refused with the codec's error; a packet the program itself built must unpack to its payload.
#include "FuzzInput.h"
#include "charts/CodecError.h"
#include "charts/PlanPackets.h"
#include "charts/RDNDataReader.h"
#include "common/Clock.h"

using namespace vantorel;

namespace {

class FixedClock final : public Clock {
public:
    qint64 MonotonicMs() const override { return 0; }
    QDateTime Now() const override { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); }
    void SleepMs(int) override {}
};

void CheckDay(const TRDNDay &d, bool tomorrow)
{
    const QVector<TPlanCodeCell> cells = PlanCodeCells(d.Valid ? d.Price : QString(), tomorrow);
    FUZZ_CHECK(cells.size() == 72);
    for (const TPlanCodeCell &c : cells) FUZZ_CHECK(c.Text.size() == 2);
    if (!d.Valid) return;
    try {
        const TPriceChartPoints points = PriceChartPoints(d.Price, d.PV, d.Out);
        FUZZ_CHECK(points.Price.size() == 48 && points.PV.size() == SlotsPerDay && points.Out.size() == SlotsPerDay);
        FUZZ_CHECK(points.AxisMaximum >= 0);
    } catch (const CodecError &) {
        FUZZ_CHECK(d.Price.size() < 600 || d.PV.size() < SeriesPayloadLength || d.Out.size() < SeriesPayloadLength);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t wrap = data[0];  // bit n: the n-th text goes in a well-formed packet
    const int deviceModel = data[1] % 10;
    const QStringList texts = fuzz::TextFrom(data + 2, size - 2, false).split(QLatin1Char('\n'));
    const QString types[9] = {PacketType::Config,         PacketType::TodayPrice,    PacketType::TodayPV,
                              PacketType::TodayOut,       PacketType::TomorrowPrice, PacketType::TomorrowPV,
                              PacketType::TomorrowOut,    PacketType::Sun,           PacketType::Clouds};
    QString packets[9];
    bool built[9] = {};
    const FixedClock clock;
    for (int i = 0; i < 9; ++i) {
        packets[i] = texts.value(i);
        // Bit 7 wraps the last two, so one byte reaches every packet.
        if (wrap & (1 << std::min(i, 7))) {
            const QString packet = BuildPacket(types[i], packets[i], clock);
            built[i] = !packet.isEmpty();
            if (built[i]) packets[i] = packet;
        }
    }
    TRDNRow row;
    row.Config = packets[0];
    row.TodayPrice = packets[1];
    row.TodayPV = packets[2];
    row.TodayOut = packets[3];
    row.TomorrowPrice = packets[4];
    row.TomorrowPV = packets[5];
    row.TomorrowOut = packets[6];
    row.Sun = packets[7];
    row.Clouds = packets[8];
    row.DeviceModel = deviceModel;

    const TRDNPackets p = UnpackRDNRow(row);
    // A built packet carries its payload in upper case.
    if (built[0]) FUZZ_CHECK(p.ConfigValid && p.Config == texts.value(0).toUpper());
    if (built[1] && built[2] && built[3]) FUZZ_CHECK(p.Days[0].Valid && p.Days[0].Price == texts.value(1).toUpper());
    if (built[4] && built[5] && built[6]) FUZZ_CHECK(p.Days[1].Valid && p.Days[1].Out == texts.value(6).toUpper());
    if (built[7] && built[8]) FUZZ_CHECK(p.WeatherValid && p.Clouds == texts.value(8).toUpper());
    if (!p.ConfigValid) FUZZ_CHECK(p.Config.isEmpty());

    if (p.ConfigValid) {
        try {
            FUZZ_CHECK(PlanFigureTexts(p.Config).size() == 10);
        } catch (const CodecError &) {
            FUZZ_CHECK(p.Config.size() < 196);
        }
    }
    CheckDay(p.Days[0], false);
    CheckDay(p.Days[1], true);
    TWeatherPoints weather;
    if (p.WeatherValid) {
        try {
            weather = WeatherChartPoints(p.Sun, p.Clouds);
            FUZZ_CHECK(weather.Sun.size() == SlotsPerDay && weather.Clouds.size() == SlotsPerDay);
            FUZZ_CHECK(weather.CloudMaximum >= 0 && weather.CloudMaximum <= 100);
        } catch (const CodecError &) {
            FUZZ_CHECK(p.Sun.size() < SeriesPayloadLength || p.Clouds.size() < SeriesPayloadLength);
        }
    }
    FUZZ_CHECK(!RDNStatusText(p, weather, deviceModel, clock.Now()).isEmpty());
    return 0;
}
