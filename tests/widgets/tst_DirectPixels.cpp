// ctest-labels: gui
// Pixels put straight on an X display show there, where the widget is and as far as its window
// shows it, and nowhere else, on whole and scaled screens alike: pixel for pixel as Qt shows them;
// an uncovered window has the widget painted again. The power-flow diagram's frames go that way on
// an X display, without Qt's repaint, and look as Qt paints them. The test runs on a virtual X
// display of its own (Xvfb, one of the tests' packages); a row at another screen scale runs in a
// process of its own at that scale (Qt takes the scale at its start), on the same display.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowWidgets.h"
#include "support/PaintCount.h"
#include "support/VirtualDisplay.h"
#include "widgets/DirectPixels.h"

#include <QApplication>
#include <QExposeEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <array>
#include <memory>
#include <xcb/xcb.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The screen scale this process runs at.
qreal ProcessRatio()
{
    return qApp->primaryScreen()->devicePixelRatio();
}

// Runs the current row in a process of this test at `ratio` when this one runs at another, and
// answers whether it did (its verdict is then this row's); false: the row is this process's to run.
bool RanAtItsRatio(qreal ratio)
{
    if (qFuzzyCompare(ProcessRatio(), ratio)) return false;
    QProcessEnvironment scale;
    scale.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
    RunRowInProcess(scale);
    return true;
}

// A widget whose paint puts `pattern` on its device pixels from its top left, one for one, as the
// diagram's surface does; without one, a plain colour.
class TPatternWidget : public QWidget {
public:
    using QWidget::QWidget;
    QImage pattern;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (pattern.isNull()) {
            painter.fillRect(rect(), QColor(12, 34, 56));
            return;
        }
        QImage shown = pattern;
        shown.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPoint(0, 0), shown);
    }
};

// Pixels of a pattern that no paint of Qt's makes.
QImage Pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(40 + 3 * x, 200 - 2 * y, 77));
    }
    return image;
}

// The main window on its data tab on the display, every line of the diagram moving by the
// reading handed to it, the animation's timer stopped: the test moves the lines itself.
struct TDiagramShown {
    QTemporaryDir settings;
    std::unique_ptr<TAppWindows> windows;
    TThreadReading handed;
    TForm1 *form = nullptr;

    // False where the window did not show.
    bool Show()
    {
        TAccountsSnapshot accounts;
        accounts.mode = TConnectionMode::Server;
        accounts.available = {true, false, false};
        accounts.current = 1;
        TAccounts::Instance().Set(accounts);
        windows = std::make_unique<TAppWindows>(TSettingsStore(std::make_shared<TMemorySecretStore>(), settings.path()));
        windows->SetEndProgram([] {});
        windows->CreateAll();
        form = windows->Form1;
        form->show();
        form->TabControl1->setCurrentWidget(form->TabItemData);
        if (!QTest::qWaitForWindowExposed(form)) return false;
        windows->DM->TimerAnim->stop();
        handed.account = 1;
        handed.data.IsValid = true;
        handed.data.PVPowerTotal = 2400;
        handed.data.OutputPowerTotal = 900;
        handed.data.BatteryVoltage = 52.0f;
        handed.data.BatteryCurrent = 10.0f;
        handed.data.GridVoltageL1 = 251.0f;
        form->ApplyThreadReading(handed);
        form->FAppActive = true;
        return true;
    }
    ~TDiagramShown()
    {
        windows.reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }
};

}  // namespace

class TestDirectPixels : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TReadGuard::Instance().Reset();
    }

    // Put pixels, or pixels shown from a store on the display, show where the widget is, as far as
    // the widgets holding it show it, pixel for pixel as Qt shows the widget's device pixels, and the
    // rest of the window stays as Qt painted it; at whole and scaled ratios, wherever the widget lies.
    void pixelsShowWhereTheWidgetIsShown_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("place");  // in its holder of 100 x 80
        QTest::addColumn<bool>("stored");
        for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            for (bool stored : {false, true}) {
                const char *how = stored ? ", from a store" : "";
                QTest::addRow("x%g inside its holder%s", ratio, how) << ratio << QRect(10, 10, 60, 40) << stored;
                QTest::addRow("x%g off the pixel grid%s", ratio, how) << ratio << QRect(13, 7, 59, 41) << stored;
                QTest::addRow("x%g partly outside its holder%s", ratio, how) << ratio << QRect(70, 50, 60, 40) << stored;
                QTest::addRow("x%g partly above and left of its holder%s", ratio, how)
                    << ratio << QRect(-21, -15, 61, 43) << stored;
            }
        }
    }
    void pixelsShowWhereTheWidgetIsShown()
    {
        QFETCH(qreal, ratio);
        QFETCH(QRect, place);
        QFETCH(bool, stored);
        if (RanAtItsRatio(ratio)) return;
        QWidget window;
        window.resize(200, 150);
        QWidget holder(&window);
        holder.setGeometry(23, 19, 100, 80);
        TPatternWidget target(&holder);
        target.setGeometry(place);
        // More than the widget's device pixels, so the edges are cut where Qt cuts them.
        const QImage pattern = Pattern(target.size() * ratio + QSize(3, 3));
        target.pattern = pattern;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(RunQueuedWork());
        const QImage painted = XWindowPixels(&window);
        target.pattern = QImage();
        target.repaint();
        const QImage before = XWindowPixels(&window);
        QVERIFY(!before.isNull() && before != painted);

        TDirectPixels direct(&target);
        QVERIFY(direct.Ready());
        if (stored) {
            // Away from the store's corner, between other pixels.
            const QPoint at(7, 5);
            const quint32 store = direct.NewStore(pattern.size() + QSize(20, 20));
            QVERIFY(store != 0);
            direct.PutInStore(store, Pattern(pattern.size() + QSize(20, 20)).mirrored(), QRect(0, 0, 80, 60), QPoint());
            direct.PutInStore(store, pattern, pattern.rect(), at);
            direct.ShowFromStore(store, QRect(at, pattern.size()), QPoint());
        } else {
            direct.Put(pattern, pattern.rect());
        }
        direct.Flush();
        QVERIFY(XWindowPixels(&window) == painted);
    }

    // Only a shown widget takes pixels; the caller paints otherwise.
    void readyOnlyWhileShown()
    {
        QWidget window;
        window.resize(100, 100);
        QWidget target(&window);
        target.setGeometry(10, 10, 20, 20);
        TDirectPixels direct(&target);
        QVERIFY(!direct.Ready());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(direct.Ready());
        target.hide();
        QVERIFY(!direct.Ready());
    }

    // A window shown but unmapped on the display (minimized, or on another desktop, by the window
    // manager) takes no pixels: they would go nowhere, and its paint buffer is shown when it comes back.
    void unmappedWindowTakesNoPixels()
    {
        QWidget window;
        window.resize(100, 100);
        QWidget target(&window);
        target.setGeometry(10, 10, 20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TDirectPixels direct(&target);
        QVERIFY(direct.Ready());
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_unmap_window(x11->connection(), xcb_window_t(window.winId()));
        xcb_flush(x11->connection());
        QTRY_VERIFY(!window.windowHandle()->isExposed());
        QVERIFY(window.isVisible());
        QVERIFY(!direct.Ready());
    }

    // An uncovered window shows its paint buffer, which does not hold the pixels put last: the
    // widget is painted again.
    void uncoveredWindowPaintsTheWidgetAgain()
    {
        QWidget window;
        window.resize(100, 100);
        QWidget target(&window);
        target.setGeometry(10, 10, 20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TDirectPixels direct(&target);
        QVERIFY(direct.Ready());
        TPaintCount paints;
        paints.Watch(&target);
        QVERIFY(paints.WaitUntilQuiet());
        QExposeEvent uncovered(QRegion(0, 0, 100, 100));
        QCoreApplication::sendEvent(window.windowHandle(), &uncovered);
        QTRY_VERIFY(paints.Of(&target) > 0);
    }

    // The diagram's frames on an X display, at whole and scaled ratios: the lines move without a
    // paint of Qt's, and the window shows them as Qt paints the diagram.
    void diagramFramesShowAsQtPaintsThem_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) QTest::addRow("x%g", ratio) << ratio;
    }
    void diagramFramesShowAsQtPaintsThem()
    {
        QFETCH(qreal, ratio);
        if (RanAtItsRatio(ratio)) return;
        TDiagramShown diagram;
        QVERIFY(diagram.Show());
        TForm1 *form = diagram.form;
        TDataTab *tab = form->DataTab();
        TThreadReading &handed = diagram.handed;
        TPaintCount paints;
        paints.Watch(tab->FlowArea);
        QVERIFY(paints.WaitUntilQuiet());

        // Round the lines' steps more than once: frames composed the first time, then copied, and
        // kept on the display; then again with the battery's line turned round, whose frames kept
        // there before are the other direction's. Every 5th frame the window as the frames left it
        // is compared with the window once Qt has painted the diagram again.
        int repainted = 0;  // paints of the repaints here
        auto runFrames = [&] {
            for (int frame = 1; frame <= 160; ++frame) {
                tab->TimerAnimTimer();
                if (frame % 5 != 0) continue;
                QCOMPARE(paints.Of(tab->FlowArea), repainted);
                const QImage shown = XWindowPixels(form);
                tab->FlowArea->repaint();
                const QImage painted = XWindowPixels(form);
                repainted = paints.Of(tab->FlowArea);
                QVERIFY2(!shown.isNull() && shown == painted, qPrintable(QStringLiteral("frame %1").arg(frame)));
            }
        };
        runFrames();
        QVERIFY(tab->SkFlowPV->Line().active && tab->SkFlowBat->Line().active && tab->SkFlowGrid->Line().active);
        QVERIFY(tab->SkFlowPV->CopiedCount() > 0 && tab->SkFlowOut->CopiedCount() > 0);
        const bool charging = tab->SkFlowBat->Line().reverse;
        handed.data.BatteryCurrent = -10.0f;
        form->ApplyThreadReading(handed);
        QVERIFY(paints.WaitUntilQuiet());
        repainted = paints.Of(tab->FlowArea);
        runFrames();
        QVERIFY(tab->SkFlowBat->Line().active && tab->SkFlowBat->Line().reverse != charging);
    }

    // A line that changes its look in the frame that moves it, with its frames of the old look
    // kept on the display at every step, shows its new look at once, as Qt paints the diagram.
    void lineChangingWithinAFrameShowsItsNewLook_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("idle");
        for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            QTest::addRow("x%g, battery turns round", ratio) << ratio << false;
            QTest::addRow("x%g, battery goes idle", ratio) << ratio << true;
        }
    }
    void lineChangingWithinAFrameShowsItsNewLook()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, idle);
        if (RanAtItsRatio(ratio)) return;
        TDiagramShown diagram;
        QVERIFY(diagram.Show());
        TDataTab *tab = diagram.form->DataTab();
        TPaintCount paints;
        paints.Watch(tab->FlowArea);
        QVERIFY(paints.WaitUntilQuiet());
        TFlowBox *battery = tab->SkFlowBat;
        TFlowLineState state{true, false, 0, FlowBatColour};
        auto showAt = [&](int step) {
            state.offset = float(step) + 0.5f;
            tab->FlowArea->ShowLines(std::array{battery->SetLine(state)}, true);
        };
        for (int step = 0; step < int(FlowLineLength); ++step) showAt(step);
        const int copied = battery->CopiedCount();
        for (int step = 0; step < int(FlowLineLength); ++step) showAt(step);
        QCOMPARE(battery->CopiedCount() - copied, int(FlowLineLength));  // every step kept
        if (idle) state.active = false;
        else state.reverse = !state.reverse;
        showAt(10);
        QCOMPARE(paints.Of(tab->FlowArea), 0);
        const QImage shown = XWindowPixels(diagram.form);
        tab->FlowArea->repaint();
        QVERIFY(!shown.isNull() && shown == XWindowPixels(diagram.form));
    }

    // A line whose frames are kept as the rectangle around its reach shows, with each copy, what
    // lies there beside the reach as well: where another line moves within that rectangle, the
    // frames keep the reach alone, and either way the window shows the lines as Qt paints them.
    void linesMovingAroundEachOtherShowAsQtPaintsThem_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("otherAt");  // the other line's box, in the curve's
        for (qreal ratio : {1.0, 1.5}) {
            QTest::addRow("x%g, other line in the curve's corner", ratio) << ratio << QPoint(0, 24);
            QTest::addRow("x%g, other line away from the curve", ratio) << ratio << QPoint(90, 0);
        }
    }
    void linesMovingAroundEachOtherShowAsQtPaintsThem()
    {
        QFETCH(qreal, ratio);
        QFETCH(QPoint, otherAt);
        if (RanAtItsRatio(ratio)) return;
        QWidget diagram;
        diagram.resize(200, 100);
        const QPoint curveAt(20, 10);
        auto *curve = new TFlowBox(QStringLiteral("curve"), FlowPVStyle, QRect(curveAt, QSize(74, 65)), &diagram);
        // Its reach clear of the curve's, within the rectangle around it in the corner.
        auto *other = new TFlowBox(QStringLiteral("other"), TFlowLineStyle{8, 45, TFlowShape::Vertical},
                                   QRect(curveAt + otherAt, QSize(18, 19)), &diagram);
        auto *area = new TFlowArea(QStringLiteral("area"), {curve, other}, &diagram);
        diagram.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diagram));
        TPaintCount paints;
        paints.Watch(area);
        QVERIFY(paints.WaitUntilQuiet());

        // At speeds whose steps come round together only after many rounds: the curve at each of
        // its steps finds the other line elsewhere than when that step was composed.
        TFlowLineState curveState{true, false, 0, FlowPVColour}, otherState{true, false, 0, FlowBatColour};
        for (int frame = 1; frame <= 200; ++frame) {
            curveState.offset = WrapFlowOffset(curveState.offset + 1.3f);
            otherState.offset = WrapFlowOffset(otherState.offset + 0.7f);
            area->ShowLines(std::array{curve->SetLine(curveState), other->SetLine(otherState)}, true);
            if (frame % 5 != 0) continue;
            QCOMPARE(paints.Of(area), 0);
            const QImage shown = XWindowPixels(&diagram);
            area->repaint();
            paints.Reset();
            QVERIFY2(!shown.isNull() && shown == XWindowPixels(&diagram), qPrintable(QStringLiteral("frame %1").arg(frame)));
        }
        QVERIFY(curve->CopiedCount() > 0 && other->CopiedCount() > 0);
    }
};

int main(int argc, char **argv)
{
    const TVirtualDisplay display;
    if (!display.Use()) {
        std::fprintf(stderr, "tst_DirectPixels: Xvfb did not start\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestDirectPixels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DirectPixels.moc"
