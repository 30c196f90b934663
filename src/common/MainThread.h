#pragma once
// Hands a call from a worker thread to a receiver on the main thread. The call is posted to the
// application object and the receiver is checked there, on the thread where it would be
// destroyed: a window that is gone is never called, and the worker never touches it.
#include <QCoreApplication>
#include <QPointer>
#include <functional>

namespace vantorel {

template <typename Receiver, typename Call>
void PostToReceiver(const QPointer<Receiver> &receiver, Call call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [receiver, call = std::move(call)]() mutable {
            if (receiver) call(receiver.data());
        },
        Qt::QueuedConnection);
}

}  // namespace vantorel
