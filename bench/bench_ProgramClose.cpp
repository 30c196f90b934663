// Closing the whole program on the test MariaDB (VANTOREL_TEST_DB_*, see scripts/mariadb.sh),
// logged in with the demo rows through a loopback proxy. With reads of several tabs and a poll
// tick in flight the main window is closed, once while the server answers (the floor) and once
// while the proxy accepts and never answers (a stalled server). Reported: the time until every
// window is hidden, and until the end of the run as the program's entry does it (windows freed,
// their threads joined, every save ended) would let the process end. Medians of
// VANTOREL_CLOSE_ROUNDS (3) rounds each.
#include "app/AppWindows.h"
#include "app/ProgramEnd.h"
#include "support/DemoDatabase.h"
#include "support/MariaDbFixture.h"
#include "support/ProgramReads.h"
#include "support/TcpProxy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace vantorel;
using namespace vantorel::test;

namespace {

double Ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct TCloseRound {
    double hiddenMs = 0;  // every window hidden
    double endMs = 0;     // the end of the run returned
    int readsLeft = 0;    // reads the process ends without
    double readsEndMs = 0;  // when those would have ended had the end waited for them
};

std::optional<TCloseRound> CloseOnce(const TDatabaseConfig &database, bool stall)
{
    TcpProxy proxy(database.port);
    if (!proxy.Start()) return std::nullopt;
    TDatabaseConfig proxied = database;
    proxied.port = proxy.Port();
    ProgramUnderTest program(proxied);
    TForm1 *main = program.Main();
    if (!LogInDemoAccount(program)) {
        std::fprintf(stderr, "the login did not end with the start-up reads done\n");
        return std::nullopt;
    }

    if (stall) proxy.SetReplyDelayMs(600000);
    const int accepted = proxy.Accepted();
    StartReadsOnEveryTab(program);
    // The new connections have reached the server and wait for its greeting.
    if (stall) RunEventsUntil([&] { return proxy.Accepted() >= accepted + 4; }, 5000);
    RunEventsUntil([] { return false; }, 200);

    TCloseRound round;
    QEventLoop loop;
    program.Windows().SetEndProgram([&loop] { loop.quit(); });
    QElapsedTimer close;
    QTimer::singleShot(0, main, [&] {
        close.start();
        main->close();
        const auto windows = QApplication::topLevelWidgets();
        if (std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); }))
            round.hiddenMs = Ms(close);
        else
            round.hiddenMs = -1;
    });
    loop.exec();
    program.End();
    round.endMs = Ms(close);
    round.readsLeft = ReadsRunning();
    RunEventsUntil([] { return ReadsRunning() == 0; }, 60000);
    round.readsEndMs = Ms(close);
    return round;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Report(const char *what, const std::vector<TCloseRound> &rounds)
{
    std::vector<double> hidden, end, readsEnd;
    int left = 0;
    for (const TCloseRound &r : rounds) {
        hidden.push_back(r.hiddenMs);
        end.push_back(r.endMs);
        readsEnd.push_back(r.readsEndMs);
        left = std::max(left, r.readsLeft);
    }
    std::printf("Closing %s: windows hidden after %.1f ms, end of the run after %.1f ms "
                "(%d reads left running; they end on their own after %.0f ms)\n",
                what, Median(hidden), Median(end), left, Median(readsEnd));
}

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    MariaDbFixture fixture;
    QString why;
    if (fixture.Create(&why) != MariaDbFixture::Outcome::Ready) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(why));
        return 1;
    }
    if (!BuildDemoDatabase(fixture.config())) return 1;
    const int count = qEnvironmentVariableIsSet("VANTOREL_CLOSE_ROUNDS")
                          ? qEnvironmentVariableIntValue("VANTOREL_CLOSE_ROUNDS") : 3;
    for (bool stall : {false, true}) {
        std::vector<TCloseRound> rounds;
        for (int n = 0; n < count; ++n) {
            const auto round = CloseOnce(fixture.config(), stall);
            if (!round) return 1;
            rounds.push_back(*round);
        }
        Report(stall ? "with the server stalled (accepts, never answers)" : "with the server answering (floor)", rounds);
    }
    return 0;
}
