// ctest-labels: gui styled
// The login window's first frame on the display is the one it keeps, as the program starts it
// with its style sheets beside it: the mode, accounts, switches, ports, language and style the
// local settings hold are in it from the start. Only the saved passwords, which come from the
// credential store, may fill in later, in their own edits, moving nothing. On the offscreen
// platform and on a virtual X display, each row of the other platform in a process of its own.
#include "app/AppWindows.h"
#include "common/AppConfig.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/ui/PinForm.h"
#include "support/HeldSecretStore.h"
#include "support/OffscreenScreens.h"
#include "support/PaintCount.h"
#include "support/VirtualDisplay.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// What the display shows of a window: the X server's pixels of it, or the offscreen platform's
// flushed picture.
QImage ShownPixels(QWidget *window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return XWindowPixels(window);
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Takes what the display shows of the window of a name right after its first picture reached
// the display: once the event that painted and flushed it (its exposure, or an update) is done.
class TFrameApplication final : public QApplication {
public:
    using QApplication::QApplication;

    void Watch(const QString &windowName)
    {
        watched_ = windowName;
        first_ = QImage();
        painted_ = false;
        paints_ = 0;
    }
    const QImage &FirstFrame() const { return first_; }
    // Paints of the watched window's widgets so far.
    int Paints() const { return paints_; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool handled = QApplication::notify(receiver, event);
        if (watched_.isEmpty()) return handled;
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(receiver);
            if (widget && widget->window()->objectName() == watched_) {
                painted_ = true;
                ++paints_;
            }
        } else if (painted_ && first_.isNull()
                   && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
            QWidget *window = qobject_cast<QWidget *>(receiver);
            if (auto *handle = qobject_cast<QWindow *>(receiver)) {
                for (QWidget *top : topLevelWidgets()) {
                    if (top->windowHandle() == handle) window = top;
                }
            }
            if (window && window->objectName() == watched_) first_ = ShownPixels(window);
        }
        return handled;
    }

private:
    QString watched_;
    QImage first_;
    bool painted_ = false;
    int paints_ = 0;
};

TFrameApplication *App()
{
    return static_cast<TFrameApplication *>(qApp);
}

// The picture with the rectangles blacked out.
QImage Without(QImage image, const QList<QRect> &rects)
{
    QPainter painter(&image);
    for (const QRect &r : rects) painter.fillRect(r, Qt::black);
    return image;
}

const TVirtualDisplay *display = nullptr;

}  // namespace

class TestLoginFirstFrame : public QObject {
    Q_OBJECT

private slots:
    void firstFrameIsTheSettledOne_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("accountsOn");     // accounts 2 and 3 switched on
        QTest::addColumn<bool>("passwordsLater");  // the credential store answers after the first frame
        for (const char *platform : {"offscreen", "xcb"}) {
            QTest::addRow("%s, server mode, Polish", platform) << platform << "Dark" << true << 0 << false << false;
            QTest::addRow("%s, direct mode, English", platform) << platform << "Light" << false << 1 << false << false;
            QTest::addRow("%s, three accounts, English", platform) << platform << "Air" << true << 1 << true << false;
            QTest::addRow("%s, passwords read after the first frame", platform)
                << platform << "Dark" << true << 0 << true << true;
        }
    }
    void firstFrameIsTheSettledOne()
    {
        QFETCH(QString, platform);
        QFETCH(QString, style);
        QFETCH(bool, serverMode);
        QFETCH(int, language);
        QFETCH(bool, accountsOn);
        QFETCH(bool, passwordsLater);
        if (display->RanOnItsPlatform(platform)) return;
        TReadGuard::Instance().Reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
        QTemporaryDir dir;
        const TAppConfig saved = TAppConfig::Current();
        TAppConfig config = saved;
        config.documentsDir = dir.path();
        TAppConfig::SetCurrent(config);
        auto secrets = std::make_shared<THeldSecretStore>();
        secrets->values.Write(QStringLiteral("RPassword"), QStringLiteral("hasło-1"));
        secrets->values.Write(QStringLiteral("RPassword2"), QStringLiteral("hasło-2"));
        secrets->values.Write(QStringLiteral("DirectPass1"), QStringLiteral("pin"));
        if (!passwordsLater) secrets->Answer();
        // The local settings of a user who logged in before.
        {
            TSettingsStore stored(nullptr, dir.filePath(QStringLiteral("settings")));
            stored.WriteInteger(QStringLiteral("EStyle"),
                                style == QLatin1String("Air") ? 0 : style == QLatin1String("Dark") ? 1 : 2);
            stored.WriteString(QStringLiteral("EStyle_Name"), style);
            stored.WriteInteger(QStringLiteral("Language"), language);
            stored.WriteInteger(QStringLiteral("Server_EN"), serverMode ? 1 : 0);
            stored.WriteString(QStringLiteral("RLogin"), QStringLiteral("demo0001"));
            stored.WriteString(QStringLiteral("RLogin2"), QStringLiteral("demo0002"));
            stored.WriteString(QStringLiteral("DirectIP1"), QStringLiteral("192.0.2.17"));
            stored.WriteInteger(QStringLiteral("DirectPortE1"), 8081);
            stored.WriteInteger(QStringLiteral("VANTORE2_EN"), accountsOn ? 1 : 0);
            stored.WriteInteger(QStringLiteral("VANTORE3_EN"), accountsOn ? 1 : 0);
        }

        App()->Watch(QStringLiteral("FormLogin"));
        auto windows = std::make_unique<TAppWindows>(TSettingsStore(secrets, dir.filePath(QStringLiteral("settings"))));
        windows->SetEndProgram([] {});
        windows->OpenLoginFirst();
        TFormLogin *login = windows->FormLogin;
        QTRY_VERIFY(!App()->FirstFrame().isNull());
        const QImage first = App()->FirstFrame();
        QTRY_VERIFY(windows->Complete());
        if (passwordsLater) {
            QVERIFY(login->WaitingForSecrets());
            secrets->Answer();
        }
        QVERIFY(!login->WaitingForSecrets());
        QCOMPARE(login->EditUPassword[0]->text(), serverMode ? QStringLiteral("hasło-1") : QStringLiteral("pin"));
        // Settled: no paint of the window over several turns of the event loop.
        for (int quiet = 0; quiet < 3;) {
            const int before = App()->Paints();
            QVERIFY(RunQueuedWork());
            quiet = App()->Paints() == before ? quiet + 1 : 0;
        }
        const QImage settled = ShownPixels(login);
        QVERIFY(!settled.isNull());
        QCOMPARE(first.size(), settled.size());
        // What the saved passwords fill in: their edits, and the swap buttons, which swap two
        // accounts only with both passwords there.
        QList<QRect> filledLater;
        if (passwordsLater) {
            const qreal ratio = login->devicePixelRatioF();
            const QList<QWidget *> controls{login->EditUPassword[0], login->EditUPassword[1], login->EditUPassword[2],
                                            login->ButtonSwap12, login->ButtonSwap23};
            for (QWidget *control : controls)
                filledLater << QRectF(QPointF(control->mapTo(login, QPoint())) * ratio, QSizeF(control->size()) * ratio)
                                   .toAlignedRect();
        }
        QVERIFY2(Without(first, filledLater) == Without(settled, filledLater),
                 "the login window's first frame differs from its settled one");

        windows.reset();
        App()->Watch({});
        TAccounts::Instance().Set(TAccountsSnapshot{});
        TAppConfig::SetCurrent(saved);
    }
};

// On a laptop's screen, where the login window fits.
int main(int argc, char *argv[])
{
    const TVirtualDisplay xvfb;
    display = &xvfb;
    QTemporaryDir screens;
    if (!UseOffscreenScreens(screens, R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 768}]})"))
        return 1;
    TFrameApplication app(argc, argv);
    // A text caret that blinks would tell frames apart by their time alone.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    TestLoginFirstFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LoginFirstFrame.moc"
