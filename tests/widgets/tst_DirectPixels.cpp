// ctest-labels: gui
// Pixels put straight on an X display show there, where the widget is and as far as its window
// shows it, and nowhere else; an uncovered window has the widget painted again. The power-flow
// diagram's frames go that way on an X display, without Qt's repaint, and look as Qt paints them.
// The test runs on a virtual X display of its own (Xvfb, one of the tests' packages).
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
#include "widgets/DirectPixels.h"

#include <QApplication>
#include <QExposeEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// An X server of this test's own, started before the application and stopped after it.
class TVirtualDisplay {
public:
    TVirtualDisplay()
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server writes its display number to descriptor 3 once it takes clients.
            dup2(ready[1], 3);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~TVirtualDisplay()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string &Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// What the X server shows in a window, read back from it.
QImage WindowPixels(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    const xcb_get_image_cookie_t cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window->winId()), 0, 0,
                                                        uint16_t(window->width()), uint16_t(window->height()), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply) return {};
    const QImage image = QImage(xcb_get_image_data(reply), window->width(), window->height(), window->width() * 4,
                                QImage::Format_RGB32)
                             .copy();
    std::free(reply);
    return image;
}

// Pixels of a pattern that no paint of Qt's makes.
QImage Pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(40 + 3 * x, 200 - 2 * y, 77));
    }
    return image;
}

}  // namespace

class TestDirectPixels : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TReadGuard::Instance().Reset();
    }

    // Put pixels, or pixels shown from a store on the display, show where the widget is, as far as
    // the widgets holding it show it, and the rest of the window stays as Qt painted it.
    void pixelsShowWhereTheWidgetIsShown_data()
    {
        QTest::addColumn<QRect>("place");  // in its holder of 100 x 80
        QTest::addColumn<bool>("stored");
        for (bool stored : {false, true}) {
            const char *how = stored ? ", from a store" : "";
            QTest::addRow("inside its holder%s", how) << QRect(10, 10, 60, 40) << stored;
            QTest::addRow("partly outside its holder%s", how) << QRect(70, 50, 60, 40) << stored;
            QTest::addRow("partly above and left of its holder%s", how) << QRect(-20, -15, 60, 40) << stored;
        }
    }
    void pixelsShowWhereTheWidgetIsShown()
    {
        QFETCH(QRect, place);
        QFETCH(bool, stored);
        QWidget window;
        window.resize(200, 150);
        QWidget holder(&window);
        holder.setGeometry(20, 20, 100, 80);
        QWidget target(&holder);
        target.setGeometry(place);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(RunQueuedWork());
        const QImage before = WindowPixels(&window);
        QVERIFY(!before.isNull());

        TDirectPixels direct(&target);
        QVERIFY(direct.Ready());
        const QImage pattern = Pattern(target.size());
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
        const QImage after = WindowPixels(&window);

        const QRect shown = QRect(target.mapTo(&window, QPoint()), target.size()) & holder.geometry();
        int wrong = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const QPoint at(x, y);
                const QRgb want = shown.contains(at) ? pattern.pixel(at - target.mapTo(&window, QPoint())) : before.pixel(at);
                wrong += (after.pixel(at) & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        }
        QCOMPARE(wrong, 0);
    }

    // Only a shown widget on an unscaled X window takes pixels; the caller paints otherwise.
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

    // The diagram's frames on an X display: the lines move without a paint of Qt's, and the window
    // shows them as Qt paints the diagram.
    void diagramFramesShowAsQtPaintsThem()
    {
        TAccountsSnapshot accounts;
        accounts.mode = TConnectionMode::Server;
        accounts.available = {true, false, false};
        accounts.current = 1;
        TAccounts::Instance().Set(accounts);
        QTemporaryDir settings;
        auto windows = std::make_unique<TAppWindows>(TSettingsStore(std::make_shared<TMemorySecretStore>(), settings.path()));
        windows->SetEndProgram([] {});
        windows->CreateAll();
        TForm1 *form = windows->Form1;
        form->show();
        form->TabControl1->setCurrentWidget(form->TabItemData);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        windows->DM->TimerAnim->stop();
        TThreadReading handed;
        handed.account = 1;
        handed.data.IsValid = true;
        handed.data.PVPowerTotal = 2400;
        handed.data.OutputPowerTotal = 900;
        handed.data.BatteryVoltage = 52.0f;
        handed.data.BatteryCurrent = 10.0f;
        handed.data.GridVoltageL1 = 251.0f;
        form->ApplyThreadReading(handed);
        form->FAppActive = true;
        TDataTab *tab = form->DataTab();
        TPaintCount paints;
        paints.Watch(tab->FlowArea);
        QVERIFY(paints.WaitUntilQuiet());

        // Round the lines' steps more than once: frames composed the first time, then copied, and
        // kept on the display; then again with the battery's line turned round, whose frames kept
        // there before are the other direction's.
        const QRect area(tab->FlowArea->mapTo(form, QPoint()), tab->FlowArea->size());
        int grabbed = 0;  // paints of the grabs here
        auto runFrames = [&] {
            for (int frame = 1; frame <= 160; ++frame) {
                tab->TimerAnimTimer();
                if (frame % 5 != 0) continue;
                QCOMPARE(paints.Of(tab->FlowArea), grabbed);
                const QImage shown = WindowPixels(form).copy(area);
                const QImage painted = tab->FlowArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
                grabbed = paints.Of(tab->FlowArea);
                QVERIFY2(shown == painted, qPrintable(QStringLiteral("frame %1").arg(frame)));
            }
        };
        runFrames();
        QVERIFY(tab->SkFlowPV->Line().active && tab->SkFlowBat->Line().active && tab->SkFlowGrid->Line().active);
        QVERIFY(tab->SkFlowPV->CopiedCount() > 0 && tab->SkFlowOut->CopiedCount() > 0);
        const bool charging = tab->SkFlowBat->Line().reverse;
        handed.data.BatteryCurrent = -10.0f;
        form->ApplyThreadReading(handed);
        QVERIFY(paints.WaitUntilQuiet());
        grabbed = paints.Of(tab->FlowArea);
        runFrames();
        QVERIFY(tab->SkFlowBat->Line().active && tab->SkFlowBat->Line().reverse != charging);

        windows.reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }
};

int main(int argc, char **argv)
{
    const TVirtualDisplay display;
    if (display.Name().empty()) {
        std::fprintf(stderr, "tst_DirectPixels: Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    TestDirectPixels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DirectPixels.moc"
