/*
 * Counts live save tokens under one mutex and wakes every waiter when the count reaches zero; the
 * atomic flag tells saves, only while EndAll waits, to stop waiting for the controller.
 */
#include "common/SavesInFlight.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>

namespace vantorel {

namespace {

QMutex mutex;
QWaitCondition ended;
int running = 0;
std::atomic<bool> ending{false};

}  // namespace

TSaveInFlight::TSaveInFlight()
{
    QMutexLocker lock(&mutex);
    ++running;
}

TSaveInFlight::~TSaveInFlight()
{
    QMutexLocker lock(&mutex);
    if (--running == 0) ended.wakeAll();
}

bool TSaveInFlight::WaitForAll(QDeadlineTimer deadline)
{
    QMutexLocker lock(&mutex);
    while (running > 0) {
        // On time-out, a last save that ended just then still counts as done.
        if (!ended.wait(&mutex, deadline)) return running == 0;
    }
    return true;
}

bool TSaveInFlight::EndAll(QDeadlineTimer deadline)
{
    ending = true;
    const bool none = WaitForAll(deadline);
    ending = false;
    return none;
}

bool TSaveInFlight::ControllerWaitsEnded()
{
    return ending;
}

}  // namespace vantorel
