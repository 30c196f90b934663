#pragma once
// Hands a call from a worker thread to a receiver on the main thread. The calls wait there in one
// queue, in the order they were handed over, and run a few milliseconds' worth a turn of the event
// loop: a burst of results never holds the window's thread in one piece, and input, painting and
// what the calls queue come between them. The receiver is checked on the main thread, where it
// would be destroyed: a window that is gone is never called, and the worker never touches it.
#include <QPointer>
#include <functional>
#include <memory>

namespace vantorel {

// Queues `call` for the main thread; dropped when there is no application (or it ends first).
void PostToMainThread(std::function<void()> call);

// The object name of the timer whose turns run the calls, for a measurement that watches them.
inline constexpr char kMainThreadCallsTimer[] = "MainThreadCalls";

template <typename Receiver, typename Call>
void PostToReceiver(const QPointer<Receiver> &receiver, Call call)
{
    // Shared, so a call that only moves (holding its result) fits a copyable function.
    auto shared = std::make_shared<Call>(std::move(call));
    PostToMainThread([receiver, shared] {
        if (receiver) (*shared)(receiver.data());
    });
}

}  // namespace vantorel
