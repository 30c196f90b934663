#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace vantorel {

namespace {

class TDesktopUrlOpener : public IUrlOpener {
public:
    bool OpenUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

IUrlOpener &DesktopUrlOpener()
{
    static TDesktopUrlOpener opener;
    return opener;
}

}  // namespace vantorel
