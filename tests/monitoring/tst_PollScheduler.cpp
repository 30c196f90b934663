// ctest-labels: unit
#include "monitoring/PollScheduler.h"

#include <QTest>

using namespace vantorel;
using Timer = TPollPlan::Timer;

// Registers these types with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// them through the data-driven rows below.
Q_DECLARE_METATYPE(TPollState)
Q_DECLARE_METATYPE(TShownTab)
Q_DECLARE_METATYPE(QVector<TDirectRequest>)

namespace {

// Builds a logged-in server-mode state with accounts 1 and 2 available; account 3 keeps its
// default availability unless a row sets it. accountAvailable is indexed from 0, so index 2 is
// account 3, and current defaults to 2.
TPollState Server(TShownTab tab, int current = 2)
{
    TPollState s;
    s.isLoginOK = true;
    s.serverMode = true;
    s.accountAvailable[0] = s.accountAvailable[1] = true;
    s.currentAccount = current;
    s.tab = tab;
    return s;
}

// Direct-mode state with only account 1 available and current; isLoginOK keeps its default, which
// the "failed login still polls" row relies on.
TPollState Direct()
{
    TPollState s;
    s.serverMode = false;
    s.currentAccount = 1;
    s.accountAvailable[0] = true;
    s.tab = TShownTab::Data;
    return s;
}

}  // namespace

class TestPollScheduler : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the timer action, the account the reader reads, the account whose last-data
    // time is checked, and the other cards refreshed; 0 means none. For example, the Data tab with
    // current account 2 reads 2, checks 2, and refreshes card 1, the other available account.
    void serverMode_data()
    {
        QTest::addColumn<TPollState>("state");
        QTest::addColumn<Timer>("timer");
        QTest::addColumn<int>("reader");
        QTest::addColumn<int>("lastTime");
        QTest::addColumn<QVector<int>>("cards");

        QTest::newRow("charts tab reads account 1") << Server(TShownTab::Charts) << Timer::RestartAfterWork << 1 << 0 << QVector<int>{};
        QTest::newRow("options tab reads account 1") << Server(TShownTab::Options) << Timer::RestartAfterWork << 1 << 0 << QVector<int>{};
        QTest::newRow("data tab reads current and checks time") << Server(TShownTab::Data) << Timer::RestartAfterWork << 2 << 2 << QVector<int>{1};
        QTest::newRow("NRG tab reads current") << Server(TShownTab::Nrg) << Timer::RestartAfterWork << 2 << 0 << QVector<int>{};
        QTest::newRow("RDN tab reads current") << Server(TShownTab::Rdn) << Timer::RestartAfterWork << 2 << 0 << QVector<int>{};
        // The FoxESS and recuperator tabs plan no server reads, yet the timer still restarts.
        QTest::newRow("FoxESS tab reads nothing") << Server(TShownTab::Fox) << Timer::RestartAfterWork << 0 << 0 << QVector<int>{};
        QTest::newRow("recuperator tab reads nothing") << Server(TShownTab::Reku) << Timer::RestartAfterWork << 0 << 0 << QVector<int>{};

        TPollState notLogged = Server(TShownTab::Data);
        notLogged.isLoginOK = false;
        // Without a server login the timer is switched off, whatever tab is shown.
        QTest::newRow("no server login switches off") << notLogged << Timer::SwitchOff << 0 << 0 << QVector<int>{};

        TPollState showing = Server(TShownTab::Data);
        showing.formShowInProgress = true;
        // While a form is being shown, the app is closing or chart data is transferring, the timer
        // keeps running and nothing is read.
        QTest::newRow("show sequence running") << showing << Timer::KeepRunning << 0 << 0 << QVector<int>{};
        TPollState closing = Server(TShownTab::Data);
        closing.appClosing = true;
        QTest::newRow("closing") << closing << Timer::KeepRunning << 0 << 0 << QVector<int>{};
        TPollState transfer = Server(TShownTab::Data);
        transfer.transferingChartData = true;
        QTest::newRow("chart transfer") << transfer << Timer::KeepRunning << 0 << 0 << QVector<int>{};
        // Used only by the last row: it differs from three only in leaving account 3's
        // availability at its default, and both expect the same plan.
        TPollState unavailable = Server(TShownTab::Data, 3);
        TPollState three = Server(TShownTab::Data, 3);
        three.accountAvailable[2] = true;
        QTest::newRow("data tab keeps every other card live") << three << Timer::RestartAfterWork << 3 << 3
                                                             << QVector<int>{1, 2};
        TPollState alone = Server(TShownTab::Data, 1);
        alone.accountAvailable[1] = false;
        // With account 2 unavailable and account 1 current, there is no other card to refresh.
        QTest::newRow("one account reads nothing more") << alone << Timer::RestartAfterWork << 1 << 1 << QVector<int>{};
        QTest::newRow("reader starts whatever the availability") << unavailable << Timer::RestartAfterWork << 3 << 3 << QVector<int>{1, 2};
    }
    void serverMode()
    {
        QFETCH(TPollState, state);
        QFETCH(Timer, timer);
        QFETCH(int, reader);
        QFETCH(int, lastTime);
        QFETCH(QVector<int>, cards);
        const TPollPlan plan = PlanPollTick(state);
        QCOMPARE(plan.timer, timer);
        // No server-mode row expects a direct plan.
        QVERIFY(!plan.direct);
        QCOMPARE(plan.readerAccount, reader);
        QCOMPARE(plan.lastTimeAccount, lastTime);
        QCOMPARE(plan.cardAccounts, cards);
    }

    void directMode_data()
    {
        QTest::addColumn<TPollState>("state");
        QTest::addColumn<QVector<TDirectRequest>>("requests");
        // info is whether the plan shows the direct-mode status line.
        QTest::addColumn<bool>("info");

        QTest::newRow("failed login still polls, ipar first")
            << Direct() << QVector<TDirectRequest>{{1, "ipar"}} << true;

        TPollState s = Direct();
        s.accountAvailable[2] = true;
        s.invLoaded[0] = true;
        s.invLoaded[2] = s.bmsLoaded[2] = true;
        // Account 2 is unavailable and gets no request. Current account 1 has its inverter loaded
        // and is asked for "bpar". Account 3 is not current and is asked only for "live".
        QTest::newRow("account 2 unavailable is skipped")
            << s << QVector<TDirectRequest>{{1, "bpar"}, {3, "live"}} << true;

        TPollState busy = Direct();
        busy.accountAvailable[1] = true;
        busy.httpBusy[0] = true;
        busy.usbConnected = true;
        // Account 1 has an HTTP request in flight and gets nothing this tick. A USB connection
        // turns the direct-mode info line off.
        QTest::newRow("busy account waits; USB keeps the status line")
            << busy << QVector<TDirectRequest>{{2, "live"}} << false;

        TPollState other = Direct();
        other.accountAvailable[1] = other.accountAvailable[2] = true;
        other.currentAccount = 2;
        other.invLoaded[1] = true;
        QTest::newRow("settings only for the current account, live for the others")
            << other << QVector<TDirectRequest>{{1, "live"}, {2, "bpar"}, {3, "live"}} << true;
    }
    void directMode()
    {
        QFETCH(TPollState, state);
        QFETCH(QVector<TDirectRequest>, requests);
        QFETCH(bool, info);
        const TPollPlan plan = PlanPollTick(state);
        QVERIFY(plan.direct);
        QCOMPARE(plan.timer, Timer::RestartAfterWork);
        QCOMPARE(plan.directRequests, requests);
        QCOMPARE(plan.showDirectModeInfo, info);
        // Every direct plan checks the last-data time of the current account and never starts the
        // server reader.
        QCOMPARE(plan.directLastTimeAccount, state.currentAccount);
        QCOMPARE(plan.readerAccount, 0);
    }
};

// The planner is a pure function of TPollState, so no application object is created.
QTEST_APPLESS_MAIN(TestPollScheduler)
#include "tst_PollScheduler.moc"
