/*
 * Ends a run in a fixed order: windows freed first, then started saves awaited until done or past
 * `saves`, then idle database workers closed; any thread still running gives ReadsLeft.
 */
#include "app/ProgramEnd.h"

#include "app/AppWindows.h"
#include "common/SavesInFlight.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/ServerReaders.h"

#include <QThreadPool>
#include <QWidget>

namespace vantorel {

TRunEnd EndRun(std::unique_ptr<TAppWindows> windows, QDeadlineTimer saves)
{
    windows.reset();
    TSaveInFlight::EndAll(saves);
    EndDbWorkers();
    const bool left = QThreadPool::globalInstance()->activeThreadCount() > 0 || TServerReaders::ThreadsLeft() > 0
                      || DbWorkerThreads() > 0;
    return left ? TRunEnd::ReadsLeft : TRunEnd::Joined;
}

}  // namespace vantorel
