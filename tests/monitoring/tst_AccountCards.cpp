// ctest-labels: gui
#include "common/AppConfig.h"
#include "common/LanguageTables.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/StartupLog.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/AccountCards.h"
#include "app/AppWindows.h"
#include "monitoring/ui/PinForm.h"
#include "app/Vantore.h"
#include "charts/ui/ChartsTab.h"
#include "monitoring/ui/DataTab.h"
#include "settings/ui/RecuperatorTab.h"
#include "settings/ui/OptionsTab.h"
#include "support/ProgramUnderTest.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace vantorel;
using vantorel::test::ProgramUnderTest;

using Flags = QList<bool>;

// Each test gets a fresh ProgramUnderTest from init, with language index 0, and loses it in
// cleanup. Account state goes through the TAccounts singleton, which SetAccounts overwrites at the
// start of the tests that need it.
class TestAccountCards : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramUnderTest> program_;

    // The main form of the program under test; valid only between init and cleanup.
    TForm1 *Main() const { return program_->Main(); }

    // Fills all three accounts as enabled, with logins "login1" to "login3". available needs three
    // entries, and current is 1-based, like the snapshot's own current.
    static void SetAccounts(const Flags &available, int current)
    {
        TAccountsSnapshot s;
        for (int i = 0; i < 3; ++i) {
            s.accounts[i].login = QStringLiteral("login%1").arg(i + 1);
            s.accounts[i].enabled = true;
            s.available[i] = available[i];
        }
        s.current = current;
        TAccounts::Instance().Set(s);
    }
    // Reads the card's outline colour as ARGB. 0xFF00FF00 marks the selected card and 0xFF2E3B4E
    // the others, as AccountCardLook gives them.
    static quint32 Stroke(QWidget *card) { return card->property("strokeColor").toUInt(); }

private slots:
    void init()
    {
        // Set before the program is built, so texts such as "Nie Polaczono" and "Ostatnie Dane:
        // brak" are the index-0 ones the tests expect.
        LanguageState().SetIndex(0);
        program_ = std::make_unique<ProgramUnderTest>();
    }
    void cleanup()
    {
        program_.reset();
    }

    void cardsAreOnTheirPages()
    {
        // Each card widget is looked up by object name on its tab, and the radio buttons on
        // TabItem4. A rename of any of them fails here, with the name as the message.
        for (const char *name : {"RectangleVTR1", "RectangleVTR2", "RectangleVTR3", "LabelVTRN1", "Label17",
                                 "Label85", "LabelVTR2SOC", "LabelVTR3Pow", "RectCon", "LabelIsConnected", "LabelLTime"})
            QVERIFY2(Main()->TabItemData->findChild<QWidget *>(QLatin1String(name)), name);
        for (const char *name : {"RadioButtonOpE1", "RadioButtonOpE2", "RadioButtonOpE3"})
            QVERIFY2(Main()->TabItem4->findChild<QRadioButton *>(QLatin1String(name)), name);
        // Before any reading, the SOC and power labels show placeholders, the same ones
        // AccountCardTexts gives for an invalid reading.
        QCOMPARE(Main()->AccountCards->SocLabel[0]->text(), QStringLiteral("--%"));
        QCOMPARE(Main()->AccountCards->PowLabel[2]->text(), QStringLiteral("-- W"));
        // Nothing is available before a login.
        for (auto *card : Main()->AccountCards->RectangleVTR) QVERIFY(!card->isEnabled());
        QVERIFY(!Main()->RadioButtonOpE1->isEnabled());
        // With nothing available, current still starts at 1.
        QCOMPARE(TAccounts::Instance().snapshot().current, 1);
    }

    void setCurrentCancelsPendingReads_data()
    {
        QTest::addColumn<Flags>("available");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("inverterCancelled");
        QTest::addColumn<int>("current");
        // Switching to the current account again still cancels the inverter read. An unavailable
        // or out-of-range target leaves that read running and current at 1.
        QTest::newRow("1 to 2") << Flags{1, 1, 0} << 2 << true << 2;
        QTest::newRow("1 to 1 again") << Flags{1, 1, 0} << 1 << true << 1;
        QTest::newRow("to an unavailable account") << Flags{1, 1, 0} << 3 << false << 1;
        QTest::newRow("out of range") << Flags{1, 1, 1} << 4 << false << 1;
    }
    void setCurrentCancelsPendingReads()
    {
        QFETCH(Flags, available);
        QFETCH(int, target);
        QFETCH(bool, inverterCancelled);
        QFETCH(int, current);
        SetAccounts(available, 1);
        auto bms = std::make_shared<TRequest>();
        auto inverter = std::make_shared<TInverterReadRequest>();
        // Pending requests are put straight into the options tab's fields, so the test can see
        // whether SetCurrentVTR cancels and clears them.
        Main()->OptionsTab()->FBMSRead = bms;
        Main()->OptionsTab()->FInverterRead = inverter;
        Main()->SetCurrentVTR(target);
        // The BMS read always goes; the inverter read only when the account can become current.
        QVERIFY(bms->IsCancelled());
        QVERIFY(!Main()->OptionsTab()->FBMSRead);
        QCOMPARE(inverter->IsCancelled(), inverterCancelled);
        QCOMPARE(bool(Main()->OptionsTab()->FInverterRead), !inverterCancelled);
        QCOMPARE(TAccounts::Instance().snapshot().current, current);
        // In every row, the cards and radio buttons are enabled just where the account is
        // available, whether or not the switch happened.
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(Main()->AccountCards->RectangleVTR[n - 1]->isEnabled(), bool(available[n - 1]));
            QCOMPARE(Main()->findChild<QRadioButton *>(QStringLiteral("RadioButtonOpE%1").arg(n))->isEnabled(),
                     bool(available[n - 1]));
        }
        // Only after a real switch does the new current card get the selected outline and its
        // radio button the check.
        if (inverterCancelled) {
            QCOMPARE(Stroke(Main()->AccountCards->RectangleVTR[current - 1]), 0xFF00FF00u);
            QVERIFY(Main()->findChild<QRadioButton *>(QStringLiteral("RadioButtonOpE%1").arg(current))->isChecked());
        }
    }

    void availabilityRepairsCurrent()
    {
        // Account 1 is current but unavailable, so UpdateAccountAvailability moves current to the
        // first available account, 2. Radio 2 is checked and card 2 outlined, while card 3 is
        // available yet plain.
        SetAccounts({0, 1, 1}, 1);
        Main()->UpdateAccountAvailability();
        QCOMPARE(TAccounts::Instance().snapshot().current, 2);
        QVERIFY(!Main()->RadioButtonOpE1->isChecked());
        QVERIFY(Main()->RadioButtonOpE2->isChecked());
        QVERIFY(!Main()->RadioButtonOpE3->isChecked());
        QVERIFY(!Main()->AccountCards->RectangleVTR[0]->isEnabled());
        QCOMPARE(Stroke(Main()->AccountCards->RectangleVTR[1]), 0xFF00FF00u);
        QCOMPARE(Stroke(Main()->AccountCards->RectangleVTR[2]), 0xFF2E3B4Eu);
    }

    void cardClickSelectsAvailableAccountOnly()
    {
        SetAccounts({1, 0, 1}, 1);
        Main()->UpdateAccountAvailability();
        TAccountCard *card2 = Main()->AccountCards->RectangleVTR[1];
        TAccountCard *card3 = Main()->AccountCards->RectangleVTR[2];
        // Card 2 is unavailable, so clicking it leaves current at 1. Clicking card 3 selects it,
        // and the current login follows from SetAccounts.
        QTest::mouseClick(card2, Qt::LeftButton);
        QCOMPARE(TAccounts::Instance().snapshot().current, 1);
        QTest::mouseClick(card3, Qt::LeftButton);
        QCOMPARE(TAccounts::Instance().snapshot().current, 3);
        QCOMPARE(Main()->GetCurrentAccountLogin(), QStringLiteral("login3"));
    }

    void readingsReachTheCards()
    {
        TThreadReading reading;
        // Account numbers are 1-based and the label arrays 0-based, so account 2's reading lands
        // at index 1. It is formatted with a decimal comma, and card 1 keeps its placeholder.
        reading.account = 2;
        reading.data.IsValid = true;
        reading.data.SOC = 55.5;
        reading.data.PVPowerTotal = 1830;
        Main()->ApplyThreadReading(reading);
        QCOMPARE(Main()->AccountCards->SocLabel[1]->text(), QStringLiteral("55,5%"));
        QCOMPARE(Main()->AccountCards->PowLabel[1]->text(), QStringLiteral("1830 W"));
        QCOMPARE(Main()->AccountCards->SocLabel[0]->text(), QStringLiteral("--%"));
    }

    void statusLineFollowsCurrentAccount()
    {
        // Account 2 is current while the result comes for account 1.
        SetAccounts({1, 1, 0}, 2);
        Main()->ComboBoxLanguage->setCurrentIndex(0);
        TLastTimeResult result;
        result.ok = true;
        result.connected = true;
        result.timeText = QStringLiteral("Ostatnie Dane: 12:00:05");
        // The result is kept for account 1 without being shown. SetCurrentVTR(1) then shows it,
        // with the connected fill 0xFF7CFC00.
        Main()->ApplyLastTimeResult(1, result);
        // Account 1 is not shown: the line still says nothing is known of account 2.
        QCOMPARE(Main()->AccountCards->LabelIsConnected->text(), QStringLiteral("Nie Polaczono"));
        QCOMPARE(Main()->AccountCards->LabelLTime->text(), QStringLiteral("Ostatnie Dane: brak"));
        Main()->SetCurrentVTR(1);
        QCOMPARE(Main()->AccountCards->LabelIsConnected->text(), QStringLiteral("Polaczono"));
        QCOMPARE(Main()->AccountCards->LabelLTime->text(), QStringLiteral("Ostatnie Dane: 12:00:05"));
        QCOMPARE(Main()->AccountCards->RectCon->property("fillColor").toUInt(), 0xFF7CFC00u);
    }

    void tabChangeWidthsAndTimers()
    {
        SetAccounts({1, 0, 0}, 1);
        Main()->show();
        TDM *dm = program_->Windows().DM;
        // TabItem1 comes first, so the switch to the data tab is a change even if that tab was
        // already current.
        Main()->TabControl1->setCurrentWidget(Main()->TabItem1);
        Main()->TabControl1->setCurrentWidget(Main()->TabItemData);
        // The window narrows to 370 on the data and plan tabs and widens to 1105 on TabItem1. The
        // card animation timer runs only while the data tab is shown.
        QCOMPARE(Main()->width(), 370);
        QVERIFY(dm->TimerAnim->isActive());
        Main()->TabControl1->setCurrentWidget(Main()->TabItem1);
        QCOMPARE(Main()->width(), 1105);
        QVERIFY(!dm->TimerAnim->isActive());
        Main()->TabControl1->setCurrentWidget(Main()->TabItemRDN);
        QVERIFY(Main()->Image3->isHidden());
        QVERIFY(Main()->Info_Label->isHidden());
        QCOMPARE(Main()->width(), 370);
        // A message started on the status line before the switch does not remain in Info_Label
        // once TabItem4 is shown.
        Main()->StatusLine().Begin(
            {QStringLiteral("Wczytywanie ustawien NRG..."), QStringLiteral("Loading NRG settings...")});
        Main()->TabControl1->setCurrentWidget(Main()->TabItem4);
        QVERIFY(!Main()->Image3->isHidden());
        QCOMPARE(Main()->Info_Label->text(), QString());
        QVERIFY(Main()->RadioButtonOpE1->isChecked());
    }

    // Shown, the plan tab's gauges take the current account's reading.
    void rdnTabShowsTheCurrentReading()
    {
        SetAccounts({1, 1, 0}, 2);
        // LiveData is 0-based, so index 1 is account 2, the current one.
        Main()->LiveData[1].IsValid = true;
        Main()->LiveData[1].SOC = 64;
        QSignalSpy gauges(Main()->DataTab(), &TDataTab::GaugeReadingShown);
        // Showing the plan tab emits GaugeReadingShown with the current account's reading, here
        // SOC 64.
        Main()->TabControl1->setCurrentWidget(Main()->TabItemRDN);
        QVERIFY(!gauges.isEmpty());
        QCOMPARE(gauges.last().at(0).value<TBMSData>().SOC, 64.0);
    }

    // Closing the window drops every read still running; their completions never arrive.
    void closingCancelsPendingReads()
    {
        auto bms = std::make_shared<TRequest>();
        auto inverter = std::make_shared<TInverterReadRequest>();
        auto chart = std::make_shared<TRequest>();
        auto hostWrite = std::make_shared<TRequest>();
        // One pending request goes into each of the four fields that closing must empty; each is
        // cancelled and its field cleared.
        Main()->OptionsTab()->FBMSRead = bms;
        Main()->OptionsTab()->FInverterRead = inverter;
        Main()->ChartsTab()->FChartRead = chart;
        Main()->Recuperator->FHostWrite = hostWrite;
        Main()->show();
        Main()->close();
        QVERIFY(Main()->AppClosing);
        for (const TRequestRef &request : std::array<TRequestRef, 4>{bms, inverter, chart, hostWrite})
            QVERIFY(request->IsCancelled());
        QVERIFY(!Main()->OptionsTab()->FBMSRead);
        QVERIFY(!Main()->OptionsTab()->FInverterRead);
        QVERIFY(!Main()->ChartsTab()->FChartRead);
        QVERIFY(!Main()->Recuperator->FHostWrite);
    }

    void zoomResetOnTabChange()
    {
        // These are values left over from a pinch. Any tab change puts the temporary zoom, start
        // scale and start distance back to their rest values.
        Main()->FTemporaryZoom = 1.7;
        Main()->FZoomStartDistance = 40;
        Main()->TabControl1->setCurrentWidget(Main()->TabItem5);
        QCOMPARE(Main()->FTemporaryZoom, 1.0);
        QCOMPARE(Main()->FZoomStartScale, 1.0);
        QCOMPARE(Main()->FZoomStartDistance, 0.0);
    }

    void failingStageIsRecordedAndSummarised()
    {
        bool nextRan = false;
        // StartupStep catches each stage's exception. The next stage still runs, and the failure
        // sets FStartupHadErrors.
        Main()->StartupStep(QStringLiteral("inverter"), 2, [] { throw std::runtime_error("no row"); });
        Main()->StartupStep(QStringLiteral("market-price"), 0, [&nextRan] { nextRan = true; });
        Main()->StartupStep(QStringLiteral("inverter"), 2, [] { throw std::logic_error("again"); });
        QVERIFY(nextRan);
        QVERIFY(Main()->FStartupHadErrors);
        // The inverter stage failed twice for account 2 but is listed once.
        QCOMPARE(Main()->FStartupIssues, QStringLiteral("ustawienia falownika konta 2"));
        // Before BeginStartupSummary the summary is not active, so Info_Label keeps its start
        // text.
        Main()->ShowStartupSummary();  // not active: the line is left alone
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Initialization.."));
        Main()->FStartupChartResult = crLoaded;
        Main()->FMarketPriceResult = prFailed;
        Main()->BeginStartupSummary();
        // The summary joins the chart result, the failed price source and the recorded issue into
        // one sentence.
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Wykresy odczytane. Niedostepne dane: biezacej ceny energii, "
                                                            "ustawienia falownika konta 2."));
        Main()->FStartupRetry.StartRetry(QStringLiteral("k"));
        Main()->ComboBoxLanguage->setCurrentIndex(1);
        LanguageState().SetIndex(1);
        // After the language switch and a started retry, the summary is rebuilt in English with
        // the retry note. The issue keeps the text it was recorded with.
        Main()->ShowStartupSummary();
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Charts loaded. Unavailable: current energy price, "
                                                            "ustawienia falownika konta 2. Charts will be retried."));
    }

    void pollErrorsGoToTheLog()
    {
        Main()->LogPollError(QStringLiteral("reader failed\nagain"));
        QFile file(StartupLogPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The newline inside the message becomes a space, so each poll error stays on one log
        // line. That line ends with CRLF and is tagged with stage and account 0.
        QVERIFY(QString::fromUtf8(file.readAll()).endsWith(QStringLiteral(" stage=poll account=0 reader failed again\r\n")));
    }
};

QTEST_MAIN(TestAccountCards)
#include "tst_AccountCards.moc"
