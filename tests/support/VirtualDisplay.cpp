/*
 * Starts an Xvfb server in a forked child and reads its display number from a pipe, unless a
 * parent test process has already named a display in the environment. It hands that display to
 * this process or to child processes through environment variables. It reruns the current test row
 * in a child process with a different platform or scale and judges the row by the child's output.
 * It also reads a window's pixels back from the X server through xcb.
 */
#include "support/VirtualDisplay.h"

#include "support/HelperProcess.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace vantorel::test {

namespace {

// Set for a process started by RunRowInProcess: the display of the process that started it.
constexpr char kGivenDisplay[] = "VANTOREL_TEST_X_DISPLAY";

}  // namespace

TVirtualDisplay::TVirtualDisplay()
{
    // A child of RunRowInProcess reuses its parent's display, and pid_ stays -1 so the destructor
    // kills nothing.
    if (qEnvironmentVariableIsSet(kGivenDisplay)) {
        name_ = qEnvironmentVariable(kGivenDisplay);
        return;
    }
    int ready[2];
    if (pipe(ready) != 0) return;
    // The pid is taken before the fork so the child can tell whether its parent ended before the
    // death signal was set.
    const pid_t test = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server ends with the test process however that ends, a crash or SIGKILL too.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent has already gone, PR_SET_PDEATHSIG would never fire, so the child leaves
        // instead of running an orphan server.
        if (getppid() != test) _exit(127);
        // The server writes its display number to descriptor 3 once it takes clients.
        dup2(ready[1], 3);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        // Room for the main window at twice its size.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "2400x1600x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        // This is reached only when execlp fails; _exit skips the atexit handlers and destructors
        // of the forked copy of the test.
        _exit(127);
    }
    // With this end closed, read returns 0 when Xvfb exits without writing, or when the fork
    // failed, instead of blocking; name_ then stays empty.
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) name_ = QStringLiteral(":") + QString::fromStdString(number);
}

TVirtualDisplay::~TVirtualDisplay()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // The server is reaped here so it leaves no zombie.
    waitpid(pid_, nullptr, 0);
}

bool TVirtualDisplay::Use() const
{
    if (name_.isEmpty()) return false;
    const QProcessEnvironment env = Environment();
    // The variables must be set before the application object exists, since Qt reads the platform
    // at its start.
    for (const QString &name : env.keys()) qputenv(name.toLatin1().constData(), env.value(name).toLocal8Bit());
    return true;
}

QProcessEnvironment TVirtualDisplay::Environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), name_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Children see this variable and take this display instead of starting an Xvfb of their own.
    env.insert(QString::fromLatin1(kGivenDisplay), name_);
    return env;
}

bool TVirtualDisplay::RanOnItsPlatform(const QString &platform) const
{
    if (QGuiApplication::platformName() == platform) return false;
    QProcessEnvironment other;
    if (platform == QLatin1String("xcb")) {
        if (name_.isEmpty()) {
            // The failure is recorded and true is returned, so the caller leaves the row.
            QTest::qFail("Xvfb did not start", __FILE__, __LINE__);
            return true;
        }
        other = Environment();
    } else {
        other.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    }
    RunRowInProcess(other);
    return true;
}

void RunRowInProcess(const QProcessEnvironment &added)
{
    QProcess child;
    EndWithThisProcess(child);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : added.keys()) env.insert(name, added.value(name));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The argument "function:tag" makes QTest run only that row.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("%1:%2").arg(QLatin1String(QTest::currentTestFunction()),
                                             QLatin1String(QTest::currentDataTag()))});
    // After five minutes a hung child is killed, and the QVERIFY2 below then fails the row.
    const bool ended = child.waitForFinished(300000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray said = child.readAll();
    QVERIFY2(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
    // Exit code 0 is not enough: a line "PASS   : …::function(tag)" for this row must appear, so a
    // skipped row fails here.
    const QByteArray row = QStringLiteral("::%1(%2)")
                               .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(QTest::currentDataTag()))
                               .toUtf8();
    bool passed = false;
    for (const QByteArray &line : said.split('\n'))
        passed = passed || (line.startsWith("PASS   : ") && line.contains(row));
    QVERIFY2(passed, said.constData());
}

QImage XWindowPixels(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    const auto drawable = xcb_drawable_t(window->winId());
    // The X window's own size is used, in device pixels, not the widget's logical size.
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, drawable), nullptr);
    if (!geometry) return {};
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, uint16_t(width), uint16_t(height), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply) return {};
    // Rows are taken as width*4 bytes, and the image is copied because the reply holding the data
    // is freed next.
    const QImage image = QImage(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32).copy();
    std::free(reply);
    return image;
}

}  // namespace vantorel::test
