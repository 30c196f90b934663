/*
 * Runs a pool of threads, each owning a database connection kept between tasks, sharing one
 * mutex-guarded queue, idle list and counters. Add queues a task and wakes the most recently idle
 * worker or starts a thread. Each worker runs its own task first, then queued ones; between tasks
 * it prepares statements when WaitBeforePrepare allows, or closes its idle connection. TTaskRhythm
 * records when spells start and end so that the next task can be predicted. Stop drops the queue
 * and wakes idle workers; End and WaitForAll wait on ended_, which each worker signals as it
 * exits.
 */
#include "monitoring/KeptWorkers.h"

#include "common/Clock.h"
#include "monitoring/DbConnection.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace vantorel {

namespace {
// Set only while Work runs on this thread, so any other thread reads null.
thread_local KeptConnection *workerConnection = nullptr;
}

qint64 WaitBeforePrepare(const TIdleGap &gap, const TPrepareTiming &timing)
{
    const qint64 now = gap.nowMs;
    std::optional<qint64> awaited;
    qint64 lateUntil = 0;
    const auto await = [&](qint64 interval, bool repeats) {
        if (interval <= 0) return;
        // The first interval tick after the idle start, counted from the spell start: spell 1000,
        // idle since 1250, interval 500 gives 1500.
        qint64 due = gap.spellStartMs + (std::max<qint64>(gap.idleSinceMs - gap.spellStartMs, 0) / interval + 1) * interval;
        if (due + interval / 2 <= now) {
            if (!repeats) return;
            // An expected interval jumps to its next tick: due 1500, interval 500, now 1800 gives
            // 1500 + ((50 / 500) + 1) x 500 = 2000.
            due += ((now - due - interval / 2) / interval + 1) * interval;
        }
        // The earlier of the two awaited tasks wins, with its own late window.
        if (!awaited || due < *awaited) {
            awaited = due;
            lateUntil = due + interval / 2;
        }
    };
    await(gap.learnedIntervalMs, false);
    await(timing.expectedIntervalMs, true);
    const qint64 pauseLeft = gap.idleSinceMs + timing.pauseMs - now;
    if (pauseLeft > 0) return pauseLeft;
    // No task awaited, or the awaited one is further off than a prepare's round trip: prepare now.
    if (!awaited || *awaited - now > gap.roundTripMs) return 0;
    // Waits out the late window, and at least 1 ms, since 0 would mean prepare now.
    return std::max<qint64>(lateUntil - now, 1);
}

void TTaskRhythm::SpellBegan(qint64 nowMs)
{
    // A clock that stood still (a test's) shows no pace.
    if (began_ && nowMs > spellStartMs_) {
        intervals_.push_back(nowMs - spellStartMs_);
        if (intervals_.size() > kIntervalsKept) intervals_.pop_front();
    }
    began_ = true;
    spellStartMs_ = nowMs;
}

TIdleGap TTaskRhythm::Gap(qint64 nowMs, qint64 roundTripMs) const
{
    TIdleGap gap;
    gap.spellStartMs = spellStartMs_;
    gap.idleSinceMs = idleSinceMs_;
    gap.nowMs = nowMs;
    // The shortest: a pace read too slow would let a prepare run into a task.
    gap.learnedIntervalMs = intervals_.empty() ? 0 : *std::min_element(intervals_.begin(), intervals_.end());
    gap.roundTripMs = roundTripMs;
    return gap;
}

bool TWorkerTally::WaitUntilNoThread(QDeadlineTimer deadline)
{
    QMutexLocker lock(&mutex_);
    while (threads_.load() > 0) {
        if (!threadEnded_.wait(&mutex_, deadline)) return threads_.load() == 0;
    }
    return true;
}

void TWorkerTally::ThreadEnded()
{
    QMutexLocker lock(&mutex_);
    --threads_;
    threadEnded_.wakeAll();
}

std::shared_ptr<TKeptWorkers> TKeptWorkers::Create(int limit, TPrepareTiming timing, TWorkerTally &tally,
                                                   Clock &clock)
{
    // The constructor is private, which make_shared cannot reach, and shared ownership is needed
    // for shared_from_this.
    return std::shared_ptr<TKeptWorkers>(new TKeptWorkers(limit, timing, tally, clock));
}

TKeptWorkers::TKeptWorkers(int limit, TPrepareTiming timing, TWorkerTally &tally, Clock &clock)
    : limit_(limit), timing_(timing), tally_(tally), clock_(clock)
{
}

KeptConnection *TKeptWorkers::ConnectionOfThisThread()
{
    return workerConnection;
}

void TKeptWorkers::Add(TDbTask task)
{
    QMutexLocker lock(&mutex_);
    AddLocked(std::move(task));
}

void TKeptWorkers::OpenAhead(const TDatabaseConfig &database)
{
    QMutexLocker lock(&mutex_);
    if (stop_) return;
    const TDbTask open = [database](KeptConnection &connection) { connection.Open(database); };
    // Each idle worker and each new one opens its own connection. Workers busy, or called for a
    // queued task, open theirs for it anyway.
    for (TIdle *worker : std::exchange(idle_, {})) {
        ++tally_.tasks_;
        worker->own = open;
        worker->wake.wakeOne();
    }
    while (threads_ < limit_) {
        ++tally_.tasks_;
        StartWorker(open);
    }
}

void TKeptWorkers::AddLocked(TDbTask task)
{
    if (stop_) return;
    ++tally_.tasks_;
    queue_.push_back(std::move(task));
    if (!idle_.empty()) {
        // The back is the most recently idle worker.
        TIdle *worker = idle_.back();
        idle_.pop_back();
        worker->called = true;
        worker->wake.wakeOne();
    } else if (threads_ < limit_) {
        StartWorker(nullptr);
    }  // else a busy worker takes it next
}

void TKeptWorkers::StartWorker(TDbTask own)
{
    ++threads_;
    ++tally_.threads_;
    // The thread holds a shared_ptr, so the pool lives while any worker does; it is detached, so
    // only the counters and ended_ tell when it ends.
    std::thread([self = shared_from_this(), own = std::move(own)]() mutable { self->Work(std::move(own)); }).detach();
}

void TKeptWorkers::RunUnlocked(QMutexLocker<QMutex> &lock, TDbTask &task, KeptConnection &connection)
{
    // Counted before unlocking so End, which skips workers on the server, sees this one at once.
    ++onServer_;
    lock.unlock();
    task(connection);
    lock.relock();
    // Let go only now, as this worker turns idle under the same lock: whoever waited for the
    // task, or for no task to run, and queues the next one finds this worker and its warm
    // connection.
    task = nullptr;
    --tally_.tasks_;
    --onServer_;
}

void TKeptWorkers::WaitForTask(QMutexLocker<QMutex> &lock, TIdle &self, KeptConnection &connection,
                               const TTaskRhythm &rhythm)
{
    idle_.push_back(&self);
    while (!self.called && !self.own && !stop_) {
        QDeadlineTimer wakeUp = connection.IdleDeadline();
        // The rhythm matters only while statements wait to be prepared; otherwise the worker
        // sleeps until the idle deadline.
        if (connection.HasUnprepared()) {
            const qint64 wait =
                WaitBeforePrepare(rhythm.Gap(clock_.MonotonicMs(), connection.LastRoundTripMs()), timing_);
            if (wait == 0) {
                ++onServer_;
                lock.unlock();
                connection.PrepareNextUsed();
                lock.relock();
                --onServer_;
                continue;
            }
            wakeUp = std::min(wakeUp, QDeadlineTimer(wait));
        }
        // A wake loops to check the flags again; a timeout of either deadline closes an idle
        // connection.
        if (self.wake.wait(&mutex_, wakeUp)) continue;
        lock.unlock();
        connection.CloseIfIdle();
        lock.relock();
    }
    // Reset under the lock so the next call from AddLocked is seen afresh.
    self.called = false;
}

void TKeptWorkers::Work(TDbTask own)
{
    {
        KeptConnection connection(clock_);
        workerConnection = &connection;
        TIdle self;
        self.own = std::move(own);
        TTaskRhythm rhythm;
        bool inSpell = false;
        QMutexLocker lock(&mutex_);
        for (;;) {
            // Checked first, so Stop ends the loop even with an own or queued task left.
            if (stop_) break;
            if (self.own) {
                RunUnlocked(lock, self.own, connection);
                continue;
            }
            if (queue_.empty()) {
                if (inSpell) rhythm.SpellEnded(clock_.MonotonicMs());
                inSpell = false;
                WaitForTask(lock, self, connection, rhythm);
                continue;
            }
            if (!inSpell) rhythm.SpellBegan(clock_.MonotonicMs());
            inSpell = true;
            TDbTask task = std::move(queue_.front());
            queue_.pop_front();
            RunUnlocked(lock, task, connection);
        }
        // A task of its own not run: dropped as the queued ones are.
        if (self.own) {
            self.own = nullptr;
            --tally_.tasks_;
        }
        // Removed under the lock, so no one wakes a TIdle about to be destroyed.
        std::erase(idle_, &self);
        workerConnection = nullptr;
    }  // the connection closes on its own thread
    // The connection is destroyed at the brace first; only then does the thread count itself out
    // and wake End and WaitForAll.
    QMutexLocker lock(&mutex_);
    --threads_;
    tally_.ThreadEnded();
    ended_.wakeAll();
}

void TKeptWorkers::Stop()
{
    // Let go after the lock: what a dropped task holds may take locks of its own as it goes.
    std::deque<TDbTask> dropped;
    QMutexLocker lock(&mutex_);
    stop_ = true;
    dropped.swap(queue_);
    tally_.tasks_ -= int(dropped.size());
    // Busy workers see stop_ when their task ends.
    for (TIdle *worker : idle_) worker->wake.wakeOne();
}

bool TKeptWorkers::End(QDeadlineTimer deadline)
{
    Stop();
    QMutexLocker lock(&mutex_);
    // Workers on the server are left out, so this ends once the others have; the result is then
    // false while any remain.
    while (threads_ > onServer_) {
        if (!ended_.wait(&mutex_, deadline)) break;
    }
    return threads_ == 0;
}

bool TKeptWorkers::WaitForAll(QDeadlineTimer deadline)
{
    QMutexLocker lock(&mutex_);
    while (threads_ > 0) {
        if (!ended_.wait(&mutex_, deadline)) break;
    }
    return threads_ == 0;
}

}  // namespace vantorel
