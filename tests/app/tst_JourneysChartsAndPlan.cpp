// ctest-labels: e2e db gui
// Two walks through the whole program against the demo database as scripts/run.sh builds it,
// with the controller simulator and the demo planner running beside it: a chart read, edited and
// written back, and the AI plan read and its configuration saved until the planner's new plan
// shows.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "charts/ChartTables.h"
#include "charts/ChartView.h"
#include "charts/ChartWriteBack.h"
#include "charts/PlanPackets.h"
#include "charts/RDNConfig.h"
#include "charts/ui/ChartEdit.h"
#include "charts/ui/ChartsTab.h"
#include "charts/ui/MobilePlanDetails.h"
#include "charts/ui/RDNConfigSection.h"
#include "charts/ui/RDNTab.h"
#include "support/DemoDatabase.h"
#include "support/DemoPlannerProcess.h"
#include "support/JourneyClock.h"
#include "support/MariaDbFixture.h"
#include "support/PageFit.h"
#include "support/ProgramUnderTest.h"
#include "support/Screenshot.h"
#include "support/SimulatorProcess.h"

#include <QApplication>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The simulator answers a raised flag only this long after it first sees it, so the test reads
// the raised flag before the answer.
const QStringList kSlowAnswer{QStringLiteral("--answer-delay-ms"), QStringLiteral("4000")};

}  // namespace

class TestJourneysChartsAndPlan : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    std::unique_ptr<ProgramUnderTest> program_;
    QStringList messages_;

    TForm1 *Main() const { return program_->Main(); }

    // One column of demo0001's row; the column comes from the test's own names.
    QString Column(const QString &table, const QString &column)
    {
        QSqlQuery q(db_.db());
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE e_login = 'demo0001'").arg(column, table));
        if (!q.exec() || !q.next()) return QStringLiteral("<no row>");
        return q.value(0).toString();
    }
    int QueuedPlanRequests()
    {
        QSqlQuery q(db_.db());
        return q.exec("SELECT COUNT(*) FROM vt_forecast_queue WHERE e_login = 'demo0001'") && q.next() ? q.value(0).toInt() : -1;
    }
    // demo0001's answer lines for a job.
    static QList<QJsonObject> Answers(SimProcess &sim, int job)
    {
        QList<QJsonObject> answers;
        for (const QJsonObject &o : sim.linesWhere(QStringLiteral("job"), job)) {
            if (o.value("login").toString() == "demo0001") answers << o;
        }
        return answers;
    }

    // demo0001 through the login window.
    void LogIn()
    {
        program_->FillDemoLogins(1);
        QVERIFY(program_->PressLogin());
        QVERIFY(Main()->IsLoginOK);
    }

    template <typename T>
    T *Child(const char *name)
    {
        T *w = Main()->findChild<T *>(QLatin1String(name));
        if (!w) qWarning("missing %s", name);
        return w;
    }
    QString Text(const char *label)
    {
        auto *w = Child<QLabel>(label);
        return w ? w->text() : QString();
    }

    // The point of the viewport over the middle of one bar of the daily chart's first set.
    static QPoint DailyBarPoint(TChartsTab *charts, int day)
    {
        QChart *chart = charts->DailyChart->chart();
        auto *series = qobject_cast<QBarSeries *>(chart->series().first());
        // Two sets share a category half the category wide; the first set stands left of its centre.
        const double x = (day - 1) - series->barWidth() / 4;
        const QPointF inChart = chart->mapToPosition(QPointF(x, charts->BarValues(false, 0)[day] / 2), series);
        return charts->DailyChart->mapFromScene(chart->mapToScene(inChart));
    }

    static TMobilePlanDetails *ShownPlanDetails()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<TMobilePlanDetails *>(w); d && d->isVisible()) return d;
        }
        return nullptr;
    }

private slots:
    void initTestCase() { RunAtLocalTime(); }

    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(BuildDemoDatabase(db_.config()));
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
        messages_.clear();
        Main()->SetMessagePresenter([this](const QString &text) { messages_ << text; });
    }

    void cleanup() { program_.reset(); }

    void readEditAndWriteBackAChart()
    {
        SimProcess sim(db_.config(), QStringList{"--login", "demo0001", "--interval-ms", "500"} + kSlowAnswer);
        QVERIFY(sim.started());
        LogIn();
        if (QTest::currentTestFailed()) return;
        TChartsTab *charts = Main()->ChartsTab();

        // From another tab back to the charts: the window widens for them.
        program_->ClickTab(Main()->TabItemData);
        QCOMPARE(Main()->width(), 370);
        program_->ClickTab(Main()->TabItem1);
        QCOMPARE(Main()->width(), 1105);

        // The day chart fills from the demo rows, with the day's prices as 48 steps.
        QTRY_COMPARE_WITH_TIMEOUT(Main()->FStartupChartResult, crLoaded, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Main()->FRDNPriceResult, prLoaded, 15000);
        const QDate today = Main()->myDate.date();  // the day the program opened on
        QCOMPARE(charts->DayChartTitleText().section(" - ", 0, 0), WeekDayName(today.dayOfWeek(), false));
        QCOMPARE(charts->DaySeriesPoints(5).size(), 48);
        const QList<QPointF> pv = charts->DaySeriesPoints(0);
        QVERIFY(std::any_of(pv.begin(), pv.end(), [](const QPointF &p) { return p.y() > 0; }));
        QVERIFY(SaveScreenshotsInEveryStyleIfAsked(Main(), nullptr, "charts-tab.png"));

        // A day back and forward again: each day its own chart and prices.
        charts->Button9->click();
        QTRY_VERIFY_WITH_TIMEOUT(!charts->FChartRead && !charts->FPriceRead && charts->Button10->isEnabled(), 15000);
        QCOMPARE(charts->DayChartTitleText().section(" - ", 0, 0), WeekDayName(today.addDays(-1).dayOfWeek(), false));
        QCOMPARE(Main()->FRDNPriceResult, prLoaded);
        QCOMPARE(charts->DaySeriesPoints(5).size(), 48);
        charts->Button10->click();
        QTRY_VERIFY_WITH_TIMEOUT(!charts->FChartRead && !charts->FPriceRead && charts->Button9->isEnabled(), 15000);
        QCOMPARE(charts->DayChartTitleText().section(" - ", 0, 0), WeekDayName(today.dayOfWeek(), false));
        QCOMPARE(charts->DaySeriesPoints(5).size(), 48);

        // The first day of the month on the daily chart: pointed at and double-clicked, it opens
        // the edit window.
        const int series = charts->ComboChart1->currentIndex();
        const int scale = ChartEditScale(BarDaily1, series);
        const double before = charts->BarValues(false, 0)[1];
        QVERIFY(before > 0);
        const QPoint bar = DailyBarPoint(charts, 1);
        QWidget *viewport = charts->DailyChart->viewport();
        QTest::mouseMove(viewport, bar);
        QTRY_COMPARE(charts->Dvalueindex, 1);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, bar);
        TFormChartEdit *edit = program_->Windows().FormChartEdit;
        QTRY_VERIFY(edit->isVisible());
        const QString typed = QString::number(before + 1.5, 'f', 1).replace('.', ',');
        const std::optional<qint32> cell = ScaledChartValue(typed, scale);
        QVERIFY(cell);
        QTest::keyClicks(edit->Edit1, typed);
        QVERIFY(SaveScreenshotsInEveryStyleIfAsked(Main(), edit, "chart-edit.png"));
        edit->Button1->click();
        QVERIFY(!edit->isVisible());
        QCOMPARE(charts->BarValues(false, 0)[1], double(*cell) / scale);

        // "Set" writes the month's texts and raises the chart job for the controller.
        const QString command = Column("vt_parameters", "e_command");
        const QString column = QStringLiteral("Days_Chart_") + ChartSeries(series)->WriteSuffix;
        QVERIFY(charts->Button11->isEnabled());
        charts->Button11->click();
        const QString written = QStringLiteral("Zaktualizowano Dane z Wykresów");
        QTRY_COMPARE_WITH_TIMEOUT(Main()->Info_Label->text(), written, 15000);
        QTRY_COMPARE(messages_, QStringList{written});
        QCOMPARE(Column("vt_chart", column).left(4), ChartCellsText({*cell}));
        QString raised = command;
        raised[2] = '1';
        QCOMPARE(Column("vt_parameters", "e_command"), raised);

        // The simulator takes the job and answers it; the other flags stay as they were.
        QTRY_COMPARE_WITH_TIMEOUT(Answers(sim, 3).size(), 1, 15000);
        QCOMPARE(Answers(sim, 3).first().value("answer").toString(), QStringLiteral("0"));
        QString answered = command;
        answered[2] = '0';
        QCOMPARE(Column("vt_parameters", "e_command"), answered);

        // Read from the server again, the chart shows the written value.
        charts->Button9->click();
        QTRY_VERIFY_WITH_TIMEOUT(!charts->FChartRead && !charts->FPriceRead && charts->Button10->isEnabled(), 15000);
        charts->Button10->click();
        QTRY_VERIFY_WITH_TIMEOUT(!charts->FChartRead && !charts->FPriceRead && charts->Button9->isEnabled(), 15000);
        QCOMPARE(charts->BarValues(false, 0)[1], double(*cell) / scale);
    }

    void readThePlanAndSaveItsConfiguration()
    {
        const QStringList logins{"demo0001", "demo0002", "demo0003"};
        // The planner's start, as scripts/run.sh starts it: today's and tomorrow's plans.
        {
            DemoPlannerProcess start(db_.config(), logins, {"--once"});
            QVERIFY(start.started());
            QTRY_VERIFY_WITH_TIMEOUT(!Column("vt_parameters", "RDN_Data_Dzis_Price").isEmpty(), 15000);
        }
        SimProcess sim(db_.config(), QStringList{"--login", "demo0001", "--interval-ms", "500"} + kSlowAnswer);
        QVERIFY(sim.started());
        LogIn();
        if (QTest::currentTestFailed()) return;

        // The AI plan tab: today's plan with its codes, the summary and the planner's figures.
        program_->ClickTab(Main()->TabItemRDN);
        QCOMPARE(Main()->width(), 370);
        QTRY_VERIFY_WITH_TIMEOUT(Text("AIDataStatus").startsWith(QStringLiteral("Dane ")), 15000);
        QCOMPARE(Text("AIPlanTodayValue"), QStringLiteral("10,55 zł"));
        QCOMPARE(Text("AIKpiAutonomyValue"), QStringLiteral("12,4"));
        QCOMPARE(Text("AIPlanTodayCode13"), QStringLiteral("KS"));
        QCOMPARE(Text("AIPlanTodayRow2Code12"), QStringLiteral("CW"));
        QCOMPARE(Text("AIPlanTomorrowRow3Code19"), QStringLiteral("NI"));
        // The page, configuration included, scrolls as one.
        QCOMPARE(ScrollAreaCount(Main()->TabItemRDN), 1);
        QVERIFY(SaveScreenshotsInEveryStyleIfAsked(Main(), nullptr, "rdn-tab.png"));

        // The details window of today's plan.
        QVERIFY(!ShownPlanDetails());
        Child<QPushButton>("AIPlanDetailsButton")->click();
        QPointer<TMobilePlanDetails> details = ShownPlanDetails();
        QVERIFY(details);
        QCOMPARE(details->windowTitle(), QStringLiteral("Plan i oszczędności"));
        QCOMPARE(details->Amount->text(), QStringLiteral("10,55 zł brutto"));
        QVERIFY(!details->TodayButton->isEnabled());
        QVERIFY(details->SOCSeries->count() > 0);
        QVERIFY(SaveScreenshotIfAsked(details, "plan-details.png"));
        details->CloseButton->click();
        QTRY_VERIFY(details.isNull());
        // Back in the main window, as the window manager hands it the focus.
        Main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Main()));
        QTRY_VERIFY(Main()->RDNHostState().appActive);

        // A larger PV installation, saved: the configuration and a plan request reach the server,
        // and the controller's job 8 is raised.
        TRDNConfigSection *config = Main()->RDNConfig();
        QCOMPARE(config->AISaveConfigButton->text(), QStringLiteral("Zapisz konfiguracje AI"));
        auto *scroll = Child<QScrollArea>("RDNTabScroll");
        scroll->ensureWidgetVisible(config->EditPVPower);
        config->EditPVPower->clear();
        QTest::keyClicks(config->EditPVPower, "6400");
        const QString command = Column("vt_parameters", "e_command");
        const QString dataStatus = Text("AIDataStatus");
        config->AISaveConfigButton->click();
        // The outcome under the button, where the user looks; the tab's data status is the loads'.
        QTRY_VERIFY_WITH_TIMEOUT(Text("AISaveStatus").startsWith(QStringLiteral("Konfiguracja zapisana: ")), 15000);
        QCOMPARE(Text("AIDataStatus"), dataStatus);
        QCOMPARE(config->AISaveConfigButton->text(), QStringLiteral("Zapisano"));
        const QString saved = Text("AISaveStatus");
        QCOMPARE(ReadConfigPayload(UnpackPacket(Column("vt_parameters", "RDN_Data_Config"), PacketType::Config)).PVPower, 6400);
        QCOMPARE(QueuedPlanRequests(), 1);
        QString raised = command;
        raised[7] = '1';
        QCOMPARE(Column("vt_parameters", "e_command"), raised);
        // The end of the page, the button and its outcome, in the window.
        auto *bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCOMPARE(ChildrenOutOfReach(Main()), QStringList());
        const QRect outcome(config->AISaveStatus->mapTo(Main(), QPoint(0, 0)), config->AISaveStatus->size());
        QVERIFY(Main()->rect().contains(outcome));
        QVERIFY(SaveScreenshotsInEveryStyleIfAsked(Main(), nullptr, "rdn-config.png",
                                                   [bar](const QString &) { bar->setValue(bar->maximum()); }));

        // The controller answers its job; the planner, running from now on, takes the request and
        // writes a new plan, which the tab shows with the saved size kept.
        QTRY_COMPARE_WITH_TIMEOUT(Answers(sim, 8).size(), 1, 15000);
        QCOMPARE(Column("vt_parameters", "e_command"), command);
        DemoPlannerProcess planner(db_.config(), logins, {"--interval-ms", "500"});
        QVERIFY(planner.started());
        QTRY_COMPARE_WITH_TIMEOUT(planner.countWhere("plan", QStringLiteral("demo0001")), 1, 15000);
        QCOMPARE(QueuedPlanRequests(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Text("AIPlanTodayValue"), QStringLiteral("11,10 zł"), 15000);
        QCOMPARE(Text("AIKpiAutonomyValue"), QStringLiteral("13,4"));
        QCOMPARE(config->EditPVPower->text(), QStringLiteral("6400"));
        QVERIFY(Main()->RDNTab()->Loader().PendingPlanLogin(1).isEmpty());
        // The new plan's load tells its own status; the save's outcome stays until the next save.
        QCOMPARE(Text("AISaveStatus"), saved);
    }
};

QTEST_MAIN(TestJourneysChartsAndPlan)
#include "tst_JourneysChartsAndPlan.moc"
