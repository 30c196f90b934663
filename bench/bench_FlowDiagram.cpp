// One frame of the data tab's power-flow animation: the 40 ms tick moves the four lines and the
// main window paints what changed. A frame must cost well below the 0.4 ms that 1 % of a core
// allows at 25 frames a second. Runs on the offscreen platform, the main window on its data tab.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowWidgets.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace vantorel;

namespace {

// All four lines flowing: PV in, the house and the battery taking, the grid giving the rest.
TBMSData FlowingReading()
{
    TBMSData r;
    r.IsValid = true;
    r.HasBMSData = true;
    r.PVPowerTotal = 2400;
    r.OutputPowerTotal = 900;
    r.BatteryVoltage = 52.0f;
    r.BatteryCurrent = 10.0f;
    r.GridVoltageL1 = 251.0f;
    return r;
}

void Settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

static void BM_FlowDiagramFrame(benchmark::State &state)
{
    TAccountsSnapshot accounts;
    accounts.mode = TConnectionMode::Server;
    accounts.available = {true, false, false};
    accounts.current = 1;
    TAccounts::Instance().Set(accounts);
    QTemporaryDir dir;
    TAppWindows windows(TSettingsStore(std::make_shared<TMemorySecretStore>(), dir.path()));
    windows.SetEndProgram([] {});
    windows.CreateAll();
    TForm1 *form = windows.Form1;
    form->show();
    form->TabControl1->setCurrentWidget(form->TabItemData);
    form->FAppActive = true;
    windows.DM->TimerAnim->stop();  // the frames are driven here
    TThreadReading reading;
    reading.account = 1;
    reading.data = FlowingReading();
    form->ApplyThreadReading(reading);
    Settle();
    TDataTab &tab = *form->DataTab();
    // A line keeps the picture of each of its 75 steps once drawn: the program draws them in its
    // first seconds, and the frames measured are the ones it paints from then on.
    for (int i = 0; i < 400; ++i) {
        tab.TimerAnimTimer();
        QCoreApplication::sendPostedEvents();
    }
    const int paintsBefore = tab.SkFlowOut->PaintCount();
    for (auto _ : state) {
        tab.TimerAnimTimer();
        // The window's update request: paints the changed parts and hands them to the screen.
        QCoreApplication::sendPostedEvents();
        // As in the program, the next frame comes 40 ms later, after the caches have cooled.
        state.PauseTiming();
        QThread::msleep(40);
        state.ResumeTiming();
    }
    state.counters["flow line paints per frame"] =
        double(tab.SkFlowOut->PaintCount() - paintsBefore) / double(state.iterations());
}
BENCHMARK(BM_FlowDiagramFrame)->Unit(benchmark::kMicrosecond)->Iterations(500);
