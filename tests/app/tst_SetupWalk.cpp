// ctest-labels: e2e gui db device
// Bringing a controller on line through the program's own windows: the wizard walked from
// welcome to done over USB (a pty) and over the access point (loopback), the busy rules, the
// options tab's Wi-Fi set-up, the network scan, the module type, the PIN change, and the
// registration window with its closing rule. The controller is the set-up fake; the server is
// the real MariaDB.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "common/AppConfig.h"
#include "common/SecretStore.h"
#include "monitoring/UsbLink.h"
#include "monitoring/VTDataM.h"
#include "platform/DeviceThread.h"
#include "monitoring/ui/PinForm.h"
#include "platform/WiFiSsid.h"
#include "setup/MainWifiFrames.h"
#include "setup/RegistrationDatabase.h"
#include "setup/ui/Networks.h"
#include "setup/ui/PINCode.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/WifiSetupGroup.h"
#include "setup/ui/Wizzard.h"
#include "support/FakeSetupController.h"
#include "support/MariaDbFixture.h"
#include "support/MessageBoxes.h"
#include "support/StatementProxy.h"
#include "support/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vantorel;
using namespace vantorel::test;

// Each test gets a fresh test database, temporary directory and fake controller from init, builds
// the program's windows only through Start, and has them torn down again in cleanup, so nothing a
// walk leaves behind reaches the next test.
class tst_SetupWalk : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    // Serves both as the documents folder and as the settings store's folder, which lets the Wi-Fi
    // test search every file in it for the stored password.
    std::unique_ptr<QTemporaryDir> dir_;
    // Its USB pty name and access-point host and port are written into the configuration by Start,
    // so the windows reach only this fake.
    std::unique_ptr<FakeSetupController> device_;
    // Created only by Start and reset in cleanup before the fake controller, so the windows go
    // before the ports they were given.
    std::unique_ptr<TAppWindows> windows_;
    // The process-wide configuration taken once before the first test; Start builds from it and
    // cleanup puts it back, so one test's settings never carry into the next.
    TAppConfig savedConfig_;
    // Counts calls of the end-program callback that Start installs in place of ending the run;
    // init zeroes it, and registrationWindow expects exactly one after its close.
    int programEnds_ = 0;

    // Valid only after Start has created the windows.
    TFormWizzard *wizard() { return windows_->FormWizzard; }

    // Starts the program against the fake; `joined` is the Wi-Fi network the computer is on,
    // `database` the server it uses (the test database when none).
    void Start(const QString &joined, const TDatabaseConfig *database = nullptr)
    {
        // Built from the saved configuration rather than the current one, so a second Start in the
        // same test does not inherit the first one's changes.
        TAppConfig config = savedConfig_;
        // The proxy tests pass a configuration that points at their StatementProxy instead of the
        // server itself.
        config.database = database ? *database : db_.config();
        config.documentsDir = dir_->path();
        config.device.host = device_->AccessPoint().Host();
        config.device.port = device_->AccessPoint().Port();
        config.device.serialPort = device_->Usb().PortName();
        config.device.joinedNetwork = joined;
        // Set before the windows are built, so they are made under this configuration.
        TAppConfig::SetCurrent(config);
        windows_ = std::make_unique<TAppWindows>(TSettingsStore(std::make_shared<TMemorySecretStore>(), dir_->path()));
        // The counter takes the place of ending the program, so closing the main form inside a
        // test leaves the test run going.
        windows_->SetEndProgram([this] { ++programEnds_; });
        windows_->CreateAll();
        // Server mode is required by the wizard: wizardBusyRules switches to direct mode and gets
        // the refusal.
        windows_->FormLogin->RadioModeSerwer->setChecked(true);
    }

    // Button2 is the forward button, and Finish on the last step; Button1 is Back.
    void Next() { wizard()->Button2->click(); }

    // The wizard's registration entries (the e-mail with blanks around it).
    void FillWizardRegistration()
    {
        wizard()->EditLogin->setText(QStringLiteral("newowner1"));
        wizard()->EditPassword->setText(QStringLiteral("Password9"));
        wizard()->EditRepeatPassword->setText(QStringLiteral("Password9"));
        // The blanks around the address let the USB walk check in vt_customers that it is stored
        // trimmed.
        wizard()->Editemail->setText(QStringLiteral("  me@example.pl "));
        wizard()->EditINV_model->setText(QStringLiteral("Deye"));
        wizard()->EditBMS_Model->setText(QStringLiteral("Pylontech"));
    }

    // The registration window's entries for the login, with the same password and models.
    void FillRegistration(const QString &login)
    {
        TFormRegistering *reg = windows_->FormRegistering;
        reg->EditLogin->setText(login);
        reg->EditPassword->setText(QStringLiteral("Password9"));
        reg->EditRepeatPassword->setText(QStringLiteral("Password9"));
        reg->Editemail->setText(QStringLiteral("me@example.pl"));
        reg->EditINV_model->setText(QStringLiteral("Deye"));
        reg->EditBMS_Model->setText(QStringLiteral("Pylontech"));
    }

private slots:
    // Taken once, before any test changes the current configuration.
    void initTestCase() { savedConfig_ = TAppConfig::Current(); }
    void init()
    {
        // A new database per test: registrationRefusesBrokenText counts vt_customers and expects
        // zero rows.
        VANTOREL_CREATE_TEST_DATABASE(db_);
        programEnds_ = 0;
        dir_ = std::make_unique<QTemporaryDir>();
        device_ = std::make_unique<FakeSetupController>();
        // Fails the test early if the fake's USB pty could not be opened.
        QVERIFY(device_->Usb().IsValid());
    }
    void cleanup()
    {
        // Collects and drops any message boxes still pending, so the next test's TakeMessages sees
        // only its own.
        TakeMessages();
        windows_.reset();
        device_.reset();
        TAppConfig::SetCurrent(savedConfig_);
    }

    void wizardOverUsbFromWelcomeToDone()
    {
        // An empty name means the computer is on no Wi-Fi network.
        Start(QString());
        // The fake acknowledges a Wi-Fi set-up only for this network name and password.
        device_->AcceptWizardWifi(QStringLiteral("HomeNet"), QStringLiteral("secret123"));
        wizard()->show();
        QCOMPARE(wizard()->Step(), TWizardStep::wsWelcome);
        Next();
        QCOMPARE(wizard()->Step(), TWizardStep::wsMethod);
        // Forward stays disabled on the method step until one of the methods is chosen.
        QVERIFY(!wizard()->Button2->isEnabled());
        wizard()->RadioWiz1->setChecked(true);
        QVERIFY(wizard()->Button2->isEnabled());
        Next();
        QCOMPARE(wizard()->Step(), TWizardStep::wsConnect);
        Next();  // detect: port search, identity, account check
        // With a fresh database the device has no account yet, so detection ends on the
        // registration step rather than the Wi-Fi step.
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsRegistration, 10000);
        QTRY_VERIFY(!wizard()->Busy());
        // The identity read over USB is shared: the data module's USB link and the registration
        // window both show the same EID.
        QCOMPARE(wizard()->Identity(), (TWizardIdentity{4242, 7, 27, 3}));
        QCOMPARE(windows_->DM->Usb().EID(), 4242);
        QCOMPARE(windows_->FormRegistering->LabelEID->text(), QStringLiteral("EID: 4242"));
        QVERIFY(wizard()->LabelWiz->text().startsWith(QStringLiteral("EID: 4242 / Vantorel 7.27\r\n")));

        FillWizardRegistration();
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsWifi, 10000);
        QSqlQuery q(db_.db());
        QVERIFY(q.exec(QStringLiteral("SELECT E_login, E_email FROM vt_customers WHERE EID=4242")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("newowner1"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("me@example.pl"));
        // After a confirmed registration the repeated password is cleared; compare the unconfirmed
        // case, where it is kept.
        QVERIFY(wizard()->EditRepeatPassword->text().isEmpty());

        // On the Wi-Fi step the wizard reuses its login and password fields for the network name
        // and its password.
        wizard()->EditLogin->setText(QStringLiteral("HomeNet"));
        wizard()->EditPassword->setText(QStringLiteral("secret123"));
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsDone, 20000);
        // Reaching done copies the network name and password into the main window's options, with
        // dynamic addressing chosen.
        QCOMPARE(windows_->Form1->EditSSID->text(), QStringLiteral("HomeNet"));
        QCOMPARE(windows_->Form1->EditPassword->text(), QStringLiteral("secret123"));
        QVERIFY(windows_->Form1->WifiGroup->RadioDynamicIP->isChecked());
        // Back is disabled once the controller has accepted the network.
        QVERIFY(!wizard()->Button1->isEnabled());
        // The network frame went over USB exactly once, not once per attempt.
        QCOMPARE(device_->Usb().Count(BuildUsbNetworkFrame()), 1);

        Next();  // Finish
        QVERIFY(!wizard()->isVisible());
        QVERIFY(!windows_->Form1->wizzard_open);
        QVERIFY(!windows_->Form1->Connecting_in_Progress);
        // ComTimer was never started in this test, so it must still be stopped after Finish.
        QVERIFY(!windows_->DM->ComTimer->isActive());
    }

    // The wizard's registration loses the link once its commit went out, and the server cannot
    // be asked: the wizard says the account may exist and stays; the same entries again find
    // the account and go on.
    void wizardRegistrationSentUnconfirmed()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        // With zero nothing is cut yet; the cut is armed later with PartitionNextAfter, once
        // detection's statements are through.
        const TDatabaseConfig via = proxy.CutAfter(db_.config(), 0);  // nothing cut yet
        Start(QString(), &via);
        wizard()->show();
        Next();
        wizard()->RadioWiz1->setChecked(true);
        Next();
        Next();  // detect: port search, identity, account check
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsRegistration, 10000);
        QTRY_VERIFY(!wizard()->Busy());
        FillWizardRegistration();
        // The commit is the registration's ninth statement.
        proxy.PartitionNextAfter(9);
        // After the cut new connections are refused, so the wizard cannot ask the server whether
        // its commit landed.
        proxy.RefuseAfterCut();
        Next();
        // Waits for exactly one cut and for the wizard to finish handling it.
        QTRY_VERIFY_WITH_TIMEOUT(!wizard()->Busy() && proxy.Partitioned() == 1, 20000);
        QCOMPARE(wizard()->Step(), TWizardStep::wsRegistration);
        QCOMPARE(wizard()->LabelWiz->text(), RegistrationSentUnconfirmedText().pl);
        // Unlike the confirmed case the entries are kept, so the same registration can be sent
        // again.
        QCOMPARE(wizard()->EditRepeatPassword->text(), QStringLiteral("Password9"));

        // The same entries again: the account written by the earlier commit is found and the
        // wizard moves on.
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsWifi, 20000);
    }

    void wizardOverTheAccessPoint_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("new device") << false;
        QTest::newRow("known device") << true;
    }
    void wizardOverTheAccessPoint()
    {
        QFETCH(bool, registered);
        // Registers device 4242 first, so the account check after the internet step finds it and
        // leads straight to done.
        if (registered)
            QCOMPARE(RegisterAccount(db_.config(), {4242, 7, QStringLiteral("owner0001"), QStringLiteral("Password9"),
                                                    QStringLiteral("me@example.pl"), QStringLiteral("x"),
                                                    QStringLiteral("y")}),
                     rrCreated);
        Start(QString());
        // An empty password stands for an open network in the fake's accepted set-up.
        device_->AcceptWizardWifi(QStringLiteral("HomeNet"), QString());
        windows_->DM->ComTimer->start();
        wizard()->show();
        // Showing the wizard stops the polling timer; only the registered row checks that closing
        // the wizard starts it again.
        QVERIFY(!windows_->DM->ComTimer->isActive());
        Next();
        // The second method goes over the access point, with the computer on no network.
        wizard()->RadioWiz2->setChecked(true);
        Next();
        QVERIFY(wizard()->LabelWiz->text().contains(QStringLiteral("40719362")));
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsWifi, 10000);
        wizard()->EditLogin->setText(QStringLiteral("HomeNet"));
        // Cleared rather than left from earlier, to match the empty password the fake expects.
        wizard()->EditPassword->clear();
        Next();
        // Acknowledged over the access point: the account is checked from the internet next.
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsInternet, 20000);
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), registered ? TWizardStep::wsDone : TWizardStep::wsRegistration, 10000);
        if (!registered) {
            wizard()->Button1->click();  // Back from registration leads to the internet step
            QCOMPARE(wizard()->Step(), TWizardStep::wsInternet);
        }
        // Escape closes the wizard on the done step but leaves it open on the internet step.
        QTest::keyClick(wizard(), Qt::Key_Escape);
        QCOMPARE(wizard()->isVisible(), !registered);
        if (registered) QVERIFY(windows_->DM->ComTimer->isActive());  // back as before the wizard
    }

    void wizardBusyRules()
    {
        Start(QString());
        device_->AccessPoint().Answer("EIQE", QByteArray());  // silent: the detection runs its deadline
        windows_->DM->ComTimer->start();
        wizard()->show();
        Next();
        wizard()->RadioWiz2->setChecked(true);
        Next();
        // Another device operation marked as running makes the detect step refuse with one message
        // and leave the wizard idle.
        windows_->Form1->GET_WiFi_Type_In_Progress = true;
        Next();
        QCOMPARE(TakeMessages(), QStringList{"Trwa inna operacja urzadzenia. Poczekaj na jej zakonczenie."});
        QVERIFY(!wizard()->Busy());
        windows_->Form1->GET_WiFi_Type_In_Progress = false;

        // With the flag cleared detection really starts, and as the access point stays silent it
        // runs to its deadline.
        Next();
        QVERIFY(wizard()->Busy());
        QVERIFY(windows_->Form1->Connecting_in_Progress);
        // While busy, close() is refused and Escape is ignored; both are tried to cover both ways
        // out.
        QVERIFY(!wizard()->close());
        QVERIFY(wizard()->isVisible());
        QTest::keyClick(wizard(), Qt::Key_Escape);
        QVERIFY(wizard()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!wizard()->Busy(), 10000);
        QCOMPARE(wizard()->Step(), TWizardStep::wsConnect);
        // After the deadline the wizard stays on the connect step with an error instead of moving
        // on.
        QVERIFY(wizard()->LabelWiz->text().startsWith(QStringLiteral("Nie odczytano poprawnego EID.")));
        QVERIFY(!windows_->Form1->Connecting_in_Progress);
        QVERIFY(wizard()->close());
        // Closing the idle wizard restarts the polling timer it stopped when shown.
        QVERIFY(windows_->DM->ComTimer->isActive());

        // Direct mode: the detect step is refused with a message that the wizard needs server
        // mode.
        windows_->FormLogin->RadioModeDirect->setChecked(true);
        wizard()->show();
        Next();
        wizard()->RadioWiz2->setChecked(true);
        Next();
        Next();
        QCOMPARE(TakeMessages(), QStringList{"Kreator rejestracji wymaga trybu serwerowego."});
    }

    void olderFirmwareMessage()
    {
        // Set before Start, so the identity detection reads is this older one.
        device_->SetIdentity({5150, 5, 32, 0});
        Start(QString());
        wizard()->show();
        Next();
        wizard()->RadioWiz2->setChecked(true);
        Next();
        Next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard()->Step(), TWizardStep::wsWifi, 10000);
        // The older-firmware notice is shown exactly once and does not stop the walk.
        QCOMPARE(TakeMessages(), QStringList{"Wykryto starsze firmware Vantorel. Zalecana jest aktualizacja urzadzenia."});
    }

    void wifiGroupOverUsbAndAccessPoint()
    {
        // The computer is on the controller's own configuration network, which the access-point
        // path requires.
        Start(QString::fromLatin1(kConfigAccessPointSsid));
        TWifiSetupGroup *group = windows_->Form1->WifiGroup;
        // A name longer than its field in UTF-8 bytes is refused before anything is sent.
        group->EditSSID->setText(QStringLiteral("żółćżółćżółćżół"));
        group->EditPassword->setText(QStringLiteral("wifi-secret1"));
        group->Button7->click();
        QCOMPARE(TakeMessages(), QStringList{QStringLiteral(
                                     "Nazwa sieci musi miec 1-29 bajtow UTF-8. Polskie litery zajmuja wiecej niz "
                                     "jeden bajt.")});
        // The refusal comes before any work: no busy flag, button still enabled, no connection to
        // the access point.
        QVERIFY(!windows_->Form1->Connecting_in_Progress);
        QVERIFY(group->Button7->isEnabled());
        QCOMPARE(device_->AccessPoint().Connections(), 0);

        group->EditSSID->setText(QStringLiteral("HomeNet"));
        group->EditPassword->setText(QStringLiteral("wifi-secret1"));
        group->RadioDynamicIP->setChecked(true);
        group->EditRouterIP->setText(QStringLiteral("192.168.1.50"));
        group->EditGateway->setText(QStringLiteral("192.168.1.1"));
        // The reply the fake gives for an accepted frame; a different reply below makes a frame
        // fail.
        const QByteArray ack = QByteArray::fromHex("aa01");
        // The fake answers only this exact frame built from the fields above, so any difference in
        // what the group sends leaves it unanswered.
        device_->AccessPoint().Answer(BuildMainAccessPointFrame(QStringLiteral("HomeNet"), QStringLiteral("wifi-secret1"),
                                                                QStringLiteral("192.168.1.50"), QStringLiteral("192.168.1.1"),
                                                                true, true),
                                      ack);
        // One spy serves all three set-up runs; each wait returns on the next emission.
        QSignalSpy done(group, &TWifiSetupGroup::ConfigureFinished);
        group->Button7->click();  // no USB link: over the access point
        // Busy flag set and button disabled for the run, both restored when it ends.
        QVERIFY(windows_->Form1->Connecting_in_Progress);
        QVERIFY(!group->Button7->isEnabled());
        QVERIFY(done.wait(20000));
        QCOMPARE(windows_->Form1->Info_Label->text(), QStringLiteral("Konfiguracja Wi-Fi OK  HomeNet"));
        QCoreApplication::processEvents();  // no interim line of the job comes after its outcome
        QCOMPARE(windows_->Form1->Info_Label->text(), QStringLiteral("Konfiguracja Wi-Fi OK  HomeNet"));
        QVERIFY(!windows_->Form1->Connecting_in_Progress);
        QVERIFY(group->Button7->isEnabled());
        // The message box adds a request to restart the device to the label's text.
        QCOMPARE(TakeMessages(), QStringList{"Konfiguracja Wi-Fi OK  HomeNet  Proszę uruchomić ponownie urządzenie!!!"});
        QCOMPARE(windows_->Store().Text(QStringLiteral("ROUTER_SSID")), QStringLiteral("HomeNet"));
        QCOMPARE(windows_->Store().Text(QStringLiteral("ROUTER_PASSWORD")), QStringLiteral("wifi-secret1"));
        // The password lives in the in-memory secret store given in Start; after Sync no file in
        // the directory may contain it as typed.
        windows_->Store().Sync();
        QDirIterator files(dir_->path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("wifi-secret1"), qPrintable(f.fileName()));
        }

        // Over USB once the link is up; a refused second frame is a failure.
        QSignalSpy linkUp(&windows_->DM->Usb(), &UsbLink::UsbLinkUp);
        // Opening the USB link switches the next set-up run from the access point to USB.
        windows_->DM->Usb().Com_Connect({}, true);
        QVERIFY(linkUp.wait(5000));
        // Credentials are acknowledged but the network frame gets a different reply, so the run
        // fails on its second frame.
        device_->Usb().Answer(BuildMainUsbCredentialsFrame(QStringLiteral("HomeNet"), QStringLiteral("wifi-secret1"), false), ack);
        device_->Usb().Answer(BuildMainUsbNetworkFrame(QStringLiteral("192.168.1.50"), QStringLiteral("192.168.1.1"), false),
                              QByteArray::fromHex("aa02"));
        group->Button7->click();
        QVERIFY(done.wait(30000));
        QCOMPARE(windows_->Form1->Info_Label->text(), QStringLiteral("Konfiguracja Routera — NIEUDANA! (2)"));
        QCOMPARE(TakeMessages(), QStringList{"Konfiguracja Routera — NIEUDANA! (2)"});
        // The configuration info stays hidden after a failure and appears only after a successful
        // USB run.
        QVERIFY(group->layConfigInfo->isHidden());

        // Re-registered with the accepting reply, so the same run now succeeds.
        device_->Usb().Answer(BuildMainUsbNetworkFrame(QStringLiteral("192.168.1.50"), QStringLiteral("192.168.1.1"), false), ack);
        group->Button7->click();
        QVERIFY(done.wait(30000));
        QCOMPARE(windows_->Form1->Info_Label->text(), QStringLiteral("Konfiguracja sieci Wi-Fi przeslana prawidlowo. HomeNet"));
        QVERIFY(!group->layConfigInfo->isHidden());

        // The module type over the same link.
        device_->AnswerModuleType(QStringLiteral("AT version:2.2.0.0(b097cdf - ESP8266)"));
        QSignalSpy typed(group, &TWifiSetupGroup::WifiTypeFinished);
        group->Buttonwifitype->click();
        // The module-type flag is set as soon as the query starts and cleared with the busy flag
        // when it ends.
        QVERIFY(windows_->Form1->GET_WiFi_Type_In_Progress);
        QVERIFY(typed.wait(10000));
        QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("AT version:2.2.0.0(b097cdf - ESP8266)"));
        QVERIFY(!windows_->Form1->GET_WiFi_Type_In_Progress && !windows_->Form1->Connecting_in_Progress);
        QCOMPARE(TakeMessages(), QStringList{"AT version:2.2.0.0(b097cdf - ESP8266)"});

        // A port timer tick that keeps the port: the query gives up instead of queueing behind it.
        QSemaphore gate;
        // The job blocks the device thread until the gate is released, so the tick queued after it
        // keeps the port.
        windows_->DM->Device().Submit([&gate] { gate.acquire(); });
        QSignalSpy tickDone(&windows_->DM->Usb(), &UsbLink::TickFinished);
        windows_->DM->Usb().ComTimerTimer();
        QVERIFY(windows_->Form1->COMTimer_InProgress());
        typed.clear();
        group->Buttonwifitype->click();
        QVERIFY(windows_->Form1->GET_WiFi_Type_In_Progress);
        // The query gives up with a port-busy message instead of waiting behind the held tick.
        QVERIFY(typed.wait(15000));
        QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("Timeout: port USB jest zajety."));
        QCOMPARE(TakeMessages(), QStringList{"Timeout: port USB jest zajety."});
        QVERIFY(!windows_->Form1->GET_WiFi_Type_In_Progress && !windows_->Form1->Connecting_in_Progress);
        QVERIFY(group->Buttonwifitype->isEnabled());
        // Released only after the query has given up; waiting for the tick keeps it from outliving
        // the test.
        gate.release();
        QVERIFY(tickDone.wait(10000));

        // The PIN change, built and tested directly: nothing in the program opens it.
        device_->Usb().Answer(QByteArray::fromHex("8218" "01020304" "05060708" "05060708" "00"), QByteArray::fromHex("ac02"));
        // The fake answers only the frame these entries produce, with its own reply.
        TFormChangePIN *pin = windows_->FormChangePIN;
        pin->EditOldPin->setText(QStringLiteral("1234"));
        pin->EditNewPin1->setText(QStringLiteral("5678"));
        pin->EditNewPin2->setText(QStringLiteral("5678"));
        QSignalSpy pinShown(pin, &TFormChangePIN::MessageShown);
        pin->Button1->click();
        QVERIFY(pinShown.wait(5000));
        QCOMPARE(pinShown.at(0).at(0).toString(), QStringLiteral("Pin Change OK.."));
        pin->EditNewPin2->setText(QStringLiteral("567"));
        // Unequal new PINs are refused at once: the second message is checked without waiting.
        pin->Button1->click();
        QCOMPARE(pinShown.at(1).at(0).toString(), QStringLiteral("New Pins Not Equal !!!"));
    }

    void networkScan()
    {
        Start(QString::fromLatin1(kConfigAccessPointSsid));
        // Four networks, one with an empty name and one with a quote in its name.
        device_->AnswerScan({{QStringLiteral("HomeNet"), 3}, {QString(), 0}, {QStringLiteral("Cafe\"Open"), 0},
                             {QStringLiteral("Guest"), 0}});
        // Filled beforehand so the test can see that choosing a network overwrites both fields.
        windows_->Form1->EditSSID->setText(QStringLiteral("Other"));
        windows_->Form1->EditPassword->setText(QStringLiteral("kept-or-not"));
        TFormNetworks *net = windows_->FormNetworks;
        QSignalSpy finished(net, &TFormNetworks::ScanFinished);
        windows_->Form1->WifiGroup->ButtonScan->click();
        // The list window opens at once while the scan runs in the background with the busy flag
        // set.
        QVERIFY(net->isVisible());
        QVERIFY(windows_->Form1->Connecting_in_Progress);
        QVERIFY(finished.wait(10000));
        QVERIFY(!windows_->Form1->Connecting_in_Progress);
        QCOMPARE(net->StringGrid1->rowCount(), 4);
        // The empty name is shown as a hidden network rather than a blank row.
        QCOMPARE(net->StringGrid1->item(1, 0)->text(), QStringLiteral("(hidden SSID)"));
        QCOMPARE(net->StringGrid2->item(0, 0)->text(), QStringLiteral("WPA2-PSK"));
        QCOMPARE(net->StringGrid3->item(0, 0)->text(), QStringLiteral("-60"));
        QCOMPARE(net->LabelNet->text(), QStringLiteral("Wybierz sieć z listy."));
        // The row with the quote in its name cannot be chosen; the open network can.
        net->SelectNetworkRow(2);
        QVERIFY(!net->ButtonConnect->isEnabled());
        net->SelectNetworkRow(3);
        QVERIFY(net->ButtonConnect->isEnabled());
        net->ButtonConnect->click();
        QVERIFY(!net->isVisible());
        QCOMPARE(windows_->Form1->EditSSID->text(), QStringLiteral("Guest"));
        // Choosing the open network replaces the name and clears the password typed before.
        QVERIFY(windows_->Form1->EditPassword->text().isEmpty());

        // An empty list, and a computer on another network.
        device_->AccessPoint().Answer("NET2", QByteArray::fromHex("a1a200000006"));
        // The fake's raw reply to this request, which the window shows as no networks found.
        net->ButtonScanClick();
        QVERIFY(finished.wait(10000));
        QCOMPARE(net->LabelNet->text(), QStringLiteral("Nie znaleziono sieci Wi-Fi."));
        // With another device operation running, the scan is refused at once with a message and
        // nothing to wait for.
        windows_->Form1->Connecting_in_Progress = true;
        net->ButtonScanClick();
        QCOMPARE(net->LabelNet->text(), QStringLiteral("Trwa komunikacja z urządzeniem. Spróbuj ponownie."));
        windows_->Form1->Connecting_in_Progress = false;
    }

    void scanNeedsTheConfigNetwork()
    {
        Start(QStringLiteral("HomeNet"));
        QSignalSpy finished(windows_->FormNetworks, &TFormNetworks::ScanFinished);
        windows_->FormNetworks->ButtonScanClick();
        QVERIFY(finished.wait(5000));
        QCOMPARE(windows_->FormNetworks->LabelNet->text(),
                 QStringLiteral("Połącz z Vantorel_Config i zezwól na odczyt sieci Wi-Fi."));
        // A computer on another network is refused before any connection to the access point.
        QCOMPARE(device_->AccessPoint().Connections(), 0);
    }

    void registrationWindow()
    {
        Start(QString());
        TFormRegistering *reg = windows_->FormRegistering;
        windows_->FormLogin->show();
        windows_->FormLogin->Button4->click();  // Register
        QVERIFY(reg->isVisible());
        // Register swaps the login window for the registration window.
        QVERIFY(!windows_->FormLogin->isVisible());
        QCOMPARE(reg->LabelEID->text(), QStringLiteral("EID: ---"));
        // Register stays disabled until a device identity is known.
        QVERIFY(!reg->ButtonRegister->isEnabled());
        reg->SetDeviceIdentity(4242, 7);
        QCOMPARE(reg->LabelEID->text(), QStringLiteral("EID: 4242"));
        QVERIFY(reg->ButtonRegister->isEnabled());

        FillRegistration(QStringLiteral("owner0001"));
        TakeMessages();
        // Saves a picture only when asked and is true otherwise.
        QVERIFY(SaveScreenshotIfAsked(reg, "registration.png"));
        QSignalSpy finished(reg, &TFormRegistering::RegistrationFinished);
        reg->ButtonRegister->click();
        // The progress bar shows while the registration runs in the background.
        QVERIFY(reg->ProgressRegistering->isVisible());
        QVERIFY(finished.wait(10000));
        QCOMPARE(TakeMessages(), QStringList{"Konto zostalo utworzone. Zaloguj sie danymi z rejestracji."});
        QVERIFY(!reg->isVisible());
        QVERIFY(windows_->FormLogin->isVisible());
        // Success closes the window, shows login again and clears the entries.
        QVERIFY(reg->EditLogin->text().isEmpty());

        // The same device again: an error for this window, the entries kept.
        windows_->FormLogin->Button4->click();
        reg->SetDeviceIdentity(4242, 7);
        FillRegistration(QStringLiteral("owner0002"));
        reg->ButtonRegister->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(TakeMessages(), QStringList{"To urzadzenie EID jest juz zarejestrowane. Zaloguj sie."});
        QCOMPARE(reg->EditLogin->text(), QStringLiteral("owner0002"));
        // Register is enabled again, so the user can retry with other entries.
        QVERIFY(reg->ButtonRegister->isEnabled());
        reg->ClearDeviceIdentity();
        QCOMPARE(reg->LabelEID->text(), QStringLiteral("EID: ---"));
        // Clearing the identity disables Register again.
        QVERIFY(!reg->ButtonRegister->isEnabled());

        // Closing it closes the hidden login window, which ends the program while it is the main form.
        QCOMPARE(programEnds_, 0);
        reg->close();
        // The hidden login window is closed along with it, ending the program once.
        QCOMPARE(programEnds_, 1);
    }

    // Half of a character pair in any typed field would be stored as "?", so the account would
    // not be the one typed: refused with the field named, nothing written, the entries kept.
    void registrationRefusesBrokenText_data()
    {
        // Each row names the line edit to spoil and the label the refusal puts in front of its
        // message.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::newRow("login") << "EditLogin" << "Login";
        QTest::newRow("password") << "EditPassword" << "Haslo";
        QTest::newRow("e-mail") << "Editemail" << "E-mail";
        QTest::newRow("inverter model") << "EditINV_model" << "Model falownika";
        QTest::newRow("BMS model") << "EditBMS_Model" << "Model BMS";
    }
    void registrationRefusesBrokenText()
    {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        Start(QString());
        TFormRegistering *reg = windows_->FormRegistering;
        windows_->FormLogin->Button4->click();  // Register
        reg->SetDeviceIdentity(4242, 7);
        FillRegistration(QStringLiteral("owner0001"));
        auto *typed = reg->findChild<QLineEdit *>(edit);
        QVERIFY(typed);
        // 0xD83D is a high surrogate with no low half after it.
        const QString broken = typed->text() + QChar(0xD83D);
        typed->setText(broken);
        // Both password fields get the same text, so a mismatch cannot be what is reported.
        if (edit == QLatin1String("EditPassword")) reg->EditRepeatPassword->setText(broken);
        TakeMessages();
        reg->ButtonRegister->click();
        // The refusal is immediate: no wait, a single message naming the field.
        QCOMPARE(TakeMessages(), QStringList{field + ": tekst zawiera niepełny znak Unicode. Wpisz go ponownie."});
        QCOMPARE(typed->text(), broken);
        QVERIFY(reg->ButtonRegister->isEnabled());
        QSqlQuery q(db_.db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM vt_customers")) && q.next());
        // Nothing was written: the customers table is still empty.
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // The link breaks once the registration's commit went out and the server cannot be asked:
    // the window says the account may exist and keeps the entries; the same entries again find
    // the account, which is then made.
    void registrationSentUnconfirmed()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        proxy.RefuseAfterCut();
        // The commit is the registration's ninth statement.
        const TDatabaseConfig cut = proxy.CutAfter(db_.config(), 9);
        Start(QString(), &cut);
        TFormRegistering *reg = windows_->FormRegistering;
        windows_->FormLogin->Button4->click();  // Register
        reg->SetDeviceIdentity(4242, 7);
        FillRegistration(QStringLiteral("owner0001"));
        TakeMessages();
        QSignalSpy finished(reg, &TFormRegistering::RegistrationFinished);
        reg->ButtonRegister->click();
        QVERIFY(finished.wait(20000));
        // Exactly one cut happened before the window reported.
        QCOMPARE(proxy.Partitioned(), 1);
        QCOMPARE(TakeMessages(), QStringList{RegistrationSentUnconfirmedText().pl});
        QVERIFY(reg->isVisible());
        QCOMPARE(reg->EditLogin->text(), QStringLiteral("owner0001"));
        QCOMPARE(reg->EditPassword->text(), QStringLiteral("Password9"));
        QVERIFY(reg->ButtonRegister->isEnabled());

        // Same entries, no cut this time.
        reg->ButtonRegister->click();
        QVERIFY(finished.wait(20000));
        QCOMPARE(TakeMessages(), QStringList{"Konto zostalo utworzone. Zaloguj sie danymi z rejestracji."});
        QVERIFY(!reg->isVisible());
    }
};

// QTEST_MAIN makes a QApplication, which the windows need.
QTEST_MAIN(tst_SetupWalk)
#include "tst_SetupWalk.moc"
