/*
 * The opener starts headless Chromium on the given address, using a temporary profile and a
 * DevTools port chosen at run time. It records the process group the browser leads and ends that
 * group when the opener is destroyed. DebugPort reads the port from a file Chromium writes into
 * the profile, so it returns 0 until the browser has written it.
 */
#include "support/ChromiumOpener.h"

#include "support/HelperProcess.h"

#include <QFile>
#include <QStandardPaths>

namespace vantorel::test {

ChromiumOpener::~ChromiumOpener()
{
    // Its helpers (renderers, storage) write into the profile: all of them end before it goes.
    EndProcessGroup(process_, group_);
}

void ChromiumOpener::OpenUrl(const QUrl &address, QObject *, std::function<void(bool)> opened)
{
    // The address is recorded even when the browser cannot be started.
    url = address;
    const QString chromium = QStandardPaths::findExecutable("chromium");
    // If there is no chromium on the path or the temporary profile could not be created, the
    // failure is reported and no process starts.
    if (chromium.isEmpty() || !profile_.isValid()) {
        opened(false);
        return;
    }
    StartGroupEndingWithThisProcess(
        process_, chromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
         "--no-first-run", "--user-data-dir=" + profile_.path(), "--remote-debugging-port=0",
         "--remote-debugging-address=127.0.0.1", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
         "--window-size=800,600", address.toString()});
    const bool started = process_.waitForStarted(10000);
    // The group stays 0 unless the start succeeded within 10 seconds.
    if (started) group_ = process_.processId();
    opened(started);
}

int ChromiumOpener::DebugPort()
{
    QFile file(profile_.filePath("DevToolsActivePort"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // The port is the first line of the file; text that is not a number gives 0.
    return file.readLine().trimmed().toInt();
}

}  // namespace vantorel::test
