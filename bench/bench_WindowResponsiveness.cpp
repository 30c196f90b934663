// The window's thread never waits on the server: with a server that accepts connections and never
// answers, the options tab's reads, a charts refresh and an AI plan load are started, and the
// longest gap of the window's event loop is reported (max_gap_ms; a frame is 16 ms), beside the
// same window left idle.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "charts/RDNDataLoad.h"
#include "charts/ui/ChartsTab.h"
#include "charts/ui/RDNTab.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/VTDataM.h"
#include "settings/ui/OptionsTab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>

using namespace vantorel;

namespace {

// Runs the event loop for ms milliseconds and answers the longest pause between two 2 ms ticks.
qint64 LongestGap(int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(2);
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return longest;
}

void MeasureWithStalledServer(benchmark::State &state, const std::function<void(TForm1 *)> &start)
{
    QTcpServer stalled;  // accepts and never answers, like a server behind a dead link
    stalled.listen(QHostAddress::LocalHost, 0);
    QTemporaryDir dir;
    TAccountsSnapshot accounts;
    accounts.mode = TConnectionMode::Server;
    accounts.available = {true, false, false};
    accounts.current = 1;
    accounts.accounts[0].login = QStringLiteral("demo0001");
    TAccounts::Instance().Set(accounts);
    TAppWindows windows(TSettingsStore(std::make_shared<TMemorySecretStore>(), dir.path()));
    windows.SetEndProgram([] {});
    windows.CreateAll();
    TDatabaseConfig db;
    db.host = QStringLiteral("127.0.0.1");
    db.port = stalled.serverPort();
    db.name = QStringLiteral("vantorel");
    windows.DM->SetDbConfig(db);
    windows.Form1->IsLoginOK = true;
    windows.Form1->show();
    LongestGap(500);  // the window's first layout and paint are not part of the measurement
    for (auto _ : state) {
        start(windows.Form1);
        state.counters["max_gap_ms"] = double(LongestGap(1500));
    }
    windows.Form1->hide();
}

}  // namespace

// The floor: the same window, nothing started.
static void BM_IdleWindow(benchmark::State &state)
{
    MeasureWithStalledServer(state, [](TForm1 *) {});
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_OptionsReadsStalledServer(benchmark::State &state)
{
    MeasureWithStalledServer(state, [](TForm1 *f) {
        f->OptionsTab()->Get_MYSQL_INV_Parameters(1);
        f->OptionsTab()->Get_MYSQL_BMS_Parameters(1);
    });
}
BENCHMARK(BM_OptionsReadsStalledServer)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ChartsRefreshStalledServer(benchmark::State &state)
{
    MeasureWithStalledServer(state, [](TForm1 *f) { f->ChartsTab()->RefreshServerCharts(); });
}
BENCHMARK(BM_ChartsRefreshStalledServer)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_PlanLoadStalledServer(benchmark::State &state)
{
    MeasureWithStalledServer(state, [](TForm1 *f) { f->RDNTab()->Loader().LoadRDNData(false); });
}
BENCHMARK(BM_PlanLoadStalledServer)->Iterations(1)->Unit(benchmark::kMillisecond);
