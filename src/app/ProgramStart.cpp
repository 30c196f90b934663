#include "app/ProgramStart.h"

#include "app/AppWindows.h"

#include <QApplication>

namespace vantorel {

void PrepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QApplication::setOrganizationName(QStringLiteral("Vantorel"));
    // Which window ends the program is decided by the window set, not by the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);
}

std::unique_ptr<TAppWindows> OpenProgramWindows()
{
    auto windows = std::make_unique<TAppWindows>();
    windows->OpenLoginFirst();
    return windows;
}

}  // namespace vantorel
