// ctest-labels: device
#include "setup/WizardDeviceClient.h"

#include "common/Clock.h"
#include "platform/QtSerialPortLink.h"
#include "setup/WizardProtocol.h"
#include "setup/WizardWifiConfig.h"
#include "support/FakeAccessPoint.h"
#include "support/FakeClock.h"
#include "support/PtySerialDevice.h"
#include "support/ScriptedSerialPort.h"

#include <QTcpServer>
#include <QTest>

#include <optional>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Spaces are removed before decoding so frames can be written byte by byte, as in the tables
// below.
QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// byte  00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19
//       hd hd EID-------- md fw wifi---- -- -- F  W  V  v  ext-- end
const char kUsbFrame[] = "76 11 00 00 30 39 07 1B 00 00 02 00 00 46 57 56 01 02 15 00";
// These are the same 20 bytes as kUsbFrame except the two head bytes, and each transport accepts
// only its own head. The EID bytes 00 00 30 39 give 12345.
const char kApFrame[] = "C1 B2 00 00 30 39 07 1B 00 00 02 00 00 46 57 56 01 02 15 00";

// Distinct values, so that restoring them is visible afterwards.
const TSerialTimeouts kEarlier{11, 22, 33, 44, 55};

// Runs `call` and answers the DeviceError's text, or nothing when it did not raise.
template <typename Call>
std::optional<QString> ErrorOf(Call call)
{
    // Only DeviceError is turned into text. Any other exception leaves ErrorOf and fails the test.
    try {
        call();
    } catch (const DeviceError &e) {
        return e.Message();
    }
    return std::nullopt;
}

}  // namespace

class TestWizardDeviceClient : public QObject {
    Q_OBJECT
private slots:
    // timeoutsSet is cleared after the test's own SetTimeouts, so first() is the exchange's
    // setting. The chunks AA and 01 are joined into the 2 bytes asked for.
    void usbExchangeReturnsTheReplyAndRestoresTimeouts()
    {
        ScriptedSerialPort port;
        port.SetTimeouts(kEarlier);
        port.timeoutsSet.clear();
        port.QueueReply({Hex("AA"), Hex("01")});
        FakeClock clock;
        QCOMPARE(UsbExchange(&port, Hex("55 02"), 2, 3000, clock), Hex("AA 01"));
        QCOMPARE(port.writes, QList<QByteArray>{Hex("55 02")});
        QCOMPARE(port.purges, 1);
        QCOMPARE(port.timeoutsSet.first(), (TSerialTimeouts{50, 0, 100, 0, 2000}));
        QCOMPARE(port.Timeouts(), kEarlier);
    }

    // Rows give the port state, the purge result, the write outcome, the reply, the error text,
    // and whether the exchange set timeouts at all.
    void usbExchangeFailures_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("purgeOk");
        QTest::addColumn<qint64>("writeResult");  // -2 all bytes, -1 failure, else bytes taken
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("timeoutsTouched");
        const QByteArray twenty = Hex(kUsbFrame);
        // A closed port is refused before any timeouts are set. Every other failure sets them and
        // must still restore them.
        QTest::newRow("not open") << false << true << qint64(-2) << twenty
                                  << "USB is not connected" << false;
        QTest::newRow("purge fails") << true << false << qint64(-2) << twenty << "USB purge failed"
                                     << true;
        QTest::newRow("write fails") << true << true << qint64(-1) << twenty << "USB write failed"
                                     << true;
        QTest::newRow("short write") << true << true << qint64(1) << twenty
                                     << "Incomplete USB write" << true;
        // A reply one byte short of 20 times out, as silence does.
        QTest::newRow("19 bytes") << true << true << qint64(-2) << twenty.left(19)
                                  << "USB reply timed out" << true;
        QTest::newRow("silent") << true << true << qint64(-2) << QByteArray()
                                << "USB reply timed out" << true;
    }
    void usbExchangeFailures()
    {
        QFETCH(bool, open);
        QFETCH(bool, purgeOk);
        QFETCH(qint64, writeResult);
        QFETCH(QByteArray, reply);
        QFETCH(bool, timeoutsTouched);
        ScriptedSerialPort port;
        if (!open) port.Close();
        port.failPurge = !purgeOk;
        port.failWrite = writeResult == -1;
        // For -2 no limit is set, so the whole request is taken.
        if (writeResult >= 0) port.writeLimit = int(writeResult);
        port.QueueReply(reply);
        // Set after queuing and then cleared, so timeoutsSet records only the exchange's own
        // calls.
        port.SetTimeouts(kEarlier);
        port.timeoutsSet.clear();
        FakeClock clock;
        const auto error = ErrorOf([&] { UsbExchange(&port, Hex("75 0F"), 20, 3000, clock); });
        QVERIFY(error.has_value());
        QTEST(*error, "error");
        QCOMPARE(port.Timeouts(), kEarlier);
        QCOMPARE(!port.timeoutsSet.isEmpty(), timeoutsTouched);
    }

    // The reply's deadline counts from the request. A read that begins before it may still end
    // the reply; none begins at or after it, however steadily the device keeps sending.
    void usbExchangeDeadline_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("chunkDelayMs");
        QTest::addColumn<QString>("error");
        const QList<QByteArray> byteByByte = OneBytePerChunk(Hex(kUsbFrame));
        const QList<QByteArray> ack{Hex("AA"), Hex("01")};
        // As the row names count it, each chunk's read takes chunkDelayMs, so the second ack read
        // begins at 2999 and is allowed. At 3000 it would begin on the deadline and is not
        // started.
        QTest::newRow("last read begins 1 ms before the deadline") << ack << 2999 << "";
        QTest::newRow("last read would begin at the deadline") << ack << 3000 << "USB reply timed out";
        // At 150 ms a byte, the 20th read begins at 2850 and ends at 3000, so the reply is whole.
        // At 200 ms the 16th read would begin at 3000.
        QTest::newRow("a byte every 150 ms, whole at 3000 ms") << byteByByte << 150 << "";
        QTest::newRow("a byte every 200 ms, never silent") << byteByByte << 200 << "USB reply timed out";
    }
    void usbExchangeDeadline()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, chunkDelayMs);
        QFETCH(QString, error);
        FakeClock clock;
        ScriptedSerialPort port(&clock);
        port.chunkDelayMs = chunkDelayMs;
        port.QueueReply(chunks);
        // The exchange is asked for exactly the scripted byte count, so success needs every chunk.
        const int count = int(chunks.join().size());
        QByteArray reply;
        const auto raised = ErrorOf([&] { reply = UsbExchange(&port, Hex("75 0F"), count, 3000, clock); });
        QCOMPARE(raised.value_or(QString()), error);
        if (error.isEmpty()) QCOMPARE(reply, chunks.join());
    }

    // A null port gives the same error as a closed one.
    void usbExchangeWithoutPort()
    {
        FakeClock clock;
        QCOMPARE(ErrorOf([&] { UsbExchange(nullptr, Hex("75 0F"), 20, 3000, clock); }),
                 std::optional<QString>("USB is not connected"));
    }

    // A pseudo-terminal plays the device's serial end, answering 75 0F with kUsbFrame over the
    // real link and the system clock.
    void identityOverThePty()
    {
        PtySerialDevice device;
        device.Answer(Hex("75 0F"), Hex(kUsbFrame));
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts(kEarlier);
        const TWizardIdentity identity = ReadIdentityOverUsb(&link, Clock::System());
        QCOMPARE(identity, (TWizardIdentity{12345, 7, 533, 2}));
        QCOMPARE(link.Timeouts(), kEarlier);
    }

    // The access-point head C1 B2 is refused on the USB path.
    void identityOverThePtyRefusesTheAccessPointHeader()
    {
        PtySerialDevice device;
        device.Answer(Hex("75 0F"), Hex(kApFrame));
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        QCOMPARE(ErrorOf([&] { ReadIdentityOverUsb(&link, Clock::System()); }),
                 std::optional<QString>("Invalid USB identity"));
    }

    // Uses a 300 ms real-time deadline with the reply one byte short. The link's earlier timeouts
    // must still come back.
    void silentPtyTimesOutAndRestoresTimeouts()
    {
        PtySerialDevice device;
        device.Answer(Hex("75 0F"), Hex(kUsbFrame).left(19));
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts(kEarlier);
        QCOMPARE(ErrorOf([&] { UsbExchange(&link, Hex("75 0F"), 20, 300, Clock::System()); }),
                 std::optional<QString>("USB reply timed out"));
        QCOMPARE(link.Timeouts(), kEarlier);
    }

    // Over TCP the identity request is the text EIQE, and it is sent exactly once.
    void identityOverTheAccessPoint()
    {
        FakeAccessPoint ap;
        ap.Answer("EIQE", Hex(kApFrame));
        const TWizardIdentity identity =
            ReadIdentityOverWifi(ap.Host(), ap.Port(), Clock::System());
        QCOMPARE(identity, (TWizardIdentity{12345, 7, 533, 2}));
        QCOMPARE(ap.Count("EIQE"), 1);
    }

    // The wizard's Wi-Fi set-up over the real access-point client: identity first, then the
    // credentials frame on a connection of its own, acknowledged by AA 01.
    void wifiConfigurationOverTheAccessPoint()
    {
        FakeAccessPoint ap;
        ap.Answer("EIQE", Hex(kApFrame));
        ap.Answer(BuildAccessPointFrame("HomeNet", "secret123"), Hex("AA 01"));
        // EID 12345 matches the identity the access point reports, so the credentials frame is
        // sent and acknowledged.
        ConfigureWifiOverAccessPoint(AccessPointCalls(Clock::System()), "HomeNet", "secret123", 12345,
                                     ap.Host(), ap.Port());
        QCOMPARE(ap.Count(BuildAccessPointFrame("HomeNet", "secret123")), 1);

        // With EID 999 the call throws and the credentials count stays at 1, so a mismatched
        // identity keeps the frame from being sent.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ConfigureWifiOverAccessPoint(AccessPointCalls(Clock::System()), "HomeNet",
                                                              "secret123", 999, ap.Host(), ap.Port()));
        QCOMPARE(ap.Count(BuildAccessPointFrame("HomeNet", "secret123")), 1);
    }

    // close makes the access point hang up after its reply, and trickleMs spaces the reply's
    // bytes.
    void accessPointFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<QString>("error");
        // A hang-up, even with nothing sent, is a disconnect, while silence on an open connection
        // is a timeout.
        QTest::newRow("closes early") << Hex(kApFrame).left(10) << true << 0 << "Device disconnected";
        QTest::newRow("closes at once") << QByteArray() << true << 0 << "Device disconnected";
        QTest::newRow("silent") << QByteArray() << false << 0 << "Device reply timed out";
        QTest::newRow("19 bytes") << Hex(kApFrame).left(19) << false << 0 << "Device reply timed out";
        // The USB head is refused over Wi-Fi, as the access-point head is over USB.
        QTest::newRow("usb header") << Hex(kUsbFrame) << false << 0 << "Invalid device identity";
        // Never silent for long, but the whole frame would take 2 s: the 300 ms deadline counts
        // from the request, not from the last byte.
        QTest::newRow("a byte every 100 ms") << Hex(kApFrame) << false << 100 << "Device reply timed out";
    }
    void accessPointFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        QFETCH(int, trickleMs);
        FakeAccessPoint ap;
        ap.Script().Answer("EIQE", {reply, close, trickleMs});
        // 300 is the reply deadline that the trickle row's comment counts against; 20 bytes at 100
        // ms need about 2 s.
        const auto error = ErrorOf(
            [&] { ReadIdentityOverWifi(ap.Host(), ap.Port(), Clock::System(), {1000, 300}); });
        QVERIFY(error.has_value());
        QTEST(*error, "error");
    }

    // The probe server is destroyed to free a local port. Connecting there must raise a
    // DeviceError flagged as a system error with a non-empty message.
    void refusedConnectionRaisesTheSocketError()
    {
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        try {
            ConnectDevice(QStringLiteral("127.0.0.1"), closedPort, 1000);
            QFAIL("connected to a closed port");
        } catch (const DeviceError &e) {
            QVERIFY(e.IsSystemError());
            QVERIFY(!e.Message().isEmpty());
        }
    }
};

// Builds the test's main with an application object and event loop, which the sockets and serial
// link rely on.
QTEST_MAIN(TestWizardDeviceClient)
#include "tst_WizardDeviceClient.moc"
