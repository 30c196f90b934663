#pragma once
// Headless Chromium in place of the desktop's browser: it opens the address with a profile of its
// own and a DevTools port on 127.0.0.1; every other host name fails to resolve. The browser and
// every process it starts end with the opener, and with the test process however that ends.
#include "platform/UrlOpener.h"

#include <QProcess>
#include <QTemporaryDir>

namespace vantorel::test {

class ChromiumOpener : public IUrlOpener {
public:
    ~ChromiumOpener() override;

    void OpenUrl(const QUrl &address, QObject *context, std::function<void(bool)> opened) override;
    // The debugging port Chromium chose, written into its profile; 0 until then.
    int DebugPort();
    // The address last opened.
    QUrl url;
    // The process that leads the group of all the browser's processes; 0 before it starts.
    qint64 BrowserPid() const { return group_; }

private:
    QTemporaryDir profile_;
    QProcess process_;
    qint64 group_ = 0;
};

}  // namespace vantorel::test
