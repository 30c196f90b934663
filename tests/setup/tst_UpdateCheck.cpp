// ctest-labels: db
// The update check against the real MariaDB and the update file server on loopback: version
// table by firmware family, downloads of new, changed and missing files, a transfer broken
// midway, refused server paths (climbing, control characters) that leave earlier files alone,
// the file server down, a server that drips, announces too much or states a size it does not
// send, files at the size bound and one past it, the end of the program during a download, and
// the cache it leaves.
#include "common/SavesInFlight.h"
#include "common/SettingsStore.h"
#include "monitoring/Accounts.h"
#include "setup/UpdateCheck.h"
#include "setup/UpdateChecker.h"
#include "setup/UpdateRules.h"
#include "support/FtpServerProcess.h"
#include "support/UpdateFixtures.h"
#include "support/MariaDbFixture.h"
#include "support/StatementProxy.h"
#include "support/TableHold.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantorel;
using vantorel::test::FtpServerProcess;
using vantorel::test::ReadFile;
using vantorel::test::WriteFile;
using vantorel::test::MariaDbFixture;
using vantorel::test::StatementProxy;
using vantorel::test::TableHold;

namespace {

QStringList Names(const QStringList &paths)
{
    QStringList names;
    for (const QString &p : paths) names << QFileInfo(p).fileName();
    return names;
}

}  // namespace

class tst_UpdateCheck : public QObject {
    Q_OBJECT

    MariaDbFixture db;
    QTemporaryDir serverDir, downloads, settings;
    const QByteArray image534 = QByteArray(200000, 'a');

    TUpdateCheckInput Input(const TUpdateServerConfig &ftp, int firmware = 533)
    {
        TUpdateCheckInput in;
        in.loginOK = true;
        in.firmwareVer = firmware;
        in.wifiFirmwareVersion = "1.2.3";
        in.wifiFlashMB = 4;
        in.versionNr = 757;
        in.database = db.config();
        in.updateServer = ftp;
        in.downloadFolder = downloads.path();
        in.settingsFolder = settings.path();
        return in;
    }
    TFData Cache() const
    {
        TSettingsStore store({}, settings.path());
        return LoadFData(store);
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db);
        QVERIFY(serverDir.isValid() && downloads.isValid() && settings.isValid());
        QVERIFY(db.Exec(
            "INSERT INTO vt_version (ID, last_ver, ver_name, file_name, new_functions, ESP_ver, "
            "ESP_FileName, ESP_details, Firm_ver4, Firm_File4, Firm_ver5, Firm_File5, Firm_ver7, Firm_File7) VALUES "
            "(1, 758, '7.58', 'setup/Vantorel-7.58.exe', 'Nowe funkcje', '1.2.4', 'esp/wifi.bin', "
            "'Poprawki', '499', 'fw4/VT_499.hex', '534', 'fw/VT_534.hex', '712', 'fw7/VT_712.hex'),"
            "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '533', 'fw/VT_533.hex', NULL, NULL),"
            "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '532', 'old/VT_532.hex', NULL, NULL)"));
        QVERIFY(WriteFile(serverDir.filePath("fw/VT_534.hex"), image534));
        QVERIFY(WriteFile(serverDir.filePath("fw/VT_533.hex"), "533"));
        QVERIFY(WriteFile(serverDir.filePath("old/VT_532.hex"), "532"));
        QVERIFY(WriteFile(serverDir.filePath("new/VT_532.hex"), "532 again"));
        QVERIFY(WriteFile(serverDir.filePath("fw7/VT_712.hex"), "712"));
        QVERIFY(WriteFile(serverDir.filePath("fw4/VT_499.hex"), "499"));
        for (const QString &f : QDir(downloads.path()).entryList(QDir::Files)) QFile::remove(downloads.filePath(f));
        QFile::remove(QDir(settings.path()).filePath(TSettingsStore::FileName));
    }

    void familySelectsColumns_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("row0");
        QTest::newRow("5.33: family 5") << true << 533 << true << "534";
        QTest::newRow("7.12: family 7") << true << 712 << true << "712";
        QTest::newRow("4.99: family 4") << true << 499 << true << "499";
        QTest::newRow("1.205: family 1, nothing asked") << true << 1205 << false << "";
        QTest::newRow("8.1: family 8, nothing asked") << true << 801 << false << "";
        QTest::newRow("unknown firmware") << true << 0 << false << "";
        QTest::newRow("no login") << false << 533 << false << "";
    }
    void familySelectsColumns()
    {
        QFETCH(bool, login);
        QFETCH(int, firmware);
        QFETCH(bool, asked);
        QFETCH(QString, row0);
        FtpServerProcess ftp(serverDir.path());
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        TUpdateCheckInput in = Input(ftp.Config(), firmware);
        in.loginOK = login;
        const TUpdateCheckResult r = UPD_Check(in);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.asked, asked);
        QCOMPARE(r.info.FirmVNum[0], row0);
        QCOMPARE(r.available, asked);  // 757 < 758 once asked
        if (!asked) QCOMPARE(Cache(), TFData());
    }

    void downloadsWhatIsNewOrMissing()
    {
        FtpServerProcess ftp(serverDir.path());
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        const TUpdateCheckInput in = Input(ftp.Config());

        TUpdateCheckResult r = UPD_Check(in);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY(r.available);
        QCOMPARE(r.info.newver, 758);
        QCOMPARE(r.info.remotefile, QStringLiteral("setup/Vantorel-7.58.exe"));
        QCOMPARE(r.info.ESP_ver, QStringLiteral("1.2.4"));
        QCOMPARE(r.info.FirmVFile[2], QStringLiteral("old/VT_532.hex"));
        QCOMPARE(Names(r.downloaded), QStringList({"VT_534.hex", "VT_533.hex", "VT_532.hex"}));
        QCOMPARE(ReadFile(downloads.filePath("VT_534.hex")), image534);
        QCOMPARE(Cache(), EncodeFData(533, r.info, "1.2.3", 4));

        // nothing new: nothing fetched
        r = UPD_Check(in);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.downloaded, QStringList());

        // a local file gone: only that one
        QVERIFY(QFile::remove(downloads.filePath("VT_533.hex")));
        r = UPD_Check(in);
        QCOMPARE(Names(r.downloaded), QStringList({"VT_533.hex"}));

        // a new path for row 3 with the same name: fetched although the file exists
        QVERIFY(db.Exec("UPDATE vt_version SET Firm_File5 = 'new/VT_532.hex' WHERE ID = 3"));
        r = UPD_Check(in);
        QCOMPARE(Names(r.downloaded), QStringList({"VT_532.hex"}));
        QCOMPARE(ReadFile(downloads.filePath("VT_532.hex")), QByteArray("532 again"));
    }

    void sameVersionIsNoUpdate()
    {
        QVERIFY(db.Exec("UPDATE vt_version SET last_ver = 757 WHERE ID = 1"));
        FtpServerProcess ftp(serverDir.path());
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        const TUpdateCheckResult r = UPD_Check(Input(ftp.Config()));
        QVERIFY(r.error.isEmpty());
        QVERIFY(!r.available);
        TUpdateCheckState state;
        state.ready = true;
        QCOMPARE(UpdateButtonLook(state).caption.en, QStringLiteral("Update"));
    }

    // The version table is read on a database worker's kept connection: checks one after the
    // other open one connection and keep it open.
    void checksKeepTheirConnection()
    {
        QVERIFY(db.Exec("UPDATE vt_version SET last_ver = 757 WHERE ID = 1"));
        FtpServerProcess ftp(serverDir.path());
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        StatementProxy proxy(quint16(db.config().port));
        QVERIFY(proxy.Start());
        TUpdateCheckInput in = Input(ftp.Config());
        in.database.port = proxy.Port();
        for (int check = 0; check < 2; ++check) {
            const TUpdateCheckResult r = UPD_Check(in);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        }
        QCOMPARE(proxy.Accepted(), 1);
        QCOMPARE(proxy.Commands().count(StatementProxy::ComQuit), 0);
    }

    void brokenTransferIsFetchedAgain()
    {
        FtpServerProcess ftp(serverDir.path(), {"VT_534.hex=50000"});
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        const TUpdateCheckInput in = Input(ftp.Config());
        TUpdateCheckResult r = UPD_Check(in);
        QVERIFY(r.error.contains("VT_534.hex"));
        QVERIFY(!QFile::exists(downloads.filePath("VT_534.hex")));
        // the cache does not claim the files it has not got
        const TFData cache = Cache();
        QCOMPARE(cache[5], QString());
        QCOMPARE(cache[1], QStringLiteral("758"));

        r = UPD_Check(in);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(Names(r.downloaded), QStringList({"VT_534.hex", "VT_533.hex", "VT_532.hex"}));
        QCOMPARE(ReadFile(downloads.filePath("VT_534.hex")), image534);
        QCOMPARE(Cache()[5], QStringLiteral("FRF_fw/VT_534.hex"));
    }

    // A server that never finishes or offers too much ends the check within its bounds, with
    // nothing left in the download folder and no file claimed in the cache.
    void downloadsWithinBounds_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<qint64>("timeLimitMs");
        QTest::addColumn<qint64>("maxBytes");
        const qint64 roomy = kFirmwareDownloadLimits.maxBytes;
        QTest::newRow("dripping server") << QStringList{"--drip", "16"} << qint64(1500) << roomy;
        QTest::newRow("10 GiB announced") << QStringList{"--size", "VT_534.hex=10737418240"} << qint64(60000) << roomy;
        QTest::newRow("one byte past the size bound") << QStringList{} << qint64(60000) << qint64(image534.size() - 1);
    }
    void downloadsWithinBounds()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(qint64, timeLimitMs);
        QFETCH(qint64, maxBytes);
        FtpServerProcess ftp(serverDir.path(), {}, serverArgs);
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        TUpdateCheckInput in = Input(ftp.Config());
        in.downloadLimits = {maxBytes, timeLimitMs};
        const TUpdateCheckResult r = UPD_Check(in);
        QVERIFY2(r.error.contains("VT_534.hex"), qPrintable(r.error));
        QCOMPARE(r.downloaded, QStringList());
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(Cache()[5], QString());
        QCOMPARE(Cache()[1], QStringLiteral("758"));
    }

    // A firmware file that is not the size the server stated is no download: not kept, not
    // claimed in the cache, fetched again next time. Small enough to arrive whole before the
    // client could stop at the stated size.
    void statedSizesMustBeMet_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::newRow("SIZE says 10") << QStringList{"--size", "VT_533.hex=10"};
        QTest::newRow("transfer opens with 10 bytes")
            << QStringList{"--size", "VT_533.hex=none", "--retr-says", "VT_533.hex=10"};
    }
    void statedSizesMustBeMet()
    {
        QFETCH(QStringList, serverArgs);
        QVERIFY(WriteFile(serverDir.filePath("fw/VT_533.hex"), QByteArray(2000, '3')));
        FtpServerProcess ftp(serverDir.path(), {}, serverArgs);
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        const TUpdateCheckResult r = UPD_Check(Input(ftp.Config()));
        QVERIFY2(r.error.contains("VT_533.hex") && r.error.contains("received 2000 bytes"), qPrintable(r.error));
        QCOMPARE(Names(r.downloaded), QStringList({"VT_534.hex"}));
        QVERIFY(!QFile::exists(downloads.filePath("VT_533.hex")));
        QCOMPARE(Cache()[7], QString());
        QCOMPARE(Cache()[5], QStringLiteral("FRF_fw/VT_534.hex"));
    }

    void fileAtTheSizeBoundIsTaken()
    {
        FtpServerProcess ftp(serverDir.path());
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        TUpdateCheckInput in = Input(ftp.Config());
        in.downloadLimits = {image534.size(), 60000};
        const TUpdateCheckResult r = UPD_Check(in);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(ReadFile(downloads.filePath("VT_534.hex")), image534);
    }

    // A name the version table gives for a file must not reach another: with a NUL, the system
    // would open the earlier download "VT_533.hex" for "VT_533.hex\0b.part" and empty it.
    void refusedNamesLeaveEarlierFilesAlone_data()
    {
        QTest::addColumn<QString>("path");
        const QString base = "fw/VT_533.hex";
        QTest::newRow("NUL") << base + QChar(0x00) + "b";
        QTest::newRow("CR") << base + QChar(0x0D);
        QTest::newRow("LF") << base + QChar(0x0A) + "b";
        QTest::newRow("TAB") << base + QChar(0x09);
        QTest::newRow("DEL") << base + QChar(0x7F);
        QTest::newRow("C1 NEL") << base + QChar(0x85);
        QTest::newRow("C1 CSI") << QChar(0x9B) + base;
        QTest::newRow("control in a folder") << QString("fw") + QChar(0x01) + "/VT_533.hex";
        QTest::newRow("climbing") << "fw/../VT_533.hex";
        QTest::newRow("resource path") << "fw/:VT_533.hex";
    }
    void refusedNamesLeaveEarlierFilesAlone()
    {
        QFETCH(QString, path);
        const QByteArray earlier(2000, 'e');
        QVERIFY(WriteFile(downloads.filePath("VT_533.hex"), earlier));
        QVERIFY(db.Exec("UPDATE vt_version SET Firm_File5 = :path WHERE ID = 2", {{":path", path}}));
        FtpServerProcess ftp(serverDir.path());
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        const TUpdateCheckResult r = UPD_Check(Input(ftp.Config()));
        QCOMPARE(r.info.FirmVFile[1], path);  // the table's text as it is
        QCOMPARE(r.error, RefusedNameText(path));
        QVERIFY2(!r.error.contains(QChar(0x00)), qPrintable(r.error));
        QCOMPARE(Names(r.downloaded), QStringList({"VT_534.hex", "VT_532.hex"}));
        QCOMPARE(ReadFile(downloads.filePath("VT_533.hex")), earlier);
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"VT_532.hex", "VT_533.hex", "VT_534.hex"}));
        QCOMPARE(Cache()[7], QString());
    }

    // The program closing during a download ends it, and its end waits until the temporary file
    // is gone.
    void closingEndsTheDownload()
    {
        FtpServerProcess ftp(serverDir.path(), {}, {"--drip", "16"});
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        TUpdateChecker checker;
        checker.Start(Input(ftp.Config()));
        QTRY_VERIFY_WITH_TIMEOUT(checker.State().percent >= 0, 30000);  // a file is coming down
        QCOMPARE(UpdateButtonLook(checker.State()).caption.en, QStringLiteral("Checking... 0%"));
        QVERIFY(QFile::exists(downloads.filePath("VT_534.hex.part")));  // what must go
        checker.SetClosing();
        QVERIFY(TSaveInFlight::WaitForAll(QDeadlineTimer(60000)));
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void climbingPathIsRefused()
    {
        QVERIFY(db.Exec("UPDATE vt_version SET Firm_File5 = '../fw/VT_533.hex' WHERE ID = 2"));
        FtpServerProcess ftp(serverDir.path());
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        const TUpdateCheckResult r = UPD_Check(Input(ftp.Config()));
        QCOMPARE(r.error, QStringLiteral("Refused file name on the update server: ../fw/VT_533.hex"));
        QCOMPARE(Names(r.downloaded), QStringList({"VT_534.hex", "VT_532.hex"}));
        QVERIFY(!QFile::exists(downloads.filePath("VT_533.hex")));
        QCOMPARE(Cache()[7], QString());
        QCOMPARE(Cache()[9], QStringLiteral("FRF_old/VT_532.hex"));
    }

    void fileServerDown()
    {
        TUpdateServerConfig down;
        down.host = "127.0.0.1";
        down.port = vantorel::test::ClosedLoopbackPort();
        const TUpdateCheckResult r = UPD_Check(Input(down));
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.downloaded, QStringList());
        TUpdateCheckState state;
        state.failed = !r.error.isEmpty();
        state.available = r.available;
        QCOMPARE(UpdateButtonLook(state).caption.en, QStringLiteral("Check again"));
        QCOMPARE(UpdateButtonLook(state).colour, kColourOutdated);
        // the version values are kept; no file is claimed
        QCOMPARE(Cache()[2], QStringLiteral("7.58"));
        QCOMPARE(Cache()[5], QString());
    }

    void databaseDown()
    {
        TUpdateCheckInput in = Input({});
        in.database.port = vantorel::test::ClosedLoopbackPort();
        const TUpdateCheckResult r = UPD_Check(in);
        QVERIFY(r.asked);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(Cache(), TFData());
    }

    // A check that ends after account 1's login or the session changed was asked by a session
    // that is gone: the button shows nothing of it, and it writes no cache and, when the change
    // came before the version table was read, fetches no file.
    void lateAnswerOfAnEarlierSession_data()
    {
        QTest::addColumn<bool>("whileFetching");  // the change comes while a file comes down
        QTest::addColumn<QString>("change");      // empty: nothing changes meanwhile
        QTest::newRow("nothing changed") << false << "";
        QTest::newRow("another login of account 1") << false << "login";
        QTest::newRow("another account's password") << false << "session";
        QTest::newRow("another login of account 1 while fetching") << true << "login";
    }
    void lateAnswerOfAnEarlierSession()
    {
        QFETCH(bool, whileFetching);
        QFETCH(QString, change);
        TAccountsSnapshot accounts;
        accounts.accounts[0] = {"demo0001", "p1"};
        accounts.accounts[1] = {"demo0002", "p2"};
        accounts.available = {true, true, false};
        TAccounts::Instance().Set(accounts);
        // Slow enough that the change comes while the largest file is still on its way.
        FtpServerProcess ftp(serverDir.path(), {}, whileFetching ? QStringList{"--drip", "50000"} : QStringList{});
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        TUpdateChecker checker;
        QSignalSpy finished(&checker, &TUpdateChecker::Finished);
        TableHold hold(db.config(), "vt_version");
        QVERIFY2(hold.Held(), qPrintable(hold.Error()));
        checker.Start(Input(ftp.Config()));
        QVERIFY(hold.WaitForWaiter());
        if (whileFetching) {
            hold.Release();
            QTRY_VERIFY_WITH_TIMEOUT(checker.State().percent >= 0, 30000);
        }
        if (change == "login") accounts.accounts[0].login = "demo0003";
        if (change == "session") accounts.accounts[1].password = "p2-new";
        TAccounts::Instance().Set(accounts);
        hold.Release();
        QTRY_VERIFY_WITH_TIMEOUT(!checker.State().running, 60000);
        QVERIFY(TSaveInFlight::WaitForAll(QDeadlineTimer(60000)));
        const bool same = change.isEmpty();
        QCOMPARE(finished.size(), same ? 1 : 0);
        QCOMPARE(checker.State().ready, same);
        QCOMPARE(checker.State().available, same);
        QCOMPARE(checker.Result().tableRead, same);
        QCOMPARE(Cache()[1], same ? QStringLiteral("758") : QString());
        if (!whileFetching) QCOMPARE(QDir(downloads.path()).entryList(QDir::Files).isEmpty(), !same);
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }
};

QTEST_GUILESS_MAIN(tst_UpdateCheck)
#include "tst_UpdateCheck.moc"
