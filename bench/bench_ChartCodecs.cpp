// The chart decode runs on the main thread after every chart refresh, the packet and snapshot
// reads on every plan load.
#include "charts/ChartData.h"
#include "charts/PlanPackets.h"
#include "charts/RDNConfig.h"
#include "charts/RDNPlanSnapshot.h"
#include "common/Clock.h"

#include <benchmark/benchmark.h>

using namespace vantorel;

// The packet is built once, before the timed loop, so each iteration measures only UnpackPacket.
// Its payload holds exactly PricePayloadLength characters.
static void BM_UnpackPricePacket(benchmark::State &state)
{
    const QString packet = BuildPacket(PacketType::TodayPrice, QString(PricePayloadLength, QLatin1Char('A')),
                                       Clock::System());
    // DoNotOptimize keeps the unused result from being optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(UnpackPacket(packet, PacketType::TodayPrice));
}
BENCHMARK(BM_UnpackPricePacket);

static void BM_ReadPricePayload(benchmark::State &state)
{
    const QString payload(PricePayloadLength, QLatin1Char('7'));
    for (auto _ : state) benchmark::DoNotOptimize(ReadPricePayload(payload));
}
BENCHMARK(BM_ReadPricePayload);

static void BM_ReadPlanSnapshot(benchmark::State &state)
{
    // A default snapshot is appended to a 236-character run of '0's. Every iteration reads this
    // same payload.
    const QString payload = AppendPlanSnapshot(QString(236, QLatin1Char('0')), TPlanSnapshot{});
    // Declared outside the loop, so every iteration writes into the same object.
    TPlanSnapshot snapshot;
    for (auto _ : state) benchmark::DoNotOptimize(ReadPlanSnapshot(payload, snapshot));
}
BENCHMARK(BM_ReadPlanSnapshot);

static void BM_BuildConfigPayload(benchmark::State &state)
{
    const QString stored = AppendPlanSnapshot(QString(236, QLatin1Char('0')), TPlanSnapshot{});
    TRDNConfigControls controls;
    // The controls are reset once, outside the timing. Each iteration then builds a payload from
    // the same stored text and controls.
    ResetRDNConfigControls(controls);
    for (auto _ : state) benchmark::DoNotOptimize(BuildConfigPayload(stored, controls));
}
BENCHMARK(BM_BuildConfigPayload);

static void BM_ChartDecodeThreeAccounts(benchmark::State &state)
{
    TChartSnapshot snapshot;
    // Every entry of Rows is marked found, with one row and fixed-length strings, so the decode
    // has full input for each of them.
    for (TChartRow &row : snapshot.Rows) {
        row.Found = true;
        row.RowCount = 1;
        row.PV = row.OutPower = row.PV2 = row.Sun = QString(576, QLatin1Char('1'));
        row.Days1 = row.Days2 = QString(124, QLatin1Char('2'));
        row.Months1 = row.Months2 = QString(48, QLatin1Char('3'));
    }
    TChartDecodeInput input;
    input.ServerMode = input.LoggedIn = true;
    // All three accounts are checked, each with two strings, in server mode and logged in.
    input.Checked = {true, true, true};
    input.StringCounts = {2, 2, 2};
    input.Series2 = 4;
    TChartModel model;
    for (auto _ : state) benchmark::DoNotOptimize(Get_MYSQL_Chart_Data(snapshot, input, model));
}
BENCHMARK(BM_ChartDecodeThreeAccounts);

BENCHMARK_MAIN();
