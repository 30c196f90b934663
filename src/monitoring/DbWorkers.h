#pragma once
// The threads that run the windows' server reads: the tab reads, the price reads, the update
// check's read and the login check. Each keeps its connection from task to task, so reads that
// follow each other pay no connect, under the rules of every kept worker (KeptWorkers.h).
// Saves do not run here: they take connections of their own, bounded for the locks they hold.
#include "monitoring/KeptWorkers.h"

#include <QDeadlineTimer>

namespace vantorel {

// At most this many workers, so at most this many connections for the windows' reads.
inline constexpr int DbWorkerLimit = 4;

// Queues the task: an idle worker takes it, or a new worker while fewer than the limit run.
void RunOnDbWorker(TDbTask task);

// Every worker not busy opens its connection now, new workers started up to the limit: called as
// a login is checked, the reads that follow it start on open connections instead of queueing
// behind the one the check opened. Unused, they close after the idle time as any does.
void OpenDbWorkers(const TDatabaseConfig &database);

// Runs the task on a worker and returns once it has run; on the calling thread when that is a
// worker itself, with its own connection.
void RunOnDbWorkerAndWait(const TDbTask &task);

// The end of the run, as every kept worker ends (KeptWorkers.h). Tasks queued later get new
// workers.
void EndDbWorkers();

// Tasks queued or running.
int DbTasksRunning();

// Worker threads that have not ended yet, of this run or of an earlier one.
int DbWorkerThreads();

// Waits until no worker thread is left, or the deadline; answers whether none is.
bool WaitForDbWorkerThreads(QDeadlineTimer deadline);

}  // namespace vantorel
