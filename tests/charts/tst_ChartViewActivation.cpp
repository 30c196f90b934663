// ctest-labels: gui
// A chart's scene leaves the window's activation alone: a tab change that hides or shows a chart
// does not have the window painted from the chart's scene, ahead of the work the change queued.
// Qt's own chart view beside it shows what that costs.
#include "charts/ui/ChartPaintHold.h"
#include "support/PaintCount.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

using namespace vantorel;
using namespace vantorel::test;

namespace {

QChart *LineChart()
{
    auto *chart = new QChart;
    auto *series = new QLineSeries;
    series->append({{0, 1}, {1, 3}, {2, 2}});
    chart->addSeries(series);
    chart->createDefaultAxes();
    return chart;
}

// A window of two tabs, a chart on the first and a label on the second.
struct TChartWindow {
    explicit TChartWindow(bool ours)
    {
        auto *layout = new QVBoxLayout(&window);
        tabs = new QTabWidget(&window);
        layout->addWidget(tabs);
        chartPage = new QWidget;
        auto *column = new QVBoxLayout(chartPage);
        column->addWidget(ours ? NewChartView(LineChart(), chartPage, QStringLiteral("Chart"))
                               : new QChartView(LineChart(), chartPage));
        tabs->addTab(chartPage, QStringLiteral("chart"));
        otherPage = new QLabel(QStringLiteral("other"));
        tabs->addTab(otherPage, QStringLiteral("other"));
        window.resize(500, 400);
    }
    QWidget window;
    QTabWidget *tabs = nullptr;
    QWidget *chartPage = nullptr;
    QWidget *otherPage = nullptr;
};

// Whether the window is painted after `change` and before a call queued right after it runs;
// nothing when that call did not run.
std::optional<bool> PaintedAheadOfQueuedWork(QWidget *window, const std::function<void()> &change)
{
    TPaintCount paints;
    paints.Watch(window);
    std::optional<bool> paintedFirst;
    change();
    QMetaObject::invokeMethod(
        window, [&] { paintedFirst = paints.Of(window) > 0; }, Qt::QueuedConnection);
    RunQueuedWork();
    return paintedFirst;
}

}  // namespace

class TestChartViewActivation : public QObject {
    Q_OBJECT

private slots:
    void tabChangeDoesNotPaintFromTheScene_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<bool>("leaving");
        QTest::addColumn<bool>("paintedFirst");
        QTest::newRow("ours, chart's tab left") << true << true << false;
        QTest::newRow("ours, chart's tab shown") << true << false << false;
        QTest::newRow("Qt's, chart's tab left") << false << true << true;
        QTest::newRow("Qt's, chart's tab shown") << false << false << true;
    }
    void tabChangeDoesNotPaintFromTheScene()
    {
        QFETCH(bool, ours);
        QFETCH(bool, leaving);
        QFETCH(bool, paintedFirst);
        TChartWindow w(ours);
        w.window.show();
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        if (!leaving) w.tabs->setCurrentWidget(w.otherPage);
        TPaintCount quiet;
        quiet.Watch(&w.window);
        QVERIFY(quiet.WaitUntilQuiet());

        QWidget *coming = leaving ? w.otherPage : w.chartPage;
        QCOMPARE(PaintedAheadOfQueuedWork(&w.window, [&] { w.tabs->setCurrentWidget(coming); }), std::optional<bool>(paintedFirst));
        QVERIFY(RunQueuedWorkTurns(3));
        QCOMPARE(w.tabs->currentWidget(), coming);
    }
};

QTEST_MAIN(TestChartViewActivation)
#include "tst_ChartViewActivation.moc"
