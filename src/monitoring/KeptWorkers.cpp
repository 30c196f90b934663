#include "monitoring/KeptWorkers.h"

#include "monitoring/DbConnection.h"

#include <thread>

namespace vantorel {

namespace {
thread_local KeptConnection *workerConnection = nullptr;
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

std::shared_ptr<TKeptWorkers> TKeptWorkers::Create(int limit, int prepareAfterMs, TWorkerTally &tally)
{
    return std::shared_ptr<TKeptWorkers>(new TKeptWorkers(limit, prepareAfterMs, tally));
}

TKeptWorkers::TKeptWorkers(int limit, int prepareAfterMs, TWorkerTally &tally)
    : limit_(limit), prepareAfterMs_(prepareAfterMs), tally_(tally)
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
    // Workers busy, or called for a queued task, open their connections for it anyway.
    const int opens = int(idle_.size()) + limit_ - threads_;
    for (int i = 0; i < opens; ++i) AddLocked([database](KeptConnection &connection) { connection.Open(database); });
}

void TKeptWorkers::AddLocked(TDbTask task)
{
    if (stop_) return;
    ++tally_.tasks_;
    queue_.push_back(std::move(task));
    if (!idle_.empty()) {
        TIdle *worker = idle_.back();
        idle_.pop_back();
        worker->called = true;
        worker->wake.wakeOne();
    } else if (threads_ < limit_) {
        ++threads_;
        ++tally_.threads_;
        std::thread([self = shared_from_this()] { self->Work(); }).detach();
    }  // else a busy worker takes it next
}

void TKeptWorkers::WaitForTask(QMutexLocker<QMutex> &lock, TIdle &self, KeptConnection &connection)
{
    idle_.push_back(&self);
    // Reads that follow each other closely are not held up by statements being prepared.
    self.wake.wait(&mutex_, QDeadlineTimer(prepareAfterMs_));
    while (!self.called && !stop_ && connection.HasUnprepared()) {
        ++onServer_;
        lock.unlock();
        connection.PrepareNextUsed();
        lock.relock();
        --onServer_;
    }
    while (!self.called && !stop_) {
        if (self.wake.wait(&mutex_, connection.IdleDeadline())) continue;
        lock.unlock();
        connection.CloseIfIdle();
        lock.relock();
    }
    self.called = false;
}

void TKeptWorkers::Work()
{
    {
        KeptConnection connection;
        workerConnection = &connection;
        TIdle self;
        QMutexLocker lock(&mutex_);
        for (;;) {
            if (queue_.empty() && !stop_) WaitForTask(lock, self, connection);
            if (stop_) break;
            if (queue_.empty()) continue;  // a worker that came free first took it
            TDbTask task = std::move(queue_.front());
            queue_.pop_front();
            ++onServer_;
            lock.unlock();
            task(connection);
            lock.relock();
            // Let go only now, as this worker turns idle under the same lock: whoever waited for
            // the task, or for no task to run, and queues the next one finds this worker and its
            // warm connection.
            task = nullptr;
            --tally_.tasks_;
            --onServer_;
        }
        std::erase(idle_, &self);
        workerConnection = nullptr;
    }  // the connection closes on its own thread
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
    for (TIdle *worker : idle_) worker->wake.wakeOne();
}

bool TKeptWorkers::End(QDeadlineTimer deadline)
{
    Stop();
    QMutexLocker lock(&mutex_);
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
