#pragma once
// Opening an address in the user's default browser. The desktop may have none: the answer says
// whether a browser took the address, so the caller can offer it by hand instead.
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

namespace vantorel {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Hands the address to the desktop; `opened` runs once on context's thread, at once or when
    // the desktop has answered, with whether a browser took it; never after context is gone.
    virtual void OpenUrl(const QUrl &url, QObject *context, std::function<void(bool opened)> opened) = 0;
};

// The desktop's default browser.
IUrlOpener &DesktopUrlOpener();

// Runs a desktop's opener program (xdg-open) with the address. Its exit code tells whether it
// found a browser; one still running after `settle` runs the browser itself, which counts as
// opened.
class TProgramUrlOpener : public IUrlOpener {
public:
    explicit TProgramUrlOpener(const QString &program, std::chrono::milliseconds settle = std::chrono::seconds(5))
        : program_(program), settle_(settle)
    {
    }
    void OpenUrl(const QUrl &url, QObject *context, std::function<void(bool opened)> opened) override;

private:
    QString program_;
    std::chrono::milliseconds settle_;
};

}  // namespace vantorel
