// ctest-labels: e2e gui db device
// The demo's controller: the program's own windows against the simulator's device side, set up
// as scripts/run.sh sets it up. The wizard is walked from welcome to done over the USB link (the
// simulator's pty) and over the access point, and the update window uploads a firmware file to
// the simulated Wi-Fi module. The server is the real MariaDB.
#include "monitoring/ui/PinForm.h"
#include "platform/WiFiSsid.h"
#include "setup/ui/Update_checkVT.h"
#include "setup/ui/WifiSetupGroup.h"
#include "setup/ui/Wizzard.h"
#include "support/MariaDbFixture.h"
#include "support/MessageBoxes.h"
#include "support/ProgramUnderTest.h"
#include "support/Screenshot.h"
#include "support/SimulatorProcess.h"
#include "support/UpdateFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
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
    std::unique_ptr<ProgramUnderTest> program_;
    TAppConfig savedConfig_;

    TAppWindows &windows() { return program_->Windows(); }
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

    QString RegisteredLogin()
    {
        QSqlQuery q(db_.db());
        q.prepare(QStringLiteral("SELECT E_login FROM vt_customers WHERE EID = :eid"));
        q.bindValue(QStringLiteral(":eid"), kEid);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

private slots:
    void initTestCase() { savedConfig_ = TAppConfig::Current(); }
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        sim_ = std::make_unique<SimProcess>(
            QStringList{"--serial-pty", "--device-port", "0", "--upload-port", "0", "--status-port", "0"});
        QVERIFY(sim_->started());
        QTRY_VERIFY_WITH_TIMEOUT(sim_->countWhere("device", "ready") == 1, 20000);
        at_ = sim_->linesWhere("device", "ready").first();
    }
    void cleanup()
    {
        TakeMessages();
        program_.reset();
        sim_.reset();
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
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(done.cbegin(), done.cend(),
                                             [](const QList<QVariant> &a) { return a.at(0).toString() == "upload"; }),
                                 60000);
        QCOMPARE(messages, QStringList{"Aktualizacja zakończona pomyślnie. Zrestartowano urządzenie."});
        QCOMPARE(w->ProgressBarFirmware->value(), w->ProgressBarFirmware->maximum());
        QCOMPARE(w->ProgressBarFirmware2->value(), 100);
        QVERIFY(!w->ProgrammingUncertain());
        QCOMPARE(sim_->linesWhere("device", "upload").value(0)["bytes"].toInt(), int(image.size()));
    }
};

QTEST_MAIN(tst_SimulatorWalk)
#include "tst_SimulatorWalk.moc"
