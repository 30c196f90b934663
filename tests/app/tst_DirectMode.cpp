// ctest-labels: gui
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "common/AppConfig.h"
#include "common/JsonMembers.h"
#include "common/LanguageTables.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/AccountCards.h"
#include "settings/ui/NRGLiveIndicators.h"
#include "settings/ui/OptionsTab.h"
#include "support/FakeClock.h"
#include "support/FakeControllerHttp.h"
#include "support/ProgramUnderTest.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::FakeControllerHttp;
using vantorel::test::ProgramUnderTest;

namespace {

// Exercises direct mode, where the program talks HTTP to controllers instead of the database: two
// FakeControllerHttp instances stand in for the controllers of accounts 1 and 2, and FakeClock
// fixes the time. Tests either run one poll tick through Timer1Timer and check which request each
// controller received, or feed replies straight into Get_DIRECT_JSON_Data,
// Get_DIRECT_INV_Parameters and Get_DIRECT_BMS_Parameters. They then check the options tab, the
// cards, the status labels and the per-account Direct state. init makes the program in language 0,
// starts both fakes and makes account 1 current; Json turns literal text into an object, or an
// empty one if it fails to parse.
QJsonObject Json(const char *text)
{
    return ParseJsonObject(QString::fromUtf8(text)).value_or(QJsonObject{});
}

}  // namespace

class TestDirectMode : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramUnderTest> program_;
    // Given to the main window in init; connectionStatus sets and advances it to get an exact
    // last-data text.
    FakeClock clock_;
    // Element i serves account i + 1; both are replaced in each init, each listening on its own
    // port.
    std::array<std::unique_ptr<FakeControllerHttp>, 2> controllers_;

    TForm1 *Main() const { return program_->Main(); }
    TOptionsTab *Options() const { return Main()->OptionsTab(); }
    // Finds a label by its object name anywhere under the main window.
    QString Text(const char *name) const { return Main()->findChild<QLabel *>(QLatin1String(name))->text(); }

    // Direct mode with accounts 1 and 2 on the two fake controllers.
    void UseAccounts(int current)
    {
        TAccountsSnapshot s;
        s.mode = TConnectionMode::Direct;
        for (int i = 0; i < 2; ++i) {
            s.accounts[i].login = QStringLiteral("127.0.0.1");
            s.accounts[i].password = QStringLiteral("pw");
            s.accounts[i].port = controllers_[i]->Port();
            s.accounts[i].enabled = true;
            s.available[i] = true;
        }
        s.current = current;
        TAccounts::Instance().Set(s);
        // The current account is set both in the shared accounts and in the main window.
        Main()->SetCurrentVTR(current);
    }
    void WaitIdle()
    {
        // Accounts are 1-based here, while controllers_ is 0-based.
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->DirectLink().IsHttpBusy(1) && !Main()->DirectLink().IsHttpBusy(2), 10000);
    }

private slots:
    void init()
    {
        // Language 0 gives the Polish status texts and the comma decimals that the checks expect.
        LanguageState().SetIndex(0);
        program_ = std::make_unique<ProgramUnderTest>();
        Main()->SetClock(&clock_);
        Main()->ComboBoxLanguage->setCurrentIndex(0);
        for (auto &c : controllers_) {
            c = std::make_unique<FakeControllerHttp>();
            // Listening must succeed before UseAccounts reads the ports.
            QVERIFY(c->Listen());
        }
        UseAccounts(1);
    }
    void cleanup()
    {
        program_.reset();
    }

    // The poll asks the current account for its settings and every other one for live values.
    void pollTickAsksEachController()
    {
        controllers_[0]->SetReply(200, R"({"ok":1,"protocol":"PI30","invproto":"1","phasecnt":3,"floatv":"54.0"})");
        controllers_[1]->SetReply(200, R"({"ok":1,"bms_soc_pc":555,"pv1_power":1200})");
        // Runs one poll tick at once instead of waiting for the timer.
        program_->Windows().DM->Timer1Timer();
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Direct Mode."));
        WaitIdle();
        QCOMPARE(controllers_[0]->Targets(), QStringList{"/api?ipar&pw"});
        QCOMPARE(controllers_[1]->Targets(), QStringList{"/api?live&pw"});
        QVERIFY(Main()->Direct[0].invLoaded);
        QCOMPARE(Options()->ComboINVProtocol->currentIndex(), 0);
        // phasecnt 3 selects index 1, and floatv "54.0" is shown as "54,0".
        QCOMPARE(Options()->ComboPhaseCount->currentIndex(), 1);
        QCOMPARE(Options()->EditFloatVoltage->text(), QStringLiteral("54,0"));
        QCOMPARE(Main()->Counts.phaseCount[0], 3);
        // bms_soc_pc 555 becomes "55,5%", so the reply carries tenths of a percent.
        QCOMPARE(Main()->AccountCards->SocLabel[1]->text(), QStringLiteral("55,5%"));
        // The shown controller answered, but with its settings: no value yet, so not connected.
        QVERIFY(Main()->AccountStatusKnown[0] && !Main()->AccountConnected[0]);
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Nie Polaczono"));
        QCOMPARE(Text("LabelLTime"), QStringLiteral("Ostatnie Dane: brak"));
        QVERIFY(Main()->AccountConnected[1]);

        // With the inverter settings loaded, the current account's next settings read asks "bpar".
        controllers_[0]->SetReply(200, R"({"ok":1,"bmstype":3,"cellovp":3650,"bmsenable":1})");
        program_->Windows().DM->Timer1Timer();
        WaitIdle();
        QCOMPARE(controllers_[0]->Targets().last(), QStringLiteral("/api?bpar&pw"));
        QVERIFY(Main()->Direct[0].bmsLoaded);
        QVERIFY(Options()->GroupBox5->title().startsWith(QStringLiteral("BMS JK")));
        // cellovp 3650 is shown as "3,65".
        QCOMPARE(Options()->EditBMScellOvervoltage->text(), QStringLiteral("3,65"));
        QVERIFY(Options()->BMS_connected);

        // With both settings loaded, the tick asks for live values, and a reply with a value makes
        // the status "Polaczono".
        controllers_[0]->SetReply(200, R"({"ok":1,"bms_soc_pc":900})");
        program_->Windows().DM->Timer1Timer();
        WaitIdle();
        QCOMPARE(controllers_[0]->Targets().last(), QStringLiteral("/api?live&pw"));
        QCOMPARE(Main()->AccountCards->SocLabel[0]->text(), QStringLiteral("90,0%"));
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Polaczono"));
    }

    // The first tick runs as the window shows, not a tick later: every controller is asked at
    // once, and still one request each (the shown account's settings read is its one).
    void firstRequestsLeaveAsTheWindowShows()
    {
        for (auto &c : controllers_) c->SetReply(200, R"({"ok":0})");
        Main()->show();
        // Checked right after show, with no wait: both requests are already in flight.
        QVERIFY(Main()->DirectLink().IsHttpBusy(1) && Main()->DirectLink().IsHttpBusy(2));
        QCOMPARE(Main()->DirectLink().findChildren<QNetworkReply *>().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!controllers_[0]->Targets().isEmpty() && !controllers_[1]->Targets().isEmpty(), 10000);
        QCOMPARE(controllers_[0]->Targets().first(), QStringLiteral("/api?ipar&pw"));
        QCOMPARE(controllers_[1]->Targets().first(), QStringLiteral("/api?live&pw"));
    }

    // Closing shuts the link down: controllers that would answer late lose their connections
    // unanswered, and nothing more of them reaches the window.
    void closingDropsRequestsInFlight()
    {
        // With -1, the fakes hold requests unanswered, so they are still open when the window
        // closes.
        for (auto &c : controllers_) c->SetDelayMs(-1);
        // Far off: only the close can end these requests within the wait.
        Main()->DirectLink().SetLimits({60000, 60000});
        Main()->show();
        QTRY_VERIFY_WITH_TIMEOUT(controllers_[0]->Targets().size() == 1 && controllers_[1]->Targets().size() == 1, 10000);
        Main()->close();
        QTRY_VERIFY_WITH_TIMEOUT(controllers_[0]->Dropped() == 1 && controllers_[1]->Dropped() == 1, 10000);
        // Dropped requests record no status for either account.
        QVERIFY(!Main()->AccountStatusKnown[0] && !Main()->AccountStatusKnown[1]);
        for (auto &c : controllers_) c->SetDelayMs(0);
        // After close, a new request starts no network reply.
        Main()->DirectLink().Get_Direct_Command_Data(2, QStringLiteral("live"));
        QVERIFY(Main()->DirectLink().findChildren<QNetworkReply *>().isEmpty());
    }

    // Connected, and the time of the last data, come with the controller's values.
    void connectionStatus()
    {
        // A fixed time gives the exact "Ostatnie Dane" text checked below.
        clock_.SetNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0, 5)));
        Main()->RecordDirectConnectionResult(1, false);
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Nie Polaczono"));
        QCOMPARE(Text("LabelLTime"), QStringLiteral("Ostatnie Dane: brak"));
        Main()->RecordDirectConnectionResult(1, true);  // a reply without values
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Nie Polaczono"));
        QCOMPARE(Text("LabelLTime"), QStringLiteral("Ostatnie Dane: brak"));
        Main()->Get_DIRECT_JSON_Data(1, Json(R"({"ok":1,"bms_soc_pc":500})"));
        Main()->RecordDirectConnectionResult(1, true);
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Polaczono"));
        QCOMPARE(Text("LabelLTime"), QStringLiteral("Ostatnie Dane: 15.06.2026 12:00:05"));
        // A minute later a failure clears the connected state but keeps the last-data time.
        clock_.Advance(60000);
        Main()->RecordDirectConnectionResult(1, false);
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Nie Polaczono"));
        QCOMPARE(Text("LabelLTime"), QStringLiteral("Ostatnie Dane: 15.06.2026 12:00:05"));
        // Another account's result leaves the shown status alone.
        Main()->Get_DIRECT_JSON_Data(2, Json(R"({"ok":1,"bms_soc_pc":500})"));
        Main()->RecordDirectConnectionResult(2, true);
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Nie Polaczono"));
        QVERIFY(Main()->AccountConnected[1]);
    }

    void liveReadingSideEffects()
    {
        // Disabled first, to see the live reading enable it again.
        Main()->NrgLive->Button3->setEnabled(false);
        // Preset to 4; the reply carries one cell, yet the count stays 4.
        Main()->Counts.cellCount[1] = 4;
        Main()->Get_DIRECT_JSON_Data(2, Json(R"({"ok":1,"sys_fw_ver":1836,"sys_fw_full":"7.300","cellv_0001":3300})"));
        QCOMPARE(Main()->LiveData[1].CellCount, 4);
        QVERIFY(Main()->Direct[1].replyTime.isValid());
        QCOMPARE(Main()->Firmware_Data1_ver, 0);  // only account 1 gives the firmware
        QVERIFY(Main()->NrgLive->Button3->isEnabled());

        Main()->Get_DIRECT_JSON_Data(1, Json(R"({"ok":1,"sys_fw_ver":1836,"sys_fw_full":"7.300","sys_wifi_mb":16})"));
        // sys_fw_full "7.300" yields 7300 here and "7.300" on LabelFirmNumber.
        QCOMPARE(Main()->Firmware_Data1_ver, 7300);
        QCOMPARE(Main()->WiFiFlashMB, 16);
        QCOMPARE(Text("LabelFirmNumber"), QStringLiteral("7.300"));
    }

    void inverterSettingsOnlyForTheCurrentAccount()
    {
        const QJsonObject reply =
            Json(R"({"ok":1,"protocol":"DEYE","invproto":"6","phasecnt":2,"stringcnt":3,"invenable":1,"genenable":1,
                   "floatv":"51.2"})");
        // Account 2 is not current, so its settings are neither marked loaded nor shown.
        Main()->Get_DIRECT_INV_Parameters(2, reply);
        QVERIFY(!Main()->Direct[1].invLoaded);
        QVERIFY(Options()->EditFloatVoltage->text() != QStringLiteral("51,2"));
        Main()->Get_DIRECT_INV_Parameters(1, reply);
        QVERIFY(Main()->Direct[0].invLoaded);
        QCOMPARE(Options()->EditFloatVoltage->text(), QStringLiteral("51,2"));
        QCOMPARE(Main()->Counts.phaseCount[0], 2);
        QCOMPARE(Main()->Counts.stringCount[0], 1);
        QVERIFY(Main()->GEN_Enabled_E1);
        // Applying settings does not leave the writer's flag set.
        QVERIFY(!Main()->MYSQL_Busy.IsSet());
        // A "bpar" of another account never reaches the shown account's tab either.
        Main()->Get_DIRECT_BMS_Parameters(2, Json(R"({"ok":1,"bmstype":3})"));
        QVERIFY(!Options()->BMS_connected);
    }

    // Hoymiles and FoxESS H3 bring their settings in the reply's own members and no brand block:
    // the values shown are the reply's, and every brand's read state is left as it was.
    void brandsWithoutBlockKeepTheReply_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("invproto");
        QTest::newRow("Hoymiles") << "HOYM" << "F";
        QTest::newRow("FoxESS H3") << "FOXH" << "13";
    }
    void brandsWithoutBlockKeepTheReply()
    {
        QFETCH(QString, code);
        QFETCH(QString, invproto);
        // The tab holds the account already, as after its first read.
        Main()->Get_DIRECT_INV_Parameters(1, Json(R"({"ok":1,"protocol":"PI30"})"));
        QVERIFY(Main()->Direct[0].invLoaded);
        // Clearing the loaded flag lets the next reply be applied again.
        Main()->Direct[0].ClearLoaded();
        TBrandState &brand = Options()->Brand;
        // Set beforehand, so the test can see that the reply leaves them and the memo alone.
        brand.FSrneReady = brand.FFoxConfigReady = brand.FHoymConfigReady = true;
        Options()->MemoFox->setPlainText(QStringLiteral("FoxESS AIO-H3"));

        QJsonObject reply = Json(R"({"ok":1,"bulkv":"56.4","batcutoffv":"46.0","batlowgridv":"48.0",
                                     "batfullchgv":"54.0"})");
        reply["protocol"] = code;
        reply["invproto"] = invproto;
        Main()->Get_DIRECT_INV_Parameters(1, reply);
        QVERIFY(Main()->Direct[0].invLoaded);
        // invproto is hex: "F" is 15, giving index 14, and "13" is 19, giving index 18.
        QCOMPARE(Options()->ComboINVProtocol->currentIndex(), invproto.toInt(nullptr, 16) - 1);
        QCOMPARE(Options()->EditChargeVoltage->text(), QStringLiteral("56,4"));
        QCOMPARE(Options()->EditCutOFF->text(), QStringLiteral("46,0"));
        QCOMPARE(Options()->ComboLowReturn->currentText(), QStringLiteral("48,0"));
        QCOMPARE(Options()->ComboFullReturn->currentText(), QStringLiteral("54,0"));
        QVERIFY(brand.FSrneReady && brand.FFoxConfigReady && brand.FHoymConfigReady);
        QCOMPARE(Options()->MemoFox->toPlainText(), QStringLiteral("FoxESS AIO-H3"));
    }

    void refusedReadsAreBounded()
    {
        // Protocol "0000" counts as a refusal: the first two leave the settings unloaded.
        const QJsonObject refused = Json(R"({"ok":1,"protocol":"0000","floatv":"51.2"})");
        for (int attempt = 1; attempt <= 2; ++attempt) {
            Main()->Get_DIRECT_INV_Parameters(1, refused);
            QVERIFY(!Main()->Direct[0].invLoaded);
        }
        Main()->Get_DIRECT_INV_Parameters(1, refused);
        // On the third refusal loading stops retrying, but the refused floatv is still not shown.
        QVERIFY(Main()->Direct[0].invLoaded);  // goes on after the third
        QVERIFY(Options()->EditFloatVoltage->text() != QStringLiteral("51,2"));

        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(!Main()->Direct[0].bmsLoaded);
            // An "ok":0 BMS reply also counts as a failure and never takes the writer's flag.
            Main()->Get_DIRECT_BMS_Parameters(1, Json(R"({"ok":0})"));
            QVERIFY(!Main()->MYSQL_Busy.IsSet());
        }
        QVERIFY(Main()->Direct[0].bmsLoaded);

        // Becoming current again asks the settings once more, with a fresh count.
        Main()->SetCurrentVTR(2);
        Main()->SetCurrentVTR(1);
        // Becoming current again clears both loaded flags and the failure count.
        QVERIFY(!Main()->Direct[0].invLoaded && !Main()->Direct[0].bmsLoaded);
        QCOMPARE(Main()->Direct[0].invFailures, 0);
    }

    void settingsWaitForAWrite()
    {
        // Claims the flag as a write would; while it is held, settings replies are neither applied
        // nor counted as failures.
        QVERIFY(Main()->MYSQL_Busy.TryClaim());
        Main()->Get_DIRECT_INV_Parameters(1, Json(R"({"ok":1,"protocol":"PI30","floatv":"51.2"})"));
        Main()->Get_DIRECT_BMS_Parameters(1, Json(R"({"ok":1})"));
        QVERIFY(!Main()->Direct[0].invLoaded && !Main()->Direct[0].bmsLoaded);
        QCOMPARE(Main()->Direct[0].invFailures + Main()->Direct[0].bmsFailures, 0);
        QVERIFY(Main()->MYSQL_Busy.IsSet());  // the write's flag is left to the write
        QVERIFY(Options()->EditFloatVoltage->text() != QStringLiteral("51,2"));
        QVERIFY(!Options()->BMS_connected);
    }

    // The window's thread goes on while a controller does not answer.
    void stalledControllerDoesNotBlock()
    {
        // Controller 0 never answers; the short limits let the request end within the wait.
        controllers_[0]->SetDelayMs(-1);
        Main()->DirectLink().SetLimits({1000, 400});
        program_->Windows().DM->Timer1Timer();
        bool ticked = false;
        // A zero-delay timer firing shows the event loop keeps running while the request is
        // pending.
        QTimer::singleShot(0, Main(), [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        QVERIFY(Main()->DirectLink().IsHttpBusy(1));
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->DirectLink().IsHttpBusy(1), 10000);
        // A request that ends without an answer leaves the status "Nie Polaczono".
        QCOMPARE(Text("LabelIsConnected"), QStringLiteral("Nie Polaczono"));
    }
};

QTEST_MAIN(TestDirectMode)
#include "tst_DirectMode.moc"
