// A navigation click on the charts tab redraws the day chart and both bar charts; the redraw
// must fit one frame (16 ms). Renders the three charts of a filled page at the window's size.
#include "charts/ui/ChartsTab.h"
#include "common/SettingsStore.h"

#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace vantorel;

namespace {

// The host reports logged in and not closing. It hands back an empty key and database and a fixed
// date. StartupStep runs its procedure at once, and every chart read or write query answers false.
class StillHost : public IChartsHost {
public:
    explicit StillHost(const QString &folder) : store_({}, folder) {}
    bool IsAppClosing() const override { return false; }
    bool IsLoggedIn() const override { return true; }
    bool IsFormShowInProgress() const override { return false; }
    QString SessionKey() const override { return {}; }
    TDatabaseConfig Database() const override { return {}; }
    std::array<int, 3> PVStringCounts() const override { return {2, 1, 1}; }
    int PriceSource() const override { return 0; }
    // A fixed date gives PrepareForShow the same day on every run.
    QDate Today() const override { return QDate(2026, 6, 15); }
    TSettingsStore &Store() override { return store_; }
    void WriteRegisters() override {}
    TStatusLine line{{}};
    TStatusLine &StatusLine() override { return line; }
    void ShowMessageAsync(const QString &, TMessageKind) override {}
    void StartupStep(const QString &, int, const std::function<void()> &procedure) override { procedure(); }
    void ChartReadStarted() override {}
    bool SettleChartRetry(TChartReadResult) override { return false; }
    bool ChartReadFinished(TChartReadResult) override { return false; }
    void PriceReadFinished(TPriceReadResult) override {}
    bool ClaimChartWrite() override { return false; }
    void ReleaseChartWrite() override {}

private:
    TSettingsStore store_;
};

}  // namespace

static void BM_RedrawChartsTab(benchmark::State &state)
{
    // The settings store gets a folder of its own, which is removed when dir leaves scope.
    QTemporaryDir dir;
    StillHost host(dir.path());
    TChartsTab tab(&host);
    tab.resize(1105, 660);
    tab.PrepareForShow(host.Today());
    // The image matches the tab's 1105 x 660 size, so render covers the whole tab.
    QImage image(1105, 660, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // step changes the PV curve (step % 7) and the day bars ((d + step) % 30), so every redraw
        // gets new values.
        ++step;
        for (int k = 0; k < 144; ++k) {
            // This is clipped to 0 up to k = 36, peaks at 1 at k = 78 (sin of pi/2), and is 0
            // again from k = 120 to k = 143.
            const double sun = std::max(0.0, std::sin(M_PI * (k - 36) / 84.0));
            tab.Model.DaySeries[DaySeriesPV][k] = 3000 * sun + step % 7;
            tab.Model.DaySeries[DaySeriesOut][k] = 500 + 200 * std::sin(k / 20.0);
            tab.Model.DaySeries[DaySeriesPV2][k] = 1800 * sun;
            tab.Model.DaySeries[DaySeriesSun][k] = 1000 * sun;
        }
        // Only indices 1 to 31 and 1 to 12 are written; index 0 is left as it was.
        for (int d = 1; d <= 31; ++d) tab.Model.Days_Data[size_t(d)][1] = 1000 + 37 * ((d + step) % 30);
        for (int m = 1; m <= 12; ++m) tab.Model.Month_Data[size_t(m)][1] = 2000 + 300 * m;
        // The axis stays above the largest PV value, 3000 + 6 = 3006.
        tab.Model.LeftAxisMax = 3300;
        tab.ShowAllCharts();
        // The image is cleared first so each render starts on white. The painter ends at the close
        // of the loop body, before the next fill.
        image.fill(Qt::white);
        QPainter painter(&image);
        tab.render(&painter);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RedrawChartsTab)->Unit(benchmark::kMillisecond);
