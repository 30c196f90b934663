// ctest-labels: unit
#include "platform/DeviceThread.h"
#include "support/HandedOver.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace vantorel;

namespace {

// Holds a job until the test lets it go.
class TRelease {
public:
    void Set()
    {
        released_ = true;
        released_.notify_all();
    }
    void Wait() const { released_.wait(false); }

private:
    std::atomic_bool released_{false};
};

}  // namespace

class TestDeviceThread : public QObject {
    Q_OBJECT
private slots:
    void jobsRunInOrderOnTheDeviceThreadAndResultsComeBack()
    {
        DeviceThread device;
        device.Start();
        QList<int> order;  // written by the device thread only, read after the last result
        QList<int> results;
        QObject receiver;
        bool lastOnMainThread = false;
        TRelease allSubmitted;
        for (int i = 0; i < 5; ++i) {
            device.Submit<int>(
                [&order, &device, &allSubmitted, i] {
                    if (i == 0) allSubmitted.Wait();  // a first job still running must not be overtaken
                    if (device.IsCurrentThread()) order.append(i);
                    return i * 10;
                },
                &receiver,
                [&](int value) {
                    results.append(value);
                    lastOnMainThread = QThread::currentThread() == receiver.thread();
                });
        }
        allSubmitted.Set();
        QTRY_COMPARE(results.size(), 5);
        QCOMPARE(results, (QList<int>{0, 10, 20, 30, 40}));
        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(lastOnMainThread);
    }

    void resultForAGoneReceiverIsDropped()
    {
        DeviceThread device;
        device.Start();
        TRelease release;
        bool called = false;
        auto receiver = std::make_unique<QObject>();
        device.Submit([&release] { release.Wait(); });
        device.Submit<int>([] { return 1; }, receiver.get(), [&called](int) { called = true; });
        receiver.reset();
        release.Set();
        // Results come back in order: once the next one is here, the dropped one would have been.
        QObject later;
        bool laterCalled = false;
        device.Submit<int>([] { return 2; }, &later, [&laterCalled](int) { laterCalled = true; });
        QTRY_VERIFY_WITH_TIMEOUT(laterCalled, 30000);
        QVERIFY(!called);
    }

    void noResultOnceStoppingBegan()
    {
        DeviceThread device;
        device.Start();
        QObject receiver;
        std::atomic_bool started{false};
        bool called = false;
        device.Submit<int>(
            [&] {
                started = true;
                // The exchange ends only after the stop began, as a slow device would.
                while (!device.IsStopping()) QThread::msleep(1);
                return 1;
            },
            &receiver, [&called](int) { called = true; });
        QTRY_VERIFY_WITH_TIMEOUT(started.load(), 30000);
        QVERIFY(device.Stop(30000));
        // Anything the job handed over before the thread ended is delivered now.
        QVERIFY(test::RunHandedOverCalls());
        QVERIFY(!called);
    }

    void stopDropsQueuedJobsButRunsCleanupAndAThrowDoesNotEndTheThread()
    {
        DeviceThread device;
        device.Start();
        std::atomic_int done{0};
        QTest::ignoreMessage(QtWarningMsg, "Device job failed: broken exchange");
        device.Submit([] { throw std::runtime_error("broken exchange"); });
        device.Submit([&done] { ++done; });
        QTRY_COMPARE(done.load(), 1);

        std::atomic_bool started{false};
        TRelease release;
        device.Submit([&] {
            started = true;
            release.Wait();
            ++done;
        });
        device.Submit([&done] { ++done; });
        std::atomic_bool cleaned{false};
        device.SubmitCleanup([&cleaned, &device] { cleaned = device.IsCurrentThread(); });
        QTRY_VERIFY_WITH_TIMEOUT(started.load(), 30000);
        // Stopping has begun while a job still runs: a job submitted now must not run either.
        QVERIFY(!device.Stop(0));
        device.Submit([&done] { done += 100; });
        release.Set();
        QVERIFY(device.Stop(30000));
        QCOMPARE(done.load(), 2);  // the running job finished, the queued ones never ran
        QVERIFY(cleaned.load());
    }
};

QTEST_MAIN(TestDeviceThread)
#include "tst_DeviceThread.moc"
