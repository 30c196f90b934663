// A test whose last function leaves a server read or a prepare running would end with the database
// workers still at work, and the process's exit would take Qt's connection registry from under
// them. They are ended, and given a while to finish, as the application object goes.
#include "monitoring/DbWorkers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

void EndDbWorkersWithTheApplication()
{
    vantorel::EndDbWorkers();
    vantorel::WaitForDbWorkerThreads(QDeadlineTimer(30000));
}

const bool registered = [] {
    qAddPostRoutine(EndDbWorkersWithTheApplication);
    return true;
}();

}  // namespace
