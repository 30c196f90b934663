#pragma once
// Threads that keep a server connection from task to task: the database workers and the server
// readers. The rules they all keep, here and nowhere else:
// - Between tasks: the statements the connection ran as text are prepared one by one, each only
//   when the worker's next task is not awaited before that prepare would have ended (the rule
//   below, WaitBeforePrepare): a task due in the gap never waits behind a prepare, and a
//   statement the gap has no room for keeps going as text until a gap has. A task nobody awaited
//   waits for one prepare at most. A connection unused for its idle time is closed; the next
//   task opens it again.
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
#include <QtGlobal>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vantorel {

class Clock;
class KeptConnection;
struct TDatabaseConfig;

using TDbTask = std::function<void(KeptConnection &connection)>;

// How long the end waits for the workers that were waiting for a task.
inline constexpr int IdleWorkerEndMs = 1000;

// When the tasks of one kind of worker come.
struct TPrepareTiming {
    // The interval at which tasks are expected (a poll tick), whatever the worker has seen; 0 when
    // they come as they will.
    qint64 expectedIntervalMs = 0;
    // With no task awaited, how long the tasks must have paused before a statement is prepared.
    qint64 pauseMs = 0;
};

// A worker between tasks, times on its clock. A spell is the tasks it ran one after another
// without waiting for one.
struct TIdleGap {
    qint64 spellStartMs = 0;
    qint64 idleSinceMs = 0;        // its last task ended
    qint64 nowMs = 0;
    qint64 learnedIntervalMs = 0;  // the shortest interval between its recent spells' starts; 0 none
    qint64 roundTripMs = 0;        // what a prepare costs on its connection (its last measured)
};

// 0 when a statement may be prepared now; else how long to wait before asking again. A task is
// awaited at each expected interval, and at the learned one until it once passes unmet, counted
// from the spell's start; ticks that came during the spell ran in it, and an awaited task is
// still awaited until half an interval after its time (a late tick). A prepare starts once the
// tasks have paused for the pause, and only when the next awaited task is further off than the
// round trip.
qint64 WaitBeforePrepare(const TIdleGap &gap, const TPrepareTiming &timing);

// The rhythm of one worker's tasks, as WaitBeforePrepare needs it.
class TTaskRhythm {
public:
    void SpellBegan(qint64 nowMs);
    void SpellEnded(qint64 nowMs) { idleSinceMs_ = nowMs; }
    TIdleGap Gap(qint64 nowMs, qint64 roundTripMs) const;

private:
    // Enough spells to see through one that came late, few enough to follow a change of pace.
    static constexpr std::size_t kIntervalsKept = 4;
    std::deque<qint64> intervals_;
    qint64 spellStartMs_ = 0;
    qint64 idleSinceMs_ = 0;
    bool began_ = false;
};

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
    // The workers read their rhythm and their connections' round trips on `clock`, which must
    // outlive every worker.
    static std::shared_ptr<TKeptWorkers> Create(int limit, TPrepareTiming timing, TWorkerTally &tally,
                                                Clock &clock);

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
        // A task for this worker alone (its connection opened ahead), run before any queued one:
        // a queued one would go to whichever worker comes free first, and one already open would
        // take it while another stayed closed.
        TDbTask own;
    };

    TKeptWorkers(int limit, TPrepareTiming timing, TWorkerTally &tally, Clock &clock);
    void AddLocked(TDbTask task);
    // A new worker, which runs `own` first when it is given.
    void StartWorker(TDbTask own);
    void Work(TDbTask own);
    // Between tasks: returns, locked, once called, given a task of its own or stopping.
    void WaitForTask(QMutexLocker<QMutex> &lock, TIdle &self, KeptConnection &connection,
                     const TTaskRhythm &rhythm);
    // Runs a task on the worker's connection, unlocked, as a task on the server.
    void RunUnlocked(QMutexLocker<QMutex> &lock, TDbTask &task, KeptConnection &connection);

    const int limit_;
    const TPrepareTiming timing_;
    TWorkerTally &tally_;
    Clock &clock_;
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
