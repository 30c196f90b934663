// ctest-labels: device
// The framed firmware upload: CRC-32, frames and acknowledgements, and whole uploads against
// the fake Wi-Fi module on loopback, with its scripted faults.
#include "setup/FirmwareUploadV2.h"
#include "support/FakeClock.h"
#include "support/FakeWiFiModule.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <stdexcept>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::FakeWiFiModule;

// Registers Script with the meta-type system. QTest::addColumn and QFETCH need this to use it as a
// data column.
Q_DECLARE_METATYPE(FakeWiFiModule::Script)

namespace {

// Turns hex text into raw bytes for expected frames and scripted bytes.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// An image whose bytes differ from block to block: 3 whole blocks and a last block of 17.
QByteArray Image(int size = 3 * 256 + 17)
{
    QByteArray b(size, '\0');
    // Adding the block index i / 256 makes the same position differ between blocks. Byte 0 is 0,
    // while byte 256 is (1792 + 1) & 0xFF = 1. A block written at the wrong offset therefore
    // changes the received image.
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

// Sends `image` block by block; the error text, empty on success.
QString Upload(TFirmwareUploadV2 &up, const QByteArray &image)
{
    // Runs Start, every block and Finish. The first std::runtime_error ends the upload and its
    // what() text is returned, so every test compares a single string, empty on success.
    try {
        up.Start(quint32(image.size()));
        for (int pos = 0; pos < image.size(); pos += 256)
            up.SendBlock(image.constData() + pos, int(qMin<qsizetype>(256, image.size() - pos)));
        up.Finish();
        return {};
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
}

// An acknowledgement with a correct CRC: "U2AK" | session | next | status | CRC.
QByteArray Ack(quint32 session, quint32 next, quint32 status)
{
    // 20 bytes in all: the 4-byte tag, then 16 zero bytes that the PutLE32 calls fill in.
    QByteArray a = "U2AK" + QByteArray(16, '\0');
    PutLE32(a, 4, session);
    PutLE32(a, 8, next);
    PutLE32(a, 12, status);
    // The CRC covers bytes 0..15 and is stored little-endian at 16, completing the 20 bytes.
    PutLE32(a, 16, Crc32(a.constData(), 16));
    return a;
}

}  // namespace

class tst_FirmwareUploadV2 : public QObject {
    Q_OBJECT

private slots:
    void crc32()
    {
        // 0xCBF43926 is the well-known check value of the common reflected CRC-32 over these nine
        // digits. The empty input gives 0.
        QCOMPARE(Crc32(QByteArray("123456789")), 0xCBF43926u);
        QCOMPARE(Crc32(QByteArray()), 0u);
        QCOMPARE(Crc32(QByteArray("a")), 0xE8B7BE43u);
        QCOMPARE(Crc32(QByteArray(32, '\0')), 0x190A55ADu);
    }

    void littleEndian()
    {
        QByteArray b(6, '\0');
        // Least significant byte first: 0x12345678 becomes 78 56 34 12 in bytes 1..4, and bytes 0
        // and 5 stay zero.
        PutLE32(b, 1, 0x12345678u);
        QCOMPARE(b, Hex("007856341200"));
        QCOMPARE(GetLE32(b, 1), 0x12345678u);
        // Writes bytes 4 and 5, replacing the 12 that PutLE32 left in byte 4.
        PutLE16(b, 4, 0xBEEF);
        QCOMPARE(b, Hex("00785634efbe"));
        // All four bytes at 0xFF read back as the full unsigned value.
        QCOMPARE(GetLE32(Hex("ffffffff"), 0), 0xFFFFFFFFu);
    }

    void requestFrame()
    {
        // "U2BL" | session 04 03 02 01 | offset 00 01 00 00 | count 11 00 | cmd 02 | 00 | data
        const QByteArray data = Image(17);
        const QByteArray f = BuildUploadFrame(0x01020304u, TUploadCommand::Block, 0x100,
                                              data.constData(), 17);
        // 16-byte header, 256-byte data area and 4-byte CRC: 16 + 256 + 4 = 276 bytes, whatever
        // the data count.
        QCOMPARE(f.size(), 276);
        QCOMPARE(f.left(16).toHex(' '), (QByteArray("U2BL") + Hex("04030201000100001100") +
                                         Hex("0200")).toHex(' '));
        QCOMPARE(f.mid(16, 17), data);
        // The 17 data bytes plus 239 zeros fill the fixed 256-byte data area.
        QCOMPARE(f.mid(33, 239), QByteArray(239, '\0'));
        // The CRC covers every byte before it, 0..271.
        QCOMPARE(GetLE32(f, 272), Crc32(f.constData(), 272));

        // start: total in the offset field, no data
        const QByteArray s = BuildUploadFrame(7, TUploadCommand::Start, 5000, nullptr, 0);
        // 5000 is 0x1388, so the offset field holds 88 13 00 00 in little-endian order.
        QCOMPARE(s.left(16).toHex(' '),
                 (QByteArray("U2BL") + Hex("0700000088130000000001 00")).toHex(' '));
        QCOMPARE(s.mid(16, 256), QByteArray(256, '\0'));
    }

    void acknowledgement_data()
    {
        QTest::addColumn<QByteArray>("ack");
        QTest::addColumn<qint64>("next");  // -1: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("good") << Ack(9, 512, 0) << qint64(512) << "";
        // Only exactly 20 bytes are accepted. Both one byte short and one byte over get the same
        // refusal.
        QTest::newRow("19 bytes") << Ack(9, 512, 0).left(19) << qint64(-1)
                                  << "Invalid upload acknowledgement";
        QTest::newRow("21 bytes") << Ack(9, 512, 0) + "x" << qint64(-1)
                                  << "Invalid upload acknowledgement";
        QByteArray tag = Ack(9, 512, 0);
        // The tag becomes "U2AL" while the rest, CRC included, stays valid.
        tag[3] = 'L';
        QTest::newRow("tag") << tag << qint64(-1) << "Invalid upload acknowledgement";
        QByteArray crc = Ack(9, 512, 0);
        // Flips the lowest bit of byte 19, the top byte of the little-endian CRC.
        crc[19] = char(crc[19] ^ 0x01);
        QTest::newRow("crc") << crc << qint64(-1) << "Upload acknowledgement CRC/session mismatch";
        // Session 10 differs from the 9 that acknowledgement() passes to ParseUploadAck. It gets
        // the same message as a CRC failure.
        QTest::newRow("session") << Ack(10, 512, 0) << qint64(-1)
                                 << "Upload acknowledgement CRC/session mismatch";
        QTest::newRow("status 3") << Ack(9, 512, 3) << qint64(-1) << "ESP upload status 3";
        // The status is printed as a signed number, so 0xFFFFFFFF appears as -1.
        QTest::newRow("status -1") << Ack(9, 512, 0xFFFFFFFF) << qint64(-1)
                                   << "ESP upload status -1";
    }
    void acknowledgement()
    {
        QFETCH(QByteArray, ack);
        QFETCH(qint64, next);
        QFETCH(QString, error);
        try {
            // An accepted acknowledgement returns the next offset. A refused one throws before
            // QCOMPARE, so only the error text is compared.
            QCOMPARE(qint64(ParseUploadAck(ack, 9)), next);
            QVERIFY(error.isEmpty());
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void cleanUpload()
    {
        FakeWiFiModule module;
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, module.UploadPort(), module.StatusPort());
        // Detect opens the connection and reads the greeting. Every test here calls it before
        // Start.
        QVERIFY(up.Detect());
        const QByteArray image = Image();
        QCOMPARE(Upload(up, image), QString());
        QCOMPARE(module.Image(), image);
        // One block per 256 bytes at increasing offsets. The last one at 768 carries 17 bytes and
        // ends at 785.
        QCOMPARE(module.BlockOffsets(), (QList<quint32>{0, 256, 512, 768}));
        QCOMPARE(module.BlockLengths(), (QList<int>{256, 256, 256, 17}));
        QCOMPARE(module.Finishes(), 1);
        // A single connection: the blocks and the finish all go over the connection Detect opened.
        QCOMPARE(module.Connections(), 1);
        // The offset ends at the image size, 785 with the default image.
        QCOMPARE(up.Offset(), quint32(image.size()));
        QVERIFY(up.Session() != 0);
    }

    void recovery_data()
    {
        QTest::addColumn<qint64>("loseAckAt");
        QTest::addColumn<qint64>("hangUpAt");
        QTest::addColumn<qint64>("wrongAckAt");
        QTest::addColumn<QList<quint32>>("offsets");
        // The lost acknowledgement: the re-start says the block arrived, so it is not sent again.
        QTest::newRow("lost acknowledgement") << qint64(256) << qint64(-1) << qint64(-1)
                                              << QList<quint32>{0, 256, 512, 768};
        // Hang-up before the block was taken: the re-start says where it stands, block resent.
        QTest::newRow("disconnect mid-upload") << qint64(-1) << qint64(512) << qint64(-1)
                                               << QList<quint32>{0, 256, 512, 512, 768};
        // The block was taken but acknowledged with its own offset: the re-start settles it.
        QTest::newRow("wrong block acknowledgement") << qint64(-1) << qint64(-1) << qint64(768)
                                                     << QList<quint32>{0, 256, 512, 768};
    }
    void recovery()
    {
        QFETCH(qint64, loseAckAt);
        QFETCH(qint64, hangUpAt);
        QFETCH(qint64, wrongAckAt);
        QFETCH(QList<quint32>, offsets);
        FakeWiFiModule::Script script;
        script.loseAckAt = loseAckAt;
        script.hangUpAt = hangUpAt;
        script.wrongAckAt = wrongAckAt;
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, module.UploadPort(), module.StatusPort());
        QVERIFY(up.Detect());
        const QByteArray image = Image();
        QCOMPARE(Upload(up, image), QString());
        QCOMPARE(module.Image(), image);
        // Offset 512 appears twice only when the module hung up before taking that block. In the
        // other rows no block is sent twice.
        QCOMPARE(module.BlockOffsets(), offsets);
        // The scripted fault costs exactly one reconnect.
        QCOMPARE(module.Connections(), 2);
        QVERIFY(clock.Elapsed() <= 1000);  // one pause before the reconnect
    }

    void failures_data()
    {
        QTest::addColumn<FakeWiFiModule::Script>("script");
        QTest::addColumn<QString>("error");
        // The pause that reaches the end of the window leaves no time for one more attempt, so
        // the last error is the deadline's; the first error names what went wrong.
        FakeWiFiModule::Script wrongOffset;
        // With the acknowledgement for 256 lost and every re-start answer shifted by 1, no
        // reconnect settles where the upload stands. The first error stays the closed connection.
        wrongOffset.loseAckAt = 256;
        wrongOffset.restartOffsetDelta = 1;
        QTest::newRow("re-start with a wrong offset")
            << wrongOffset
            << "Block at 256 failed: Connection closed; last error: Upload recovery deadline "
               "exceeded";
        FakeWiFiModule::Script status;
        // The module refuses the very first block with status 3, on every attempt.
        status.statusAt = 0;
        QTest::newRow("status 3") << status
                                  << "Block at 0 failed: ESP upload status 3; last error: "
                                     "Upload recovery deadline exceeded";
        FakeWiFiModule::Script crc;
        crc.badCrcAt = 512;
        QTest::newRow("bad acknowledgement CRC")
            << crc
            << "Block at 512 failed: Upload acknowledgement CRC/session mismatch; last error: "
               "Upload recovery deadline exceeded";
        FakeWiFiModule::Script noTransition;
        // Bytes after the finish that are not the expected transition. The error carries no "Block
        // at" prefix because all blocks were already accepted.
        noTransition.transition = Hex("aa45");
        QTest::newRow("AA 45 after finish") << noTransition << "Missing programming transition";
        FakeWiFiModule::Script silent;
        // No transition bytes and a closed connection give the same message as wrong bytes.
        silent.transition.clear();
        silent.hangUpAfterFinish = true;
        QTest::newRow("hang-up after finish") << silent << "Missing programming transition";
    }
    void failures()
    {
        QFETCH(FakeWiFiModule::Script, script);
        QFETCH(QString, error);
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, module.UploadPort(), module.StatusPort());
        // Shortens the recovery window to 3000 ms of fake time, so the failing rows end quickly.
        up.SetRecoveryWindowMs(3000);
        QVERIFY(up.Detect());
        QCOMPARE(Upload(up, Image()), error);
        // Only block failures are retried within the window. The finish-stage rows fail at once,
        // without reconnecting.
        if (error.startsWith("Block at")) {
            QVERIFY(clock.Elapsed() >= 3000);
            QVERIFY(module.Connections() >= 3);  // kept trying within the window
        }
    }

    void detect_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<bool>("detected");
        // Only the exact name followed by LF or CRLF is accepted. Another version, extra text or a
        // missing line end are refused.
        QTest::newRow("v2") << QByteArray("VTR-UPLOAD-2\n") << true;
        QTest::newRow("v2 crlf") << QByteArray("VTR-UPLOAD-2\r\n") << true;
        QTest::newRow("v3") << QByteArray("VTR-UPLOAD-3\r\n") << false;
        QTest::newRow("trailing text") << QByteArray("VTR-UPLOAD-2x\n") << false;
        QTest::newRow("no line end") << QByteArray("VTR-UPLOAD-2") << false;
    }
    void detect()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(bool, detected);
        FakeWiFiModule::Script script;
        script.greeting = greeting;
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, module.UploadPort(), module.StatusPort());
        QCOMPARE(up.Detect(), detected);
        // The socket stays connected only after a successful Detect. After a refusal it is no
        // longer connected.
        QCOMPARE(client.state() == QAbstractSocket::ConnectedState, detected);
    }

    // A greeting line that never ends is refused as soon as it is longer than the greeting, and
    // what the client takes from the peer stays near that: nothing gathers for the whole wait.
    void detectRefusesAnEndlessGreeting()
    {
        FakeWiFiModule::Script script;
        script.greeting = "VTR-UPLOAD-2";
        script.greetingWithoutEnd = true;
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, module.UploadPort(), module.StatusPort());
        QVERIFY(!up.Detect());
        // The bound is loose: far less than this is read once the line grows past the greeting's
        // length. The count is printed if it fails.
        QVERIFY2(module.GreetingBytesSent() < 32 * 1024 * 1024, qPrintable(QString::number(module.GreetingBytesSent())));
    }

    void detectWithNobodyListening()
    {
        // The port comes from a server destroyed at the end of the block, so nothing listens when
        // Detect tries it. The same port serves as both upload and status port.
        quint16 port;
        {
            QTcpServer s;
            s.listen(QHostAddress::LocalHost, 0);
            port = s.serverPort();
        }
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, port, port);
        QVERIFY(!up.Detect());
    }

    void queryProgress_data()
    {
        QTest::addColumn<FakeWiFiModule::Script>("script");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("state");
        FakeWiFiModule::Script good;
        good.statusPercent = 40;
        good.statusState = 2;
        QTest::newRow("programming 40%") << good << true << 40 << 2;
        FakeWiFiModule::Script crc = good;
        crc.statusBadCrc = true;
        // For a bad CRC and for another session, both outputs read 0, overwriting the -1 set
        // before the call.
        QTest::newRow("bad CRC") << crc << false << 0 << 0;
        FakeWiFiModule::Script session = good;
        session.statusSessionDelta = 1;
        QTest::newRow("another session") << session << false << 0 << 0;
        FakeWiFiModule::Script percent = good;
        percent.statusPercent = 101;
        // Percent 101 and state 5 are refused, yet the parsed values are still written out. The
        // range checks therefore come after parsing.
        QTest::newRow("percent 101") << percent << false << 101 << 2;
        FakeWiFiModule::Script state = good;
        state.statusState = 5;
        QTest::newRow("state 5") << state << false << 40 << 5;
        // Never silent for long, but the whole reply would take 2 s: the 1000 ms count from the
        // query, not from the last byte.
        FakeWiFiModule::Script slow = good;
        // With 100 ms between bytes no single wait is long. Only a limit counted from the query
        // can refuse this reply.
        slow.statusTrickleMs = 100;
        QTest::newRow("a byte every 100 ms") << slow << false << 0 << 0;
    }
    void queryProgress()
    {
        QFETCH(FakeWiFiModule::Script, script);
        QFETCH(bool, valid);
        QFETCH(int, percent);
        QFETCH(int, state);
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, module.UploadPort(), module.StatusPort());
        QVERIFY(up.Detect());
        // Start gives the upload a session, and the status reply is checked against it. The
        // "another session" row depends on this.
        up.Start(100);
        // Set to -1 so the comparisons show whether QueryProgress wrote both outputs. Every row
        // expects them overwritten.
        int p = -1, s = -1;
        QCOMPARE(up.QueryProgress(p, s), valid);
        QCOMPARE(p, percent);
        QCOMPARE(s, state);
    }
};

QTEST_GUILESS_MAIN(tst_FirmwareUploadV2)
#include "tst_FirmwareUploadV2.moc"
