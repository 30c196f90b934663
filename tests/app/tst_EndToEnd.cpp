// ctest-labels: e2e db gui
// The program against a real server database and the controller simulator: log in through the
// login window, watch the data tab and the cards follow the simulated controllers; with the demo
// rows as scripts/run.sh loads them, the charts tab shows filled charts with today's prices.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "charts/ui/ChartsTab.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/AccountCards.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowWidgets.h"
#include "monitoring/ui/PinForm.h"
#include "support/DemoDatabase.h"
#include "support/FakeClock.h"
#include "support/MariaDbFixture.h"
#include "support/SimulatorProcess.h"
#include "support/TcpProxy.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using namespace vantorel::test;

class TestEndToEnd : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TAppWindows> windows_;
    TAppConfig savedConfig_;

    TForm1 *Main() const { return windows_->Form1; }
    TFormLogin *Login() const { return windows_->FormLogin; }

    TChartsTab *Charts() const { return windows_->Form1->ChartsTab(); }

    // The simulator's line for the status text the program decoded, if it printed one.
    static std::optional<QJsonObject> LineFor(SimProcess &sim, const QString &eData)
    {
        for (const QJsonObject &o : sim.lines()) {
            if (o.value("eData").toString() == eData) return o;
        }
        return std::nullopt;
    }

    // The decoded reading of the account matches what the simulator wrote for that text.
    void CompareWithSimulator(SimProcess &sim, int account, const QString &login)
    {
        const TBMSData &r = Main()->LiveData[account - 1];
        QVERIFY(r.IsValid);
        const auto line = LineFor(sim, r.ADATA);
        QVERIFY2(line, "the decoded text is not one the simulator wrote");
        QCOMPARE(line->value("login").toString(), login);
        QCOMPARE(qRound(r.SOC * 10), qRound(line->value("soc").toDouble() * 10));
        QCOMPARE(r.PVPowerTotal, line->value("pvPower").toInt());
        QCOMPARE(qRound(r.CellMin * 1000), qRound(line->value("cellMin").toDouble() * 1000));
        QCOMPARE(qRound(r.Voltage * 100), qRound(line->value("bmsVoltage").toDouble() * 100));
        QCOMPARE(r.RSSI, line->value("rssi").toInt());
    }

    // Logs the accounts in through the login window and shows the data tab.
    void LogIn(const QList<std::pair<QString, QString>> &accounts)
    {
        Login()->show();
        Login()->CheckBoxVantore2->setChecked(accounts.size() > 1);
        for (int i = 0; i < accounts.size(); ++i) {
            Login()->EditULogin[i]->setText(accounts[i].first);
            Login()->EditUPassword[i]->setText(accounts[i].second);
        }
        QSignalSpy finished(Login(), &TFormLogin::LoginFinished);
        Login()->Button1->click();
        QVERIFY(finished.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(Main()->isVisible(), 10000);
        QVERIFY(Main()->IsLoginOK);
        Main()->TabControl1->setCurrentWidget(Main()->TabItemData);
    }

    QLabel *Label(const char *name) const
    {
        auto *label = Main()->findChild<QLabel *>(QLatin1String(name));
        if (!label) qFatal("no label %s", name);
        return label;
    }

    // The data tab and the card of account 1 show no values.
    bool ShowsNoReading() const
    {
        const TDataTab *tab = Main()->DataTab();
        return Label("LabelMainVoltage")->text() == "--" && Label("labeloutputpower")->text() == "--"
               && Main()->AccountCards->SocLabel[0]->text() == "--%" && !tab->SkFlowPV->Line().active
               && !tab->SkFlowOut->Line().active && !tab->SkFlowBat->Line().active;
    }

    // A value of the simulator as the window writes it: fixed decimals with a decimal comma.
    static QString Shown(const QJsonObject &line, const char *key, int decimals)
    {
        return QString::number(line.value(QLatin1String(key)).toDouble(), 'f', decimals).replace('.', ',');
    }
    // The simulator's line for the account's current reading.
    QJsonObject CurrentLine(SimProcess &sim, int account)
    {
        const auto line = LineFor(sim, Main()->LiveData[account - 1].ADATA);
        return line ? *line : QJsonObject{};
    }

private slots:
    void initTestCase() { savedConfig_ = TAppConfig::Current(); }

    void init()
    {
        // The readers' process-wide guard starts afresh: no hold or check left by another test.
        TReadGuard::Instance().Reset();
        VANTOREL_CREATE_TEST_DATABASE(db_);
        for (const char *row : {"(71001, 'demo0001', 'VantorelDemo1', 7)", "(71002, 'demo0002', 'VantorelDemo2', 7)"})
            QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) VALUES %1").arg(row)));
        QVERIFY(db_.Exec("INSERT INTO vt_data (EID, e_login, F_ver) VALUES (71001,'demo0001',''), (71002,'demo0002','')"));
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login) VALUES (71001,'demo0001'), (71002,'demo0002')"));
        TAccounts::Instance().Set(TAccountsSnapshot{});
        dir_ = std::make_unique<QTemporaryDir>();
        TAppConfig config = savedConfig_;
        config.documentsDir = dir_->path();
        config.database = db_.config();
        TAppConfig::SetCurrent(config);
        windows_ = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), dir_->filePath("settings")));
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
        Main()->SetMessagePresenter([](const QString &) {});
    }

    void cleanup()
    {
        windows_.reset();
        TAppConfig::SetCurrent(savedConfig_);
    }

    void liveDataFollowsTheControllers()
    {
        SimProcess sim(db_.config(), {"--login", "demo0001", "--login", "demo0002", "--interval-ms", "500"});
        QVERIFY(sim.started());
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("login", "demo0002") > 0, 10000);

        LogIn({{"demo0001", "VantorelDemo1"}, {"demo0002", "VantorelDemo2"}});

        // Within a few poll periods: both accounts read (the start-up reads every account), the
        // data tab shows the current one.
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].IsValid && Main()->LiveData[1].IsValid, 15000);
        CompareWithSimulator(sim, 1, "demo0001");
        CompareWithSimulator(sim, 2, "demo0002");
        for (int account : {1, 2})
            QCOMPARE(Main()->AccountCards->SocLabel[account - 1]->text(), Shown(CurrentLine(sim, account), "soc", 1) + "%");
        auto *mainVoltage = Main()->findChild<QLabel *>("LabelMainVoltage");
        QVERIFY(mainVoltage);
        QTRY_COMPARE_WITH_TIMEOUT(mainVoltage->text(), Shown(CurrentLine(sim, 1), "bmsVoltage", 2) + "V", 5000);

        // With VANTOREL_SCREENSHOT set, the window as it looks now goes to that file (docs/).
        const QString shot = qEnvironmentVariable("VANTOREL_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(1500);  // let the flow lines move a little
            QVERIFY(Main()->grab().save(shot));
        }

        // The poll keeps the current account fresh: a later text of the simulator arrives.
        const QString first = Main()->LiveData[0].ADATA;
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].ADATA != first, 10000);
        CompareWithSimulator(sim, 1, "demo0001");

        // Switching the current account switches the tab.
        Main()->SetCurrentVTR(2);
        QCOMPARE(TAccounts::Instance().snapshot().current, 2);
        QTRY_COMPARE_WITH_TIMEOUT(mainVoltage->text(), Shown(CurrentLine(sim, 2), "bmsVoltage", 2) + "V", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(LineFor(sim, Main()->LiveData[1].ADATA).has_value(), 5000);

        // Connected while the controller reports; once it stops and its last report is over 60 s
        // old (moved on the server, not waited for), the status line says so.
        QTRY_VERIFY_WITH_TIMEOUT(Main()->AccountStatusKnown[1] && Main()->AccountConnected[1], 15000);
        sim.stop();
        QVERIFY(db_.Exec("UPDATE vt_data SET tmx = NOW() - INTERVAL 61 SECOND"));
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->AccountConnected[1], 25000);
        QCOMPARE(Main()->AccountCards->LabelIsConnected->text(), QStringLiteral("Nie Polaczono"));
    }

    // The program's server goes away while the data tab polls and comes back; the simulator
    // keeps writing to it directly all the while.
    void serverOutageAndReturn()
    {
        TcpProxy proxy(db_.config().port);
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        windows_->DM->SetDbConfig(proxied);
        LeapClock clock;
        Main()->SetClock(&clock);
        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "500"});
        QVERIFY(sim.started());
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("login", "demo0001") > 0, 10000);
        LogIn({{"demo0001", "VantorelDemo1"}});
        auto *state = Main()->AccountCards->LabelIsConnected;
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Polaczono"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].IsValid && !ShowsNoReading(), 15000);

        // The server stops answering: the readers wait on it, the window goes on working.
        int ticksWhileReading = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (Main()->Readers().Running() > 0) ++ticksWhileReading;
        });
        ticker.start(20);
        proxy.SetReplyDelayMs(600000);
        const int accepted = proxy.Accepted();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.Accepted() > accepted, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(ticksWhileReading >= 3, 15000);

        // Then it is gone: within a poll or two the status says so and no stale value is shown.
        proxy.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Nie Polaczono"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(ShowsNoReading(), 15000);
        QVERIFY(!Main()->AccountConnected[1] && !Main()->AccountConnected[2]);
        // Every read that reached the server has failed by now; later ones are held.
        QTRY_COMPARE_WITH_TIMEOUT(Main()->Readers().Running(), 0, 15000);

        // It comes back; once the readers' hold has run out, live values and the status return.
        proxy.SetReplyDelayMs(0);
        QVERIFY(proxy.Start());
        clock.Leap(TReadGuard::HoldMs);
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Polaczono"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].IsValid && !ShowsNoReading(), 20000);
        CompareWithSimulator(sim, 1, "demo0001");

        // A row whose status text is empty shows no values, not the previous reading.
        sim.stop();
        QVERIFY(db_.Exec("UPDATE vt_data SET e_data = '' WHERE e_login = 'demo0001'"));
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->LiveData[0].IsValid && ShowsNoReading(), 15000);
    }

    void demoRowsFillTheChartsTab()
    {
        QVERIFY(BuildDemoDatabase(db_.config()));  // only the demo's own rows
        TFormLogin *login = windows_->FormLogin;
        login->show();
        login->EditULogin[0]->setText("demo0001");
        login->EditUPassword[0]->setText("VantorelDemo1");
        QSignalSpy finished(login, &TFormLogin::LoginFinished);
        login->Button1->click();
        QVERIFY(finished.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(Main()->isVisible(), 10000);
        QCOMPARE(Main()->TabControl1->currentWidget(), Main()->TabItem1);

        // The start-up read fills the three charts; the day's prices come as 48 step points.
        QTRY_COMPARE_WITH_TIMEOUT(Main()->FStartupChartResult, crLoaded, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Main()->FRDNPriceResult, prLoaded, 15000);
        QCOMPARE(Charts()->DaySeriesPoints(5).size(), 48);
        const QList<QPointF> pv = Charts()->DaySeriesPoints(0);
        QVERIFY(std::any_of(pv.begin(), pv.end(), [](const QPointF &p) { return p.y() > 0; }));
        QVERIFY(Charts()->BarValues(false, 0)[1] > 0);
        QVERIFY(Charts()->BarValues(true, 0)[1] > 0);
        QVERIFY(Charts()->Button11->isEnabled());

        QCOMPARE(Charts()->DayChartTitleText().section(" - ", 0, 0), WeekDayName(QDate::currentDate().dayOfWeek(), false));
        // With VANTOREL_CHARTS_SCREENSHOT set, the tab as it looks now goes to that file (docs/).
        const QString shot = qEnvironmentVariable("VANTOREL_CHARTS_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(300);  // the charts lay out their titles and legends on the event loop
            QVERIFY(Main()->grab().save(shot));
        }

        // The year before has its own month data.
        Charts()->Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Charts()->FChartRead && Main()->FStartupChartResult == crLoaded, 15000);
        QVERIFY(Charts()->BarValues(true, 0)[6] > 0);

        // One day back: that day's chart and prices.
        Charts()->Button9Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Charts()->FChartRead && !Charts()->FPriceRead, 15000);
        QCOMPARE(Main()->FRDNPriceResult, prLoaded);
        QCOMPARE(Charts()->DaySeriesPoints(5).size(), 48);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
