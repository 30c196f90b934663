#include "platform/UrlOpener.h"

#include "platform/ChildProcess.h"

#include <QList>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
#include <QDesktopServices>
#endif

namespace vantorel {

#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
namespace {

// Where the desktop's own answer is final (Windows, macOS).
class TDesktopUrlOpener : public IUrlOpener {
public:
    void OpenUrl(const QUrl &url, QObject *, std::function<void(bool)> opened) override
    {
        opened(QDesktopServices::openUrl(url));
    }
};

}  // namespace
#endif

namespace {

// Openers still running. One that runs the browser in its foreground outlives its caller and
// the program: destroying its QProcess would kill the browser, so the list is never destroyed.
QList<QProcess *> &RunningOpeners()
{
    static auto *running = new QList<QProcess *>;
    return *running;
}

void Forget(QProcess *process)
{
    RunningOpeners().removeOne(process);
    process->deleteLater();
}

}  // namespace

void TProgramUrlOpener::OpenUrl(const QUrl &url, QObject *context, std::function<void(bool)> opened)
{
    auto *process = new QProcess;
    RunningOpeners().append(process);
    // The browser may run long after this program: it must hold none of its connections.
    StartWithoutInheritance(*process);
    // Nobody reads the browser's output; a pipe would fill, or break once the program has ended.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    auto answer = [context = QPointer<QObject>(context), opened = std::move(opened), answered](bool ok) {
        if (*answered || !context) return;
        *answered = true;
        opened(ok);
    };
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
        Forget(process);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        answer(false);
        Forget(process);
    });
    QTimer::singleShot(settle_, process, [answer] { answer(true); });
    process->start(program_, {url.toString(QUrl::FullyEncoded)});
}

IUrlOpener &DesktopUrlOpener()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // QDesktopServices reports only that xdg-open started, not whether it found a browser.
    static TProgramUrlOpener opener(QStringLiteral("xdg-open"));
#else
    static TDesktopUrlOpener opener;
#endif
    return opener;
}

}  // namespace vantorel
