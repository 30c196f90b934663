#pragma once
// Opening an address in the user's default browser. The desktop may have none: the answer says
// whether one was started, so the caller can offer the address by hand instead.
#include <QUrl>

namespace vantorel {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // True when the desktop took the address.
    virtual bool OpenUrl(const QUrl &url) = 0;
};

// The desktop's default browser.
IUrlOpener &DesktopUrlOpener();

}  // namespace vantorel
