// ctest-labels: unit
#include "platform/DeviceThread.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace vantorel;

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
        for (int i = 0; i < 5; ++i) {
            device.Submit<int>(
                [&order, &device, i] {
                    QThread::msleep(i == 0 ? 50 : 0);  // a slow first job must not be overtaken
                    if (device.IsCurrentThread()) order.append(i);
                    return i * 10;
                },
                &receiver,
                [&](int value) {
                    results.append(value);
                    lastOnMainThread = QThread::currentThread() == receiver.thread();
                });
        }
        QTRY_COMPARE(results.size(), 5);
        QCOMPARE(results, (QList<int>{0, 10, 20, 30, 40}));
        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(lastOnMainThread);
    }

    void resultForAGoneReceiverIsDropped()
    {
        DeviceThread device;
        device.Start();
        std::atomic_bool ran{false};
        bool called = false;
        auto receiver = std::make_unique<QObject>();
        QObject *raw = receiver.get();
        device.Submit([] { QThread::msleep(100); });
        device.Submit<int>([&ran] { ran = true; return 1; }, raw, [&called](int) { called = true; });
        receiver.reset();
        QTRY_VERIFY(ran.load());
        QTest::qWait(100);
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
        device.Submit([&] { started = true; QThread::msleep(100); ++done; });
        device.Submit([&done] { ++done; });
        std::atomic_bool cleaned{false};
        device.SubmitCleanup([&cleaned, &device] { cleaned = device.IsCurrentThread(); });
        QTRY_VERIFY(started.load());
        QVERIFY(device.Stop());
        QCOMPARE(done.load(), 2);  // the running job finished, the queued one never ran
        QVERIFY(cleaned.load());
        device.Submit([&done] { ++done; });
        QTest::qWait(50);
        QCOMPARE(done.load(), 2);
    }
};

QTEST_MAIN(TestDeviceThread)
#include "tst_DeviceThread.moc"
