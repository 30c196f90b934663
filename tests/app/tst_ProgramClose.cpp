// ctest-labels: e2e db gui
// Closing the whole program the way its entry ends it: every window goes at once, reads waiting
// for a stalled server are left behind rather than waited out, and a save in flight is written
// before the run ends. Until then each thread that reads keeps the one connection it opened.
#include "app/ProgramEnd.h"
#include "charts/ui/RDNConfigSection.h"
#include "monitoring/DbConnection.h"
#include "settings/CommandFlags.h"
#include "settings/ui/NRGTab.h"
#include "support/DemoDatabase.h"
#include "support/HookClock.h"
#include "support/MariaDbFixture.h"
#include "support/PausesUntilTheEnd.h"
#include "support/ProgramReads.h"
#include "support/QtConnection.h"
#include "support/StalledServer.h"
#include "support/StatementProxy.h"
#include "support/TcpProxy.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace vantorel;
using namespace vantorel::test;

class TestProgramClose : public QObject {
    Q_OBJECT

    MariaDbFixture db_;

    static bool EveryWindowHidden()
    {
        const auto windows = QApplication::topLevelWidgets();
        return std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); });
    }

    QString Command()
    {
        QSqlQuery q(db_.db());
        if (!q.exec("SELECT e_command FROM vt_parameters WHERE e_login='demo0001'") || !q.next()) return QStringLiteral("<none>");
        return q.value(0).toString();
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(BuildDemoDatabase(db_.config()));
    }

    // Whatever a test left running has ended before the next one starts.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(ReadsRunning(), 0, 60000); }

    // Until the close, each thread that reads keeps the one connection it opened: the login's
    // check, the poll ticks and the tabs' reads, again and again, close none and open no more.
    void eachReadingThreadConnectsOnce()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        ProgramUnderTest program(proxied);
        QVERIFY(LogInDemoAccount(program));
        for (int tour = 0; tour < 2; ++tour) {
            StartReadsOnEveryTab(program);
            QTRY_VERIFY_WITH_TIMEOUT(program.Main()->Readers().Running() == 0 && DbTasksRunning() == 0, 30000);
        }
        QCOMPARE(proxy.Commands().count(StatementProxy::ComQuit), 0);
        const int threads = TServerReaders::ThreadsLeft() + DbWorkerThreads();
        QVERIFY2(proxy.Accepted() <= threads,
                 qPrintable(QStringLiteral("%1 connections, %2 threads").arg(proxy.Accepted()).arg(threads)));
    }

    void closingWithStalledServerLeavesTheReadsBehind_data()
    {
        QTest::addColumn<bool>("everyTab");
        QTest::newRow("poll tick") << false;
        QTest::newRow("poll tick and every tab") << true;
    }

    void closingWithStalledServerLeavesTheReadsBehind()
    {
        QFETCH(bool, everyTab);
        TcpProxy proxy(db_.config().port);
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        ProgramUnderTest program(proxied);
        QVERIFY(LogInDemoAccount(program));
        TForm1 *main = program.Main();

        // The server takes every connection and never answers again.
        proxy.SetReplyDelayMs(600000);
        const int accepted = proxy.Accepted();
        const qsizetype requests = proxy.RequestTimesNs().size();
        if (everyTab) StartReadsOnEveryTab(program);
        else program.Windows().DM->Timer1Timer();
        QTRY_VERIFY_WITH_TIMEOUT(main->Readers().Running() > 0, 5000);
        if (everyTab) QTRY_VERIFY_WITH_TIMEOUT(proxy.Accepted() >= accepted + 4, 10000);
        // A read waits for the server only once it asked: a read still queued at the close is
        // dropped, not left behind.
        QTRY_VERIFY_WITH_TIMEOUT(proxy.RequestTimesNs().size() > requests, 10000);

        bool ended = false;
        program.Windows().SetEndProgram([&ended] { ended = true; });
        main->close();
        QVERIFY(ended);
        QVERIFY(EveryWindowHidden());

        // The run ends while the reads still wait for the server: nothing waited for them.
        QCOMPARE(program.End(), TRunEnd::ReadsLeft);
        QVERIFY(ReadsRunning() > 0);
        QVERIFY(TServerReaders::ThreadsLeft() > 0);

        // Once the server is gone for good the abandoned reads end by themselves.
        proxy.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(ReadsRunning(), 0, 30000);
    }

    // A login the server never answers, given up on: closing the login window ends the run at
    // once, the connects opened for the login and the reads after it left waiting for the
    // server's greeting.
    void closingDuringAStalledLoginLeavesTheConnectsBehind()
    {
        QTRY_COMPARE_WITH_TIMEOUT(TServerReaders::ThreadsLeft() + DbWorkerThreads(), 0, 20000);
        StalledServer stalled;
        QVERIFY(stalled.listen(QHostAddress::LocalHost));
        TDatabaseConfig silent = db_.config();
        silent.port = stalled.serverPort();
        // Longer than this test: a close that waited for the connects would find them ended.
        silent.options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=120");
        ProgramUnderTest program(silent);
        program.FillDemoLogins(3);
        program.Windows().FormLogin->Button1->click();
        // The login's check and the other workers' connects, and one reader's per account.
        QTRY_COMPARE_WITH_TIMEOUT(stalled.held.size(), DbWorkerLimit + 3, 10000);

        bool ended = false;
        program.Windows().SetEndProgram([&ended] { ended = true; });
        program.Windows().FormLogin->close();
        QVERIFY(ended);
        QVERIFY(!program.Windows().FormLogin->isVisible());
        QCOMPARE(program.End(), TRunEnd::ReadsLeft);
        QCOMPARE(TServerReaders::ThreadsLeft(), 3);
        QCOMPARE(DbWorkerThreads(), DbWorkerLimit);

        // The server goes for good: the connects left behind end by themselves.
        stalled.close();
        for (QTcpSocket *socket : stalled.held) socket->abort();
        QTRY_COMPARE_WITH_TIMEOUT(ReadsRunning(), 0, 30000);
    }

    // The server answers: the run ends with every thread of the program joined.
    void closingWithServerAnsweringJoinsEverything()
    {
        ProgramUnderTest program(db_.config());
        QVERIFY(LogInDemoAccount(program));
        program.Main()->close();
        QVERIFY(EveryWindowHidden());
        QTRY_COMPARE_WITH_TIMEOUT(ReadsRunning(), 0, 15000);
        QCOMPARE(program.End(), TRunEnd::Joined);
    }

    // The window closes while an NRG save, its text on the server, waits for the controller's
    // answer (no controller answers here): the end of the run waits for the save but not for that
    // answer. The save stops waiting at once, as sent and not yet confirmed, and leaves its text
    // and its raised flag on the server for the controller.
    void closeWhileASaveWaitsForTheController()
    {
        ProgramUnderTest program(db_.config());
        QVERIFY(LogInDemoAccount(program));
        TForm1 *main = program.Main();
        TNRGTab *tab = main->NrgTab();
        program.ClickTab(main->TabItem5);
        QTRY_VERIFY_WITH_TIMEOUT(tab->FNRGLoadedLogin == "demo0001" && !tab->FNRGReadRequest, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tab->Button3->isEnabled(), 5000);
        QVERIFY(db_.Exec("UPDATE vt_parameters SET vt_NRG = 'before' WHERE e_login = 'demo0001'"));

        HookClock clock;
        TPausesUntilTheEnd pauses;
        pauses.Hold(clock);
        tab->SetClock(&clock);
        tab->Button3->click();
        QTRY_COMPARE_WITH_TIMEOUT(pauses.pauses.load(), 1, 15000);
        main->close();
        QVERIFY(EveryWindowHidden());
        program.End();

        QCOMPARE(pauses.afterTheEndBegan.load(), 0);
        const int at = CommandFlagPosition(TCommandJob::NrgAndPlan);
        const QString command = Command();
        QVERIFY2(command.size() >= at && command.at(at - 1) == QLatin1Char('1'), qPrintable(command));
        QSqlQuery text(db_.db());
        QVERIFY(text.exec("SELECT vt_NRG FROM vt_parameters WHERE e_login='demo0001'") && text.next());
        QVERIFY(text.value(0).toString() != QStringLiteral("before"));
    }

    // A plan configuration save waiting for its row at the moment of the close is written before
    // the run ends, though its window is gone by then.
    void saveInFlightAtCloseIsWritten()
    {
        ProgramUnderTest program(db_.config());
        QVERIFY(LogInDemoAccount(program));
        TForm1 *main = program.Main();
        main->TabControl1->setCurrentWidget(main->TabItemRDN);
        QSignalSpy loaded(&main->RDNTab()->Loader(), &TRDNDataLoad::LoadFinished);
        main->RDNTab()->Loader().ReloadRDNData();
        QVERIFY(loaded.wait(15000));
        auto *section = main->findChild<TRDNConfigSection *>();
        QVERIFY(section);

        // Another connection holds the account's row (and clears its commands) on a thread of
        // its own, and lets it go only once the end of the run has begun.
        std::atomic<bool> held{false}, ending{false};
        const TDatabaseConfig config = db_.config();
        QThread *holder = QThread::create([&] {
            {
                QtConnection connection(config);
                if (!connection.open()) return;
                QSqlQuery hold(connection.db());
                if (!hold.exec("BEGIN")
                    || !hold.exec("UPDATE vt_parameters SET e_command='' WHERE e_login='demo0001'"))
                    return;
                held = true;
                while (!ending.load()) QThread::msleep(10);
                QThread::msleep(200);
                hold.exec("COMMIT");
            }
        });
        holder->start();
        const auto stop = qScopeGuard([&] {
            ending = true;
            holder->wait();
            delete holder;
        });
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), 10000);
        section->AISaveConfigButton->click();
        QVERIFY(section->SaveInFlight());
        main->close();
        QVERIFY(EveryWindowHidden());
        ending = true;
        program.End();
        const QString command = Command();

        // Written: the plan's command flag, raised on the row the holder had cleared.
        const int at = CommandFlagPosition(TCommandJob::NrgAndPlan);
        QVERIFY2(command.size() >= at && command.at(at - 1) == QLatin1Char('1'), qPrintable(command));
    }
};

QTEST_MAIN(TestProgramClose)
#include "tst_ProgramClose.moc"
