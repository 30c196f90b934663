#pragma once
// A server step of the set-up windows on the global pool: its result, or nothing when it raised,
// is handed to the window on its thread, and never to a window that is gone.
#include "common/MainThread.h"

#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

template <typename Result>
void RunSetupTask(QObject *receiver, std::function<Result()> work, std::function<void(std::optional<Result>)> done)
{
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<std::optional<Result>>();
        try {
            *result = work();
        } catch (const std::exception &) {
            // The window says the step was not confirmed; nothing more is known.
        }
        PostToReceiver(guard, [result, done](QObject *) { done(*result); });
    });
}

}  // namespace vantorel
