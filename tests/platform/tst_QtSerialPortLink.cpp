// ctest-labels: device
#include "platform/QtSerialPortLink.h"
#include "support/PtySerialDevice.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace vantorel;
using namespace vantorel::test;

class TestQtSerialPortLink : public QObject {
    Q_OBJECT
private slots:
    void opensPtyWithControllerLineSettings()
    {
        PtySerialDevice device;
        QVERIFY(device.IsValid());
        QtSerialPortLink link;
        QVERIFY2(link.Open(device.PortName()), qPrintable(link.ErrorText()));
        QVERIFY(link.IsOpen());
        // Even parity shows only where the system's ptys keep a parity at all.
        QCOMPARE(device.LineSettings(),
                 PtySerialDevice::HoldsParity() ? QStringLiteral("115200 8E1") : QStringLiteral("115200 8N1"));
        link.Close();
        QVERIFY(!link.IsOpen());
    }

    void openOfMissingPortFails()
    {
        QtSerialPortLink link;
        QVERIFY(!link.Open(QStringLiteral("/nonexistent/ttyVantorel0")));
        QVERIFY(!link.IsOpen());
        QVERIFY(!link.ErrorText().isEmpty());
        QCOMPARE(link.Write("x"), qint64(-1));
        QCOMPARE(link.Read(2), QByteArray());
    }

    void exchangesBytesBothWays()
    {
        PtySerialDevice device;
        device.Answer(QByteArray::fromHex("8040"), "MN");
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts(TSerialTimeouts::All(1000));
        QVERIFY(link.Purge());
        QCOMPARE(link.Write(QByteArray::fromHex("8040")), qint64(2));
        QCOMPARE(link.Read(2), QByteArray("MN"));
        QCOMPARE(device.Count(QByteArray::fromHex("8040")), 1);
    }

    // A reply shorter than asked ends when the gap after its last byte passes the interval.
    void shortReplyEndsAfterTheInterval()
    {
        PtySerialDevice device;
        device.Answer(QByteArray::fromHex("750F"), QByteArray::fromHex("7611000030"));
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts({100, 1000, 1000, 1000, 1000});
        QCOMPARE(link.Write(QByteArray::fromHex("750F")), qint64(2));
        QCOMPARE(link.Read(20), QByteArray::fromHex("7611000030"));
    }

    // MAXDWORD interval with no total: nothing buffered, nothing returned, no wait.
    void immediateReadReturnsWhatIsBuffered()
    {
        PtySerialDevice device;
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts({-1, 0, 0, 0, 1000});
        QCOMPARE(link.Read(2), QByteArray());
    }

    void silentDeviceGivesNothingAndTheLinkStaysUsable()
    {
        PtySerialDevice device;
        device.Answer(QByteArray::fromHex("8040"), {});
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts({50, 0, 100, 0, 1000});
        QCOMPARE(link.Write(QByteArray::fromHex("8040")), qint64(2));
        QCOMPARE(link.Read(2), QByteArray());
        device.Answer(QByteArray::fromHex("8040"), "MN");
        link.SetTimeouts(TSerialTimeouts::All(1000));
        QVERIFY(link.Purge());
        QCOMPARE(link.Write(QByteArray::fromHex("8040")), qint64(2));
        QCOMPARE(link.Read(2), QByteArray("MN"));
    }

    void abortBeforeAReadEndsItAtOnce()
    {
        PtySerialDevice device;
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts({0, 0, 0, 0, 1000});  // no time-out at all: would wait for ever
        link.RequestAbort();
        QCOMPARE(link.Read(2), QByteArray());
        QCOMPARE(link.Write("x"), qint64(-1));
    }

    // The read already waits for the rest of a reply when the abort comes: it ends with what it
    // has, without the byte sent after the abort.
    void abortEndsAWaitingRead()
    {
        PtySerialDevice device;
        device.Answer(QByteArray::fromHex("8040"), "M");
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts({0, 0, 0, 0, 1000});  // no time-out at all: would wait for ever
        std::atomic_bool done{false};
        QByteArray got;
        std::thread reader([&] {
            link.Write(QByteArray::fromHex("8040"));
            got = link.Read(2);
            done = true;
        });
        // The request arrived and the reply went out; the read waits for a second byte.
        QTRY_VERIFY_WITH_TIMEOUT(device.Count(QByteArray::fromHex("8040")) == 1 && device.UnreadByPort() == 0, 30000);
        QTest::qWait(50);
        link.RequestAbort();
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        const bool endedByAbort = done.load();
        if (!endedByAbort) device.Send("N");  // let a read that ignored the abort end
        reader.join();
        QVERIFY(endedByAbort);
        QVERIFY2(!got.contains('N'), got.constData());
    }
};

QTEST_MAIN(TestQtSerialPortLink)
#include "tst_QtSerialPortLink.moc"
