// ctest-labels: e2e db gui
// The program walked as a user walks it, against the demo database as scripts/run.sh loads it
// and the controller simulator: log in and watch the live data; read, change and save the
// inverter and BMS settings of the OPTIONS tab and the energy settings of the NRG tab, each
// answered by the simulated controller and read back. What the windows show is held against
// what the simulator wrote and what reached the server's rows.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "common/LanguageTables.h"
#include "common/NumFmt.h"
#include "monitoring/Accounts.h"
#include "monitoring/AccountCardRules.h"
#include "monitoring/ui/AccountCards.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowPictures.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/PinForm.h"
#include "settings/ui/NRGTab.h"
#include "settings/ui/OptionsTab.h"
#include "support/DemoDatabase.h"
#include "support/JourneyClock.h"
#include "support/MariaDbFixture.h"
#include "support/MessageBoxes.h"
#include "support/ProgramUnderTest.h"
#include "support/RequiredControl.h"
#include "support/Screenshot.h"
#include "support/SimReadings.h"
#include "support/StoredWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Types `text` over what the edit holds, as a user who selected it all.
void TypeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Scrolls the page that holds `control` until it is in sight, as a user does before typing.
void ScrollTo(QWidget *control)
{
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureWidgetVisible(control, 50, 150);
            return;
        }
    }
}

// The message box open over the windows now, if any.
QMessageBox *OpenMessageBox()
{
    const QList<QMessageBox *> boxes = OpenMessageBoxes();
    return boxes.isEmpty() ? nullptr : boxes.first();
}

// Presses the button and takes the messages of the box that comes (none after 30 s).
QStringList MessagesAfter(QPushButton *button)
{
    button->click();
    if (!QTest::qWaitFor([] { return OpenMessageBox() != nullptr; }, 30000)) return {};
    return TakeMessages();
}

}  // namespace

class TestJourneys : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    std::unique_ptr<ProgramUnderTest> program_;

    TForm1 *Main() const { return program_->Main(); }
    TFormLogin *Login() const { return program_->Windows().FormLogin; }

    // A column of the demo account's settings row.
    QString Parameter(const char *column, const QString &login = QStringLiteral("demo0001"))
    {
        QSqlQuery q(db_.db());
        q.prepare(QStringLiteral("SELECT %1 FROM vt_parameters WHERE e_login = :login").arg(QLatin1String(column)));
        q.bindValue(":login", login);
        if (!q.exec() || !q.next()) return QStringLiteral("<no row>");
        return q.value(0).toString();
    }

    // Logs in the first demo account through the login window; the main window's messages
    // come in its own message boxes.
    void LogInWithMessageBoxes()
    {
        Main()->SetMessagePresenter(nullptr);
        program_->FillDemoLogins(1);
        QVERIFY(program_->PressLogin());
        QVERIFY(Main()->IsLoginOK);
    }

    // Each card shows its account's reading, which is the simulator's for that account: its PV
    // power, and on the current account's card the output power that the data tab shows.
    void CardsShowTheSimulator(SimProcess &sim, int accounts)
    {
        const int current = TAccounts::Instance().snapshot().current;
        for (int n = 1; n <= accounts; ++n) {
            // As it is now: the program reads on while the comparison waits for the line.
            const TBMSData reading = Main()->LiveData[n - 1];
            CompareWithSimulator(sim, reading, QStringLiteral("demo000%1").arg(n));
            if (QTest::currentTestFailed()) return;
            const QJsonObject line = *SimLineForText(sim, reading.ADATA);
            // The cards follow the reading in a turn of their own.
            QTRY_COMPARE(Main()->AccountCards->SocLabel[n - 1]->text(), ShownValue(line, "soc", 1) + "%");
            QTRY_COMPARE(Main()->AccountCards->PowLabel[n - 1]->text(),
                         n == current ? RequiredControl<QLabel>(Main(), "labeloutputpower")->text()
                                      : NumFmt::FormatInt(line.value("pvPower").toInt()) + " W");
        }
    }

    // The data tab's main voltage follows the simulator's line for the account's reading.
    void DataTabShowsAccount(SimProcess &sim, int account)
    {
        auto *voltage = RequiredControl<QLabel>(Main(), "LabelMainVoltage");
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto line = SimLineForText(sim, Main()->LiveData[account - 1].ADATA);
                return line && line->value("login").toString() == QStringLiteral("demo000%1").arg(account)
                       && voltage->text() == ShownValue(*line, "bmsVoltage", 2) + "V";
            }(),
            10000);
    }

private slots:
    void initTestCase() { RunAtLocalTime(); }

    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(BuildDemoDatabase(db_.config()));
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
    }

    void cleanup() { program_.reset(); }

    void logInAndWatchLiveData()
    {
        SimProcess sim(db_.config(), {"--login", "demo0001", "--login", "demo0002", "--login", "demo0003",
                                      "--interval-ms", "500"});
        QVERIFY(sim.started());
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("login", "demo0003") > 0, 10000);

        // The login window filled in, as the user sees it before pressing Login.
        program_->FillDemoLogins(3);
        QVERIFY(QTest::qWaitForWindowExposed(Login()));
        for (int i = 0; i < 3; ++i) QCOMPARE(Login()->EditUPassword[i]->echoMode(), QLineEdit::Password);
        QVERIFY(SaveScreenshotIfAsked(Login(), "login.png"));
        QVERIFY(program_->PressLogin());
        QVERIFY(Main()->IsLoginOK);
        QVERIFY(!Login()->isVisible());
        QCOMPARE(TAccounts::Instance().snapshot().current, 1);

        program_->ClickTab(Main()->TabItemData);
        if (QTest::currentTestFailed()) return;

        // Every card and the data tab follow the controllers over two reports of each.
        std::array<QString, 3> seen;
        for (int round = 0; round < 2; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (int i = 0; i < 3; ++i) {
                        if (!Main()->LiveData[i].IsValid || Main()->LiveData[i].ADATA == seen[i]) return false;
                    }
                    return true;
                }(),
                20000);
            CardsShowTheSimulator(sim, 3);
            if (QTest::currentTestFailed()) return;
            DataTabShowsAccount(sim, 1);
            if (QTest::currentTestFailed()) return;
            for (int i = 0; i < 3; ++i) seen[i] = Main()->LiveData[i].ADATA;
        }
        QTRY_COMPARE_WITH_TIMEOUT(Main()->AccountCards->LabelIsConnected->text(),
                                  L(QStringLiteral("Polaczono"), QStringLiteral("Connected")), 10000);
        // For the picture only: let the flow lines move a little, some twenty-five animation steps.
        if (!qEnvironmentVariableIsEmpty("VANTOREL_SCREENSHOT_DIR")) {
            QSignalSpy steps(program_->Windows().DM->TimerAnim, &QTimer::timeout);
            QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 25, 10000);
        }
        // The grid's picture follows the style, as the login window sets it for the stored one.
        QVERIFY(SaveScreenshotsInEveryStyleIfAsked(Main(), nullptr, "data-tab.png", [this](const QString &style) {
            Main()->DataTab()->ImageGrid->SetImage(GridPicture(GridImageIndex(style)));
        }));
        Main()->DataTab()->ImageGrid->SetImage(GridPicture(GridImageIndex(Login()->stylenam)));

        // A click on the second card makes it the current account: it stands out and the data
        // tab shows its controller.
        const std::array<bool, 3> all{true, true, true};
        QTest::mouseClick(Main()->AccountCards->RectangleVTR[1], Qt::LeftButton);
        QCOMPARE(TAccounts::Instance().snapshot().current, 2);
        for (int card = 1; card <= 3; ++card) {
            QCOMPARE(Main()->AccountCards->RectangleVTR[card - 1]->property("strokeColor").toUInt(),
                     AccountCardLook(card, 2, all).stroke);
        }
        QVERIFY(AccountCardLook(2, 2, all).stroke != AccountCardLook(1, 2, all).stroke);
        DataTabShowsAccount(sim, 2);
    }

    void changeAndSaveInverterAndBmsSettings()
    {
        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "500", "--answer-delay-ms", "200"});
        QVERIFY(sim.started());
        LogInWithMessageBoxes();
        if (QTest::currentTestFailed()) return;

        // The tab fills from the demo rows: a three-phase Deye with a high-voltage battery block
        // and a JK BMS.
        TOptionsTab *tab = Main()->OptionsTab();
        program_->ClickTab(Main()->TabItem4);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(tab->FInvOptionsLogin == "demo0001" && tab->FBMSLoadedLogin == "demo0001"
                                     && !tab->FInverterRead && !tab->FBMSRead,
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tab->Button5->isEnabled() && tab->Button6->isEnabled(), 5000);
        QCOMPARE(tab->ComboINVProtocol->currentText(), QStringLiteral("DEYE 3F"));
        QVERIFY(tab->Brand.FDeyeHvReady);
        QCOMPARE(tab->EditChargeVoltage->text(), QStringLiteral("576,0"));
        QCOMPARE(tab->EditFloatVoltage->text(), QStringLiteral("570,0"));
        QCOMPARE(tab->EditCutOFF->text(), QStringLiteral("450,0"));
        // Both reports say the BMS is on: its limits can be edited, whichever report came last.
        QVERIFY(tab->CheckBoxBMS->isChecked());
        QVERIFY(tab->EditBMScellOvervoltage->isEnabled());
        QCOMPARE(tab->EditBMScellOvervoltage->text(), QStringLiteral("3,65"));
        QCOMPARE(tab->EditBMSCellUndervoltage->text(), QStringLiteral("2,80"));
        QCOMPARE(TakeMessages(), QStringList{});
        // The inverter's heat sink temperature, as the data tab shows it.
        const QLabel *heatSink = Main()->findChild<QLabel *>(QStringLiteral("HeatSink"));
        QTRY_VERIFY_WITH_TIMEOUT(heatSink->text() != QStringLiteral("--"), 10000);
        QCOMPARE(tab->LabelHeatSinkValue->text(), heatSink->text());
        QVERIFY(SaveScreenshotIfAsked(Main(), "options-tab.png"));

        // The inverter save: the Deye's own block carries the new charge voltage; the
        // controller answers its flag and reports the block with the value.
        TypeInto(tab->EditChargeVoltage, "573.0");
        QCOMPARE(MessagesAfter(tab->Button5), QStringList{L(QStringLiteral("Dane do Falownika zapisano prawidłowo."),
                                                            QStringLiteral("Inverter Data Succesfuly Save In To The Device"))});
        QCOMPARE(Main()->Info_Label->text(), L(QStringLiteral("Wykonano."), QStringLiteral("Done.")));
        QCOMPARE(tab->EditChargeVoltage->text(), QStringLiteral("573,0"));
        QVERIFY(sim.countWhere("applied", "INV_Parameters") >= 1);
        const QString invWritten = Parameter("INV_Param_To_Write");
        QVERIFY2(invWritten.contains("_DHW1_"), qPrintable(invWritten));
        QCOMPARE(WordAt(invWritten, invWritten.indexOf("_DHW1_") + 7 + 20), QStringLiteral("1662"));  // 573.0 V
        const QString invReport = Parameter("INV_Parameters");
        QCOMPARE(WordAt(invReport, invReport.indexOf("_DH1_") + 6 + 4), QStringLiteral("1662"));
        QCOMPARE(Parameter("e_command").left(2), QStringLiteral("00"));

        // The BMS save: a cell limit, answered the same way.
        QTRY_VERIFY_WITH_TIMEOUT(tab->Button6->isEnabled(), 5000);
        QVERIFY(tab->EditBMScellOvervoltage->isEnabled());
        ScrollTo(tab->EditBMScellOvervoltage);
        TypeInto(tab->EditBMScellOvervoltage, "3.60");
        tab->Button6->click();
        const QString bmsSaved = L(QStringLiteral("Dane do BMS-a zapisane prawidłowo."),
                                   QStringLiteral("BMS Data Succesfuly Save In To The Device"));
        QTRY_VERIFY_WITH_TIMEOUT(OpenMessageBox(), 30000);
        QCOMPARE(OpenMessageBox()->text(), bmsSaved);
        QCOMPARE(Main()->Info_Label->text(), L(QStringLiteral("Wykonano."), QStringLiteral("Done.")));
        QVERIFY(SaveScreenshotIfAsked(Main(), OpenMessageBox(), "options-save.png"));
        QCOMPARE(TakeMessages(), QStringList{bmsSaved});
        QVERIFY(sim.countWhere("applied", "BMS_Parameters") >= 1);
        QVERIFY2(Parameter("BMS_Param_To_Write").startsWith("3600_3400_2800_3000_5760_"),
                 qPrintable(Parameter("BMS_Param_To_Write")));
        QCOMPARE(WordAt(Parameter("BMS_Parameters"), 7), QStringLiteral("3600"));
        QCOMPARE(Parameter("e_command").left(2), QStringLiteral("00"));
        // The writer lets go of the flag in a call queued after its message.
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->MYSQL_Busy.IsSet(), 5000);

        // Back on the tab later, it reads the controller's reports again: the saved values.
        program_->ClickTab(Main()->TabItemData);
        program_->ClickTab(Main()->TabItem4);
        QVERIFY(tab->FInverterRead || tab->FBMSRead);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->FInverterRead && !tab->FBMSRead, 15000);
        QCOMPARE(tab->FInvOptionsLogin, QStringLiteral("demo0001"));
        QVERIFY(tab->Brand.FDeyeHvReady);
        QCOMPARE(tab->EditChargeVoltage->text(), QStringLiteral("573,0"));
        QCOMPARE(tab->EditFloatVoltage->text(), QStringLiteral("570,0"));
        QCOMPARE(tab->EditBMScellOvervoltage->text(), QStringLiteral("3,60"));
        QCOMPARE(tab->EditBMSCellUndervoltage->text(), QStringLiteral("2,80"));
        QCOMPARE(TakeMessages(), QStringList{});
    }

    void changeAndSaveNrgSettings()
    {
        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "500", "--answer-delay-ms", "200"});
        QVERIFY(sim.started());
        LogInWithMessageBoxes();
        if (QTest::currentTestFailed()) return;
        // The controller's firmware (7.120) comes with its first reading.
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].IsValid, 15000);

        TNRGTab *tab = Main()->NrgTab();
        program_->ClickTab(Main()->TabItem5);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(tab->FNRGLoadedLogin == "demo0001" && !tab->FNRGReadRequest, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tab->Button3->isEnabled(), 5000);
        // The demo row: relay 1 on the first condition, relay 2 on the second, 500 W.
        QVERIFY(tab->RelayOption(1, 1)->isChecked());
        QVERIFY(tab->RelayOption(2, 2)->isChecked());
        QVERIFY(!tab->RelayOption(2, 1)->isChecked());
        QCOMPARE(tab->EditIFOPTION1->text(), QStringLiteral("500"));
        const QString before = Parameter("vt_NRG");
        QCOMPARE(WordAt(before, 6), QStringLiteral("0002"));

        // A time window on this firmware is refused with its message, which names the controller's
        // version as the check reads it, on the status line as well; nothing is written.
        QTest::mouseClick(tab->RelayOption(4, 16), Qt::LeftButton);
        QVERIFY(tab->RelayOption(4, 16)->isChecked());
        const QStringList refusal = MessagesAfter(tab->Button3);
        QCOMPARE(refusal.size(), 1);
        QVERIFY2(refusal.first().startsWith(L(QStringLiteral("Godziny NRG wymagaja firmware 5.55"),
                                               QStringLiteral("NRG time windows require firmware 5.55"))),
                 qPrintable(refusal.first()));
        QVERIFY2(refusal.first().endsWith(L(QStringLiteral("Firmware sterownika: 7.120 (wersja 7, podwersja 120); "
                                                            "podwersja 100 lub wyzsza nie jest wersja zgodna."),
                                             QStringLiteral("Controller firmware: 7.120 (major 7, minor 120); a minor of "
                                                            "100 or more is not a compatible version."))),
                 qPrintable(refusal.first()));
        QCOMPARE(Main()->Info_Label->text(), refusal.first());
        QCOMPARE(Parameter("vt_NRG"), before);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->FNRGReadRequest && tab->Button3->isEnabled(), 15000);
        if (tab->RelayOption(4, 16)->isChecked()) QTest::mouseClick(tab->RelayOption(4, 16), Qt::LeftButton);
        QVERIFY(!tab->RelayOption(4, 16)->isChecked());

        // Relay 2 also on the first condition, its threshold 750 W; saved and answered.
        QTest::mouseClick(tab->RelayOption(2, 1), Qt::LeftButton);
        QVERIFY(tab->RelayOption(2, 1)->isChecked());
        TypeInto(tab->EditIFOPTION1, "750");
        QSignalSpy prices(tab, &TNRGTab::MarketPriceShown);
        QCOMPARE(MessagesAfter(tab->Button3), QStringList{L(QStringLiteral("Dane energii zapisane prawidłowo."),
                                                            QStringLiteral("Energy Saving Data Succesfuly Save In To The Device"))});
        QTRY_VERIFY_WITH_TIMEOUT(!sim.linesWhere("job", 8).isEmpty(), 5000);
        QCOMPARE(sim.linesWhere("job", 8).first().value("answer").toString(), QStringLiteral("0"));
        QCOMPARE(Parameter("e_command").at(7), QLatin1Char('0'));
        const QString stored = Parameter("vt_NRG");
        QCOMPARE(WordAt(stored, 1), QStringLiteral("8001"));   // relay 1, and RCE prices
        QCOMPARE(WordAt(stored, 6), QStringLiteral("0003"));   // relay 2: conditions 1 and 2
        QCOMPARE(WordAt(stored, 81), QStringLiteral("02EE"));  // 750
        QCOMPARE(WordAt(stored, 16), QStringLiteral("0000"));  // relay 4: no time window

        // The tab reads the saved settings back.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->FNRGSaving && !tab->FNRGReadRequest && tab->Button3->isEnabled(), 15000);
        QVERIFY(tab->RelayOption(2, 1)->isChecked());
        QVERIFY(tab->RelayOption(2, 2)->isChecked());
        QVERIFY(!tab->RelayOption(4, 16)->isChecked());
        QCOMPARE(tab->EditIFOPTION1->text(), QStringLiteral("750"));
        // The read-back brought the stored price source back, and with it the market price: the
        // save's outcome stays on the status line through both.
        QTRY_VERIFY_WITH_TIMEOUT(!prices.isEmpty(), 15000);
        QCOMPARE(Main()->Info_Label->text(), L(QStringLiteral("Wykonano."), QStringLiteral("Done.")));
        QVERIFY(SaveScreenshotIfAsked(Main(), "nrg-tab.png"));
    }
};

QTEST_MAIN(TestJourneys)
#include "tst_Journeys.moc"
