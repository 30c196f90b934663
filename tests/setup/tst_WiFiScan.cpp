// ctest-labels: device
// Scan reply parsing, and the scan worker against a loopback peer.
#include "setup/WiFiScanClient.h"
#include "setup/WiFiScanProtocol.h"
#include "support/FakeClock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace vantorel;
using vantorel::test::FakeClock;

// Lets lists of TScannedNetwork be QTest data columns and QCOMPARE values.
Q_DECLARE_METATYPE(TScannedNetwork)

namespace {

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// Header: A1 A2 | length 00 0A | count 01 | status 06
// Payload: 07 | "HomeNet" | auth 03 | RSSI C4 (-60)
const QByteArray kHomeNetHeader = Hex("a1a2000a0106");
// 1 length byte + 7 SSID bytes + auth + RSSI make 10 bytes, the 0x000a the header announces. C4
// read as a signed byte is -60.
const QByteArray kHomeNetPayload = Hex("07") + "HomeNet" + Hex("03c4");

// Answers one "NET2" with scripted pieces, then stays silent or hangs up. With a clock, each
// piece comes `msPerPiece` later on it than the one before.
class ScanPeer : public QObject {
public:
    // The pieces are written in order, one write each, once the request is complete.
    QList<QByteArray> pieces;
    // When set, the peer disconnects after the last piece instead of staying silent.
    bool hangUp = false;
    // Holds everything received from the worker, so tests can check that the request was exactly
    // "NET2".
    QByteArray request;
    // Optional. When set, each piece advances it by msPerPiece before being written, so the worker
    // sees that time pass on its own clock.
    FakeClock *clock = nullptr;
    int msPerPiece = 0;

    ScanPeer()
    {
        // Port 0 lets the system choose a free local port, which port() reads back.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                request += s->readAll();
                // Answers only once the 4 request bytes are in, so a request split across reads is
                // still answered when complete.
                if (request.size() < 4) return;
                for (const QByteArray &p : pieces) {
                    if (clock) clock->Advance(msPerPiece);
                    s->write(p);
                    s->flush();
                    // Pauses 20 ms of real time between pieces while running the event loop.
                    QTest::qWait(20);
                }
                if (hangUp) s->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return server.serverPort(); }

private:
    QTcpServer server;
};

}  // namespace

class tst_WiFiScan : public QObject {
    Q_OBJECT

private slots:
    // Header rows give tag A1 A2, a 2-byte big-endian payload length, the network count and the
    // status. An empty error means accepted.
    void header_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("error");
        QTest::newRow("good") << kHomeNetHeader << "";
        QTest::newRow("no networks") << Hex("a1a200000006") << "";
        // 0x05dc = 1500 bytes and 0x1e = 30 networks are the largest accepted; the 1501 and 31
        // rows below are one past them.
        QTest::newRow("limits") << Hex("a1a205dc1e06") << "";  // 1500 bytes, 30 networks
        QTest::newRow("tag") << Hex("a1a3000a0106") << "Invalid scan response";
        QTest::newRow("short") << Hex("a1a2000a01") << "Invalid scan response";
        // Status E1 is reported even though length ffff and count 1f would fail the limits, so the
        // status is checked first.
        QTest::newRow("E1 before limits") << Hex("a1a2ffff1fe1") << "Device scan failed";
        QTest::newRow("E2") << Hex("a1a2000000e2") << "Device scan response overflow";
        QTest::newRow("E3") << Hex("a1a2000000e3") << "Invalid device scan data";
        QTest::newRow("count 31") << Hex("a1a2000a1f06") << "Unsupported scan response";
        QTest::newRow("length 1501") << Hex("a1a205dd0106") << "Unsupported scan response";
        // Only status 06 is usable; statuses other than 06 and E1 to E3 are unsupported.
        QTest::newRow("status 7") << Hex("a1a2000a0107") << "Unsupported scan response";
    }
    // CheckScanHeader returns the error text, empty when the 6 bytes are acceptable, and fills h.
    void header()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, error);
        TScanHeader h;
        QCOMPARE(CheckScanHeader(header, h), error);
    }

    // Each record is a length byte, that many SSID bytes as UTF-8, an auth byte and a signed RSSI
    // byte. count and status stand for the header's. Auth 12 in the UTF-8 row is accepted although
    // AuthModeName has no name for it.
    void records_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<TScannedNetwork>>("networks");
        QTest::addColumn<QString>("error");
        using L = QList<TScannedNetwork>;
        QTest::newRow("none") << QByteArray() << 0 << 6 << L{} << "";
        QTest::newRow("HomeNet") << kHomeNetPayload << 1 << 6 << L{{"HomeNet", 3, -60}} << "";
        // 00 | auth 00 | RSSI D0 (-48)
        QTest::newRow("hidden") << Hex("0000d0") << 1 << 6 << L{{"", 0, -48}} << "";
        // 04 "Łąk" (C5 81 C4 85 6B is 5 bytes: length 05) | 07 | FF (-1);
        // 01 "x" | 0C | 00 (0 dBm is allowed)
        QTest::newRow("two, utf-8") << Hex("05c581c4856b07ff") + Hex("01") + "x" + Hex("0c00")
                                    << 2 << 6 << L{{QStringLiteral("Łąk"), 7, -1}, {"x", 12, 0}}
                                    << "";
        // With the -127 and +1 rows, this sets RSSI within -127 to 0, so 0x80 = -128 and 0x01 = +1
        // are refused.
        QTest::newRow("rssi -128") << Hex("01") + "a" + Hex("0380") << 1 << 6 << L{}
                                   << "Invalid RSSI";
        QTest::newRow("rssi +1") << Hex("01") + "a" + Hex("0301") << 1 << 6 << L{}
                                 << "Invalid RSSI";
        QTest::newRow("rssi -127") << Hex("01") + "a" + Hex("0381") << 1 << 6
                                   << L{{"a", 3, -127}} << "";
        // Bytes left over after the announced number of records are an error, not ignored.
        QTest::newRow("one byte too many") << kHomeNetPayload + Hex("00") << 1 << 6 << L{}
                                           << "Unexpected scan data";
        // c3 28 is not valid UTF-8, so the SSID is refused rather than repaired.
        QTest::newRow("not utf-8") << Hex("02c3280300") << 1 << 6 << L{}
                                   << "Invalid SSID encoding";
        // 0x21 = 33 bytes is one past the 32-byte limit that the next row accepts, where f0 is
        // -16.
        QTest::newRow("ssid 33") << Hex("21") + QByteArray(33, 'a') + Hex("0300") << 1 << 6
                                 << L{} << "SSID too long";
        QTest::newRow("ssid 32") << Hex("20") + QByteArray(32, 'a') + Hex("03f0") << 1 << 6
                                 << L{{QString(32, u'a'), 3, -16}} << "";
        // With count 2 and one record, running out of bytes is an incomplete record, as are the
        // cut SSID and the missing RSSI below.
        QTest::newRow("second record missing") << kHomeNetPayload << 2 << 6 << L{}
                                               << "Incomplete network record";
        QTest::newRow("record cut") << Hex("05") + "abcd" + Hex("03") << 1 << 6 << L{}
                                    << "Incomplete network record";
        QTest::newRow("rssi missing") << Hex("01") + "a" + Hex("03") << 1 << 6 << L{}
                                      << "Incomplete network record";
        // ParseScanRecords checks count, status and payload size itself and refuses them with its
        // own text, not CheckScanHeader's.
        QTest::newRow("count 31") << QByteArray() << 31 << 6 << L{} << "Invalid scan header";
        QTest::newRow("status 5") << QByteArray() << 0 << 5 << L{} << "Invalid scan header";
        QTest::newRow("payload 1501") << QByteArray(1501, '\0') << 0 << 6 << L{}
                                      << "Invalid scan header";
    }
    // got is copied into a QList so the row's expected list can be compared with it.
    void records()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, count);
        QFETCH(int, status);
        QFETCH(QList<TScannedNetwork>, networks);
        QFETCH(QString, error);
        try {
            const auto got = ParseScanRecords(payload, count, status);
            QVERIFY2(error.isEmpty(), "expected a refusal");
            QCOMPARE(QList<TScannedNetwork>(got.begin(), got.end()), networks);
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    // Codes 0 to 9 have names. Any other code, up to 255, is shown as "AUTH" and its number.
    void authNames()
    {
        const char *names[] = {"OPEN",     "WEP",      "WPA-PSK",   "WPA2-PSK", "WPA/WPA2",
                               "WPA2-EAP", "WPA3-PSK", "WPA2/WPA3", "WAPI",     "OWE"};
        for (int i = 0; i < 10; ++i) QCOMPARE(AuthModeName(i), QString::fromLatin1(names[i]));
        QCOMPARE(AuthModeName(10), QStringLiteral("AUTH 10"));
        QCOMPARE(AuthModeName(255), QStringLiteral("AUTH 255"));
    }

    // The rows fix the length at 1 to 30 characters and refuse quote, backslash, tab and non-ASCII
    // letters, while space and tilde pass.
    void supportedSsid_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("supported");
        QTest::newRow("plain") << "HomeNet" << true;
        QTest::newRow("30") << QString(30, u'a') << true;
        QTest::newRow("31") << QString(31, u'a') << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space and tilde") << "My Net~" << true;
        QTest::newRow("quote") << "My\"Net" << false;
        QTest::newRow("backslash") << "My\\Net" << false;
        QTest::newRow("polish") << QStringLiteral("Łąka") << false;
        QTest::newRow("tab") << "My\tNet" << false;
    }
    void supportedSsid()
    {
        QFETCH(QString, ssid);
        QFETCH(bool, supported);
        QCOMPARE(IsSupportedSSID(ssid), supported);
    }

    // Each row scripts the peer's pieces and whether it hangs up afterwards. It also gives the
    // network count and error text expected from the worker.
    void worker_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<int>("networks");
        QTest::addColumn<QString>("error");
        using P = QList<QByteArray>;
        // The header is split after 3 bytes, and its rest shares a piece with the payload's first
        // 4 bytes, so the worker must assemble both across reads.
        QTest::newRow("HomeNet in pieces")
            << P{kHomeNetHeader.left(3), kHomeNetHeader.mid(3) + kHomeNetPayload.left(4),
                 kHomeNetPayload.mid(4)}
            << false << 1 << "";
        QTest::newRow("no networks") << P{Hex("a1a200000006")} << false << 0 << "";
        // The peer sends only the header, and the worker must stop on it without waiting for the
        // 10 payload bytes.
        QTest::newRow("count 31, payload never read") << P{Hex("a1a2000a1f06")} << false << 0
                                                      << "Unsupported scan response";
        QTest::newRow("device failure") << P{Hex("a1a2000000e1")} << false << 0
                                        << "Device scan failed";
        QTest::newRow("bad record") << P{kHomeNetHeader, Hex("07") + "HomeNet" + Hex("0380")}
                                    << false << 0 << "Invalid RSSI";
        // The peer sends the header and 5 of the 10 payload bytes, then hangs up. This is reported
        // as a disconnect, not a timeout.
        QTest::newRow("hang-up mid payload") << P{kHomeNetHeader, kHomeNetPayload.left(5)} << true
                                             << 0 << "Device disconnected during scan";
    }
    // The worker runs in its own thread. QTRY keeps the main event loop running so the peer, which
    // lives here, can answer.
    void worker()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, hangUp);
        QFETCH(int, networks);
        QFETCH(QString, error);
        ScanPeer peer;
        peer.pieces = pieces;
        peer.hangUp = hangUp;
        FakeClock clock;
        TWiFiScanWorker w("127.0.0.1", peer.port(), clock);
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.isFinished(), 10000);
        // The request must be exactly the four bytes "NET2", nothing more.
        QCOMPARE(peer.request, QByteArray("NET2"));
        QCOMPARE(w.ErrorText, error);
        QVERIFY(!w.Cancelled);
        QCOMPARE(w.Networks.size(), networks);
        if (networks == 1) QCOMPARE(w.Networks[0], (TScannedNetwork{"HomeNet", 3, -60}));
    }

    // The 25 s count from the start of the scan and cover everything: a controller that keeps
    // sending, a byte at a time, is cut off once they have passed.
    void slowPeer_data()
    {
        // Header and payload become 16 one-byte pieces, each preceded by msPerByte on the fake
        // clock. At 1000 ms the last byte lands at 16 s.
        QTest::addColumn<int>("msPerByte");
        QTest::addColumn<int>("networks");
        QTest::addColumn<QString>("error");
        // 16 bytes in all: 6 of the header, 10 of the payload
        QTest::newRow("a byte a second: whole after 16 s") << 1000 << 1 << "";
        // At 2000 ms a byte, the 13th byte comes at 26 s, past 25 s, so the scan times out before
        // the payload is whole.
        QTest::newRow("a byte every 2 s: 32 s") << 2000 << 0 << "Scan timed out";
    }
    void slowPeer()
    {
        QFETCH(int, msPerByte);
        QFETCH(int, networks);
        QFETCH(QString, error);
        ScanPeer peer;
        for (const char b : kHomeNetHeader + kHomeNetPayload) peer.pieces.append(QByteArray(1, b));
        FakeClock clock;
        peer.clock = &clock;
        peer.msPerPiece = msPerByte;
        TWiFiScanWorker w("127.0.0.1", peer.port(), clock);
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.isFinished(), 10000);
        QCOMPARE(w.ErrorText, error);
        QCOMPARE(w.Networks.size(), networks);
    }

    // The peer sends the header and then nothing. The loop moves the fake clock 1 s per 20 ms of
    // real time until the worker gives up.
    void silentPeerTimesOut()
    {
        ScanPeer peer;
        peer.pieces = {kHomeNetHeader};  // header, then nothing
        FakeClock clock;
        TWiFiScanWorker w("127.0.0.1", peer.port(), clock);
        w.start();
        while (!w.isFinished()) {
            QTest::qWait(20);
            clock.Advance(1000);
        }
        QCOMPARE(w.ErrorText, QStringLiteral("Scan timed out"));
        QVERIFY(!w.Cancelled);
        QVERIFY(w.Networks.isEmpty());
        // The timeout fires only once the fake clock has reached 25 s.
        QVERIFY(clock.MonotonicMs() >= 25000);
    }

    // Waits until the whole request has arrived, so the interruption comes while the worker waits
    // for a reply that never comes.
    void cancelWhileWaiting()
    {
        ScanPeer peer;  // never answers
        FakeClock clock;
        TWiFiScanWorker w("127.0.0.1", peer.port(), clock);
        w.start();
        QTRY_VERIFY(peer.request.size() == 4);
        w.requestInterruption();
        QTRY_VERIFY_WITH_TIMEOUT(w.isFinished(), 5000);
        QVERIFY(w.Cancelled);
        QVERIFY(w.Networks.isEmpty());
    }

    // The server is destroyed at the end of the block, leaving a local port with nobody listening.
    // Only a non-empty error is required, not its text.
    void nobodyListening()
    {
        quint16 port;
        {
            QTcpServer s;
            s.listen(QHostAddress::LocalHost, 0);
            port = s.serverPort();
        }
        FakeClock clock;
        TWiFiScanWorker w("127.0.0.1", port, clock);
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.isFinished(), 10000);
        QVERIFY(!w.ErrorText.isEmpty());
        QVERIFY(!w.Cancelled);
    }
};

// This gives a core application with an event loop. The moc include is needed because the Q_OBJECT
// class lives in this .cpp.
QTEST_GUILESS_MAIN(tst_WiFiScan)
#include "tst_WiFiScan.moc"
