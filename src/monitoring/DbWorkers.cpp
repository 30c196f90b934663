#include "monitoring/DbWorkers.h"

#include "monitoring/DbConnection.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace vantorel {

namespace {

// Reads that follow each other closely are not held up by statements being prepared.
constexpr int kPrepareAfterIdleMs = 2000;

std::atomic<int> threadsLeft{0};
// Told when a worker thread of any run ends.
QMutex threadsEndMutex;
QWaitCondition threadEnded;
std::atomic<int> tasksRunning{0};
thread_local KeptConnection *workerConnection = nullptr;

// One run's workers and their queue, shared with the worker threads, which may outlive the run.
struct TWorkers : std::enable_shared_from_this<TWorkers> {
    // A worker waiting for a task.
    struct TIdle {
        QWaitCondition wake;
        bool called = false;
    };

    QMutex mutex;
    std::deque<TDbTask> queue;
    // The most recently idle worker is called first, so tasks that follow each other run on the
    // same thread and its warm connection, and the other workers stay idle.
    std::vector<TIdle *> idle;
    QWaitCondition ended;
    int threads = 0;
    int running = 0;  // tasks being run
    bool stop = false;

    void Add(TDbTask task)
    {
        QMutexLocker lock(&mutex);
        AddLocked(std::move(task));
    }

    void OpenAhead(const TDatabaseConfig &database)
    {
        QMutexLocker lock(&mutex);
        // Workers busy, or called for a queued task, open their connections for it anyway.
        const int opens = int(idle.size()) + DbWorkerLimit - threads;
        for (int i = 0; i < opens; ++i) AddLocked([database](KeptConnection &connection) { connection.Open(database); });
    }

    void AddLocked(TDbTask task)
    {
        if (stop) return;  // the run ended as the task came: it is dropped like the queued ones
        ++tasksRunning;
        queue.push_back(std::move(task));
        if (!idle.empty()) {
            TIdle *worker = idle.back();
            idle.pop_back();
            worker->called = true;
            worker->wake.wakeOne();
        } else if (threads < DbWorkerLimit) {
            ++threads;
            ++threadsLeft;
            std::thread([self = shared_from_this()] { self->Work(); }).detach();
        }  // else a busy worker takes it next
    }

    void Work()
    {
        {
            KeptConnection connection;
            workerConnection = &connection;
            TIdle self;
            QMutexLocker lock(&mutex);
            for (;;) {
                if (queue.empty() && !stop) {
                    idle.push_back(&self);
                    // Once the reads have paused, the statements the connection ran as text are
                    // prepared one by one; a task that comes meanwhile waits for one prepare at
                    // most, and the end of the run for none (it counts as a task). A connection
                    // left unused for the configured time is closed.
                    self.wake.wait(&mutex, QDeadlineTimer(kPrepareAfterIdleMs));
                    while (!self.called && !stop && connection.HasUnprepared()) {
                        ++running;
                        lock.unlock();
                        connection.PrepareNextUsed();
                        lock.relock();
                        --running;
                    }
                    while (!self.called && !stop) {
                        if (self.wake.wait(&mutex, connection.IdleDeadline())) continue;
                        lock.unlock();
                        connection.CloseIfIdle();
                        lock.relock();
                    }
                    self.called = false;
                }
                if (stop) break;
                if (queue.empty()) continue;  // a worker that came free first took it
                TDbTask task = std::move(queue.front());
                queue.pop_front();
                ++running;
                lock.unlock();
                task(connection);
                lock.relock();
                // Let go only now, as this worker turns idle under the same lock: whoever waited
                // for the task, or for no task to run, and queues the next one finds this worker
                // and its warm connection.
                task = nullptr;
                --tasksRunning;
                --running;
            }
            std::erase(idle, &self);
            workerConnection = nullptr;
            lock.unlock();
        }  // the connection closes on its own thread
        QMutexLocker lock(&mutex);
        --threads;
        {
            QMutexLocker ending(&threadsEndMutex);
            --threadsLeft;
            threadEnded.wakeAll();
        }
        ended.wakeAll();
    }

    // Waits up to `waitMs` for the idle workers to close their connections and end.
    void Stop(int waitMs)
    {
        std::deque<TDbTask> dropped;
        {
            QMutexLocker lock(&mutex);
            stop = true;
            dropped.swap(queue);
            tasksRunning -= int(dropped.size());
            for (TIdle *worker : idle) worker->wake.wakeOne();
            const QDeadlineTimer deadline(waitMs);
            while (threads > running) {
                if (!ended.wait(&mutex, deadline)) break;
            }
        }
    }
};

QMutex currentMutex;
std::shared_ptr<TWorkers> current;

std::shared_ptr<TWorkers> CurrentWorkers()
{
    QMutexLocker lock(&currentMutex);
    if (!current) current = std::make_shared<TWorkers>();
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
    if (workerConnection) {
        task(*workerConnection);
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
    std::shared_ptr<TWorkers> ending;
    {
        QMutexLocker lock(&currentMutex);
        ending.swap(current);
    }
    // Closing a connection takes a word to the server and no answer: idle workers end at once.
    if (ending) ending->Stop(1000);
}

int DbTasksRunning()
{
    return tasksRunning.load();
}

int DbWorkerThreads()
{
    return threadsLeft.load();
}

bool WaitForDbWorkerThreads(QDeadlineTimer deadline)
{
    QMutexLocker lock(&threadsEndMutex);
    while (threadsLeft.load() > 0) {
        if (!threadEnded.wait(&threadsEndMutex, deadline)) return threadsLeft.load() == 0;
    }
    return true;
}

}  // namespace vantorel
