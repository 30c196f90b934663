// ctest-labels: gui
// A tab widget asked to lay itself out again, as every size hint that changes on its shown page
// asks it: it paints itself whole only when its parts move, and its parts end where Qt's own tab
// widget puts them.
#include "support/PaintCount.h"
#include "widgets/SteadyTabWidget.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// A window with two pages, a label on the shown one, and a corner widget.
struct TTabWindow {
    explicit TTabWindow(QTabWidget *tabWidget) : tabs(tabWidget)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(tabs);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        pageLabel = new QLabel(QStringLiteral("short"), page);
        column->addWidget(pageLabel);
        column->addStretch(1);
        tabs->addTab(page, QStringLiteral("First"));
        tabs->addTab(new QWidget, QStringLiteral("Second"));
        corner = new QLabel(QStringLiteral("corner"));
        tabs->setCornerWidget(corner, Qt::TopRightCorner);
        window.resize(500, 300);
    }
    QWidget *Stack() const { return tabs->currentWidget()->parentWidget(); }

    QWidget window;
    QTabWidget *tabs;
    QLabel *pageLabel = nullptr;
    QLabel *corner = nullptr;
};

}  // namespace

class TestSteadyTabWidget : public QObject {
    Q_OBJECT

private slots:
    void repaintedWholeOnlyWhenPartsMove_data()
    {
        QTest::addColumn<std::function<void(TTabWindow &)>>("change");
        QTest::addColumn<bool>("partsMove");
        QTest::newRow("longer text on the shown page")
            << std::function<void(TTabWindow &)>([](TTabWindow &w) {
                   w.pageLabel->setText(QStringLiteral("a much longer text on the shown page"));
               })
            << false;
        QTest::newRow("longer tab caption")
            << std::function<void(TTabWindow &)>([](TTabWindow &w) {
                   w.tabs->setTabText(0, QStringLiteral("A much longer caption of the first tab"));
               })
            << true;
        QTest::newRow("wider corner widget")
            << std::function<void(TTabWindow &)>([](TTabWindow &w) {
                   w.corner->setText(QStringLiteral("a much wider corner text"));
               })
            << true;
    }

    void repaintedWholeOnlyWhenPartsMove()
    {
        QFETCH(std::function<void(TTabWindow &)>, change);
        QFETCH(bool, partsMove);
        TTabWindow steady(new TSteadyTabWidget);
        TTabWindow plain(new QTabWidget);
        TPaintCount paints;
        for (TTabWindow *w : {&steady, &plain}) {
            w->window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w->window));
            paints.Watch(w->tabs);
        }
        QVERIFY(paints.WaitUntilQuiet());
        const QRect tabBarBefore = steady.tabs->tabBar()->geometry(), cornerBefore = steady.corner->geometry();

        change(steady);
        change(plain);
        QVERIFY(RunQueuedWorkTurns(10));

        // Qt's own tab widget paints itself whole at every layout request.
        QVERIFY(paints.WholeOf(plain.tabs) > 0);
        QCOMPARE(paints.WholeOf(steady.tabs) > 0, partsMove);
        QCOMPARE(steady.tabs->tabBar()->geometry() != tabBarBefore || steady.corner->geometry() != cornerBefore,
                 partsMove);
        QCOMPARE(steady.tabs->tabBar()->geometry(), plain.tabs->tabBar()->geometry());
        QCOMPARE(steady.Stack()->geometry(), plain.Stack()->geometry());
        QCOMPARE(steady.corner->geometry(), plain.corner->geometry());
        // What changed is shown in either case.
        QCOMPARE(steady.pageLabel->text(), plain.pageLabel->text());
        QVERIFY(steady.pageLabel->width() >= steady.pageLabel->sizeHint().width());
    }
};

QTEST_MAIN(TestSteadyTabWidget)
#include "tst_SteadyTabWidget.moc"
