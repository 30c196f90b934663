// When a kept worker may prepare a statement between tasks: only when its next awaited task is
// further off than a prepare takes, so a task due in the gap never waits behind one.
#include "monitoring/KeptWorkers.h"

#include "common/AppConfig.h"
#include "common/Clock.h"
#include "monitoring/DbConnection.h"
#include "support/SilentPeer.h"

#include <QTest>

using namespace vantorel;

namespace {

// The readers' timing: a poll tick every 2 s.
constexpr TPrepareTiming kPoll{2000, 0};
// The windows' reads: as the user goes, a pause of 2 s before preparing.
constexpr TPrepareTiming kAsTheyCome{0, 2000};

}  // namespace

class TestKeptWorkers : public QObject {
    Q_OBJECT

private slots:
    void prepareOnlyWhenTheGapHasRoom_data()
    {
        QTest::addColumn<qint64>("expectedInterval");
        QTest::addColumn<qint64>("pause");
        QTest::addColumn<qint64>("learned");
        QTest::addColumn<qint64>("spellStart");
        QTest::addColumn<qint64>("idleSince");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("roundTrip");
        QTest::addColumn<qint64>("wait");  // 0: prepare now

        const qint64 i = kPoll.expectedIntervalMs, p = kPoll.pauseMs;
        const qint64 wi = kAsTheyCome.expectedIntervalMs, wp = kAsTheyCome.pauseMs;
        // One read of 600 ms: 1,400 ms left before the next tick.
        QTest::newRow("one read, room for a prepare") << i << p << 0LL << 0LL << 600LL << 600LL << 600LL << 0LL;
        // Two reads: 800 ms left, room for one prepare and not for a second.
        QTest::newRow("two reads, room for one") << i << p << 0LL << 0LL << 1200LL << 1200LL << 600LL << 0LL;
        QTest::newRow("after that prepare, no room") << i << p << 0LL << 0LL << 1200LL << 1800LL << 600LL << 1200LL;
        QTest::newRow("gap as long as a prepare") << i << p << 0LL << 0LL << 1400LL << 1400LL << 600LL << 1600LL;
        // A reconnect and two reads ran on past the next tick, whose read ran in the same spell.
        QTest::newRow("spell past a tick, next tick near") << i << p << 0LL << 0LL << 3600LL << 3600LL << 600LL
                                                           << 1400LL;
        QTest::newRow("spell past a tick, next tick far") << i << p << 0LL << 0LL << 2400LL << 2400LL << 600LL << 0LL;
        // The tick is late: still awaited until half an interval after its time.
        QTest::newRow("late tick still awaited") << i << p << 0LL << 0LL << 600LL << 2100LL << 600LL << 900LL;
        QTest::newRow("ticks stopped, room before the next")
            << i << p << 0LL << 0LL << 600LL << 3000LL << 600LL << 0LL;
        // A faster pace learned than the schedule's.
        QTest::newRow("learned pace, room") << i << p << 1000LL << 0LL << 300LL << 300LL << 600LL << 0LL;
        QTest::newRow("learned pace, no room") << i << p << 1000LL << 0LL << 500LL << 500LL << 600LL << 1000LL;
        // Without a schedule: the pause first, then a learned pace while its tasks come.
        QTest::newRow("as they come, in the pause") << wi << wp << 0LL << 0LL << 100LL << 2099LL << 200LL << 1LL;
        QTest::newRow("as they come, paused") << wi << wp << 0LL << 0LL << 100LL << 2100LL << 200LL << 0LL;
        QTest::newRow("as they come, learned pace in the pause")
            << wi << wp << 3000LL << 0LL << 100LL << 400LL << 200LL << 1700LL;
        QTest::newRow("as they come, paused, learned task near")
            << wi << wp << 3000LL << 0LL << 100LL << 2100LL << 1000LL << 2400LL;
        QTest::newRow("as they come, paused, learned task far")
            << wi << wp << 3000LL << 0LL << 100LL << 2100LL << 800LL << 0LL;
        // Its task did not come: the learned pace has stopped and awaits nothing more.
        QTest::newRow("as they come, paused, learned pace stopped")
            << wi << wp << 500LL << 0LL << 100LL << 2100LL << 500LL << 0LL;
        // A test clock that stands still: nothing is due before the next tick.
        QTest::newRow("clock standing still") << i << p << 0LL << 0LL << 0LL << 0LL << 0LL << 0LL;
    }
    void prepareOnlyWhenTheGapHasRoom()
    {
        QFETCH(qint64, expectedInterval);
        QFETCH(qint64, pause);
        QFETCH(qint64, learned);
        QFETCH(qint64, spellStart);
        QFETCH(qint64, idleSince);
        QFETCH(qint64, now);
        QFETCH(qint64, roundTrip);
        QFETCH(qint64, wait);
        const TIdleGap gap{spellStart, idleSince, now, learned, roundTrip};
        QCOMPARE(WaitBeforePrepare(gap, TPrepareTiming{expectedInterval, pause}), wait);
    }

    // The pace is the shortest of the recent intervals between spells: a pause (the readers of
    // accounts not shown, while another tab is open) does not make the ticks that follow it look
    // far apart, and a lasting change of pace is followed.
    void rhythmKeepsTheShortestRecentPace()
    {
        TTaskRhythm rhythm;
        QCOMPARE(rhythm.Gap(0, 0).learnedIntervalMs, 0LL);
        for (qint64 t : {0, 2000, 4000, 64000}) rhythm.SpellBegan(t);
        rhythm.SpellEnded(64600);
        const TIdleGap gap = rhythm.Gap(64700, 600);
        QCOMPARE(gap.learnedIntervalMs, 2000LL);
        QCOMPARE(gap.spellStartMs, 64000LL);
        QCOMPARE(gap.idleSinceMs, 64600LL);
        QCOMPARE(gap.roundTripMs, 600LL);
        for (qint64 t : {74000, 84000, 94000}) rhythm.SpellBegan(t);
        QCOMPARE(rhythm.Gap(94000, 0).learnedIntervalMs, 10000LL);
        // A clock standing still shows no pace.
        rhythm.SpellBegan(94000);
        QCOMPARE(rhythm.Gap(94000, 0).learnedIntervalMs, 10000LL);
    }

    // Ending the workers never waits for one talking to a server: a worker opening its connection
    // ahead, or running a task that connects, to a server that says nothing. Given a deadline
    // far past the test, the end returns while the server still holds the connects (it would let
    // go by itself long before they give up), and the workers end once it lets go.
    void endReturnsWhileAWorkerConnects_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("opening ahead") << true;
        QTest::newRow("a task connecting") << false;
    }
    void endReturnsWhileAWorkerConnects()
    {
        QFETCH(bool, ahead);
        test::SilentPeer peer(std::chrono::seconds(20));
        QVERIFY(peer.Port() != 0);
        TDatabaseConfig silent;
        silent.host = QStringLiteral("127.0.0.1");
        silent.port = peer.Port();
        silent.options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=120;MYSQL_OPT_READ_TIMEOUT=120");
        // Outlives the workers, which may end after the test function.
        static TWorkerTally tally;
        const int connecting = ahead ? 2 : 1;
        {
            const std::shared_ptr<TKeptWorkers> workers = TKeptWorkers::Create(2, kAsTheyCome, tally, Clock::System());
            if (ahead) workers->OpenAhead(silent);
            else workers->Add([silent](KeptConnection &connection) { connection.Open(silent); });
            QTRY_COMPARE(peer.Held(), connecting);
            QVERIFY(!workers->End(QDeadlineTimer(std::chrono::minutes(10))));
            QVERIFY(!peer.LetGoByItself());
        }
        QCOMPARE(tally.Threads(), connecting);
        peer.LetGo();
        QVERIFY(tally.WaitUntilNoThread(QDeadlineTimer(60000)));
    }
};

QTEST_GUILESS_MAIN(TestKeptWorkers)
#include "tst_KeptWorkers.moc"
