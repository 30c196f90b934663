// ctest-labels: device
// The firmware upload job against the loopback Wi-Fi module: the framed protocol to success,
// a block refused in all three attempts, the older port-80 protocol, an unknown result that
// blocks a second upload, the network and file checks; the progress the window is shown.
#include "platform/WiFiSsid.h"
#include "setup/FirmwareUploadJob.h"
#include "support/FakeClock.h"
#include "support/FakeWiFiModule.h"
#include "support/UpdateFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::FakeWiFiModule;
using vantorel::test::FixedSsid;
using vantorel::test::HexImage;

namespace {

// Turns a hex text into raw bytes. The fake module's scripts and replies are given this way.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// Collects what the window would show (English).
class RecordingView final : public IUploadJobView {
public:
    // Only the English side of each text is kept, so every assertion in this file compares English
    // wording.
    void SetStatus(const TBiText &t) override { status << t.en; }
    void SetTransfer(int chunk, int chunks, const TBiText &t) override
    {
        // Overwritten on every call, so it holds the block total from the latest report.
        // `transfer` keeps every block number in order. `transferText` skips calls that carry no
        // text, which is why its first entry is the attempt line and its last the final
        // percentage.
        this->chunks = chunks;
        transfer << chunk;
        if (!t.en.isEmpty()) transferText << t.en;
    }
    // Only the percent is recorded. The sequence is compared whole, so an extra or missing report
    // fails the test.
    void SetProgramming(int percent, const TBiText &) override { programming << percent; }
    void ShowMessage(const TBiText &t, TMessageKind) override { messages << t.en; }
    // Counted rather than answered. Only the LocationOff row of nothingIsSentWhenChecksFail
    // expects exactly one question.
    void AskLocationPermission() override { ++locationQuestions; }
    void SetInfo(const TBiText &t) override { info << t.en; }

    QStringList status, transferText, messages, info;
    QList<int> transfer, programming;
    int chunks = 0;
    int locationQuestions = 0;
};

// What one upload job runs against: the fake module, the clock, the network name and the view.
struct TUploadRig {
    // The module is built from the script, so its scripted faults are in place before the job
    // opens any connection.
    explicit TUploadRig(const FakeWiFiModule::Script &script) : module(script) {}
    FakeWiFiModule module;
    FakeClock clock;
    // Starts on the configuration access point's name, so the job's network check passes and the
    // upload is reached.
    FixedSsid ssid{kConfigAccessPointSsid};
    RecordingView view;
    // Passed to the job by reference and set when the programming result is unknown. A later Run
    // on the same job finds it set and returns Blocked, as unknownResultBlocksASecondUpload shows.
    std::atomic<bool> uncertain{false};
};

}  // namespace

class tst_FirmwareUploadJob : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString file;
    QByteArray image;

    // Points the job at the fake module on loopback. All three ports come from the module, so the
    // older protocol's path goes to the module's LegacyPort rather than a fixed number.
    TDeviceConfig Device(const FakeWiFiModule &module)
    {
        TDeviceConfig d;
        d.host = "127.0.0.1";
        d.port = module.LegacyPort();
        d.uploadPort = module.UploadPort();
        d.statusPort = module.StatusPort();
        return d;
    }

private slots:
    // Runs once before every test slot. The image is written to a single file in the temporary
    // directory, and each test reads that same file.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        image = HexImage(40);  // 1.8 KB: 8 blocks, the last one short
        file = dir.filePath("VT_534.hex");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }

    void framedUploadSucceeds()
    {
        FakeWiFiModule::Script script;
        script.afterTransition = Hex("a0773200a0776401");
        TUploadRig rig(script);
        // The structured binding takes references to the rig's members. The job therefore works on
        // the rig's own module, clock, SSID source, view and flag, and the assertions read those
        // same objects.
        auto &[module, clock, ssid, view, uncertain] = rig;
        TFirmwareUploadJob job(Device(module), ssid, clock, view, uncertain);
        QCOMPARE(int(job.Run(file)), int(TUploadOutcome::Success));
        QCOMPARE(module.Image(), image);
        QCOMPARE(module.Finishes(), 1);
        QVERIFY(!uncertain);
        // Rounds up to whole blocks. For example, 1800 bytes give (1800 + 255) / 256 = 8 blocks,
        // the last holding 8 bytes.
        const int chunks = int((image.size() + 255) / 256);
        QCOMPARE(view.chunks, chunks);
        // The last block number reported equals the block count, so the numbering the view sees
        // ends at chunks, not chunks - 1.
        QCOMPARE(view.transfer.last(), chunks);
        QCOMPARE(view.transferText.first(), QStringLiteral("Uploading firmware (attempt 1/3)..."));
        QCOMPARE(view.transferText.last(), QStringLiteral("Upload: 100%"));
        // the reset, the status port's first answer (0 %), then the frames
        QCOMPARE(view.programming, QList<int>({0, 0, 50, 100}));
        QCOMPARE(view.messages, QStringList({"Update completed successfully. The device has been restarted."}));
    }

    void refusedBlockFailsAfterThreeAttempts()
    {
        FakeWiFiModule::Script script;
        // The module refuses the block at offset 512 with status 3 on every attempt, so no retry
        // gets past it.
        script.statusAt = 512;
        TUploadRig rig(script);
        auto &[module, clock, ssid, view, uncertain] = rig;
        TFirmwareUploadJob job(Device(module), ssid, clock, view, uncertain);
        QCOMPARE(int(job.Run(file)), int(TUploadOutcome::BlocksFailed));
        QCOMPARE(module.BlockOffsets().count(0), 3);  // every attempt from the start
        // No finish request follows failed blocks. The result is known to be a failure, so the
        // uncertain flag stays clear.
        QCOMPARE(module.Finishes(), 0);
        QVERIFY(!uncertain);
        QCOMPARE(view.messages.size(), 1);
        QVERIFY2(view.messages[0].startsWith("Firmware upload failed after 3 attempts: Block at 512 failed: "
                                             "ESP upload status 3"),
                 qPrintable(view.messages[0]));
        QCOMPARE(view.status.last(), QStringLiteral("Firmware upload error."));
        // One "attempt" line is shown per attempt, matching the three in the final message.
        QCOMPARE(view.transferText.filter("attempt").size(), 3);
    }

    void olderProtocolOnPort80()
    {
        FakeWiFiModule::Script script;
        // This greeting is not the framed protocol's, so the job takes the older exchange on the
        // module's legacy port.
        script.greeting = "VTR-UPLOAD-3\r\n";
        script.legacyAfterEnd = Hex("a0772800a0776401");
        TUploadRig rig(script);
        auto &[module, clock, ssid, view, uncertain] = rig;
        TFirmwareUploadJob job(Device(module), ssid, clock, view, uncertain);
        QCOMPARE(int(job.Run(file)), int(TUploadOutcome::Success));
        QCOMPARE(module.LegacyHeader(), QByteArray("FUPD"));
        QByteArray padded = image;
        // Pads to a multiple of 256. A size of 1800 leaves remainder 8 and gets 248 zero bytes.
        // The outer % 256 makes an exact multiple get 0 bytes instead of 256.
        padded.append(QByteArray((256 - image.size() % 256) % 256, '\0'));
        QCOMPARE(module.LegacyImage(), padded);
        QVERIFY(module.LegacyEnded());
        // Nothing arrived over the framed protocol, so the job used only the older one.
        QCOMPARE(module.Image(), QByteArray());
        QCOMPARE(view.programming, QList<int>({0, 40, 100}));
    }

    void unknownResultBlocksASecondUpload()
    {
        FakeWiFiModule::Script script;
        // The connection closes right after the finish request, and the status port gives no valid
        // reply. Neither source can confirm how programming ended.
        script.hangUpAfterFinish = true;
        script.statusBadCrc = true;  // the status port answers nothing usable
        TUploadRig rig(script);
        auto &[module, clock, ssid, view, uncertain] = rig;
        TFirmwareUploadJob job(Device(module), ssid, clock, view, uncertain);
        QCOMPARE(int(job.Run(file)), int(TUploadOutcome::Unknown));
        QVERIFY(uncertain);
        QCOMPARE(view.status.last(), QStringLiteral("Programming result unknown."));
        QVERIFY(view.messages.last().contains("Starting another update in this window is disabled."));
        QVERIFY(!view.messages.join(' ').contains("successfully"));
        QCOMPARE(view.programming.last(), 0);  // the stall notice, never a made-up percent

        // Taken before the second Run. The equality below shows that the blocked run opened no
        // connection at all.
        const int connections = module.Connections();
        RecordingView second;
        QCOMPARE(int(job.Run(file)), int(TUploadOutcome::Blocked));
        QCOMPARE(module.Connections(), connections);
        QVERIFY(second.messages.isEmpty());
    }

    void deviceErrorIsReported()
    {
        FakeWiFiModule::Script script;
        // A scripted answer after the transition that the job reports as DeviceError. The result
        // is known, so the flag stays clear.
        script.afterTransition = Hex("a0771e02");
        TUploadRig rig(script);
        auto &[module, clock, ssid, view, uncertain] = rig;
        TFirmwareUploadJob job(Device(module), ssid, clock, view, uncertain);
        QCOMPARE(int(job.Run(file)), int(TUploadOutcome::DeviceError));
        QVERIFY(!uncertain);
        QCOMPARE(view.status.last(), QStringLiteral("ESP32 confirmed a programming error."));
    }

    void nothingIsSentWhenChecksFail_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        // A different network name and no network at all get the same outcome and the same
        // message.
        QTest::newRow("other network") << "HomeNet" << "VT_534.hex" << int(TUploadOutcome::NotOnConfigNetwork)
            << "No connection to the Vantorel_Config network. Enable Location, connect to the network, and try again.";
        QTest::newRow("no network") << "" << "VT_534.hex" << int(TUploadOutcome::NotOnConfigNetwork)
            << "No connection to the Vantorel_Config network. Enable Location, connect to the network, and try again.";
        // When the SSID source returns kSsidLocalizationOff, the job asks for location permission
        // once and shows no message.
        QTest::newRow("location off") << kSsidLocalizationOff << "VT_534.hex"
                                      << int(TUploadOutcome::LocationOff) << "";
        // Matched as a prefix only, since the file path follows the text.
        QTest::newRow("file missing") << kConfigAccessPointSsid << "none.hex"
                                      << int(TUploadOutcome::FileMissing) << "File not found: ";
        QTest::newRow("bad file") << kConfigAccessPointSsid << "bad.hex" << int(TUploadOutcome::InvalidFile)
                                  << "Invalid firmware file: Intel HEX checksum error at line 1.";
    }
    void nothingIsSentWhenChecksFail()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, fileName);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        // The malformed file is rewritten in every row, but only the "bad file" row passes it to
        // the job.
        QFile bad(dir.filePath("bad.hex"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(":0400000001020304F3\r\n");
        bad.close();
        // A module with the default script. The Connections check below shows that no row reaches
        // it.
        FakeWiFiModule module;
        FakeClock clock;
        FixedSsid source(ssid);
        RecordingView view;
        std::atomic<bool> uncertain{false};
        TFirmwareUploadJob job(Device(module), source, clock, view, uncertain);
        QCOMPARE(int(job.Run(dir.filePath(fileName))), outcome);
        // Zero connections in every row means each check runs before the job contacts the module.
        QCOMPARE(module.Connections(), 0);
        QCOMPARE(view.locationQuestions, outcome == int(TUploadOutcome::LocationOff) ? 1 : 0);
        // value(0) returns an empty string when no message was shown, so a missing message fails
        // startsWith instead of indexing past the end.
        if (message.isEmpty()) QVERIFY(view.messages.isEmpty());
        else QVERIFY2(view.messages.value(0).startsWith(message), qPrintable(view.messages.value(0)));
    }
};

QTEST_GUILESS_MAIN(tst_FirmwareUploadJob)
#include "tst_FirmwareUploadJob.moc"
