#include "app/AppWindows.h"
#include "common/SavesInFlight.h"
#include "monitoring/ui/PinForm.h"

#include <QApplication>
#include <QThreadPool>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QApplication::setOrganizationName(QStringLiteral("Vantorel"));
    // Which window ends the program is decided by the window set, not by the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);

    int status = 0;
    {
        vantorel::TAppWindows windows;
        windows.CreateAll();
        windows.FormLogin->show();
        status = app.exec();
    }
    // What a save started is written (each save ends within its own time-outs). Reads still
    // waiting for a server deliver nothing any more: the program ends without waiting them out.
    vantorel::TSaveInFlight::WaitForAll(QDeadlineTimer::Forever);
    if (QThreadPool::globalInstance()->activeThreadCount() > 0) std::quick_exit(status);
    return status;
}
