#include "monitoring/DbWorkers.h"

#include "common/Clock.h"
#include "monitoring/DbConnection.h"
#include "monitoring/KeptWorkers.h"

#include <QMutex>
#include <QSemaphore>

#include <memory>

namespace vantorel {

namespace {

// The windows' reads come as the user goes; reads that follow each other closely are not held up
// by statements being prepared.
constexpr TPrepareTiming kReadTiming{0, 2000};

TWorkerTally tally;

QMutex currentMutex;
std::shared_ptr<TKeptWorkers> current;

std::shared_ptr<TKeptWorkers> CurrentWorkers()
{
    QMutexLocker lock(&currentMutex);
    if (!current) current = TKeptWorkers::Create(DbWorkerLimit, kReadTiming, tally, Clock::System());
    return current;
}

}  // namespace

void RunOnDbWorker(TDbTask task)
{
    CurrentWorkers()->Add(std::move(task));
}

void OpenDbWorkers(const TDatabaseConfig &database)
{
    CurrentWorkers()->OpenAhead(database);
}

void RunOnDbWorkerAndWait(const TDbTask &task)
{
    if (KeptConnection *own = TKeptWorkers::ConnectionOfThisThread()) {
        task(*own);
        return;
    }
    // Released when the task has run, or when the end of the run drops it unstarted.
    class TDone {
    public:
        explicit TDone(QSemaphore &semaphore) : semaphore_(semaphore) {}
        ~TDone() { semaphore_.release(); }
        TDone(const TDone &) = delete;
        TDone &operator=(const TDone &) = delete;

    private:
        QSemaphore &semaphore_;
    };
    QSemaphore semaphore;
    auto done = std::make_shared<TDone>(semaphore);
    RunOnDbWorker([&task, done](KeptConnection &connection) { task(connection); });
    done.reset();
    semaphore.acquire();
}

void EndDbWorkers()
{
    std::shared_ptr<TKeptWorkers> ending;
    {
        QMutexLocker lock(&currentMutex);
        ending.swap(current);
    }
    if (ending) ending->End();
}

int DbTasksRunning()
{
    return tally.Tasks();
}

int DbWorkerThreads()
{
    return tally.Threads();
}

bool WaitForDbWorkerThreads(QDeadlineTimer deadline)
{
    return tally.WaitUntilNoThread(deadline);
}

}  // namespace vantorel
