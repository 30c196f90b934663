#include "app/AppWindows.h"
#include "monitoring/ui/PinForm.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QApplication::setOrganizationName(QStringLiteral("Vantorel"));
    // Which window ends the program is decided by the window set, not by the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);

    vantorel::TAppWindows windows;
    windows.CreateAll();
    windows.FormLogin->show();
    const int status = app.exec();
    // Background reads finish within their time-outs; none is delivered any more.
    QThreadPool::globalInstance()->waitForDone(15000);
    return status;
}
