#include "app/AppWindows.h"
#include "app/ProgramEnd.h"
#include "monitoring/ui/PinForm.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QApplication::setOrganizationName(QStringLiteral("Vantorel"));
    // Which window ends the program is decided by the window set, not by the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);

    auto windows = std::make_unique<vantorel::TAppWindows>();
    windows->CreateAll();
    windows->FormLogin->show();
    const int status = app.exec();
    // The application object would wait for the reads still running at its end; they hold
    // nothing that must be kept, so the process ends without them.
    if (vantorel::EndRun(std::move(windows)) == vantorel::TRunEnd::ReadsLeft) std::quick_exit(status);
    return status;
}
