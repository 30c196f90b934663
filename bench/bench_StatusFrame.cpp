// Decoding one controller status text, against a plain pass over the same characters as the
// floor. The reader threads decode one text per account every few seconds, so this mostly
// guards against accidental quadratic work.
#include "monitoring/StatusFrame.h"

#include <benchmark/benchmark.h>

using namespace vantorel;

namespace {

// A full-length text as a FoxESS three-phase controller sends it, with version and flash tags.
const QString kText = QStringLiteral(
    "230.5;229.8;1234;045;08.5;350.2;02976;53.1;41.5;"
    "0016;00000000000000000000000000;"
    "3312;3308;3315;3301;3320;3310;3309;3311;3305;3318;3312;3307;3314;3306;3313;3310;"
    "01836;00005;5312;2981;2971;2991;2931;-1050;0875;15000;0123;0;"
    "0803;215;220;198;-0450;07.1;340.0;02414;0004;01F4;0064;FF9C;231.2;229.9;230.1;"
    "0190;0191;0192;0003;000123;065;0064"
    "_FW=7.300_WFMB=8_FXD00010215FF9C000001F4FFFFFE0C000000640000_");

void BM_ParseStatusFrame(benchmark::State &state)
{
    TStatusFrameSettings s;
    s.PhaseCount = 3;
    s.GeneratorEnabled = true;
    TBMSData rec;
    for (auto _ : state) {
        ParseStatusFrame(kText, 1, NrgSourceMeter, s, rec);
        benchmark::DoNotOptimize(rec.NRG_Exced);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["chars"] = double(kText.size());
}
BENCHMARK(BM_ParseStatusFrame);

// Touches every character once: what any decoder of this text must at least do.
void BM_PlainScan(benchmark::State &state)
{
    for (auto _ : state) {
        unsigned sum = 0;
        for (QChar c : kText) sum += c.unicode();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainScan);

}  // namespace

BENCHMARK_MAIN();
