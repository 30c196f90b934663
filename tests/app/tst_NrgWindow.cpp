// ctest-labels: gui db
// The NRG tab in the main window: its start-up stages, the read when the tab or the account is
// shown, the data source handed to the live record, and the plan load's price source.
#include "app/Vantore.h"
#include "common/LanguageTables.h"
#include "monitoring/Accounts.h"
#include "monitoring/StartupLog.h"
#include "settings/ui/NRGTab.h"
#include "support/MariaDbFixture.h"
#include "support/PageFit.h"
#include "support/ProgramUnderTest.h"
#include "widgets/Language.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Relay 1 option 1, data source "Energy Meter LF", meter address 7.
const QString Nrg = QStringLiteral(
    "0001_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_FFFF_FFFF_FFFF_01F4_05DC_0203_0320_"
    "003C_00F1_002D_0028_0064_09C4_012C_00FA_2_03E8_0000_0050_0014_020E_0100_0028_01E0_00FD_04B0_0BB8_0007_");

}  // namespace

// Each test slot gets its own test database and a newly built program, so one test's reads, tab
// changes and status texts cannot carry into the next.
class TestNrgWindow : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    // Built by init and destroyed by cleanup before the accounts are cleared; Main() and Tab() are
    // valid only between those two.
    std::unique_ptr<ProgramUnderTest> program_;

    TForm1 *Main() const { return program_->Main(); }
    TNRGTab *Tab() const { return Main()->NrgTab(); }

    // Returns the whole startup log, or an empty string when the file can't be opened, so a
    // missing log makes the contains() checks fail rather than stop the test.
    static QString Log()
    {
        QFile file(StartupLogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        // Two logins on the same mode; the parameter rows below tie each one to its own NRG text
        // and price source.
        QVERIFY(db_.Exec("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) VALUES (70001, 'demo0001', 'secret1', 7),"
                         " (70002, 'demo0002', 'secret2', 7)"));
        // demo0001 gets the NRG text above and price source 3; demo0002 gets an empty NRG text and
        // source 0, the case the reading test expects to end in the defaults message.
        QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_parameters (EID, e_login, e_command, vt_NRG, Energy_Price_Source) "
                                        "VALUES (70001, 'demo0001', '0000000000000000', '%1', 3), "
                                        "(70002, 'demo0002', '0000000000000000', '', 0)")
                             .arg(Nrg)));
        // A single price row whose hourly fields are empty, so the price shown in startupStages
        // comes from the fallback and not from an hourly list.
        QVERIFY(db_.Exec("INSERT INTO vt_price (EP, Price_Date, Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2) "
                         "VALUES (1, NOW(), '452.3_448.1', '', '', '')"));
        // Language index 0 is set before the program is built, so every expected text below is
        // Polish until a test switches the language.
        LanguageState().SetIndex(0);
        // The program reads the fixture's connection settings, so it sees the rows inserted above.
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
        TAccountsSnapshot s;
        s.mode = TConnectionMode::Server;
        // Both accounts are made available and the second is enabled; current = 1 selects the
        // first entry, which the tests confirm by expecting demo0001 to load first and
        // SetCurrentVTR(2) to load demo0002.
        s.accounts[0] = {QStringLiteral("demo0001"), QStringLiteral("secret1")};
        s.accounts[1] = {QStringLiteral("demo0002"), QStringLiteral("secret2")};
        s.accounts[1].enabled = true;
        s.available = {true, true, false};
        s.current = 1;
        TAccounts::Instance().Set(s);
        Main()->IsLoginOK = true;
    }

    void cleanup()
    {
        // The program is destroyed before the accounts are cleared, so the next init starts again
        // from an empty snapshot.
        program_.reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    void startupStages()
    {
        // find returns pointers into this vector, so they stay valid only while stages lives; the
        // closure passed to StartupStep relies on that.
        const std::vector<TStartupStage> stages = Main()->ServerStartupStages();
        auto find = [&](const QString &name) -> const TStartupStage * {
            for (const TStartupStage &stage : stages) {
                if (stage.name == name) return &stage;
            }
            return nullptr;
        };
        const TStartupStage *nrg = find("nrg");
        const TStartupStage *market = find("market-price");
        QVERIFY(nrg && market);
        QCOMPARE(nrg->accounts, TStageAccounts::Current);
        QCOMPARE(market->accounts, TStageAccounts::None);

        QSignalSpy priceShown(Tab(), &TNRGTab::MarketPriceShown);
        // The NRG stage runs for account 1 only; its read flag must be set as soon as the step
        // returns, before the read ends.
        Main()->StartupStep(nrg->name, 1, [nrg] { nrg->run(1); });
        QVERIFY(Tab()->FNRGReadRequest);
        QTRY_COMPARE_WITH_TIMEOUT(Tab()->FNRGLoadedLogin, QStringLiteral("demo0001"), 10000);
        // LiveData[0] is the first account's live record; the data source comes from the NRG text,
        // and the meter power starts out invalid.
        QCOMPARE(Main()->LiveData[0].NRGDataFrom, 2);
        QVERIFY(!Main()->LiveData[0].MeterPowerValid);
        QCOMPARE(Main()->EnergyPriceSource, 3);
        QTRY_COMPARE_WITH_TIMEOUT(priceShown.size(), 1, 15000);  // the newly checked source reads the price

        // The market price: its attempts are logged between the stage's begin and end, and the
        // summary shown again with the outcome.
        Main()->FStartupChartResult = crLoaded;
        // prFailed is set beforehand so that the prLoaded check at the end shows the deferred
        // stage wrote its own outcome.
        Main()->FMarketPriceResult = prFailed;
        Main()->BeginStartupSummary();
        Main()->StartupStepDeferred(market->name, 0, market->runDeferred);
        // The begin line is already logged when the step returns, but the end line is not yet: the
        // deferred stage ends on a later turn of the event loop.
        QVERIFY(Log().contains(" stage=market-price account=0 begin\r\n"));
        QVERIFY(!Log().contains(" stage=market-price account=0 end\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(Log().contains(" stage=market-price account=0 end\r\n"), 15000);
        const QString log = Log();
        const qsizetype begin = log.indexOf(" stage=market-price account=0 begin");
        const qsizetype attempt = log.indexOf(" stage=market-price account=0 attempt=1 result=1", begin);
        const qsizetype end = log.indexOf(" stage=market-price account=0 end", begin);
        // Requires begin < attempt < end in that order, and prints the whole log on failure.
        QVERIFY2(begin >= 0 && begin < attempt && attempt < end, qPrintable(log));
        QCOMPARE(Main()->FMarketPriceResult, prLoaded);
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Wykresy odczytane."));
        QCOMPARE(Tab()->LabelEnergyPrice->text(), QStringLiteral("0,448 zł/kWh"));  // no hourly list: the fallback
    }

    void readWhenTheTabOrAccountIsShown()
    {
        // Only switching to the NRG page starts the read here; nothing else in this test sets the
        // flag.
        Main()->TabControl1->setCurrentWidget(Main()->TabItem5);
        QVERIFY(Tab()->FNRGReadRequest);
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Wczytywanie ustawien NRG..."));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab()->FNRGReadRequest, 10000);
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Ustawienia NRG wczytane."));
        QCOMPARE(Tab()->EditMeterAdr->text(), QStringLiteral("7"));

        // Another account: the tab is reset at once and that account's text read.
        Main()->SetCurrentVTR(2);
        // The field shows the reset value at once, before demo0002's own text has been read.
        QCOMPARE(Tab()->EditMeterAdr->text(), QStringLiteral("2"));
        QCOMPARE(Tab()->FNRGReadingLogin, QStringLiteral("demo0002"));
        QTRY_COMPARE_WITH_TIMEOUT(Tab()->FNRGLoadedLogin, QStringLiteral("demo0002"), 10000);
        QCOMPARE(Main()->Info_Label->text(),
                 QStringLiteral("Brak poprawnej konfiguracji NRG. Wczytano domyslne; mozesz zapisac."));
        // Save stays enabled after the defaults are loaded, so they can be written back.
        QVERIFY(Tab()->Button3->isEnabled());

        // Leaving the tab while loading clears the loading line.
        Main()->SetCurrentVTR(1);
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Wczytywanie ustawien NRG..."));
        // Leaving the page clears the status line, yet the read still finishes, which the next
        // line waits for.
        Main()->TabControl1->setCurrentWidget(Main()->TabItemData);
        QVERIFY(Main()->Info_Label->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!Tab()->FNRGReadRequest, 10000);
    }

    void fitsTheNarrowWindowInEnglish()
    {
        Main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main()));
        // Index 1 is English; ChangeLanguage applies the combo's choice to the labels checked
        // below.
        Main()->ComboBoxLanguage->setCurrentIndex(1);
        Main()->Language()->ChangeLanguage();
        Main()->TabControl1->setCurrentWidget(Main()->TabItem5);  // the show sequence opened the charts
        // 370 is the narrow width the main window takes for the NRG page.
        QTRY_COMPARE(Main()->width(), 370);
        QCOMPARE(ScrollAreaCount(Main()->TabItem5), 1);
        QCOMPARE(ChildrenPastRightEdge(Main()->TabItem5), QStringList());
        QCOMPARE(Main()->findChild<QLabel *>("LabelOption1")->text(), QStringLiteral("If Excess Pow >"));
        QCOMPARE(Main()->findChild<QLabel *>("LabelNrgTime1")->text(), QStringLiteral("Time:"));
        QCOMPARE(Tab()->Button3->text(), QStringLiteral("Save"));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab()->FNRGReadRequest, 10000);
    }

    void planLoadSetsThePriceSource()
    {
        // Source 4 checks the RadioPstryk button and, as with source 3 at start-up, leads to
        // exactly one price shown.
        Main()->ApplyRDNPriceSource(4);
        QVERIFY(Tab()->RadioPstryk->isChecked());
        QCOMPARE(Main()->EnergyPriceSource, 4);
        QSignalSpy shown(Tab(), &TNRGTab::MarketPriceShown);
        QVERIFY(shown.wait(15000));
        QCOMPARE(shown.size(), 1);
    }
};

QTEST_MAIN(TestNrgWindow)
#include "tst_NrgWindow.moc"
