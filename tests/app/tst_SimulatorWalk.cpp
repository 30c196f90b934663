// ctest-labels: e2e gui db device
// Setting a controller up, walked as a user does against the demo as scripts/run.sh starts it:
// the demo rows on the real MariaDB, the simulator playing demo0001 and the new controller on its
// USB link (a pty), its access point and its Wi-Fi module's upload ports, the update file server
// with the demo's files. The wizard from welcome to done over USB and over the access point; the
// options page's Wi-Fi set-up with the network scan, over USB and over the access point; the
// update check and the firmware it fetched uploaded to the Wi-Fi module.
#include "common/NumFmt.h"
#include "monitoring/Accounts.h"
#include "monitoring/UsbLink.h"
#include "monitoring/ui/AccountCards.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/PinForm.h"
#include "platform/WiFiSsid.h"
#include "setup/UpdateChecker.h"
#include "setup/ui/Networks.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/Update_checkVT.h"
#include "setup/ui/WifiSetupGroup.h"
#include "setup/ui/Wizzard.h"
#include "support/DemoDatabase.h"
#include "support/FtpServerProcess.h"
#include "support/MariaDbFixture.h"
#include "support/MessageBoxes.h"
#include "support/ProgramUnderTest.h"
#include "support/Screenshot.h"
#include "support/SimulatorProcess.h"
#include "support/UpdateFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace vantorel;
using namespace vantorel::test;

class tst_SimulatorWalk : public QObject {
    Q_OBJECT

    static constexpr qint32 kEid = 70010;  // the simulator's own, registered nowhere yet

    MariaDbFixture db_;
    std::unique_ptr<SimProcess> sim_;
    QJsonObject at_;  // where the device side is served
    std::unique_ptr<FtpServerProcess> ftp_;
    QTemporaryDir appData_;  // the download folder's parent
    std::unique_ptr<ProgramUnderTest> program_;
    TAppConfig savedConfig_;

    TAppWindows &windows() { return program_->Windows(); }
    TForm1 *Main() { return program_->Main(); }
    TWifiSetupGroup *wifiGroup() { return Main()->WifiGroup; }
    TFormWizzard *wizard() { return windows().FormWizzard; }
    void Next() { wizard()->Button2->click(); }

    // The program as the demo starts it: every device setting from the simulator's ready line.
    void Start(const QString &joined, bool usb = true)
    {
        TAppConfig config = savedConfig_;
        config.device.host = QStringLiteral("127.0.0.1");
        config.device.port = at_["devicePort"].toInt();
        config.device.uploadPort = at_["uploadPort"].toInt();
        config.device.statusPort = at_["statusPort"].toInt();
        config.device.serialPort = usb ? at_["serialPort"].toString() : QString();
        config.device.joinedNetwork = joined;
        if (ftp_) config.updateServer = ftp_->Config();
        TAppConfig::SetCurrent(config);
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
        windows().FormLogin->RadioModeSerwer->setChecked(true);
    }

    void FillRegistration(const QString &login)
    {
        wizard()->EditLogin->setText(login);
        wizard()->EditPassword->setText(QStringLiteral("Password9"));
        wizard()->EditRepeatPassword->setText(QStringLiteral("Password9"));
        wizard()->Editemail->setText(QStringLiteral("me@example.pl"));
        wizard()->EditINV_model->setText(QStringLiteral("Deye SUN-6K"));
        wizard()->EditBMS_Model->setText(QStringLiteral("JK BMS"));
    }

    // Logs in the demo's first account; true once the start-up's reads have reported, as their
    // summary takes the status line when they end.
    bool LogIn()
    {
        program_->FillDemoLogins(1);
        if (!program_->PressLogin() || !Main()->IsLoginOK) return false;
        return QTest::qWaitFor(
            [this] {
                return !Main()->FormShowInProgress && Main()->FMarketPriceResult != prNotRead
                    && Main()->FRDNPriceResult != prNotRead;
            },
            20000);
    }

    // The options page, scrolled down to its Wi-Fi set-up group.
    bool ShowWifiGroup()
    {
        program_->ClickTab(Main()->TabItem4);
        auto *area = Main()->TabItem4->findChild<QScrollArea *>();
        if (!area) return false;
        area->verticalScrollBar()->setValue(wifiGroup()->mapTo(area->widget(), QPoint()).y());
        return true;
    }

    static void ClickRow(QTableWidget *grid, int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
    }

    // The update window reported the end of this background step.
    static bool Reported(const QSignalSpy &work, const char *what)
    {
        return std::any_of(work.cbegin(), work.cend(),
                           [what](const QList<QVariant> &a) { return a.at(0).toString() == QLatin1String(what); });
    }

    QString RegisteredLogin()
    {
        QSqlQuery q(db_.db());
        q.prepare(QStringLiteral("SELECT E_login FROM vt_customers WHERE EID = :eid"));
        q.bindValue(QStringLiteral(":eid"), kEid);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

private slots:
    void initTestCase()
    {
        savedConfig_ = TAppConfig::Current();
        QVERIFY(appData_.isValid());
        qputenv("APPDATA", appData_.path().toUtf8());
    }
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(BuildDemoDatabase(db_.config()));
        sim_ = std::make_unique<SimProcess>(db_.config(), QStringList{"--login", "demo0001", "--interval-ms", "500",
                                                                      "--serial-pty", "--device-port", "0",
                                                                      "--upload-port", "0", "--status-port", "0"});
        QVERIFY(sim_->started());
        QTRY_VERIFY_WITH_TIMEOUT(sim_->countWhere("device", "ready") == 1, 20000);
        at_ = sim_->linesWhere("device", "ready").first();
    }
    void cleanup()
    {
        TakeMessages();
        program_.reset();
        sim_.reset();
        ftp_.reset();
        TAppConfig::SetCurrent(savedConfig_);
    }

    void wizardOverUsb()
    {
        Start(QString());
        wizard()->show();
        Next();
        wizard()->RadioWiz1->setChecked(true);
        Next();
        QCOMPARE(wizard()->Step(), TWizardStep::wsConnect);
        Next();  // the port search finds the simulator's pty
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsRegistration, 15000);
        QTRY_VERIFY(!wizard()->Busy());
        QCOMPARE(wizard()->Identity(), (TWizardIdentity{kEid, 7, 120, 0x010402}));
        QVERIFY(wizard()->LabelWiz->text().startsWith(QStringLiteral("EID: 70010 / Vantorel 7.120\r\n")));

        FillRegistration(QStringLiteral("newowner1"));
        QVERIFY(SaveScreenshotIfAsked(wizard(), "wizard.png"));
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsWifi, 10000);
        QCOMPARE(RegisteredLogin(), QStringLiteral("newowner1"));

        wizard()->EditLogin->setText(QStringLiteral("HomeNet"));
        wizard()->EditPassword->setText(QStringLiteral("secret123"));
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsDone, 20000);
        QCOMPARE(TakeMessages(), QStringList());
        const QList<QJsonObject> wifi = sim_->linesWhere("request", "wifi");
        QCOMPARE(wifi.size(), 1);
        QCOMPARE(wifi[0]["device"].toString(), QStringLiteral("usb"));
        QCOMPARE(wifi[0]["ssid"].toString(), QStringLiteral("HomeNet"));
        QCOMPARE(wifi[0]["accepted"].toBool(), true);
        QVERIFY(!sim_->output().contains("secret123"));
        Next();  // Finish
        QVERIFY(!wizard()->isVisible());
        QVERIFY(!windows().Form1->Connecting_in_Progress);
    }

    // The README's direct-mode walk after the wizard or the registration window met the
    // controller on its USB link: the link stays up, the program still asks the controller it
    // logged in to over HTTP, its values arrive, and the status says connected only once they
    // have.
    void directModeAfterTheUsbLinkCameUp_data()
    {
        QTest::addColumn<bool>("wizard");
        QTest::newRow("after the wizard") << true;
        QTest::newRow("after the registration window") << false;
    }
    void directModeAfterTheUsbLinkCameUp()
    {
        QFETCH(bool, wizard);
        SimProcess http(db_.config(), {"--login", "demo0001", "--interval-ms", "500", "--http-port", "0"});
        QVERIFY(http.started());
        const QList<quint16> ports = http.httpPorts();
        QCOMPARE(ports.size(), 1);
        Start(QString());
        TFormLogin *login = windows().FormLogin;
        login->show();
        if (wizard) {
            login->Button5->click();
            QVERIFY(this->wizard()->isVisible());
            Next();
            this->wizard()->RadioWiz1->setChecked(true);
            Next();
            Next();  // the port search finds the simulator's pty
            QTRY_COMPARE_WITH_TIMEOUT(this->wizard()->Step(), TWizardStep::wsRegistration, 15000);
            QTRY_VERIFY(!this->wizard()->Busy());
            this->wizard()->close();
            QVERIFY(!this->wizard()->isVisible());
        } else {
            login->Button4->click();  // the registration window keeps the controller's identity current
            QTRY_VERIFY_WITH_TIMEOUT(windows().DM->Usb().USB_Connected() && windows().FormRegistering->CanRegister(),
                                     15000);
            // As after a registration: the login window comes back.
            windows().FormRegistering->hide();
            login->show();
        }
        QVERIFY(windows().DM->Usb().USB_Connected());
        QCOMPARE(TakeMessages(), QStringList());

        login->RadioModeDirect->click();
        login->EditULogin[0]->setText(QStringLiteral("127.0.0.1"));
        login->EditUPassword[0]->setText(QStringLiteral("any"));
        login->EditDirectPort[0]->setText(QString::number(ports[0]));
        bool connectedWithoutValues = false;
        connect(Main(), &TForm1::AccountStatusApplied, this, [&](int account) {
            if (account == 1 && Main()->AccountConnected[0] && !Main()->LiveData[0].IsValid) connectedWithoutValues = true;
        });
        QVERIFY(program_->PressLogin());
        QCOMPARE(TAccounts::Instance().snapshot().mode, TConnectionMode::Direct);
        QVERIFY(windows().DM->Usb().USB_Connected());
        QVERIFY(windows().DM->Timer1->isActive());
        QVERIFY(Main()->AccountCards->LabelIsConnected->text() != QStringLiteral("Polaczono"));

        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].IsValid, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Main()->AccountCards->LabelIsConnected->text(), QStringLiteral("Polaczono"), 5000);
        QVERIFY(!connectedWithoutValues);
        QCOMPARE(Main()->AccountCards->SocLabel[0]->text(), NumFmt::Format(Main()->LiveData[0].SOC, 1) + "%");

    }

    // Over the access point a new controller gets its Wi-Fi first, then the account from the
    // internet.
    void wizardOverTheAccessPoint()
    {
        Start(QString::fromLatin1(kConfigAccessPointSsid), false);
        wizard()->show();
        Next();
        wizard()->RadioWiz2->setChecked(true);
        Next();
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsWifi, 15000);
        QTRY_VERIFY(!wizard()->Busy());
        QCOMPARE(wizard()->Identity().EID, kEid);
        wizard()->EditLogin->setText(QStringLiteral("Dom_Kowalskich"));
        wizard()->EditPassword->setText(QStringLiteral("secret123"));
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsInternet, 20000);
        QCOMPARE(sim_->linesWhere("request", "wifi").value(0)["device"].toString(), QStringLiteral("access point"));
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsRegistration, 10000);
        QTRY_VERIFY(!wizard()->Busy());
        FillRegistration(QStringLiteral("newowner2"));
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsDone, 10000);
        QCOMPARE(RegisteredLogin(), QStringLiteral("newowner2"));
        QCOMPARE(TakeMessages(), QStringList());
    }

    // The update window of the program, its network name from the settings as the demo gives it.
    void firmwareUploadFromTheUpdateWindow()
    {
        Start(QString::fromLatin1(kConfigAccessPointSsid));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("VT_7121.hex"));
        const QByteArray image = HexImage(64);
        QVERIFY(WriteFile(file, image));
        TFormUpdate *w = windows().FormUpdate;
        QStringList messages;
        w->SetMessagePresenter([&](const QString &m) { messages << m; });
        QSignalSpy done(w, &TFormUpdate::WorkDone);
        w->ChooseLocalFile(file);
        QVERIFY(w->ButtonDF->isEnabled());
        w->ButtonDFClick();
        QTRY_VERIFY_WITH_TIMEOUT(Reported(done, "upload"), 60000);
        QCOMPARE(messages, QStringList{"Aktualizacja zakończona pomyślnie. Zrestartowano urządzenie."});
        QCOMPARE(w->ProgressBarFirmware->value(), w->ProgressBarFirmware->maximum());
        QCOMPARE(w->ProgressBarFirmware2->value(), 100);
        QVERIFY(!w->ProgrammingUncertain());
        QCOMPARE(sim_->linesWhere("device", "upload").value(0)["bytes"].toInt(), int(image.size()));
    }

    // The home network picked from the controller's own scan and sent from the options page: over
    // the USB link while the cable is in, over the access point the computer is joined to without it.
    void wifiSetUpFromTheOptionsPage()
    {
        Start(QString::fromLatin1(kConfigAccessPointSsid));
        QVERIFY(LogIn());
        QTRY_VERIFY_WITH_TIMEOUT(windows().DM->Usb().USB_Connected(), 15000);  // the port timer found the pty
        QVERIFY(ShowWifiGroup());
        // The link up never offers the button that sends the controller raw bytes.
        QVERIFY(Main()->Button2->isHidden());

        TFormNetworks *networks = windows().FormNetworks;
        QSignalSpy scanned(networks, &TFormNetworks::ScanFinished);
        QTRY_VERIFY(!Main()->COMTimer_InProgress());  // a scan asked during a port timer tick is refused
        wifiGroup()->ButtonScan->click();
        QVERIFY(networks->isVisible());
        QVERIFY(scanned.wait(15000));
        QCOMPARE(sim_->linesWhere("request", "scan").size(), 1);
        QStringList names;
        for (int row = 0; row < networks->StringGrid1->rowCount(); ++row)
            names << networks->StringGrid1->item(row, 0)->text();
        QCOMPARE(names, (QStringList{"Dom_Kowalskich", "HomeNet", "(hidden SSID)", "Kawiarnia Open", "Biuro-5G"}));
        QCOMPARE(networks->StringGrid2->item(1, 0)->text(), QStringLiteral("WPA/WPA2"));
        QCOMPARE(networks->StringGrid3->item(1, 0)->text(), QStringLiteral("-57"));
        ClickRow(networks->StringGrid1, 1);
        QCOMPARE(networks->LabelNet->text(), QStringLiteral("HomeNet"));
        QVERIFY(networks->ButtonConnect->isEnabled());
        QVERIFY(SaveScreenshotIfAsked(networks, "networks.png"));
        networks->ButtonConnect->click();
        QVERIFY(!networks->isVisible());
        QCOMPARE(wifiGroup()->EditSSID->text(), QStringLiteral("HomeNet"));
        QVERIFY(wifiGroup()->EditPassword->text().isEmpty());
        QTest::keyClicks(wifiGroup()->EditPassword, QStringLiteral("secret123"));
        wifiGroup()->RadioDynamicIP->click();

        QSignalSpy configured(wifiGroup(), &TWifiSetupGroup::ConfigureFinished);
        wifiGroup()->Button7->click();
        QVERIFY(configured.wait(30000));
        QTRY_COMPARE(sim_->linesWhere("request", "wifi").size(), 1);  // its line may come after its answer
        QList<QJsonObject> sent = sim_->linesWhere("request", "wifi");
        QCOMPARE(sent[0]["device"].toString(), QStringLiteral("usb"));
        QCOMPARE(sent[0]["ssid"].toString(), QStringLiteral("HomeNet"));
        QCOMPARE(sent[0]["accepted"].toBool(), true);
        QCOMPARE(sent[0]["addressing"].toString(), QStringLiteral("automatic"));
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Konfiguracja sieci Wi-Fi przeslana prawidlowo. HomeNet"));
        QVERIFY(!wifiGroup()->layConfigInfo->isHidden());  // how to read the controller's LED
        QCOMPARE(TakeMessages(), QStringList());
        QVERIFY(SaveScreenshotIfAsked(Main(), "wifi-setup.png"));

        program_.reset();
        Start(QString::fromLatin1(kConfigAccessPointSsid), false);
        QVERIFY(LogIn());
        QVERIFY(ShowWifiGroup());
        wifiGroup()->EditSSID->selectAll();  // the field starts with a placeholder name
        QTest::keyClicks(wifiGroup()->EditSSID, QStringLiteral("Dom_Kowalskich"));
        QTest::keyClicks(wifiGroup()->EditPassword, QStringLiteral("haslo-domowe7"));
        wifiGroup()->RadioStaticIP->click();
        wifiGroup()->EditRouterIP->setText(QStringLiteral("192.168.1.50"));
        wifiGroup()->EditGateway->setText(QStringLiteral("192.168.1.1"));
        QSignalSpy configuredAgain(wifiGroup(), &TWifiSetupGroup::ConfigureFinished);
        wifiGroup()->Button7->click();
        QVERIFY(configuredAgain.wait(30000));
        QTRY_COMPARE(sim_->linesWhere("request", "wifi").size(), 2);
        sent = sim_->linesWhere("request", "wifi");
        QCOMPARE(sent[1]["device"].toString(), QStringLiteral("access point"));
        QCOMPARE(sent[1]["ssid"].toString(), QStringLiteral("Dom_Kowalskich"));
        QCOMPARE(sent[1]["accepted"].toBool(), true);
        QCOMPARE(sent[1]["addressing"].toString(), QStringLiteral("static"));
        QCOMPARE(sent[1]["ip"].toString(), QStringLiteral("192.168.1.50"));
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Konfiguracja Wi-Fi OK  Dom_Kowalskich"));
        QCOMPARE(TakeMessages(),
                 QStringList{"Konfiguracja Wi-Fi OK  Dom_Kowalskich  Proszę uruchomić ponownie urządzenie!!!"});
        QVERIFY(!sim_->output().contains("secret123") && !sim_->output().contains("haslo-domowe7"));
    }

    // The options page checks the update server for the family of the firmware account 1 reports;
    // the firmware files come down from the file server and the newest goes to the Wi-Fi module.
    void checkForUpdatesAndUploadFirmware()
    {
        QTemporaryDir served;
        QProcess files;
        files.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(VANTOREL_SOURCE_DIR "/tools/ftp/demo_files.py"), served.path()});
        QVERIFY(files.waitForFinished(30000) && files.exitCode() == 0);
        ftp_ = std::make_unique<FtpServerProcess>(served.path());
        QString why;
        QVERIFY2(ftp_->Started(&why), qPrintable(why));
        Start(QString::fromLatin1(kConfigAccessPointSsid), false);
        QVERIFY(LogIn());
        QTRY_COMPARE_WITH_TIMEOUT(Main()->Firmware_Data1_ver, 7120, 20000);

        program_->ClickTab(Main()->TabItem4);  // the options page starts the check
        QTRY_VERIFY_WITH_TIMEOUT(Main()->UpdateChecker->State().ready, 30000);
        QCOMPARE(Main()->UpdateChecker->Result().error, QString());
        QCOMPARE(Main()->ButtonUpdate->text(), QStringLiteral("Nowa wersja"));
        for (const char *name : {"VT_7121.hex", "VT_7120.hex"}) {
            const QByteArray original = ReadFile(served.filePath(QStringLiteral("firmware/") + QLatin1String(name)));
            QVERIFY(!original.isEmpty());
            QCOMPARE(ReadFile(QDir(FirmwareFolder()).filePath(QLatin1String(name))), original);
        }

        TFormUpdate *update = windows().FormUpdate;
        QSignalSpy work(update, &TFormUpdate::WorkDone);
        Main()->ButtonUpdate->click();
        QVERIFY(update->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(Reported(work, "show"), 10000);
        QCOMPARE(update->Label1->text(), QStringLiteral("Nowa wersja 7.58 dostępna. Pobrać?"));
        QCOMPARE(update->Label2->text(), QStringLiteral("Szybszy odczyt danych, nowe wykresy cen."));
        QCOMPARE(update->Label3->text(), QStringLiteral("Aktualnie:\r\n7.120"));
        QCOMPARE(update->StringGrid1->item(0, 0)->text(), QStringLiteral("7.121"));
        QCOMPARE(update->StringGrid1->item(0, 1)->text(), QStringLiteral("firmware/VT_7121.hex"));
        QCOMPARE(update->StringGrid1->item(1, 0)->text(), QStringLiteral("7.120"));
        QCOMPARE(update->StringGrid1->item(2, 0)->text(), QString());  // the demo's empty row 3
        QVERIFY(update->StringGrid1->isEnabled());
        QVERIFY(SaveScreenshotIfAsked(update, "update-window.png"));

        ClickRow(update->StringGrid1, 0);
        QVERIFY(update->ButtonDF->isEnabled());
        QVERIFY(update->LabelFirmware->text().startsWith(QStringLiteral("Wybrano 7.121")));
        update->ButtonDF->click();
        QTRY_VERIFY_WITH_TIMEOUT(Reported(work, "upload"), 60000);
        QCOMPARE(update->ProgressBarFirmware->value(), update->ProgressBarFirmware->maximum());
        QCOMPARE(update->ProgressBarFirmware2->value(), 100);
        QCOMPARE(update->Labelproc->text(), QStringLiteral("Wysłano: 100%"));
        QCOMPARE(update->LabelFirmware->text(), QStringLiteral("Aktualizacja zakończona."));
        QVERIFY(!update->ProgrammingUncertain());
        QTRY_COMPARE(sim_->linesWhere("device", "upload").value(0)["bytes"].toInt(),
                     int(ReadFile(served.filePath(QStringLiteral("firmware/VT_7121.hex"))).size()));
        QVERIFY(SaveScreenshotIfAsked(update, "firmware-upload.png"));
        QCOMPARE(TakeMessages(), QStringList{"Aktualizacja zakończona pomyślnie. Zrestartowano urządzenie."});
    }
};

QTEST_MAIN(tst_SimulatorWalk)
#include "tst_SimulatorWalk.moc"
