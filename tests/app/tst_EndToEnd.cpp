// ctest-labels: e2e db gui
// The program against a real server database and the controller simulator: log in through the
// login window, watch the data tab and the cards follow the simulated controllers; with the demo
// rows as scripts/run.sh loads them, the charts tab shows filled charts with today's prices.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "charts/ui/ChartsTab.h"
#include "common/LanguageTables.h"
#include "common/NumFmt.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/AccountCards.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowWidgets.h"
#include "monitoring/ui/PinForm.h"
#include "settings/ui/OptionsTab.h"
#include "support/DemoDatabase.h"
#include "support/FakeClock.h"
#include "support/JourneyClock.h"
#include "support/MariaDbFixture.h"
#include "support/ProgramUnderTest.h"
#include "support/Screenshot.h"
#include "support/SimReadings.h"
#include "support/SimulatorProcess.h"
#include "support/TcpProxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using namespace vantorel::test;

class TestEndToEnd : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    std::unique_ptr<ProgramUnderTest> program_;

    TForm1 *Main() const { return program_->Main(); }
    TFormLogin *Login() const { return program_->Windows().FormLogin; }

    TChartsTab *Charts() const { return Main()->ChartsTab(); }

    // Logs in account 1 (and 2) through the login window.
    void LogIn(bool second)
    {
        program_->FillDemoLogins(second ? 2 : 1);
        QVERIFY(program_->PressLogin());
        QVERIFY(Main()->IsLoginOK);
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

    // The simulator's line for the account's current reading.
    QJsonObject CurrentLine(SimProcess &sim, int account)
    {
        return SimLineForText(sim, Main()->LiveData[account - 1].ADATA).value_or(QJsonObject{});
    }

    QString InverterReport()
    {
        QSqlQuery q(db_.db());
        if (!q.exec("SELECT INV_Parameters FROM vt_parameters WHERE e_login = 'demo0001'") || !q.next()) return {};
        return q.value(0).toString();
    }

    // The reading matches one the simulator reported (direct mode carries no status text).
    static bool MatchesALine(SimProcess &sim, const QString &login, const TBMSData &r)
    {
        for (const QJsonObject &o : sim.lines()) {
            if (o.value("login").toString() == login && qRound(r.SOC * 10) == qRound(o.value("soc").toDouble() * 10)
                && r.PVPowerTotal == o.value("pvPower").toInt()
                && qRound(r.CellMin * 1000) == qRound(o.value("cellMin").toDouble() * 1000)
                && qRound(r.Voltage * 100) == qRound(o.value("bmsVoltage").toDouble() * 100)
                && r.RSSI == o.value("rssi").toInt())
                return true;
        }
        return false;
    }

private slots:
    void initTestCase() { RunAtLocalTime(); }

    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        for (const char *row : {"(71001, 'demo0001', 'VantorelDemo1', 7)", "(71002, 'demo0002', 'VantorelDemo2', 7)"})
            QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) VALUES %1").arg(row)));
        QVERIFY(db_.Exec("INSERT INTO vt_data (EID, e_login, F_ver) VALUES (71001,'demo0001',''), (71002,'demo0002','')"));
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login) VALUES (71001,'demo0001'), (71002,'demo0002')"));
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
    }

    void cleanup() { program_.reset(); }

    void liveDataFollowsTheControllers()
    {
        SimProcess sim(db_.config(), {"--login", "demo0001", "--login", "demo0002", "--interval-ms", "500"});
        QVERIFY(sim.started());
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("login", "demo0002") > 0, 10000);

        LogIn(true);
        if (QTest::currentTestFailed()) return;
        Main()->TabControl1->setCurrentWidget(Main()->TabItemData);

        // Within a few poll periods: both accounts read (the start-up reads every account), the
        // data tab shows the current one.
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].IsValid && Main()->LiveData[1].IsValid, 15000);
        CompareWithSimulator(sim, Main()->LiveData[0], "demo0001");
        CompareWithSimulator(sim, Main()->LiveData[1], "demo0002");
        for (int account : {1, 2})
            QTRY_COMPARE(Main()->AccountCards->SocLabel[account - 1]->text(), ShownValue(CurrentLine(sim, account), "soc", 1) + "%");
        auto *mainVoltage = Main()->findChild<QLabel *>("LabelMainVoltage");
        QVERIFY(mainVoltage);
        QTRY_COMPARE_WITH_TIMEOUT(mainVoltage->text(), ShownValue(CurrentLine(sim, 1), "bmsVoltage", 2) + "V", 5000);

        // The poll keeps the current account fresh: a later text of the simulator arrives.
        const QString first = Main()->LiveData[0].ADATA;
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].ADATA != first, 10000);
        CompareWithSimulator(sim, Main()->LiveData[0], "demo0001");

        // Switching the current account switches the tab.
        Main()->SetCurrentVTR(2);
        QCOMPARE(TAccounts::Instance().snapshot().current, 2);
        QTRY_COMPARE_WITH_TIMEOUT(mainVoltage->text(), ShownValue(CurrentLine(sim, 2), "bmsVoltage", 2) + "V", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(SimLineForText(sim, Main()->LiveData[1].ADATA).has_value(), 5000);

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
        program_->Windows().DM->SetDbConfig(proxied);
        LeapClock clock;
        Main()->SetClock(&clock);
        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "500"});
        QVERIFY(sim.started());
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("login", "demo0001") > 0, 10000);
        LogIn(false);
        if (QTest::currentTestFailed()) return;
        Main()->TabControl1->setCurrentWidget(Main()->TabItemData);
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
        CompareWithSimulator(sim, Main()->LiveData[0], "demo0001");

        // A row whose status text is empty shows no values, not the previous reading.
        sim.stop();
        QVERIFY(db_.Exec("UPDATE vt_data SET e_data = '' WHERE e_login = 'demo0001'"));
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->LiveData[0].IsValid && ShowsNoReading(), 15000);
    }

    void demoRowsFillTheChartsTab()
    {
        QVERIFY(BuildDemoDatabase(db_.config()));  // only the demo's own rows
        program_->FillDemoLogins(1);
        QVERIFY(program_->PressLogin());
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

        // The day the program opened on.
        QCOMPARE(Charts()->DayChartTitleText().section(" - ", 0, 0), WeekDayName(Main()->myDate.date().dayOfWeek(), false));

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

    // A value changed on the options tab and saved reaches the controller, which answers; a
    // new read of its report shows the value.
    void savedInverterSettingReadsBack()
    {
        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "500", "--answer-delay-ms", "200"});
        QVERIFY(sim.started());
        QTRY_VERIFY_WITH_TIMEOUT(!InverterReport().isEmpty(), 10000);  // reported once on line
        QStringList boxes;
        Main()->SetMessagePresenter([&boxes](const QString &text) { boxes << text; });
        LogIn(false);
        if (QTest::currentTestFailed()) return;

        Main()->TabControl1->setCurrentWidget(Main()->TabItem4);
        auto *tab = Main()->findChild<TOptionsTab *>();
        QVERIFY(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->FInvOptionsLogin, QString("demo0001"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tab->Button5->isEnabled(), 5000);
        QCOMPARE(tab->EditChargeVoltage->text(), QString("56,4"));
        tab->EditChargeVoltage->setText("57.2");
        tab->Button5->click();
        const QString saved = L(QStringLiteral("Dane do Falownika zapisano prawidłowo."),
                                QStringLiteral("Inverter Data Succesfuly Save In To The Device"));
        QTRY_VERIFY_WITH_TIMEOUT(boxes.contains(saved), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Main()->Info_Label->text(), L(QStringLiteral("Wykonano."), QStringLiteral("Done.")), 5000);
        QCOMPARE(boxes, QStringList{saved});
        // The writer lets go of the flag in a call queued after its message.
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->MYSQL_Busy.IsSet(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(tab->Button5->isEnabled(), 5000);
        QVERIFY(sim.countWhere("applied", QString("INV_Parameters")) >= 1);

        tab->EditChargeVoltage->clear();
        tab->Get_MYSQL_INV_Parameters(1);
        QTRY_COMPARE_WITH_TIMEOUT(tab->EditChargeVoltage->text(), QString("57,2"), 10000);
    }

    // Direct mode: the program asks two simulated controllers over HTTP, without the database.
    void directModeFollowsTheControllers()
    {
        // One simulator per controller, so that one of them can stop on its own; each on a free port.
        auto sim1 = std::make_unique<SimProcess>(
            db_.config(), QStringList{"--login", "demo0001", "--interval-ms", "500", "--http-port", "0"});
        SimProcess sim2(db_.config(), {"--login", "demo0002", "--interval-ms", "500", "--http-port", "0"});
        QVERIFY(sim1->started() && sim2.started());
        const QList<quint16> ports1 = sim1->httpPorts(), ports2 = sim2.httpPorts();
        QCOMPARE(ports1.size(), 1);
        QCOMPARE(ports2.size(), 1);
        const quint16 port1 = ports1[0], port2 = ports2[0];
        QTRY_VERIFY_WITH_TIMEOUT(sim1->countWhere("login", "demo0001") > 0 && sim2.countWhere("login", "demo0002") > 0,
                                 10000);

        Login()->show();
        Login()->RadioModeDirect->click();
        Login()->CheckBoxVantore2->setChecked(true);
        Login()->EditULogin[0]->setText("127.0.0.1");
        Login()->EditUPassword[0]->setText("Vantorel&Demo 1");
        Login()->EditDirectPort[0]->setText(QString::number(port1));
        Login()->EditULogin[1]->setText("127.0.0.1");
        Login()->EditUPassword[1]->setText("VantorelDemo2");
        Login()->EditDirectPort[1]->setText(QString::number(port2));
        QVERIFY(program_->PressLogin());
        QCOMPARE(TAccounts::Instance().snapshot().mode, TConnectionMode::Direct);
        Main()->TabControl1->setCurrentWidget(Main()->TabItemData);

        // Both cards live from their own controller.
        QTRY_VERIFY_WITH_TIMEOUT(Main()->LiveData[0].IsValid && Main()->LiveData[1].IsValid, 15000);
        QVERIFY(MatchesALine(*sim1, "demo0001", Main()->LiveData[0]));
        QVERIFY(MatchesALine(sim2, "demo0002", Main()->LiveData[1]));
        for (int account : {1, 2}) {
            QCOMPARE(Main()->AccountCards->SocLabel[account - 1]->text(),
                     NumFmt::Format(Main()->LiveData[account - 1].SOC, 1) + "%");
        }
        QCOMPARE(Main()->findChild<QLabel *>("LabelFirmNumber")->text(), QStringLiteral("7.120"));

        // The OPTIONS tab holds the current controller's settings (a Deye inverter with a JK BMS).
        QTRY_VERIFY_WITH_TIMEOUT(Main()->Direct[0].invLoaded && Main()->Direct[0].bmsLoaded, 15000);
        QCOMPARE(Main()->OptionsTab()->ComboINVProtocol->currentText(), QStringLiteral("DEYE 3F"));
        QCOMPARE(Main()->OptionsTab()->EditBMScellOvervoltage->text(), QStringLiteral("3,65"));
        QCOMPARE(Main()->OptionsTab()->EditFloatVoltage->text(), QStringLiteral("54,0"));
        QVERIFY(!Main()->Direct[1].invLoaded);  // not the shown account: live values only

        QVERIFY(SaveScreenshotIfAsked(Main(), "direct-mode.png"));

        // The current account's controller stops: not connected, its last data time stays.
        QTRY_COMPARE_WITH_TIMEOUT(Main()->AccountCards->LabelIsConnected->text(), QStringLiteral("Polaczono"), 10000);
        sim1.reset();
        QTRY_COMPARE_WITH_TIMEOUT(Main()->AccountCards->LabelIsConnected->text(), QStringLiteral("Nie Polaczono"), 15000);
        const QString lastData = Main()->AccountCards->LabelLTime->text();
        QCOMPARE(lastData, DirectLastDataText(Main()->Direct[0].replyTime, false));
        QVERIFY(Main()->Direct[0].replyTime.isValid());
        // Another poll, still no answer: the time of the last reply stays.
        QSignalSpy statuses(Main(), &TForm1::AccountStatusApplied);
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QVariantList{1}), 15000);
        QVERIFY(!Main()->AccountConnected[0]);
        QCOMPARE(Main()->AccountCards->LabelLTime->text(), lastData);
        QVERIFY(Main()->AccountConnected[1]);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
