#include "platform/DeviceThread.h"

#include <QThread>
#include <QtGlobal>

#include <exception>

namespace vantorel {

DeviceThread::DeviceThread(QObject *parent) : QObject(parent)
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("DeviceThread"));
    worker_ = new QObject;
    worker_->moveToThread(thread_);
}

DeviceThread::~DeviceThread()
{
    Stop();
    if (thread_->isRunning()) {
        // A job is stuck past the bound; leaking is better than destroying a running thread.
        return;
    }
    delete worker_;
    delete thread_;
}

void DeviceThread::Start()
{
    if (!thread_->isRunning() && !stopping_.load()) thread_->start();
}

bool DeviceThread::Stop(int waitMs)
{
    const bool first = !stopping_.exchange(true);
    if (!thread_->isRunning()) return true;
    // Queued behind the jobs already there, so cleanup jobs submitted before still run.
    if (first) QMetaObject::invokeMethod(worker_, [thread = thread_] { thread->quit(); },
                                         Qt::QueuedConnection);
    return thread_->wait(QDeadlineTimer(waitMs));
}

void DeviceThread::SubmitCleanup(std::function<void()> job)
{
    QMetaObject::invokeMethod(
        worker_,
        [job = std::move(job)] {
            try {
                job();
            } catch (const std::exception &e) {
                qWarning("Device cleanup failed: %s", e.what());
            }
        },
        Qt::QueuedConnection);
}

bool DeviceThread::IsCurrentThread() const { return QThread::currentThread() == thread_; }

void DeviceThread::Submit(std::function<void()> job)
{
    if (stopping_.load()) return;
    QMetaObject::invokeMethod(
        worker_,
        [this, job = std::move(job)] {
            if (stopping_.load()) return;
            try {
                job();
            } catch (const std::exception &e) {
                // An exception must not cross the event loop; the job's owner reports its own.
                qWarning("Device job failed: %s", e.what());
            }
        },
        Qt::QueuedConnection);
}

}  // namespace vantorel
