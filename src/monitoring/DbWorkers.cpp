#include "monitoring/DbWorkers.h"

#include "monitoring/DbConnection.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vantorel {

namespace {

// Neither is ever destroyed: a worker the end of the run did not stop (tests end without it) may
// still read them while the program exits.
QBasicMutex aheadMutex;
QStringList &Ahead()
{
    static QStringList *const statements = new QStringList;
    return *statements;
}

// The first registered statement the connection has not prepared yet.
std::optional<QString> NextAhead(const KeptConnection &connection)
{
    QMutexLocker lock(&aheadMutex);
    for (const QString &sql : std::as_const(Ahead())) {
        if (!connection.IsPrepared(sql)) return sql;
    }
    return std::nullopt;
}

// Reads that follow each other closely are not held up by statements prepared ahead.
constexpr int kPrepareAheadAfterIdleMs = 2000;

std::atomic<int> threadsLeft{0};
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
            std::thread([self = shared_from_this(), number = threads] { self->Work(number); }).detach();
        }  // else a busy worker takes it next
    }

    void Work(int number)
    {
        {
            KeptConnection connection(QStringLiteral("db-worker-%1").arg(number));
            workerConnection = &connection;
            TIdle self;
            QMutexLocker lock(&mutex);
            for (;;) {
                if (queue.empty() && !stop) {
                    idle.push_back(&self);
                    // Once the reads have paused, the worker the next task goes to prepares the
                    // registered statements one by one on the connection it has open. It is
                    // called like any idle worker; a task then waits for one prepare at most.
                    self.wake.wait(&mutex, QDeadlineTimer(kPrepareAheadAfterIdleMs));
                    while (!self.called && !stop && idle.back() == &self && connection.IsOpen()) {
                        const std::optional<QString> next = NextAhead(connection);
                        if (!next) break;
                        lock.unlock();
                        connection.PrepareAhead(*next);
                        lock.relock();
                    }
                    while (!self.called && !stop) self.wake.wait(&mutex);
                    self.called = false;
                }
                if (stop) break;
                if (queue.empty()) continue;  // a worker that came free first took it
                TDbTask task = std::move(queue.front());
                queue.pop_front();
                ++running;
                lock.unlock();
                task(connection);
                task = nullptr;
                --tasksRunning;
                lock.relock();
                --running;
            }
            std::erase(idle, &self);
            workerConnection = nullptr;
            lock.unlock();
        }  // the connection closes on its own thread
        QMutexLocker lock(&mutex);
        --threads;
        --threadsLeft;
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

}  // namespace

void RunOnDbWorker(TDbTask task)
{
    std::shared_ptr<TWorkers> workers;
    {
        QMutexLocker lock(&currentMutex);
        if (!current) current = std::make_shared<TWorkers>();
        workers = current;
    }
    workers->Add(std::move(task));
}

bool PrepareOnDbWorkersAhead(const QString &sql)
{
    QMutexLocker lock(&aheadMutex);
    if (!Ahead().contains(sql)) Ahead() << sql;
    return true;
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

}  // namespace vantorel
