// ctest-labels: gui
// A window opened on its own or over its owner keeps its frame on the screen's free area, taller
// than that area or not, also when a window manager frames it only after the show (as on an X
// desktop): it is fitted again then. Rows on a virtual X display run in a process of their own,
// where a window manager of the test's own frames the windows.
#include "support/OffscreenScreens.h"
#include "support/VirtualDisplay.h"
#include "widgets/WindowSetup.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

const TVirtualDisplay *display = nullptr;

constexpr uint16_t kPlaceAndSize =
    XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;

// A reparenting window manager of the test's own, on a connection of its own, that frames every
// window mapped after it started with a title bar: the frame where the window asks to be (its
// top left, as Qt asks for a window placed with its frame), the window below the title bar, and the
// window told its place; it does what a framed window asks of its place and size to the frame.
// Keeping the window's place (as Openbox does for a window of static gravity, as Qt's are), it
// puts the title bar above the place asked instead: the window does not move, and Qt gets no move.
class TTitleBarManager : public QObject {
public:
    TTitleBarManager(int title, bool keepsWindowPlace)
        : title_(title), keepsWindowPlace_(keepsWindowPlace), c_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &redirect);
        xcb_flush(c_);
        poll_.setInterval(1);
        connect(&poll_, &QTimer::timeout, this, &TTitleBarManager::Poll);
        poll_.start();
    }
    ~TTitleBarManager() override { xcb_disconnect(c_); }

private:
    void Poll()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c_)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_MAP_REQUEST) Frame(reinterpret_cast<xcb_map_request_event_t *>(event)->window);
            if (type == XCB_CONFIGURE_REQUEST) Configure(*reinterpret_cast<xcb_configure_request_event_t *>(event));
            std::free(event);
        }
        xcb_flush(c_);
    }
    void Frame(xcb_window_t client)
    {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, client), nullptr);
        if (!g) return;
        place_ = QRect(g->x, g->y, g->width, g->height);
        std::free(g);
        frame_ = xcb_generate_id(c_);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, frame_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        client_ = client;
        xcb_reparent_window(c_, client, frame_, 0, int16_t(title_));
        Place();
        xcb_map_window(c_, client);
        xcb_map_window(c_, frame_);
    }
    void Configure(const xcb_configure_request_event_t &asked)
    {
        if (asked.window != client_) {
            const uint32_t values[] = {uint32_t(asked.x), uint32_t(asked.y), asked.width, asked.height};
            xcb_configure_window(c_, asked.window, kPlaceAndSize, values);
            return;
        }
        if (asked.value_mask & XCB_CONFIG_WINDOW_X) place_.moveLeft(asked.x);
        if (asked.value_mask & XCB_CONFIG_WINDOW_Y) place_.moveTop(asked.y);
        if (asked.value_mask & XCB_CONFIG_WINDOW_WIDTH) place_.setWidth(asked.width);
        if (asked.value_mask & XCB_CONFIG_WINDOW_HEIGHT) place_.setHeight(asked.height);
        Place();
    }
    // The frame's top left where the window asked for its place, the window at the size it asked.
    void Place()
    {
        const int frameTop = keepsWindowPlace_ ? place_.y() - title_ : place_.y();
        const uint32_t frame[] = {uint32_t(place_.x()), uint32_t(frameTop), uint32_t(place_.width()),
                                  uint32_t(place_.height() + title_)};
        xcb_configure_window(c_, frame_, kPlaceAndSize, frame);
        const uint32_t size[] = {uint32_t(place_.width()), uint32_t(place_.height())};
        xcb_configure_window(c_, client_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_configure_notify_event_t told{};
        told.response_type = XCB_CONFIGURE_NOTIFY;
        told.event = client_;
        told.window = client_;
        told.x = int16_t(place_.x());
        told.y = int16_t(frameTop + title_);
        told.width = uint16_t(place_.width());
        told.height = uint16_t(place_.height());
        xcb_send_event(c_, 0, client_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&told));
    }

    const int title_;
    const bool keepsWindowPlace_;
    xcb_connection_t *c_;
    xcb_window_t root_ = 0, frame_ = 0, client_ = 0;
    QRect place_;
    QTimer poll_;
};

}  // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void frameStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("overOwner");
        QTest::addColumn<int>("lessThanTheScreen");  // the window's height below the free area's
        QTest::addColumn<bool>("keepsWindowPlace");   // the window manager's, on the X display
        for (const char *platform : {"offscreen", "xcb"}) {
            for (bool overOwner : {false, true}) {
                const char *how = overOwner ? "over its owner" : "on its own";
                QTest::addRow("%s, %s, as tall as the screen", platform, how) << platform << overOwner << 0 << false;
                QTest::addRow("%s, %s, taller than the screen", platform, how) << platform << overOwner << -40 << false;
                QTest::addRow("%s, %s, a little lower", platform, how) << platform << overOwner << 10 << false;
            }
        }
        for (bool overOwner : {false, true}) {
            const char *how = overOwner ? "over its owner" : "on its own";
            QTest::addRow("xcb, %s, taller than the screen, title bar put above it", how) << "xcb" << overOwner << -40 << true;
            QTest::addRow("xcb, %s, as tall as the screen, title bar put above it", how) << "xcb" << overOwner << 0 << true;
        }
    }
    void frameStaysOnTheScreen()
    {
        QFETCH(QString, platform);
        QFETCH(bool, overOwner);
        QFETCH(int, lessThanTheScreen);
        QFETCH(bool, keepsWindowPlace);
        if (display->RanOnItsPlatform(platform)) return;
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        // On the X display the window is framed only once it is mapped, after its show.
        std::unique_ptr<TTitleBarManager> manager;
        if (platform == QLatin1String("xcb")) manager = std::make_unique<TTitleBarManager>(20, keepsWindowPlace);
        QWidget owner;
        owner.resize(200, 100);
        if (overOwner) {
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        QWidget window;
        (new QVBoxLayout(&window))->addStretch();
        window.resize(300, room.height() - lessThanTheScreen);
        if (overOwner) ShowOverOwner(&window, &owner);
        else ShowOnScreen(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.frameGeometry().height() > window.height());
        QTRY_VERIFY2(room.contains(window.frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                    .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                    .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                                    .arg(room.width()).arg(room.height())));
    }
};

// Offscreen: a laptop's screen less its panel, the windows' frames known as they are shown.
int main(int argc, char *argv[])
{
    const TVirtualDisplay xvfb;
    display = &xvfb;
    QTemporaryDir screens;
    if (!UseOffscreenScreens(screens, R"({"windowFrameMargins": true,
                                         "screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 700}]})"))
        return 1;
    QApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowPlacement.moc"
