// ctest-labels: unit
// The Wi-Fi module type query over a scripted serial port.
#include "setup/UsbWiFiInfo.h"
#include "support/FakeClock.h"
#include "support/ScriptedSerialPort.h"

#include <QtTest>
#include <stdexcept>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::OneBytePerChunk;
using vantorel::test::ScriptedSerialPort;

namespace {

// Turns hex text into raw bytes. It is used for frame heads, the Latin-1 row's text and the
// expected request 74 15.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// One 34-byte frame: code, kind, total (2 bytes big-endian), text, filled with '#' (ignored).
QByteArray Frame(const char *head4hex, const QByteArray &text)
{
    // The four head bytes are code 75, kind 11 and the total text length. For example, "75110014"
    // announces 0x0014 = 20 characters, and the frame's own text follows.
    QByteArray f = Hex(head4hex) + text;
    // Padding brings every frame to 34 bytes, so each frame carries at most 30 text bytes: 4 + 20
    // = 24 bytes here get 10 '#'.
    return f + QByteArray(34 - f.size(), '#');
}

//                        0        1         2   (20 characters)
//                        12345678901234567890
const QByteArray kText20 = "ESP-AT v3.2.0.0 2024";
// 75 characters: 30 + 30 + 15
const QByteArray kText75 = QByteArray("AT version:2.2.0.0(c9fb4a7 - ") + "X" +  // 30
                           QByteArray("SDK version:v4.4-dev-3703-g2a") + "Y" +  // 30
                           QByteArray("compile 2022-01");                        // 15

// These are the reader's error texts, compared exactly with what() decoded as UTF-8, so a changed
// message must be changed here too.
const QString kModuleSilent = QStringLiteral("Modul WiFi nie odpowiedzial na AT+GMR. Sprobuj ponownie.");
const QString kBadHeader = QStringLiteral("USB: nieprawidlowy naglowek odpowiedzi WiFi Type.");
const QString kBadLength = QStringLiteral("USB: nieprawidlowa dlugosc odpowiedzi WiFi Type.");
const QString kTimeout = QStringLiteral("USB: timeout odpowiedzi WiFi Type.");

}  // namespace

class tst_UsbWiFiInfo : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the chunks the port hands out in order, the text expected on success and the
    // error text expected instead. Exactly one of the two is non-empty.
    void query_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        using C = QList<QByteArray>;
        QTest::newRow("20 characters, one frame")
            << C{Frame("75110014", kText20)} << QString::fromLatin1(kText20) << "";
        // 0x004b = 75 characters need three frames of 30, 30 and 15 text bytes. Each frame repeats
        // the same head with the full total, not the count still to come.
        QTest::newRow("75 characters, three frames")
            << C{Frame("7511004b", kText75.mid(0, 30)), Frame("7511004b", kText75.mid(30, 30)),
                 Frame("7511004b", kText75.mid(60, 15))}
            << QString::fromLatin1(kText75) << "";
        // The first read gives only 5 of the 34 bytes, so the reader must keep reading until a
        // whole frame is in.
        QTest::newRow("frame in bursts")
            << C{Frame("75110014", kText20).left(5), Frame("75110014", kText20).mid(5)}
            << QString::fromLatin1(kText20) << "";
        // Text bytes are read as Latin-1, so 0xE9 becomes é rather than being refused as bad
        // UTF-8.
        QTest::newRow("text bytes as latin-1")
            << C{Frame("75110003", Hex("41e942"))} << QStringLiteral("AéB") << "";
        // The first frame announces 75 and the second 0x4c = 76. A total that changes between
        // frames is a length error.
        QTest::newRow("second frame changes length")
            << C{Frame("7511004b", kText75.mid(0, 30)), Frame("7511004c", kText75.mid(30, 30))}
            << "" << kBadLength;
        // Kind 20 in place of 11 gives its own message rather than a header error.
        QTest::newRow("module silent") << C{Frame("75200000", "")} << "" << kModuleSilent;
        QTest::newRow("wrong header") << C{Frame("76110014", kText20)} << "" << kBadHeader;
        // With the next two rows this fixes the allowed total at 1 to 4096. 0 and 0x1001 are
        // refused at once, while 0x1000 is accepted and then times out waiting for characters that
        // never come.
        QTest::newRow("length 0") << C{Frame("75110000", "")} << "" << kBadLength;
        QTest::newRow("length 4097") << C{Frame("75111001", kText20)} << "" << kBadLength;
        QTest::newRow("length 4096") << C{Frame("75111000", kText20)} << "" << kTimeout;
        // Only 20 of the 34 bytes arrive, so a partly read frame ends in a timeout, not a length
        // or header error.
        QTest::newRow("stops after 20 bytes") << C{Frame("75110014", kText20).left(20)} << ""
                                              << kTimeout;
        QTest::newRow("no answer") << C{} << "" << kTimeout;
    }
    void query()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, text);
        QFETCH(QString, error);
        FakeClock clock;
        ScriptedSerialPort port(&clock);
        // These distinct values are set before the query, so that its restoring them can be seen
        // afterwards.
        const TSerialTimeouts before{1, 2, 3, 4, 5};
        port.SetTimeouts(before);
        port.QueueReply(chunks);
        try {
            // A success where an error was expected fails the empty check. A throw where text was
            // expected fails the message compare.
            QCOMPARE(ReadWiFiModuleType(port, clock), text);
            QVERIFY(error.isEmpty());
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        // Every row expects exactly one request, 74 15, and one purge, including the rows that
        // fail.
        QCOMPARE(port.writes, QList<QByteArray>{Hex("7415")});
        QCOMPARE(port.purges, 1);
        // There are three SetTimeouts calls: the test's own, the query's reading settings at index
        // 1, and the restore of before.
        QCOMPARE(port.timeoutsSet.size(), 3);
        QCOMPARE(port.timeoutsSet[1], (TSerialTimeouts{kSerialTimeoutMaxDword, 0, 200, 0, 1000}));
        QCOMPARE(port.Timeouts(), before);
        // The 8 s deadline runs on the fake clock, and a timeout must come at or after it but less
        // than 1000 ms past it.
        if (error == kTimeout) {
            QVERIFY(clock.MonotonicMs() >= 8000);
            QVERIFY(clock.MonotonicMs() < 8000 + 1000);
        }
    }

    // The 8 s count from the request and cover every frame: a module that keeps sending, never
    // silent for long, is cut off when they have passed.
    void slowModule_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("chunkDelayMs");
        QTest::addColumn<QString>("error");
        const QList<QByteArray> frames{Frame("7511004b", kText75.mid(0, 30)), Frame("7511004b", kText75.mid(30, 30)),
                                       Frame("7511004b", kText75.mid(60, 15))};
        const QList<QByteArray> byteByByte = OneBytePerChunk(frames.join());
        // As the row names count it, each chunk's read takes chunkDelayMs, so the third read
        // begins at 2 × 3999 = 7998 ms, still before 8000. At 4000 ms apart it would begin exactly
        // at 8000 and is not started.
        QTest::newRow("frames 3999 ms apart: the last read begins at 7998 ms") << frames << 3999 << "";
        QTest::newRow("frames 4000 ms apart: no read begins at 8000 ms") << frames << 4000 << kTimeout;
        // No gap is longer than 100 ms, yet 102 bytes need 10.2 s, so the total deadline cuts the
        // module off.
        QTest::newRow("a byte every 100 ms: each frame in 3.4 s, all in 10.2 s") << byteByByte << 100 << kTimeout;
    }
    void slowModule()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, chunkDelayMs);
        QFETCH(QString, error);
        FakeClock clock;
        ScriptedSerialPort port(&clock);
        port.chunkDelayMs = chunkDelayMs;
        port.QueueReply(chunks);
        try {
            QCOMPARE(ReadWiFiModuleType(port, clock), QString::fromLatin1(kText75));
            QVERIFY(error.isEmpty());
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    // fault picks one port failure: 0 purge, 1 write, 2 short write, 3 closing once the queued
    // bytes are used up. writes is how many writes the port records.
    void portFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("writes");
        QTest::newRow("purge") << 0 << "USB WiFi Type: czyszczenie portu (Windows 0: port error)"
                               << 0;
        QTest::newRow("write") << 1
                               << "USB WiFi Type: wyslanie AT+GMR przez USB (Windows 0: port error)"
                               << 0;
        // The port takes one byte of the two-byte request, counted as one write, and the query
        // reports an incomplete request.
        QTest::newRow("short write") << 2 << "USB: nie wyslano calego zapytania WiFi Type." << 1;
        // The port hands out the 20 queued bytes and then closes, so the message counts 20 of the
        // 34 frame bytes.
        QTest::newRow("port closes mid-frame")
            << 3 << "USB WiFi Type: odczyt ramki, odebrano 20/34 bajtow (Windows 0: port closed)"
            << 1;
    }
    void portFailures()
    {
        QFETCH(int, fault);
        QFETCH(QString, error);
        QFETCH(int, writes);
        FakeClock clock;
        ScriptedSerialPort port(&clock);
        port.failPurge = fault == 0;
        port.failWrite = fault == 1;
        port.writeLimit = fault == 2 ? 1 : -1;
        port.closeWhenDry = fault == 3;
        // All rows queue the same cut frame, and only the closing row reads it.
        port.QueueReply(Frame("75110014", kText20).left(20));
        // This is taken before the call, so the restore is checked after every failure, a purge
        // failure included.
        const TSerialTimeouts before = port.Timeouts();
        try {
            ReadWiFiModuleType(port, clock);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        QCOMPARE(port.writes.size(), writes);
        QCOMPARE(port.Timeouts(), before);
    }

    // 0x1f = 31 characters. The first frame brings 30, and from the second the assembler takes
    // only the one missing "Z", leaving that frame's 29 '#' out of the text.
    void assemblerKeepsFirstLength()
    {
        TWiFiTypeAssembler a;
        a.Feed(Frame("7511001f", kText75.left(30)));  // 31 characters: 30, then 1
        QVERIFY(!a.Done());
        a.Feed(Frame("7511001f", "Z"));
        QVERIFY(a.Done());
        QCOMPARE(a.Text(), QString::fromLatin1(kText75.left(30) + "Z"));
    }

    // The wait for the port timer's tick: what comes of it, and when it gives up.
    void waitForIdlePort_data()
    {
        // busyAtFirst is the port's state at the call, freedLater says whether it becomes idle
        // before the limit, and outcome is the one callback expected.
        QTest::addColumn<bool>("busyAtFirst");
        QTest::addColumn<bool>("freedLater");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("idle: at once") << false << false << "ready";
        QTest::newRow("tick ends in time") << true << true << "ready";
        QTest::newRow("port stays busy") << true << false << "timed out";
    }
    void waitForIdlePort()
    {
        QFETCH(bool, busyAtFirst);
        QFETCH(bool, freedLater);
        QFETCH(QString, outcome);
        FakeClock clock;
        QObject context;
        bool busy = busyAtFirst;
        QStringList calls;
        WaitForIdlePort(
            &context, [&busy] { return busy; }, clock, [&calls] { calls << QStringLiteral("ready"); },
            [&calls] { calls << QStringLiteral("timed out"); });
        if (busyAtFirst) {
            QVERIFY(calls.isEmpty());  // never answered on the caller's stack while busy
            // qWait runs the event loop so the waiter can poll while the fake clock stands 1 ms
            // short of kPortBusyLimitMs.
            clock.Advance(kPortBusyLimitMs - 1);
            QTest::qWait(20);
            QVERIFY(calls.isEmpty());  // 3999 ms are still within the limit
            // Either the port goes idle, giving "ready", or the clock reaches the limit exactly,
            // giving "timed out".
            if (freedLater) busy = false;
            else clock.Advance(1);
        }
        QTRY_COMPARE(calls, QStringList{outcome});
        QTest::qWait(20);
        QCOMPARE(calls.size(), 1);  // once only
    }

    // Destroying the context before the limit must stop both callbacks, even when the limit then
    // passes with the port still busy.
    void waitForIdlePortCallsNothingOnceContextIsGone()
    {
        FakeClock clock;
        bool called = false;
        {
            QObject context;
            WaitForIdlePort(&context, [] { return true; }, clock, [&called] { called = true; }, [&called] { called = true; });
        }
        clock.Advance(kPortBusyLimitMs);
        QTest::qWait(20);
        QVERIFY(!called);
    }
};

// This gives a core application with an event loop. The moc include is needed because the Q_OBJECT
// class lives in this .cpp.
QTEST_GUILESS_MAIN(tst_UsbWiFiInfo)
#include "tst_UsbWiFiInfo.moc"
