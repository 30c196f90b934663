// ctest-labels: gui db device
// The update window through its own handlers: what it shows from the cache and the main
// window's state, the installer's download ending otherwise than with the file (cancelled, out
// of time, too large, the window gone), a firmware upload to the loopback Wi-Fi module (progress
// bars, success, the unknown-result guard), and the configuration-mode buttons against the real
// MariaDB.
#include "common/SavesInFlight.h"
#include "common/LanguageTables.h"
#include "common/SettingsStore.h"
#include "monitoring/Accounts.h"
#include "platform/WiFiSsid.h"
#include "setup/UpdateCheck.h"
#include "setup/UpdateRules.h"
#include "setup/ui/Update_checkVT.h"
#include "support/FakeClock.h"
#include "support/FakeWiFiModule.h"
#include "support/FtpServerProcess.h"
#include "support/MariaDbFixture.h"
#include "support/TableHold.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::FakeWiFiModule;
using vantorel::test::FtpServerProcess;
using vantorel::test::FixedSsid;
using vantorel::test::HexImage;
using vantorel::test::MariaDbFixture;

namespace {

class FakeHost final : public IUpdateHost {
public:
    TUpdateHostState state;
    bool pollOn = true;
    int closes = 0;
    TUpdateHostState UpdateHostState() const override { return state; }
    void SetPollTimerEnabled(bool on) override { pollOn = on; }
    void StopPortTimer() override {}
    TStatusLine line{{}};
    TStatusLine &StatusLine() override { return line; }
    void CloseMainWindow() override { ++closes; }
};

// Shows the window on `host` without a checker or cache, its messages collected.
void ShowCollecting(TFormUpdate &w, FakeHost &host, QStringList &messages)
{
    w.SetMessagePresenter([&messages](const QString &m) { messages << m; });
    w.SetSsidSource(std::make_shared<FixedSsid>("HomeNet"));
    w.Attach(&host, nullptr, nullptr);
    w.show();
}

bool WaitFor(TFormUpdate &w, const QString &what, int ms = 60000)
{
    QSignalSpy spy(&w, &TFormUpdate::WorkDone);
    for (int i = 0; i < ms / 100; ++i) {
        for (const auto &args : spy)
            if (args.at(0).toString() == what) return true;
        spy.wait(100);
    }
    return false;
}

}  // namespace

class tst_UpdateWindow : public QObject {
    Q_OBJECT

    QTemporaryDir appData, settings, served;
    MariaDbFixture db;

    // An update window on the access point whose Wi-Fi module is `module`, the server's rows shown
    // and the first firmware chosen; its messages go to `messages`.
    std::unique_ptr<TFormUpdate> UploadWindow(const FakeWiFiModule &module, FakeClock &clock, QStringList &messages)
    {
        TAppConfig config = TAppConfig::Current();
        config.device.host = "127.0.0.1";
        config.device.port = module.LegacyPort();
        config.device.uploadPort = module.UploadPort();
        config.device.statusPort = module.StatusPort();
        TAppConfig::SetCurrent(config);
        auto w = std::make_unique<TFormUpdate>();
        w->SetMessagePresenter([&messages](const QString &m) { messages << m; });
        w->SetSsidSource(std::make_shared<FixedSsid>(kConfigAccessPointSsid));
        w->SetClock(&clock);
        w->ApplyUpdateCheckUI(ServerRows());
        w->StringGrid1SelectCell(0);
        return w;
    }

    // A shown update window whose installer is "setup/Vantorel-7.58.exe" on `server`, fetched
    // within `timeLimitMs` and 1 MB; its messages from then on go to `messages`.
    std::unique_ptr<TFormUpdate> DownloadWindow(const TUpdateServerConfig &server, qint64 timeLimitMs,
                                                QStringList &messages)
    {
        TAppConfig config = TAppConfig::Current();
        config.updateServer = server;
        TAppConfig::SetCurrent(config);
        auto w = std::make_unique<TFormUpdate>();
        w->SetSsidSource(std::make_shared<FixedSsid>("HomeNet"));
        w->SetDownloadLimits({1024 * 1024, timeLimitMs});
        w->SetMessagePresenter([&messages](const QString &m) { messages << m; });
        w->Attach(&downloadHost, nullptr, nullptr);
        w->show();
        messages.clear();  // the style the test has not got
        TUpdateCheckResult rows = ServerRows();
        rows.info.remotefile = "setup/Vantorel-7.58.exe";
        w->ApplyUpdateCheckUI(rows);
        return w;
    }
    FakeHost downloadHost;

    TUpdateCheckResult ServerRows()
    {
        TUpdateCheckResult r;
        r.asked = r.tableRead = true;
        r.info.newver = 758;
        r.info.vername_tmp = "7.58";
        r.info.FirmVNum = {"534", "533", ""};
        r.info.FirmVFile = {"fw/VT_534.hex", "fw/VT_533.hex", ""};
        r.info.ESP_ver = "1.2.4";
        r.info.ESP_details = "Poprawki";
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(appData.isValid() && settings.isValid());
        qputenv("APPDATA", appData.path().toUtf8());
        QFile f(QDir(FirmwareFolder()).filePath("VT_534.hex"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(HexImage(40));
        QVERIFY(vantorel::test::WriteFile(served.filePath("setup/Vantorel-7.58.exe"), QByteArray(1000, 'x')));
    }

    void showsTheCacheWithoutLogin_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("gridEnabled");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("5.34, current") << 534 << true << kColourCurrent;
        QTest::newRow("5.33, older") << 533 << true << kColourOutdated;
        QTest::newRow("5.32, too low") << 532 << false << kColourOutdated;
    }
    void showsTheCacheWithoutLogin()
    {
        QFETCH(int, firmware);
        QFETCH(bool, gridEnabled);
        QFETCH(quint32, colour);
        TSettingsStore store({}, settings.path());
        TUpdateInfo info = ServerRows().info;
        info.FUpdateNewFunctions = "Szybszy odczyt";
        QVERIFY(SaveFData(store, EncodeFData(firmware, info, "1.2.3", 4)));
        FakeHost host;
        host.state.versionNr = 757;
        host.state.versionString = "ver 7.57";
        TFormUpdate w;
        w.SetSsidSource(std::make_shared<FixedSsid>("HomeNet"));
        w.Attach(&host, nullptr, &store);
        w.show();
        QVERIFY(WaitFor(w, "show"));
        QVERIFY(!host.pollOn);
        QCOMPARE(w.StringGrid1->item(0, 0)->text(), QStringLiteral("5.34"));
        QCOMPARE(w.StringGrid1->item(1, 1)->text(), QStringLiteral("fw/VT_533.hex"));
        QCOMPARE(w.StringGrid1->isEnabled(), gridEnabled);
        QCOMPARE(w.Label2->text(), QStringLiteral("Szybszy odczyt"));
        QCOMPARE(w.Label1->text(), QStringLiteral("Nowa wersja 7.58 dostępna. Pobrać?"));
        QVERIFY(w.Button1->isEnabled());
        QVERIFY(w.Label3->styleSheet().contains(QColor::fromRgba(colour).name()));
        QVERIFY(w.LabelWiFiFirmwareVersion->text().endsWith("1.2.3 (4MB)"));
        QVERIFY(w.Button_ConfigON->isHidden());
        QVERIFY(!w.ButtonX4Update->isEnabled());
        w.close();
        QVERIFY(host.pollOn);
    }

    // The window loads the login window's style when it is shown and says, in the user's
    // language, when it cannot (the test's folder holds no style files).
    void styleMessagesAtShow_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("Polish") << 0 << "Nie znaleziono pliku stylu: Gone";
        QTest::newRow("English") << 1 << "Style file not found: Gone";
    }
    void styleMessagesAtShow()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        LanguageState().SetIndex(language);
        FakeHost host;
        host.state.styleName = "Gone";
        TFormUpdate w;
        QStringList messages;
        ShowCollecting(w, host, messages);
        LanguageState().SetIndex(0);
        QVERIFY(WaitFor(w, "show"));
        QCOMPARE(messages, QStringList{message});
    }

    // The installer's download started from the window: the server at `serverArgs`, its bounds
    // `timeLimitMs` and 1 MB; the window's Cancel is pressed once bytes arrive ("bytes") or once
    // the server says it has fallen silent ("stalled ..."), and the download then ends well before
    // the server's silence would end it. Whatever ends it, the window says so and the download
    // folder keeps only what it had.
    void installerDownloadEnds_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<qint64>("timeLimitMs");
        QTest::addColumn<QString>("cancelAt");
        QTest::addColumn<QString>("message");
        const QString cancelled = "Pobieranie nowej wersji przerwane. Nic nie zapisano.";
        QTest::newRow("cancelled while dripping") << QStringList{"--drip", "16"} << qint64(600000) << "bytes"
                                                  << cancelled;
        QTest::newRow("cancelled while the size is asked")
            << QStringList{"--stall", "SIZE"} << qint64(600000) << "stalled SIZE" << cancelled;
        QTest::newRow("cancelled while the transfer is confirmed")
            << QStringList{"--stall", "226"} << qint64(600000) << "stalled 226" << cancelled;
        QTest::newRow("cancelled while saying goodbye")
            << QStringList{"--stall", "QUIT"} << qint64(600000) << "stalled QUIT" << cancelled;
        QTest::newRow("dripping past the time limit")
            << QStringList{"--drip", "16"} << qint64(2000) << ""
            << "Błąd podczas pobierania nowej wersji:\r\nPobieranie trwało dłużej niż 2 s i zostało przerwane.";
        QTest::newRow("10 GiB announced")
            << QStringList{"--size", "Vantorel-7.58.exe=10737418240"} << qint64(600000) << ""
            << "Błąd podczas pobierania nowej wersji:\r\nPlik na serwerze jest większy niż 1 MB; nie pobrano go.";
        QTest::newRow("SIZE says 10 of 1000")
            << QStringList{"--size", "Vantorel-7.58.exe=10"} << qint64(600000) << ""
            << "Błąd podczas pobierania nowej wersji:\r\nSerwer przesłał plik innej wielkości, niż podał; nie "
               "zapisano go.";
    }
    void installerDownloadEnds()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(qint64, timeLimitMs);
        QFETCH(QString, cancelAt);
        QFETCH(QString, message);
        FtpServerProcess ftp(served.path(), {}, serverArgs);
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        QStringList messages;
        std::unique_ptr<TFormUpdate> window = DownloadWindow(ftp.Config(), timeLimitMs, messages);
        TFormUpdate &w = *window;
        w.Button1Click();
        QVERIFY(!w.Button1->isEnabled());
        if (cancelAt == "bytes") QTRY_VERIFY_WITH_TIMEOUT(w.downProgressBar->value() > 0, 30000);
        else if (!cancelAt.isEmpty()) QVERIFY(ftp.Said(cancelAt));
        if (!cancelAt.isEmpty()) {
            w.Button2->click();
            QVERIFY(w.isVisible());  // Cancel ends the download, not the window
        }
        // The server's silence would last 30 s.
        QVERIFY(WaitFor(w, "download", cancelAt.isEmpty() ? 60000 : 8000));
        QCOMPARE(messages, QStringList{message});
        QVERIFY(w.Button1->isEnabled());
        QCOMPARE(w.downProgressBar->value(), 0);
        QCOMPARE(QDir(FirmwareFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"VT_534.hex"});
    }

    // The window going away (the program closing) ends its download, and the end of the program
    // waits until the temporary file is gone.
    void installerDownloadEndsWithTheWindow()
    {
        FtpServerProcess ftp(served.path(), {}, {"--drip", "16"});
        QString why;
        QVERIFY2(ftp.Started(&why), qPrintable(why));
        QStringList messages;
        std::unique_ptr<TFormUpdate> w = DownloadWindow(ftp.Config(), 600000, messages);
        w->Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(w->downProgressBar->value() > 0, 30000);
        QVERIFY(QFile::exists(QDir(FirmwareFolder()).filePath("Vantorel-7.58.exe.part")));  // what must go
        w.reset();
        QVERIFY(TSaveInFlight::WaitForAll(QDeadlineTimer(60000)));
        QCOMPARE(QDir(FirmwareFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"VT_534.hex"});
    }

    // A row of the server's firmware list without a version or a usable file is not offered: its
    // cells stay empty (no "0", nothing left from before), and choosing it takes back an earlier
    // choice instead of leaving its prompt and file.
    void emptyFirmwareRowsAreNotOffered_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("file");
        QTest::newRow("row 0, NULL version") << 0 << "" << "fw/VT_534.hex";
        QTest::newRow("row 1, NULL version") << 1 << "" << "fw/VT_533.hex";
        QTest::newRow("row 1, one digit") << 1 << "5" << "fw/VT_533.hex";
        QTest::newRow("row 0, NULL file") << 0 << "534" << "";
        QTest::newRow("row 1, refused file") << 1 << "533" << "fw/VT_533.hex" + QString(QChar(0x00)) + "b";
    }
    void emptyFirmwareRowsAreNotOffered()
    {
        QFETCH(int, row);
        QFETCH(QString, digits);
        QFETCH(QString, file);
        TFormUpdate w;
        w.ApplyUpdateCheckUI(ServerRows());
        w.StringGrid1SelectCell(0);
        QVERIFY(w.ButtonDF->isEnabled());
        TUpdateCheckResult next = ServerRows();
        next.info.FirmVNum[size_t(row)] = digits;
        next.info.FirmVFile[size_t(row)] = file;
        w.ApplyUpdateCheckUI(next);
        QCOMPARE(w.StringGrid1->item(row, 0)->text(), QString());
        QCOMPARE(w.StringGrid1->item(row, 1)->text(), QString());
        QCOMPARE(w.StringGrid1->item(2, 0)->text(), QString());  // the server's empty row 3
        w.StringGrid1SelectCell(1 - row);
        QVERIFY(w.ButtonDF->isEnabled());
        w.StringGrid1SelectCell(row);
        QVERIFY(!w.ButtonDF->isEnabled());
        QCOMPARE(w.LabelFirmware->text(), QString());
        QCOMPARE(w.Selected_Firmware_Row, 5);
        QCOMPARE(w.localfile, QString());
    }

    // The choice of a row goes when the row it named changes under it (a new check's list), and
    // every choice goes when the window is shown again, as its chosen row does.
    void aChangedRowTakesItsChoiceAlong()
    {
        TFormUpdate w;
        w.ApplyUpdateCheckUI(ServerRows());
        w.StringGrid1SelectCell(1);
        QVERIFY(w.LabelFirmware->text().startsWith("Wybrano 5.33"));
        TUpdateCheckResult next = ServerRows();
        next.info.FirmVNum[1] = "535";
        w.ApplyUpdateCheckUI(next);
        QCOMPARE(w.StringGrid1->item(1, 0)->text(), QStringLiteral("5.35"));
        QVERIFY(!w.ButtonDF->isEnabled());
        QCOMPARE(w.LabelFirmware->text(), QString());
        QCOMPARE(w.Selected_Firmware_Row, 5);

        // a row left as it was keeps its choice
        w.StringGrid1SelectCell(0);
        w.ApplyUpdateCheckUI(next);
        QVERIFY(w.ButtonDF->isEnabled());
        QCOMPARE(w.Selected_Firmware_Row, 0);

        w.ChooseLocalFile(QDir(FirmwareFolder()).filePath("VT_534.hex"));
        QVERIFY(w.Firmware_other_File_Is_Checked);
        FakeHost host;
        QStringList messages;
        ShowCollecting(w, host, messages);
        QVERIFY(WaitFor(w, "show"));
        QVERIFY(!w.ButtonDF->isEnabled());
        QCOMPARE(w.Selected_Firmware_Row, 5);
        QVERIFY(!w.Firmware_other_File_Is_Checked);
        QCOMPARE(w.localfile, QString());
        QCOMPARE(w.LabelFirmware->text(), QString());
    }

    // The Wi-Fi module row likewise: a server without a module version lists nothing, and
    // choosing the empty row offers no update.
    void emptyWiFiModuleRowIsNotOffered()
    {
        TFormUpdate w;
        w.ApplyUpdateCheckUI(ServerRows());
        QCOMPARE(w.StringGrid2->item(0, 0)->text(), QStringLiteral("Wersja modułu Wi-Fi: 1.2.4"));
        w.StringGrid2SelectCell(0);
        QVERIFY(w.ButtonEF->isEnabled());
        TUpdateCheckResult next = ServerRows();
        next.info.ESP_ver.clear();
        next.info.ESP_details.clear();
        w.ApplyUpdateCheckUI(next);
        QCOMPARE(w.StringGrid2->item(0, 0)->text(), QString());
        QCOMPARE(w.StringGrid2->item(0, 1)->text(), QString());
        QVERIFY(!w.ButtonEF->isEnabled());
        QCOMPARE(w.LabelESPFirmware->text(), QString());
        w.StringGrid2SelectCell(0);
        QVERIFY(!w.ButtonEF->isEnabled());
        QCOMPARE(w.LabelESPFirmware->text(), QString());
    }

    void uploadThroughTheWindow()
    {
        FakeWiFiModule::Script script;
        script.afterTransition = QByteArray::fromHex("a0773200a0776401");
        FakeWiFiModule module(script);
        FakeClock clock;
        QStringList messages;
        const std::unique_ptr<TFormUpdate> window = UploadWindow(module, clock, messages);
        TFormUpdate &w = *window;
        QVERIFY(w.ButtonDF->isEnabled());
        QVERIFY(w.LabelFirmware->text().startsWith("Wybrano 5.34"));
        w.ButtonDFClick();
        QVERIFY(!w.ButtonDF->isEnabled());
        QVERIFY(WaitFor(w, "upload"));
        QCOMPARE(messages, QStringList({"Aktualizacja zakończona pomyślnie. Zrestartowano urządzenie."}));
        QCOMPARE(module.Image(), HexImage(40));
        QCOMPARE(w.ProgressBarFirmware->value(), w.ProgressBarFirmware->maximum());
        QVERIFY(w.ProgressBarFirmware->maximum() > 1);
        QCOMPARE(w.ProgressBarFirmware2->value(), 100);
        QCOMPARE(w.Labelproc->text(), QStringLiteral("Wysłano: 100%"));
        QVERIFY(w.ButtonDF->isEnabled());
        QCOMPARE(w.Selected_Firmware_Row, 5);
    }

    // The window going away (the program closing) does not cut the upload off: the end of the
    // program waits for it as for a save.
    void uploadOutlivesTheWindow()
    {
        FakeWiFiModule::Script script;
        script.afterTransition = QByteArray::fromHex("a0773200a0776401");
        FakeWiFiModule module(script);
        FakeClock clock;
        QStringList messages;
        std::unique_ptr<TFormUpdate> w = UploadWindow(module, clock, messages);
        w->ButtonDFClick();
        w.reset();
        QVERIFY(TSaveInFlight::WaitForAll(QDeadlineTimer(60000)));
        QCOMPARE(module.Image(), HexImage(40));
    }

    void unknownResultBlocksTheWindow()
    {
        FakeWiFiModule::Script script;
        script.hangUpAfterFinish = true;
        script.statusBadCrc = true;
        FakeWiFiModule module(script);
        FakeClock clock;
        QStringList messages;
        const std::unique_ptr<TFormUpdate> window = UploadWindow(module, clock, messages);
        TFormUpdate &w = *window;
        w.ButtonDFClick();
        QVERIFY(WaitFor(w, "upload"));
        QVERIFY(w.ProgrammingUncertain());
        QVERIFY(!w.ButtonDF->isEnabled());
        QCOMPARE(w.LabelFirmware->text(), QStringLiteral("Wynik programowania nieznany."));
        // a new choice enables the button, but nothing is sent and it ends disabled again
        const int connections = module.Connections();
        w.StringGrid1SelectCell(0);
        QVERIFY(w.ButtonDF->isEnabled());
        w.ButtonDFClick();
        QVERIFY(WaitFor(w, "upload"));
        QCOMPARE(module.Connections(), connections);
        QVERIFY(!w.ButtonDF->isEnabled());
        QCOMPARE(messages.size(), 1);
    }

    void configModeButtons()
    {
        VANTOREL_CREATE_TEST_DATABASE(db);
        QVERIFY(db.Exec("INSERT INTO vt_parameters (e_login, e_command) VALUES ('demo0001', '1000000000000000')"));
        TAppConfig config = TAppConfig::Current();
        config.database = db.config();
        TAppConfig::SetCurrent(config);
        FakeHost host;
        host.state.loginOK = true;
        host.state.serverMode = true;
        host.state.login1 = "demo0001";
        TFormUpdate w;
        QStringList messages;
        ShowCollecting(w, host, messages);
        QVERIFY(WaitFor(w, "show"));
        QCOMPARE(messages, QStringList{"Nie znaleziono pliku stylu: "});  // no style chosen here
        messages.clear();
        QVERIFY(w.Button_ConfigON->isEnabled());
        QVERIFY(!w.Button_ConfigOFF->isEnabled());

        w.Button_ConfigONClick();
        QVERIFY(WaitFor(w, "config"));
        QSqlQuery q(db.db());
        QVERIFY(q.exec("SELECT e_command FROM vt_parameters") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1000010000000000"));
        QVERIFY(!w.Button_ConfigON->isEnabled());
        QVERIFY(w.Button_ConfigOFF->isEnabled());
        auto *box = w.findChild<QMessageBox *>();
        QVERIFY(box);
        QCOMPARE(host.closes, 0);
        box->accept();
        QCOMPARE(host.closes, 1);

        // an account without a row: said so, the buttons stay as they were
        host.state.login1 = "nobody";
        w.Button_ConfigOFFClick();
        QVERIFY(WaitFor(w, "config"));
        QCOMPARE(messages, QStringList({"Brak wpisu vt_parameters dla konta nobody."}));
        QVERIFY(w.Button_ConfigOFF->isEnabled());
    }

    // The configuration flags read as the window shows come back after account 1's login
    // changed: they are an earlier session's, and the buttons stay as they were.
    void lateFlagsOfAnEarlierSession_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing changed") << false;
        QTest::newRow("another login of account 1") << true;
    }
    void lateFlagsOfAnEarlierSession()
    {
        QFETCH(bool, changed);
        VANTOREL_CREATE_TEST_DATABASE(db);
        QVERIFY(db.Exec("INSERT INTO vt_parameters (e_login, e_command) VALUES ('demo0001', '0000010000000000')"));
        TAppConfig config = TAppConfig::Current();
        config.database = db.config();
        TAppConfig::SetCurrent(config);
        TAccountsSnapshot accounts;
        accounts.accounts[0] = {"demo0001", "p1"};
        accounts.available = {true, false, false};
        TAccounts::Instance().Set(accounts);
        FakeHost host;
        host.state.loginOK = true;
        host.state.serverMode = true;
        host.state.login1 = accounts.accounts[0].login;
        TFormUpdate w;
        QStringList messages;
        vantorel::test::TableHold hold(db.config(), "vt_parameters");
        QVERIFY2(hold.Held(), qPrintable(hold.Error()));
        QSignalSpy done(&w, &TFormUpdate::WorkDone);
        ShowCollecting(w, host, messages);
        QVERIFY(hold.WaitForWaiter());
        const bool onBefore = w.Button_ConfigON->isEnabled(), offBefore = w.Button_ConfigOFF->isEnabled();
        QVERIFY(onBefore && offBefore);
        if (changed) {
            accounts.accounts[0].login = host.state.login1 = "demo0002";
            TAccounts::Instance().Set(accounts);
        }
        hold.Release();
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(done.cbegin(), done.cend(),
                                             [](const QList<QVariant> &a) { return a.at(0).toString() == "show"; }),
                                 30000);
        QCOMPARE(w.Button_ConfigON->isEnabled(), changed);
        QCOMPARE(w.Button_ConfigOFF->isEnabled(), true);
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }
};

QTEST_MAIN(tst_UpdateWindow)
#include "tst_UpdateWindow.moc"
