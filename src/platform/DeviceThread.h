#pragma once
// The one thread that talks to the controller. It owns the serial port; exchanges are
// submitted to it and run one after another, so no two users of the port ever overlap and no
// device wait blocks the window. Results go back to the main thread, queued.
#include "common/MainThread.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace vantorel {

class DeviceThread final : public QObject {
    Q_OBJECT
public:
    explicit DeviceThread(QObject *parent = nullptr);
    // Stops and joins the thread (see Stop).
    ~DeviceThread() override;

    void Start();
    // Jobs still queued are dropped, cleanup jobs still run; the running job finishes. Waits at
    // most `waitMs`. Answers whether the thread ended.
    bool Stop(int waitMs = 5000);
    bool IsStopping() const { return stopping_.load(); }
    bool IsCurrentThread() const;

    // Runs `job` on the device thread after every job submitted before it. Ignored once
    // stopping.
    void Submit(std::function<void()> job);
    // Like Submit, but still runs when Stop comes after it: for closing what the thread owns.
    void SubmitCleanup(std::function<void()> job);

    // Runs `job` on the device thread, then `done` with its result on `receiver`'s thread.
    // `done` is not called when the receiver is gone or the thread is stopping.
    template <typename Result>
    void Submit(std::function<Result()> job, QObject *receiver,
                std::function<void(Result)> done)
    {
        QPointer<QObject> guard(receiver);
        Submit([this, job = std::move(job), guard, done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(job());
            if (stopping_.load()) return;
            PostToReceiver(guard, [result, done = std::move(done)](QObject *) { done(std::move(*result)); });
        });
    }

private:
    QThread *thread_ = nullptr;
    QObject *worker_ = nullptr;  // lives on thread_, receives the jobs
    std::atomic_bool stopping_{false};
};

}  // namespace vantorel
