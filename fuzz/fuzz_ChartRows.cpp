// The chart rows the server holds for up to three accounts, each text and date as the database
// gives it. The decode must load them or refuse a damaged outage record, leaving the charts as
// they were; what it loads stays within the charts' own shape.
#include "FuzzInput.h"
#include "charts/ChartData.h"
#include "charts/CodecError.h"

using namespace vantorel;

namespace {

constexpr int OutageRecords = 572;  // the first outage record's place in a day text

TChartDate DateFrom(uint8_t b)
{
    // Few distinct days, so rows often agree and often differ.
    if (b & 0x80) return {};
    return {true, QDate(2026, 3, 1).addDays(b % 4)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8) return 0;
    TChartDecodeInput input;
    input.ServerMode = (data[0] & 0x01) == 0;
    input.LoggedIn = (data[0] & 0x02) == 0;
    const bool leadToOutages = data[0] & 0x04;
    for (int i = 0; i < 3; ++i) {
        input.Checked[size_t(i)] = data[1] & (1 << i);
        input.StringCounts[size_t(i)] = (data[1] >> (3 + i)) & 1 ? 2 : 1;
        input.Logins[size_t(i)] = QStringLiteral("login%1").arg(i + 1);
    }
    input.SelectedAccount = data[2] % 5;  // 0..3 and one more
    input.Series1 = data[3] % 10;         // 0..7 are codes
    input.Series2 = (data[3] >> 4) % 10;
    input.YearForChart = 2026;
    input.SessionKey = QStringLiteral("session");

    TChartSnapshot snapshot;
    snapshot.DayReference = DateFrom(data[4]).Value;
    snapshot.MonthReference = DateFrom(data[5]).Value;
    const QStringList texts = fuzz::TextFrom(data + 8, size - 8, false).split(QLatin1Char('\n'));
    int next = 0;
    auto text = [&] { return texts.value(next++); };
    for (int i = 0; i < 3; ++i) {
        TChartRow &row = snapshot.Rows[size_t(i)];
        const uint8_t b = data[6 + (i > 0)] >> (i == 2 ? 4 : 0);
        row.Found = b & 0x01;
        row.RowCount = b & 0x02 ? 2 : 1;
        row.EID = QStringLiteral("EID%1").arg(i + 1);
        row.PV = text();
        if (leadToOutages && i == 0) row.PV.prepend(QString(OutageRecords, QLatin1Char('0')));
        row.OutPower = text();
        row.PV2 = text();
        row.Sun = text();
        row.Days1 = text();
        row.Days2 = text();
        row.Months1 = text();
        row.Months2 = text();
        row.PVDate = DateFrom(b << 1);
        row.OutDate = DateFrom(b << 2);
        row.PV2Date = DateFrom(b << 3);
        row.SunDate = DateFrom(b);
        row.MonthDate = DateFrom(b >> 1);
    }

    TChartModel model;
    model.BottomAxisMax = 144;
    const TChartModel before = model;
    TChartReadResult result;
    try {
        result = Get_MYSQL_Chart_Data(snapshot, input, model);
    } catch (const CodecError &) {
        // A refused outage record leaves the charts as they were.
        FUZZ_CHECK(model.DaySeries == before.DaySeries && model.No_Power_Counter == before.No_Power_Counter);
        FUZZ_CHECK(model.Days_Data == before.Days_Data && model.Month_Data == before.Month_Data);
        FUZZ_CHECK(model.Write == before.Write);
        return 0;
    }
    if (!input.ServerMode || !input.LoggedIn) {
        FUZZ_CHECK(result == crSkipped);
        return 0;
    }
    bool anyFound = false;
    for (int i = 0; i < 3; ++i) anyFound = anyFound || (input.Checked[size_t(i)] && snapshot.Rows[size_t(i)].Found);
    FUZZ_CHECK(result == (anyFound ? crLoaded : crNoData));
    for (const QVector<double> &series : model.DaySeries) FUZZ_CHECK(series.size() == DayCells);
    FUZZ_CHECK(model.LeftAxisMax >= 200);
    FUZZ_CHECK(model.No_Power_Counter >= 0 && model.No_Power_Counter <= 10);
    for (int i = 0; i < model.No_Power_Counter; ++i) {
        const TOutage &o = model.No_Power[size_t(i)];
        FUZZ_CHECK(o.Slots >= 1 && o.Hour >= 0 && o.Hour <= 255 && o.Minute >= 0 && o.Minute <= 255);
    }
    if (model.MonthDatesOmitted) FUZZ_CHECK(model.Write.EID.isEmpty());
    if (!model.Write.EID.isEmpty()) {
        FUZZ_CHECK(model.Write.Account == input.SelectedAccount);
        FUZZ_CHECK(model.Write.Login == input.Logins[size_t(model.Write.Account - 1)]);
    }
    // The tables keep row 0 and the last row unused.
    for (int k = 0; k < ChartSeriesCount; ++k) {
        FUZZ_CHECK(model.Days_Data[0][size_t(k)] == 0 && model.Days_Data[32][size_t(k)] == 0);
        FUZZ_CHECK(model.Month_Data[0][size_t(k)] == 0 && model.Month_Data[13][size_t(k)] == 0);
    }
    return 0;
}
