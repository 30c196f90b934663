// ctest-labels: unit
#include "common/MainThread.h"
#include "support/HandedOver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace vantorel;

namespace {

// Hands the calls over from a thread of their own, as a worker does.
void HandOverFromWorker(const std::function<void()> &handOver)
{
    // QThread::create wraps the function in a thread. wait() returns only after every call has
    // been posted, and the main thread is blocked meanwhile, so the test body starts with all
    // calls queued and none run. The unique_ptr deletes the finished thread on return.
    std::unique_ptr<QThread> worker(QThread::create(handOver));
    worker->start();
    worker->wait();
}

// Busy-waits without entering the event loop. Each posted call therefore holds the main thread for
// at least ms milliseconds, and timers can only fire between calls, never inside one.
void Spin(int ms)
{
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < ms) {
    }
}

}  // namespace

class TestMainThread : public QObject {
    Q_OBJECT

private slots:
    void callsRunInOrderAndOnlyForReceiversThatRemain_data()
    {
        QTest::addColumn<bool>("receiverKept");
        QTest::newRow("receiver kept") << true;
        QTest::newRow("receiver gone before the calls ran") << false;
    }
    // Each loop turn posts one call for receiver and one for other. With both alive, the expected
    // list alternates them from 1 to 3. In the second row only the other calls are left, still in
    // order.
    void callsRunInOrderAndOnlyForReceiversThatRemain()
    {
        QFETCH(bool, receiverKept);
        auto receiver = std::make_unique<QObject>();
        QObject other;
        QStringList ran;
        QList<QThread *> threads;
        // target is a QPointer built on the test thread before the worker starts, so the worker
        // never touches the unique_ptr. other is wrapped the same way inside the loop.
        HandOverFromWorker([&, target = QPointer<QObject>(receiver.get())] {
            for (int i = 1; i <= 3; ++i) {
                PostToReceiver(target, [&ran, &threads, i](QObject *) {
                    ran << QStringLiteral("receiver %1").arg(i);
                    threads << QThread::currentThread();
                });
                PostToReceiver(QPointer<QObject>(&other), [&ran, i](QObject *) { ran << QStringLiteral("other %1").arg(i); });
            }
        });
        // Nothing ran while the worker posted, because the main thread was blocked in wait() and
        // had not reached its event loop.
        QVERIFY(ran.isEmpty());
        // Destroying the receiver after posting but before running checks that calls for a
        // receiver that is gone are dropped rather than run with a dangling object.
        if (!receiverKept) receiver.reset();
        QVERIFY(test::RunHandedOverCalls());
        const QStringList expected = receiverKept
            ? QStringList{"receiver 1", "other 1", "receiver 2", "other 2", "receiver 3", "other 3"}
            : QStringList{"other 1", "other 2", "other 3"};
        QCOMPARE(ran, expected);
        // threads is filled only by receiver calls, so in the "receiver gone" row it stays empty
        // and this loop checks nothing.
        for (QThread *thread : threads) QCOMPARE(thread, QCoreApplication::instance()->thread());
    }

    // A burst of results does not hold the window's thread in one piece: its timers and what a
    // call queues run between the calls, and the calls keep their order.
    void aBurstIsRunInTurnsWithTheWindowsWorkBetween()
    {
        // A zero-interval timer fires on every pass of the event loop, so ticks counts how often
        // the loop got control. ticksSeen records that count as each call starts.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(0);
        QList<int> order, ticksSeen;
        bool queuedRan = false;
        int queuedRanBefore = -1;
        HandOverFromWorker([&] {
            for (int i = 0; i < 12; ++i) {
                PostToMainThread([&, i] {
                    if (i == 0)
                        QMetaObject::invokeMethod(this, [&] { queuedRan = true; }, Qt::QueuedConnection);
                    // Records the index of the first call that finds the queued lambda already
                    // done. If the burst ran in one piece, the lambda would run only after call
                    // 11, and this would stay -1.
                    if (queuedRan && queuedRanBefore < 0) queuedRanBefore = i;
                    order << i;
                    ticksSeen << ticks;
                    Spin(2);
                });
            }
        });
        // QTRY_COMPARE spins the event loop, which is what lets the posted calls, the timer and
        // the queued lambda run at all.
        QTRY_COMPARE(order.size(), 12);
        tick.stop();
        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        QVERIFY2(ticksSeen.last() > ticksSeen.first(), "no timer ran between the calls");
        QVERIFY2(queuedRanBefore > 0 && queuedRanBefore < 11, "what the first call queued waited for the last");
    }

    // A call that opens a loop of its own (a message box) does not stop the ones after it.
    void aCallWithALoopOfItsOwnLeavesTheRestRunning()
    {
        bool secondRan = false, loopEndedBySecond = false;
        HandOverFromWorker([&] {
            PostToMainThread([&] {
                QEventLoop loop;
                // The five-second timer ends the nested loop with 1 only if the second call never
                // comes. An exit(0) from secondCallRan shows the second call ran while the first
                // was still inside loop.exec().
                QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
                connect(this, &TestMainThread::secondCallRan, &loop, [&loop] { loop.exit(0); });
                loopEndedBySecond = loop.exec() == 0;
            });
            PostToMainThread([&] {
                secondRan = true;
                emit secondCallRan();
            });
        });
        QVERIFY(test::RunHandedOverCalls());
        QVERIFY(secondRan);
        QVERIFY(loopEndedBySecond);
    }

signals:
    void secondCallRan();
};

// Gives the test a QCoreApplication without GUI, so posted calls, timers and the nested loop have
// an event loop.
QTEST_GUILESS_MAIN(TestMainThread)
#include "tst_MainThread.moc"
