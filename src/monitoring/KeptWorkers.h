#pragma once
// Threads that keep a server connection from task to task: the database workers and the server
// readers. The rules they all keep, here and nowhere else:
// - Between tasks: once the tasks have paused for the set time, the statements the connection
//   ran as text are prepared one by one, and a task that comes meanwhile waits for one prepare at
//   most. A connection unused for its idle time is closed; the next task opens it again.
// - The end: tasks not started are dropped and no task is taken any more. A worker waiting for a
//   task closes its connection and ends at once, and the end waits for it, up to
//   IdleWorkerEndMs (closing takes a word to the server and no answer). A worker talking to a
//   server (connecting, reading, preparing) is not waited for (only by a caller that asks for it
//   with a deadline of its own, WaitForAll): it ends after its own time-outs. Such a thread
//   touches nothing but what it owns (its connection, these shared workers, its task's
//   captures), so it may outlive whoever started it; a task must own what it captures, or
//   capture only what outlives every worker.
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vantorel {

class KeptConnection;
struct TDatabaseConfig;

using TDbTask = std::function<void(KeptConnection &connection)>;

// How long the end waits for the workers that were waiting for a task.
inline constexpr int IdleWorkerEndMs = 1000;

// The threads and tasks of one kind of worker, of every run. Lives as long as the program: the
// threads of a run that ended still count here.
class TWorkerTally {
public:
    // Threads that have not ended yet.
    int Threads() const { return threads_.load(); }
    // Tasks queued or running.
    int Tasks() const { return tasks_.load(); }
    // Waits until no thread is left, or the deadline; answers whether none is.
    bool WaitUntilNoThread(QDeadlineTimer deadline);

private:
    friend class TKeptWorkers;
    void ThreadEnded();

    std::atomic<int> threads_{0};
    std::atomic<int> tasks_{0};
    QMutex mutex_;
    QWaitCondition threadEnded_;
};

// One run of up to `limit` workers and their queue, shared with the worker threads, which may
// outlive the run.
class TKeptWorkers : public std::enable_shared_from_this<TKeptWorkers> {
public:
    // prepareAfterMs: how long the tasks must have paused before statements are prepared.
    static std::shared_ptr<TKeptWorkers> Create(int limit, int prepareAfterMs, TWorkerTally &tally);

    // Queues the task: an idle worker takes it, or a new worker while fewer than the limit run.
    // Dropped (destroyed unrun) once the end has begun.
    void Add(TDbTask task);
    // Every worker not busy opens its connection now, new workers started up to the limit.
    void OpenAhead(const TDatabaseConfig &database);

    // The end begins: nothing waits here.
    void Stop();
    // Stops, then waits up to IdleWorkerEndMs (or `deadline`, when given) for the workers that
    // were waiting for a task; answers whether every worker has ended.
    bool End(QDeadlineTimer deadline = QDeadlineTimer(IdleWorkerEndMs));
    // Waits until every worker has ended, or the deadline; answers whether every one has.
    bool WaitForAll(QDeadlineTimer deadline);

    // The connection of the worker the calling thread is, or none.
    static KeptConnection *ConnectionOfThisThread();

private:
    struct TIdle {
        QWaitCondition wake;
        bool called = false;
    };

    TKeptWorkers(int limit, int prepareAfterMs, TWorkerTally &tally);
    void AddLocked(TDbTask task);
    void Work();
    // Between tasks: returns, locked, once called or stopping.
    void WaitForTask(QMutexLocker<QMutex> &lock, TIdle &self, KeptConnection &connection);

    const int limit_;
    const int prepareAfterMs_;
    TWorkerTally &tally_;
    QMutex mutex_;
    std::deque<TDbTask> queue_;
    // The most recently idle worker is called first, so tasks that follow each other run on the
    // same thread and its warm connection, and the other workers stay idle.
    std::vector<TIdle *> idle_;
    QWaitCondition ended_;
    int threads_ = 0;
    int onServer_ = 0;  // workers running a task or preparing a statement
    bool stop_ = false;
};

}  // namespace vantorel
