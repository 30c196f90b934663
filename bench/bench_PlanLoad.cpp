// The AI plan load's work on the window's thread, with the program's style sheet loaded as the
// program loads it and the page shown at the narrow window's width. The row is read on a pool
// task from the test MariaDB (VANTOREL_TEST_DB_*, see scripts/mariadb.sh); the CPU column is the
// window's thread only, so it holds the start of the read and the apply of its result.
// - BM_RowReadFloor: the same read with a completion that applies nothing (the floor);
// - BM_PlanLoadPage: a full load of the plan page alone (its host hands the inverter text to
//   nobody), the plan the same as the one shown;
// - BM_PlanLoadPageChanging: the same, each load after one of another account without a plan, so
//   every code, series and text changes;
// - BM_PlanLoadWindow: a full load in the whole main window, which also re-applies the account's
//   inverter text (demo0001's of db/demo.sql) to the OPTIONS tab.
// Each is run in the three styles (Air, Dark, Light). The repaint that follows is not counted.
#include "app/Vantore.h"
#include "charts/RDNDataLoad.h"
#include "charts/ui/RDNConfigSection.h"
#include "charts/ui/RDNLiveGauges.h"
#include "charts/ui/RDNTab.h"
#include "common/AppConfig.h"
#include "monitoring/Accounts.h"
#include "support/FakeRDNHost.h"
#include "support/MariaDbFixture.h"
#include "support/PlanAccounts.h"
#include "support/ProgramUnderTest.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace vantorel;
using namespace vantorel::test;

namespace {

MariaDbFixture *database = nullptr;
const QString kLogin = QStringLiteral("demo0001");
const QString kLoginWithoutPlan = QStringLiteral("demo0002");
const char *const kStyles[] = {"Air", "Dark", "Light"};

void LoadStyle(benchmark::State &state)
{
    const QString folder = QDir(QStringLiteral(VANTOREL_SOURCE_DIR)).filePath(QStringLiteral("resources/Styles"));
    const QString name = QString::fromLatin1(kStyles[state.range(0)]);
    if (!ApplyStyleSheetFile(FindStyleFile(folder, name))) state.SkipWithError("style sheet not found");
    state.SetLabel(name.toStdString());
}

// Lets the window lay out and paint what the last step changed.
void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The same inside the measurement loop, outside the measured time.
void Settle(benchmark::State &state)
{
    state.PauseTiming();
    Settle();
    state.ResumeTiming();
}

// One full load, waited for on the event loop.
void FullLoad(TRDNDataLoad &loader)
{
    QEventLoop loop;
    TRDNLoadOutcome outcome = TRDNLoadOutcome::Dropped;
    loader.LoadRDNData(false, [&](TRDNLoadOutcome o) {
        outcome = o;
        loop.quit();
    });
    if (loader.LoadInFlight()) loop.exec();
    if (outcome != TRDNLoadOutcome::Loaded) std::fprintf(stderr, "plan load did not finish\n");
}

// The plan page as the main window builds it, with a host that does not reach other tabs.
struct TPlanPage : IRDNConfigHost {
    FakeRDNHost host;
    QTimer planTimer;
    TRDNTab tab{host, &planTimer, nullptr};
    TRDNConfigSection *section = nullptr;

    TPlanPage()
    {
        host.db = database->config();
        host.state = {true, false, true, true, 1, kLogin};
        tab.PlaceLiveGauges(new TRDNLiveGauges(&tab));
        section = new TRDNConfigSection(tab, host, *this);
        tab.resize(370, 700);
        tab.show();
    }
    int RDNInverterProtocol() const override { return 5; }
    bool RDNSrneReady() const override { return false; }
    bool RDNTariffSwitchChecked() const override { return false; }
    int RDNPriceSource() const override { return 0; }
    TStatusLine line{{}};
    TStatusLine &StatusLine() override { return line; }
};

// The whole program's windows, logged in to the plan account, on the plan tab.
struct TProgramWindows {
    ProgramUnderTest program{database->config()};

    TProgramWindows()
    {
        TAccountsSnapshot accounts;
        accounts.mode = TConnectionMode::Server;
        accounts.available = {true, false, false};
        accounts.current = 1;
        accounts.accounts[0].login = kLogin;
        TAccounts::Instance().Set(accounts);
        TForm1 *main = program.Main();
        main->IsLoginOK = true;
        main->show();
        main->TabControl1->setCurrentWidget(main->TabItemRDN);
        // The tab change starts a load of its own: the measured ones start after it.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            if (!main->RDNTab()->Loader().LoadInFlight()) loop.quit();
        });
        QObject::connect(&main->RDNTab()->Loader(), &TRDNDataLoad::LoadFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ~TProgramWindows() { program.Main()->hide(); }
};

// demo0001's inverter text as db/demo.sql stores it.
bool StoreDemoInverterText(const MariaDbFixture &db, QString *why)
{
    QFile file(QStringLiteral(VANTOREL_SOURCE_DIR "/db/demo.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    const QRegularExpression update(QStringLiteral("INV_Parameters = '([^']*)',[^;]*WHERE e_login = 'demo0001'"));
    const QRegularExpressionMatch m = update.match(QString::fromUtf8(file.readAll()));
    if (!m.hasMatch()) {
        *why = QStringLiteral("no inverter text of demo0001 in db/demo.sql");
        return false;
    }
    return db.Exec(QStringLiteral("UPDATE vt_parameters SET INV_Parameters=:text WHERE e_login=:login"),
                   {{QStringLiteral(":text"), m.captured(1)}, {QStringLiteral(":login"), kLogin}}, why);
}

}  // namespace

static void BM_RowReadFloor(benchmark::State &state)
{
    LoadStyle(state);
    TPlanPage page;
    Settle();
    for (auto _ : state) {
        QEventLoop loop;
        TRequestRef read = BeginRDNRead(database->config(), &page.tab, kLogin,
                                        [&](const TRDNRow &, const QString &) { loop.quit(); });
        loop.exec();
        Settle(state);
    }
}
BENCHMARK(BM_RowReadFloor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

static void BM_PlanLoadPage(benchmark::State &state)
{
    LoadStyle(state);
    TPlanPage page;
    Settle();
    for (auto _ : state) {
        FullLoad(page.tab.Loader());
        Settle(state);
    }
}
BENCHMARK(BM_PlanLoadPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

static void BM_PlanLoadPageChanging(benchmark::State &state)
{
    LoadStyle(state);
    TPlanPage page;
    Settle();
    for (auto _ : state) {
        state.PauseTiming();
        page.host.state.account = 2;
        page.host.state.login = kLoginWithoutPlan;
        FullLoad(page.tab.Loader());
        Settle();
        page.host.state.account = 1;
        page.host.state.login = kLogin;
        state.ResumeTiming();
        FullLoad(page.tab.Loader());
        Settle(state);
    }
}
BENCHMARK(BM_PlanLoadPageChanging)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

static void BM_PlanLoadWindow(benchmark::State &state)
{
    LoadStyle(state);
    TProgramWindows program;
    Settle();
    for (auto _ : state) {
        FullLoad(program.program.Main()->RDNTab()->Loader());
        Settle(state);
    }
}
BENCHMARK(BM_PlanLoadWindow)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MariaDbFixture fixture;
    QString why;
    if (fixture.Create(&why) != MariaDbFixture::Outcome::Ready || !AddPlanAccounts(fixture, &why)
        || !StoreDemoInverterText(fixture, &why)) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(why));
        return 1;
    }
    database = &fixture;
    // The start-up log and the settings go to a folder of the run's own.
    QTemporaryDir documents;
    TAppConfig config = TAppConfig::Current();
    config.documentsDir = documents.path();
    TAppConfig::SetCurrent(config);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
