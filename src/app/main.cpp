#include "app/AppWindows.h"
#include "app/ProgramEnd.h"
#include "app/ProgramStart.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vantorel::PrepareApplication();
    auto windows = vantorel::OpenProgramWindows();
    const int status = app.exec();
    // The application object would wait for the reads still running at its end; they hold
    // nothing that must be kept, so the process ends without them.
    if (vantorel::EndRun(std::move(windows)) == vantorel::TRunEnd::ReadsLeft) std::quick_exit(status);
    return status;
}
