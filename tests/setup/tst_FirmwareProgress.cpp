// ctest-labels: device
// Intel HEX check (files from GNU objcopy and hand-made records), progress frames, the older
// upload protocol and the wait for the programming result, against the fake Wi-Fi module.
#include "setup/FirmwareProgress.h"
#include "setup/FirmwareUploadV2.h"
#include "support/FakeClock.h"
#include "support/FakeWiFiModule.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::FakeWiFiModule;

namespace {

// Takes a hex string without spaces; unlike the other test file's helper, it does not strip
// blanks.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// Byte i is (i * 13 + 5) & 0xFF, for example 05, 12, 1F for i = 0, 1, 2. The image is therefore
// not constant, and a misplaced or dropped block shows up when images are compared.
QByteArray Pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 13 + 5) & 0xFF);
    return b;
}

}  // namespace

// Covers Intel HEX validation from objcopy files and from hand-written text, progress frame
// detection, the older block upload and the wait for the programming result. The network cases
// talk to FakeWiFiModule over localhost, with time kept by FakeClock.
class tst_FirmwareProgress : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Converts `size` bytes placed at `address` with GNU objcopy; the path of the HEX file.
    QString Objcopy(int size, quint32 address)
    {
        // File names carry the size and the hex address, so each data row writes its own pair of
        // files in the shared temporary directory; the .hex path swaps the .bin extension.
        const QString bin = dir.filePath(QStringLiteral("image-%1-%2.bin").arg(size).arg(address, 0, 16));
        const QString hex = bin.chopped(4) + ".hex";
        QFile f(bin);
        // Any failure returns an empty path, which makes the caller's QVERIFY2 report that objcopy
        // is unavailable.
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(Pattern(size));
        f.close();
        QProcess p;
        // --change-addresses moves the binary from address 0 to the row's address, given as eight
        // hex digits, so the records cover address to address + size - 1.
        p.start("objcopy", {"-I", "binary", "-O", "ihex", "--change-addresses",
                            QStringLiteral("0x%1").arg(address, 8, 16, QLatin1Char('0')), bin, hex});
        // Waits up to 30 s and accepts only a normal exit with code 0.
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return {};
        return hex;
    }

private slots:
    // The directory holds every file written by Objcopy and is the base for missingFile's path;
    // all later slots depend on it.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // An empty error string means the file must pass; otherwise the message must match exactly.
    void objcopyFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("16000 bytes at flash start") << 16000 << 0x08000000u << "";
        // 0x4000 bytes from 0x08000000 end at 0x08003FFF, the last byte before protected sector 1
        // at 0x08004000.
        QTest::newRow("exactly up to the sector") << 0x4000 << 0x08000000u << "";
        // 0x08008000 is already past sector 1, so that sector ends no later than 0x08007FFF.
        QTest::newRow("64 KB after the sector") << 0x10000 << 0x08008000u << "";
        // 0x7FFF bytes from 0x08078001 end at 0x0807FFFF, the last accepted flash address.
        QTest::newRow("odd size up to flash end") << 0x7FFF << 0x08078001u << "";
        // 16-byte records; line 1 is the linear address, the record of 0x4000 is line 1026
        QTest::newRow("64 KB over the sector") << 0x10000 << 0x08000000u
            << "Firmware attempts to write protected EEPROM sector 1 at line 1026: "
               "08004000-0800400f.";
        // 0x08078000 + 0x8000 = 0x08080000: the next linear address record, then outside
        QTest::newRow("past flash end") << 0x8010 << 0x08078000u
            << "Address outside STM32F412RET6 flash at line 2051: 08080000.";
    }
    void objcopyFiles()
    {
        QFETCH(int, size);
        QFETCH(quint32, address);
        QFETCH(QString, error);
        const QString hex = Objcopy(size, address);
        QVERIFY2(!hex.isEmpty(), "objcopy (binutils) must be installed and work");
        QString got;
        // The return value and the message are checked together, so a passing file must also leave
        // the message empty.
        QCOMPARE(ValidateIntelHexFile(hex, got), error.isEmpty());
        QCOMPARE(got, error);
    }

    // Hand-written records reach each error message. Line numbers count every line of the text,
    // blank ones included, and the errors carry addresses in lower-case hex.
    void records_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // :LL AAAA TT DD.. CC   (CC = two's complement of the byte sum)
        const QByteArray lin0800 = ":020000040800F2\n";  // 02+04+08 = 0E -> F2
        const QByteArray data4 = ":0400000001020304F2\n";  // 04+01+02+03+04 = 0E -> F2
        const QByteArray eof = ":00000001FF\n";
        QTest::newRow("minimal") << lin0800 + data4 + eof << "";
        // Leading spaces, CRLF endings, blank lines and lower-case hex digits are all accepted.
        QTest::newRow("crlf, blanks, lower case")
            << "\r\n  " + lin0800.trimmed() + "  \r\n\r\n:0400000001020304f2\r\n" + eof << "";
        // A UTF-8 byte order mark before the first record is skipped.
        QTest::newRow("utf-8 mark") << "\xEF\xBB\xBF" + lin0800 + data4 + eof << "";
        // A lone CR also ends a line.
        QTest::newRow("cr only") << lin0800.trimmed() + "\r" + data4.trimmed() + "\r" + eof << "";
        // 10 3FF0 00 + 16 zeros: 10+3F+F0 = 13F -> C1; ends at 08003FFF
        QTest::newRow("ends just before the sector")
            << lin0800 + ":103FF00000000000000000000000000000000000C1\n" + eof << "";
        // 10 3FF1 00: 10+3F+F1 = 140 -> C0; ends at 08004000
        QTest::newRow("touches the sector")
            << lin0800 + ":103FF10000000000000000000000000000000000C0\n" + eof
            << "Firmware attempts to write protected EEPROM sector 1 at line 2: "
               "08003ff1-08004000.";
        // 01 4000 00 55: 01+40+55 = 96 -> 6A
        QTest::newRow("in the sector") << lin0800 + ":01400000556A\n" + eof
            << "Firmware attempts to write protected EEPROM sector 1 at line 2: "
               "08004000-08004000.";
        // 01 8000 00 55: 01+80+55 = D6 -> 2A; 08008000 is past the sector
        QTest::newRow("after the sector") << lin0800 + ":01800000552A\n" + eof << "";
        // linear 0808: 02+04+08+08 = 16 -> EA; 01 0000 00 11: 12 -> EE
        QTest::newRow("linear 0808") << ":020000040808EA\n:0100000011EE\n" + eof
            << "Address outside STM32F412RET6 flash at line 2: 08080000.";
        // linear 0807: 15 -> EB; 02 FFFF 00 AA BB: 02+FF+FF+AA+BB = 265 -> 9B; ends at 08080000
        QTest::newRow("runs past flash end") << ":020000040807EB\n:02FFFF00AABB9B\n" + eof
            << "Address outside STM32F412RET6 flash at line 2: 0807ffff.";
        // With no extended address record the base is 0, so data4 lands at 00000000, outside
        // flash.
        QTest::newRow("no base") << data4 + eof
            << "Address outside STM32F412RET6 flash at line 1: 00000000.";
        // segment 0800 -> base 8000: 02+02+08 = 0C -> F4
        QTest::newRow("segment base is outside") << ":020000020800F4\n" + data4 + eof
            << "Address outside STM32F412RET6 flash at line 2: 00008000.";
        // Extended address records need exactly two data bytes; a one-byte segment or linear
        // record is reported as invalid.
        QTest::newRow("segment with 1 byte") << ":0100000200FD\n" + data4 + eof
            << "Invalid extended segment record at line 1.";
        QTest::newRow("linear with 1 byte") << ":0100000408F3\n" + data4 + eof
            << "Invalid extended linear record at line 1.";
        // Types 0 to 5 are handled and type 6 is refused, with its number in the message.
        QTest::newRow("type 6") << lin0800 + ":00000006FA\n" + data4 + eof
            << "Unsupported Intel HEX record type 6 at line 2.";
        // type 5 (start address) and 3: ignored; 04+05+08 = 11 -> EF, 04+03 = 07 -> F9
        QTest::newRow("types 3 and 5") << lin0800 + ":0400000508000000EF\n:0400000300000000F9\n" +
                                              data4 + eof
                                       << "";
        // A zero-length data record is skipped without error; the firmware data still comes from
        // data4.
        QTest::newRow("empty data record ignored") << lin0800 + ":0000000000\n" + data4 + eof
                                                   << "";
        QTest::newRow("checksum") << lin0800 + ":0400000001020304F3\n" + eof
                                  << "Intel HEX checksum error at line 2.";
        // Declared length 05 with only four data bytes present no longer fits the record.
        QTest::newRow("record length") << lin0800 + ":0500000001020304F1\n" + eof
                                       << "Invalid record length at line 2.";
        // ":00000000" holds four bytes, one short of the five in the smallest valid record, the
        // end record ":00000001FF".
        QTest::newRow("four bytes") << lin0800 + ":00000000\n" + eof
                                    << "Intel HEX record is too short at line 2.";
        // Seven hex digits cannot form whole bytes. Like a missing colon, this gives the generic
        // invalid-record message.
        QTest::newRow("even length") << lin0800 + ":0000000\n" + eof
                                     << "Invalid Intel HEX record at line 2.";
        QTest::newRow("no colon") << lin0800 + "0400000001020304F2\n" + eof
                                  << "Invalid Intel HEX record at line 2.";
        QTest::newRow("not hex") << QByteArray(":0G00000001\n") << "Invalid hexadecimal data at line 1.";
        // With an end record but no data, the no-data message is given. The empty row shows this
        // message also wins over a missing end record.
        QTest::newRow("no data") << lin0800 + eof << "Intel HEX file contains no firmware data.";
        QTest::newRow("no end") << lin0800 + data4 << "Intel HEX file has no end-of-file record.";
        QTest::newRow("bad line after end") << lin0800 + data4 + eof + "\n:0400000001020304F3\n"
                                            << "Intel HEX checksum error at line 5.";
        QTest::newRow("empty") << QByteArray() << "Intel HEX file contains no firmware data.";
    }
    void records()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QString got;
        QCOMPARE(ValidateIntelHexText(text, got), error.isEmpty());
        QCOMPARE(got, error);
    }

    // A path that cannot be opened fails with some message; its wording is not checked.
    void missingFile()
    {
        QString error;
        QVERIFY(!ValidateIntelHexFile(dir.filePath("none.hex"), error));
        QVERIFY(!error.isEmpty());
    }

    // A frame is A0 77, a percent byte and a state byte. Each frame found is packed as percent *
    // 10 + state, for example 32 00 is 50 % in state 0, giving 500.
    void progressWindow_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("frames");  // percent * 10 + state of each frame found
        QTest::newRow("one") << Hex("a0773200") << QList<int>{500};
        // The stray 00 and the extra A0 before A0 77 are skipped.
        QTest::newRow("noise before") << Hex("00a0a0773200") << QList<int>{500};
        QTest::newRow("done") << Hex("a0776401") << QList<int>{1001};
        // State 1 is a frame only at 100 %. Percents above 100 and state 3 are not frames, while
        // state 2 (0A 02, giving 102) is accepted below 100 %.
        QTest::newRow("done below 100 is no frame") << Hex("a0776301") << QList<int>{};
        QTest::newRow("percent 101") << Hex("a0776500") << QList<int>{};
        QTest::newRow("state 3") << Hex("a0773203") << QList<int>{};
        QTest::newRow("error") << Hex("a0770a02") << QList<int>{102};
        // Back-to-back frames are both reported, in order.
        QTest::newRow("two in a row") << Hex("a0770a00a0771400") << QList<int>{100, 200};
        // a non-frame whose tail starts a frame: A0 77 A0 77 05 00
        QTest::newRow("overlap") << Hex("a077a0770500") << QList<int>{50};
    }
    void progressWindow()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, frames);
        TProgressFrameWindow w;
        QList<int> got;
        // Bytes are pushed one at a time, as they would arrive from a socket; p and s are read
        // only when Push returns true.
        for (char c : stream) {
            int p = -1, s = -1;
            if (w.Push(quint8(c), p, s)) got.append(p * 10 + s);
        }
        QCOMPARE(got, frames);
    }

    // --- older protocol ---------------------------------------------------------------------

    void legacyUpload()
    {
        // The module answers the end of the upload with a done frame at 100 % (64 01), which the
        // final wait must report as success.
        FakeWiFiModule::Script script;
        script.legacyAfterEnd = Hex("a0776401");
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TLegacyUploadClient legacy(client, "127.0.0.1", module.LegacyPort(), clock);
        legacy.SetupTCPClient();
        // SetupTCPClient connects to the module's legacy port before any data is sent.
        QVERIFY(legacy.WifiConnected());
        // "FUPD" = 46 55 50 44: XOR 07
        QVERIFY2(legacy.SendDataTCPClient("FUPD", 2, 5000), qPrintable(legacy.LastError()));
        const QByteArray image = Pattern(300);
        QByteArray block = image.left(256);
        QVERIFY2(legacy.SendDataTCPClient(block, 2, 10000), qPrintable(legacy.LastError()));
        // 300 = 256 + 44, so the second block carries the last 44 image bytes plus 212 zero bytes
        // that keep it 256 bytes long.
        block = image.mid(256) + QByteArray(256 - 44, '\0');
        QVERIFY2(legacy.SendDataTCPClient(block, 2, 10000), qPrintable(legacy.LastError()));
        // Bytes 1A 5C end the upload. Afterwards the module must have recorded the header, the
        // padded image and the end.
        QVERIFY(legacy.SendDataTCPClient(Hex("1a5c"), 2, 60000));
        QCOMPARE(module.LegacyHeader(), QByteArray("FUPD"));
        QCOMPARE(module.LegacyImage(), image + QByteArray(256 - 44, '\0'));
        QVERIFY(module.LegacyEnded());
        // Empty query and display callbacks are accepted; the done frame sent after the end alone
        // decides the result.
        QCOMPARE(WaitForProgrammingResult(&client, {}, {}, 900000, 2000, 10000, clock),
                 TProgrammingResult::prSuccess);
    }

    void legacyWrongXor()
    {
        FakeWiFiModule::Script script;
        // With legacyWrongXorAt set to 0, the module answers the first block after the header with
        // a wrong checksum.
        script.legacyWrongXorAt = 0;
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TLegacyUploadClient legacy(client, "127.0.0.1", module.LegacyPort(), clock);
        legacy.SetupTCPClient();
        QVERIFY(legacy.SendDataTCPClient("FUPD", 2, 5000));
        QByteArray block(256, '\0');
        block[0] = 0x11;
        block[1] = 0x22;  // XOR 0x33; the module answers 0x33 ^ 0xFF = 0xCC = 204
        QVERIFY(!legacy.SendDataTCPClient(block, 2, 10000));
        // Both checksums appear in decimal: expected 0x33 = 51, received 0xCC = 204.
        QCOMPARE(legacy.LastError(), QStringLiteral("Checksum mismatch! Expected: 51, Received: 204"));
    }

    void legacySilentPeer()
    {
        FakeWiFiModule::Script script;
        // The silent module takes the header but never replies, so the send fails once its 300 ms
        // timeout passes.
        script.legacySilent = true;
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TLegacyUploadClient legacy(client, "127.0.0.1", module.LegacyPort(), clock);
        legacy.SetupTCPClient();
        QVERIFY(!legacy.SendDataTCPClient("FUPD", 2, 300));
        QCOMPARE(legacy.LastError(),
                 QStringLiteral("Error reading from TCP client: Read timed out."));
        // The header was still delivered, even though the reply timed out.
        QCOMPARE(module.LegacyHeader(), QByteArray("FUPD"));
    }

    // A plain QTcpServer stands in for the module so the reply can be chosen byte by byte. The
    // reply is written before the header is sent, so it is already waiting when SendDataTCPClient
    // reads; 07 equals the XOR of FUPD.
    void legacyHeaderAnsweredWrong()
    {
        // A peer that answers "FUPD" with 55 07.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        FakeClock clock;
        QTcpSocket client;
        TLegacyUploadClient legacy(client, "127.0.0.1", server.serverPort(), clock);
        legacy.SetupTCPClient();
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        peer->write(Hex("5507"));
        peer->flush();
        QVERIFY(!legacy.SendDataTCPClient("FUPD", 2, 5000));
        QCOMPARE(legacy.LastError(), QStringLiteral("Invalid response header"));
    }

    void legacyNobodyListening()
    {
        // The server closes when its scope ends, leaving a port that nothing listens on.
        quint16 port;
        {
            QTcpServer s;
            s.listen(QHostAddress::LocalHost, 0);
            port = s.serverPort();
        }
        FakeClock clock;
        QTcpSocket client;
        int notices = 0;
        // The optional callback is called once for each connection attempt.
        TLegacyUploadClient legacy(client, "127.0.0.1", port, clock, [&] { ++notices; });
        // When the last attempt fails, SetupTCPClient throws std::runtime_error and the client
        // stays disconnected.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, legacy.SetupTCPClient());
        QVERIFY(!legacy.WifiConnected());
        // Ten attempts one second apart on the fake clock: the first at 0 s and the last at 9 s,
        // so 9000 ms elapse.
        QCOMPARE(notices, 10);  // at 0, 1, ... 9 s
        QCOMPARE(clock.Elapsed(), 9000);
    }

    // --- programming result -----------------------------------------------------------------

    void programmingResult_data()
    {
        QTest::addColumn<QByteArray>("after");      // bytes after AA 46 on the upload link
        QTest::addColumn<bool>("useQuery");
        QTest::addColumn<quint32>("statusPercent");
        QTest::addColumn<quint32>("statusState");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("shown");       // percent, or -percent-1 when stalled
        // A stray 00, a 50 % progress frame and the 100 % done frame: 50 then 100 are shown, and
        // the result is success.
        QTest::newRow("frames to done") << Hex("00a0773200a0776401") << false << 0u << 2u
                                        << int(TProgrammingResult::prSuccess)
                                        << QList<int>{50, 100};
        // 1E 00 shows 30. The error frame 14 02 repeats the last shown 30 rather than its own 20,
        // and the result is a device error.
        QTest::newRow("frame error") << Hex("a0771e00a0771402") << false << 0u << 2u
                                     << int(TProgrammingResult::prDeviceError)
                                     << QList<int>{30, 30};
        // When querying, 100 % in state 3 counts as success, while state 4 at 60 % counts as a
        // device error.
        QTest::newRow("query done") << QByteArray() << true << 100u << 3u
                                    << int(TProgrammingResult::prSuccess) << QList<int>{100};
        QTest::newRow("query failed") << QByteArray() << true << 60u << 4u
                                      << int(TProgrammingResult::prDeviceError) << QList<int>{60};
        // state 3 below 100 % is progress, not success; then the link goes quiet
        QTest::newRow("query stuck") << QByteArray() << true << 70u << 3u
                                     << int(TProgrammingResult::prUnknown)
                                     << QList<int>{70, 70, -71};
        // With no frames and no query, only a stalled notice at 0 % (shown as -1) appears, and the
        // result stays unknown.
        QTest::newRow("nothing at all") << QByteArray() << false << 0u << 2u
                                        << int(TProgrammingResult::prUnknown) << QList<int>{-1};
    }
    void programmingResult()
    {
        QFETCH(QByteArray, after);
        QFETCH(bool, useQuery);
        QFETCH(quint32, statusPercent);
        QFETCH(quint32, statusState);
        QFETCH(int, result);
        QFETCH(QList<int>, shown);
        FakeWiFiModule::Script script;
        script.afterTransition = after;
        script.hangUpAfterFinish = true;
        script.statusPercent = statusPercent;
        script.statusState = statusState;
        FakeWiFiModule module(script);
        FakeClock clock;
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", clock, module.UploadPort(), module.StatusPort());
        // Detect, Start and Finish run in this order, so the module has passed its transition and
        // the row's bytes follow before the wait begins.
        QVERIFY(up.Detect());
        up.Start(0);
        up.Finish();
        QList<int> got;
        int queries = 0;
        // The wrapper counts calls. For the stuck row, the first two queries reach the module and
        // every later one returns false, so progress stops being answered.
        TProgressQuery query = [&](int &p, int &s) {
            ++queries;
            // the stuck module stops answering progress after its first answer
            if (statusState == 3 && statusPercent < 100 && queries > 2) return false;
            return up.QueryProgress(p, s);
        };
        // An empty TProgressQuery leaves only the frames on the upload link to decide. The display
        // callback records stalled notices as -percent - 1.
        const auto r = WaitForProgrammingResult(
            &client, useQuery ? query : TProgressQuery{},
            [&](int percent, bool stalled) { got.append(stalled ? -percent - 1 : percent); },
            900000, 2000, 10000, clock);
        QCOMPARE(int(r), result);
        QCOMPARE(got, shown);
        // An unknown result is accepted only once the fake clock has run through the whole 900000
        // ms limit.
        if (result == int(TProgrammingResult::prUnknown)) QVERIFY(clock.Elapsed() >= 900000);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication for the socket and process tests, without a GUI.
QTEST_GUILESS_MAIN(tst_FirmwareProgress)
#include "tst_FirmwareProgress.moc"
