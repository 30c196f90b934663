// ctest-labels: gui db
#include "charts/PlanPackets.h"
#include "charts/ui/MobilePlanDetails.h"
#include "charts/ui/RDNTab.h"
#include "support/FakeRDNHost.h"
#include "support/MariaDbFixture.h"
#include "support/PaintCount.h"
#include "support/PlanAccounts.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using vantorel::test::MariaDbFixture;

namespace {

// The outline colour a code marker takes while its hour is highlighted. The tests compare it as a
// uint property value.
constexpr uint HighlightOutline = 0xFFF0F6FF;

// Collects the visible top-level details windows. Details windows that are hidden are not counted.
QList<TMobilePlanDetails *> OpenDetails()
{
    QList<TMobilePlanDetails *> open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<TMobilePlanDetails *>(w); d && d->isVisible()) open << d;
    }
    return open;
}

}  // namespace

// GUI tests of the tab against a test database. Each test gets a new database, a new fake host and
// a new tab from init.
class TestRDNTab : public QObject {
    Q_OBJECT
private:
    MariaDbFixture db_;
    test::FakeRDNHost host_;
    // The timer is handed to the tab, so it must outlive tab_. Members are destroyed in reverse
    // order, which frees tab_ first.
    QTimer planTimer_;
    std::unique_ptr<TRDNTab> tab_;

    // Looks up a child of the tab by object name. It warns and returns null when the child is
    // missing, so a misnamed widget shows up in the log.
    template <typename T>
    T *Find(const QString &name)
    {
        T *w = tab_->findChild<T *>(name);
        if (!w) qWarning("missing %s", qPrintable(name));
        return w;
    }
    // Gives an empty string when the label is missing.
    QString Text(const QString &name) { return Find<QLabel>(name) ? Find<QLabel>(name)->text() : QString(); }
    // A colour of a code cell: its marker's "fill" or "outline", its label's "textColour".
    uint Colour(const QString &name, const char *property)
    {
        // Reads a colour property as uint. It gives 0 when the widget is missing or has no such
        // property.
        QWidget *w = Find<QWidget>(name);
        return w ? w->property(property).toUInt() : 0;
    }
    void Load()
    {
        // The spy is made before the reload starts, so a finish that comes quickly is still
        // caught.
        QSignalSpy finished(&tab_->Loader(), &TRDNDataLoad::LoadFinished);
        tab_->Loader().ReloadRDNData();
        QVERIFY(finished.wait(15000));
        // The first LoadFinished must carry the Loaded outcome. Any other outcome fails the test.
        QCOMPARE(finished.first().at(0).value<TRDNLoadOutcome>(), TRDNLoadOutcome::Loaded);
    }
    QLineSeries *Series(const char *chart, const char *name)
    {
        auto *view = Find<QChartView>(QLatin1String(chart));
        for (QAbstractSeries *s : view->chart()->series()) {
            // Series are matched by object name, so the empty name finds the unnamed highlight
            // series.
            if (s->objectName() == QLatin1String(name)) return qobject_cast<QLineSeries *>(s);
        }
        return nullptr;
    }

private slots:
    void init()
    {
        // Each test starts with a newly created database, so plans loaded by earlier tests never
        // leak in.
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QString why;
        QVERIFY2(test::AddPlanAccounts(db_, &why), qPrintable(why));
        // The host is reset before its fields are set, so state changed by detailsWindow does not
        // carry over.
        host_ = test::FakeRDNHost{};
        host_.db = db_.config();
        host_.state = {true, false, true, true, 1, QStringLiteral("demo0001")};
        // The tab gets the host, the plan timer and no parent. Its 370-pixel width is the narrow
        // layout that codeRowsLegible checks.
        tab_ = std::make_unique<TRDNTab>(host_, &planTimer_, nullptr);
        tab_->resize(370, 700);
        tab_->show();
    }
    void cleanup()
    {
        // Details windows are top-level, so they are deleted here explicitly before the tab.
        for (TMobilePlanDetails *d : OpenDetails()) delete d;
        tab_.reset();
    }

    void loadFillsThePage()
    {
        // Before any load, the cells show the same defaults the reader gives for an empty payload.
        QCOMPARE(Text("AIPlanTodayCode05"), QStringLiteral("NI"));
        QCOMPARE(Text("AIPlanTomorrowRow2Code05"), QStringLiteral("--"));
        Load();
        QVERIFY(Text("AIDataStatus").startsWith(QStringLiteral("Dane ")));
        // These figures come from the plan of the test account that init made current.
        QCOMPARE(Text("AIPlanTodayValue"), QStringLiteral("10,55 zł"));
        QCOMPARE(Text("AIKpiSavingsValue"), QStringLiteral("10,55 zł"));
        QCOMPARE(Text("AIKpiPVValue"), QStringLiteral("24,6"));
        QCOMPARE(Text("AIKpiAutonomyValue"), QStringLiteral("12,4"));
        QVERIFY(Text("AIPlanDecision").startsWith(QStringLiteral("Zapas baterii o północy:\nDziś 58%")));
        QCOMPARE(Text("AIPlanTodayCode13"), QStringLiteral("KS"));
        QCOMPARE(Text("AIPlanTodayRow2Code12"), QStringLiteral("CW"));
        QCOMPARE(Text("AIPlanTomorrowRow3Code19"), QStringLiteral("NI"));
        QCOMPARE(Colour("AIPlanTodayMarker13", "fill"), 0xFF2563EBu);
        QCOMPARE(Colour("AIPlanTodayMarker10", "fill"), 0xFF76FF03u);
        QCOMPARE(Colour("AIPlanTodayCode10", "textColour"), 0xFF07111Du);
        // The chart counts match the reader: 48 step points for prices, and 144 points for PV and
        // clouds.
        QCOMPARE(Series("PredictChart", "Series_RDN")->count(), 48);
        QCOMPARE(Series("PredictChartTomorrow", "Series_PVTomorrow")->count(), 144);
        QCOMPARE(Series("PogodaChart", "Series_Clouds")->count(), 144);
    }

    // A plan load changes the three charts: each paints once, after Qt has laid it out again.
    void loadPaintsEachChangedChartOnce()
    {
        tab_->resize(370, 4000);  // every chart on screen
        // Paint counts only mean something once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(tab_.get()));
        QList<QWidget *> viewports;
        for (const char *name : {"PredictChart", "PredictChartTomorrow", "PogodaChart"})
            viewports << Find<QChartView>(QLatin1String(name))->viewport();
        test::TPaintCount paints;
        for (QWidget *viewport : viewports) paints.Watch(viewport);
        // Paints from showing and resizing must die down first, so only the load's paints are
        // counted.
        QVERIFY(paints.WaitUntilQuiet());
        Load();
        // Each viewport must settle at exactly one paint.
        QTRY_COMPARE(paints.OfEach(viewports), QList<int>({1, 1, 1}));
        // After the queued work is drained, the counts must still be one, so no late second
        // repaint follows.
        QVERIFY(test::RunQueuedWork());
        QCOMPARE(paints.OfEach(viewports), QList<int>({1, 1, 1}));
    }

    // At the narrow window's width the code rows stand in two halves of the day under their
    // hours, in letters of a legible size that fit their cells.
    void codeRowsLegible()
    {
        // The labels have no width until the first layout, so the checks wait for it.
        QTRY_VERIFY(Find<QLabel>("AIPlanTodayCode00")->width() > 0);
        QStringList codes{QStringLiteral("--")};
        // Every code name from 0 to 8 is checked, plus "--", so the widest possible text must fit
        // each cell.
        for (int code = 0; code <= 8; ++code) codes << PlanCodeName(code);
        for (const char *prefix : {"AIPlanToday", "AIPlanTomorrow"}) {
            for (int h = 0; h < 24; ++h) {
                const QString hour = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
                QLabel *caption = Find<QLabel>(QLatin1String(prefix) + QStringLiteral("Hour") + hour);
                QVERIFY(caption);
                QCOMPARE(caption->text(), hour);
                for (const QString &name : {QStringLiteral("%1Code%2"), QStringLiteral("%1Row2Code%2"),
                                            QStringLiteral("%1Row3Code%2")}) {
                    QLabel *label = Find<QLabel>(name.arg(QLatin1String(prefix), hour));
                    QVERIFY(label);
                    // Above the label, its hour.
                    QCOMPARE(caption->mapTo(tab_.get(), caption->rect().center()).x(),
                             label->mapTo(tab_.get(), label->rect().center()).x());
                    // The caption must sit higher than the code label, with both positions mapped
                    // into the tab's coordinates.
                    QVERIFY(caption->mapTo(tab_.get(), QPoint(0, 0)).y() < label->mapTo(tab_.get(), QPoint(0, 0)).y());
                    // Font size is measured in pixels, so a point size that scales down on a
                    // low-DPI screen still has to give at least 10.
                    QVERIFY2(QFontInfo(label->font()).pixelSize() >= 10, qPrintable(label->objectName()));
                    const QFontMetrics metrics(label->font());
                    for (const QString &code : codes)
                        QVERIFY2(metrics.horizontalAdvance(code) <= label->width(), qPrintable(label->objectName() + code));
                }
            }
        }
    }

    void codeLabelHover()
    {
        Load();
        QLabel *caption = Find<QLabel>("AIPlanTodayPriceHover");
        // The placeholder text that must come back whenever the hover ends.
        const QString design = caption->text();
        QCOMPARE(design, QStringLiteral("--:-- - --:-- | -- PLN/MWh"));
        QLabel *kw = Find<QLabel>("AIPlanTodayCode02");
        QCOMPARE(kw->text(), QStringLiteral("KW"));
        tab_->PlanMarkerEnter(kw);
        // With two points per hour, hour 2's price is point 2 × 2 = 4 of the step series.
        const double price = Series("PredictChart", "Series_RDN")->at(4).y();
        // The price has two decimals, with a comma in place of the point.
        const QString hour = QStringLiteral("02:00–03:00 | %1 PLN/MWh").arg(QString::number(price, 'f', 2).replace('.', ','));
        QCOMPARE(caption->text(), QStringLiteral("KW | ") + hour);
        QCOMPARE(kw->toolTip(), QStringLiteral("Wolne ładowanie z sieci\nGodzina znacznika: ") + hour);
        QCOMPARE(Colour("AIPlanTodayMarker02", "outline"), HighlightOutline);
        // The highlight is an unnamed series of two points over the hovered hour.
        QCOMPARE(Series("PredictChart", "")->count(), 2);  // the yellow mark
        tab_->PlanHoverLeave(kw);
        QCOMPARE(caption->text(), design);
        QVERIFY(Colour("AIPlanTodayMarker02", "outline") != HighlightOutline);
        QCOMPARE(Series("PredictChart", "")->count(), 0);

        QLabel *ni = Find<QLabel>("AIPlanTodayCode23");
        ni->setToolTip("old");
        // An "NI" cell gives no hover. Its old tooltip is cleared and the caption keeps the
        // placeholder.
        tab_->PlanMarkerEnter(ni);
        QCOMPARE(ni->toolTip(), QString());
        QCOMPARE(caption->text(), design);
    }

    void chartHover()
    {
        Load();
        auto *view = Find<QChartView>("PredictChartTomorrow");
        QLineSeries *prices = Series("PredictChartTomorrow", "Series_RDNTomorrow");
        auto at = [&](double hour) {
            // mapToPosition gives chart item coordinates. Going through the scene then gives the
            // view's widget coordinates.
            const QPointF inChart = view->chart()->mapToPosition(QPointF(hour, prices->at(0).y()), prices);
            return view->mapFromScene(view->chart()->mapToScene(inChart));
        };
        QLabel *caption = Find<QLabel>("AIPlanTomorrowPriceHover");
        // The first argument 1 selects tomorrow's chart. 19.5 lies inside hour 19.
        tab_->AIPlanPriceMouseMove(1, at(19.5));
        // Tomorrow's reserve at 19:00 comes with the plan.
        QVERIFY2(caption->text().startsWith(QStringLiteral("19:00–20:00 | ")), qPrintable(caption->text()));
        // The reserve text for the hovered hour is appended after the price.
        QVERIFY(caption->text().endsWith(QStringLiteral(" PLN/MWh | Rezerwa 60% (min. 20% + 40 p.p.) · wznowienie 65%")));
        // Only the hovered hour's markers that carry a code light up. Row 3's "NI" at the same
        // hour does not.
        QCOMPARE(Colour("AIPlanTomorrowMarker19", "outline"), HighlightOutline);   // SW
        QVERIFY(Colour("AIPlanTomorrowRow3Marker19", "outline") != HighlightOutline);  // NI
        caption->setText("kept");
        // A move within the same hour leaves the caption as it is. Only a change of hour rewrites
        // it.
        tab_->AIPlanPriceMouseMove(1, at(19.8));  // the same hour: nothing rewritten
        QCOMPARE(caption->text(), QStringLiteral("kept"));
        // A point outside the plot area clears the highlight.
        tab_->AIPlanPriceMouseMove(1, QPoint(1, 1));  // outside the plot
        QVERIFY(Colour("AIPlanTomorrowMarker19", "outline") != HighlightOutline);
    }

    // The hover follows the pointer's own events: entering and leaving a code, moving over and
    // leaving a chart.
    void pointerEventsDriveTheHover()
    {
        Load();
        QLabel *caption = Find<QLabel>("AIPlanTomorrowPriceHover");
        const QString design = caption->text();
        QLabel *sw = Find<QLabel>("AIPlanTomorrowCode19");
        // A plain enter event sent to the label starts the same hover as PlanMarkerEnter.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), sw->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(sw, &enter);
        QVERIFY2(caption->text().startsWith(QStringLiteral("SW | 19:00–20:00 | ")), qPrintable(caption->text()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(sw, &leave);
        QCOMPARE(caption->text(), design);

        auto *view = Find<QChartView>("PredictChartTomorrow");
        QLineSeries *prices = Series("PredictChartTomorrow", "Series_RDNTomorrow");
        const QPointF inChart = view->chart()->mapToPosition(QPointF(19.5, prices->at(0).y()), prices);
        const QPointF at = view->mapFromScene(view->chart()->mapToScene(inChart));
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QVERIFY2(caption->text().startsWith(QStringLiteral("19:00–20:00 | ")), qPrintable(caption->text()));
        QCOMPARE(Colour("AIPlanTomorrowMarker19", "outline"), HighlightOutline);
        // The same Leave event, sent to the chart's viewport, ends the chart hover.
        QApplication::sendEvent(view->viewport(), &leave);
        QCOMPARE(caption->text(), design);
        QVERIFY(Colour("AIPlanTomorrowMarker19", "outline") != HighlightOutline);
    }

    void detailsWindow()
    {
        Load();
        QVERIFY(OpenDetails().isEmpty());
        // One click opens exactly one details window.
        Find<QPushButton>("AIPlanDetailsButton")->click();
        QCOMPARE(OpenDetails().size(), 1);
        QPointer<TMobilePlanDetails> details = OpenDetails().first();
        // The window is not modal, so the tab stays usable while it is open.
        QVERIFY(!details->isModal());
        QCOMPARE(details->windowTitle(), QStringLiteral("Plan i oszczędności"));
        QCOMPARE(details->Amount->text(), QStringLiteral("10,55 zł brutto"));
        // The window opens on today, so today's button is disabled.
        QVERIFY(!details->TodayButton->isEnabled());
        QVERIFY(details->SOCSeries->count() > 0);
        // After switching to tomorrow, the Today button is enabled again and tomorrow's warning
        // and reserve texts show.
        details->TomorrowButton->click();
        QVERIFY(details->TodayButton->isEnabled());
        QCOMPARE(details->Warning->text(), QStringLiteral(" Brak kompletnej prognozy jutra."));
        QVERIFY(!details->Warning->isHidden());
        QVERIFY(details->Updated->text().startsWith(QStringLiteral("Od 16:00 · Rezerwa 40%")));

        // Another account becomes current: the open window keeps its own plan.
        host_.state.account = 2;
        host_.state.login = QStringLiteral("demo0002");
        // After reloading for account 2, the page shows "—" while the open window still holds
        // account 1's plan.
        Load();
        QCOMPARE(Text("AIPlanTodayValue"), QStringLiteral("—"));
        details->TodayButton->click();
        QCOMPARE(details->Amount->text(), QStringLiteral("10,55 zł brutto"));

        // Details of another login than the one whose plan is held show the waiting texts.
        tab_->ShowPlanDetails(QStringLiteral("demo0001"));
        QCOMPARE(OpenDetails().size(), 2);
        TMobilePlanDetails *other = nullptr;
        for (TMobilePlanDetails *d : OpenDetails()) {
            if (d != details) other = d;
        }
        QCOMPARE(other->Amount->text(), QStringLiteral("— brutto"));
        QCOMPARE(other->Decision->text(), QStringLiteral("Oczekiwanie na aktualny plan."));

        details->CloseButton->click();
        // The QPointer turns null once the window has deleted itself after closing.
        QTRY_VERIFY(details.isNull());  // freed on close
        QCOMPARE(OpenDetails().size(), 1);
    }
};

// QTEST_MAIN makes a full QApplication, which the widgets and charts need.
QTEST_MAIN(TestRDNTab)
#include "tst_RDNTab.moc"
