#include "common/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <deque>
#include <utility>

namespace vantorel {

namespace {

// Calls are run until a turn has taken this long; the call under way always finishes.
constexpr qint64 kTurnNs = 4'000'000;

struct TCallQueue {
    QMutex mutex;
    std::deque<std::function<void()>> calls;
    bool booked = false;         // a turn is booked or running: a new call needs no other
    bool dropRegistered = false; // the application drops what is left when it ends
};

TCallQueue &Queue()
{
    static TCallQueue queue;
    return queue;
}

// Lives on the main thread, as a child of the application, which takes it along when it ends.
QTimer *TurnTimer();

void RunTurn()
{
    TCallQueue &queue = Queue();
    QElapsedTimer spent;
    spent.start();
    do {
        std::function<void()> call;
        {
            QMutexLocker lock(&queue.mutex);
            if (queue.calls.empty()) {
                queue.booked = false;
                return;
            }
            call = std::move(queue.calls.front());
            queue.calls.pop_front();
        }
        // The next turn is booked before the call runs: one that opens a loop of its own (a
        // message box) leaves the rest running in it. Booked again after it, so the timers that
        // came due meanwhile (input's and painting's turns among them) go first.
        QTimer *next = TurnTimer();
        next->start();
        call();
        next->start();
    } while (spent.nsecsElapsed() < kTurnNs);
}

QTimer *TurnTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setObjectName(QLatin1String(kMainThreadCallsTimer));
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, &RunTurn);
    }
    return timer;
}

void DropLeftCalls()
{
    TCallQueue &queue = Queue();
    std::deque<std::function<void()>> left;
    {
        QMutexLocker lock(&queue.mutex);
        left.swap(queue.calls);
        queue.booked = false;
        queue.dropRegistered = false;
    }
    // Destroyed outside the lock: what the calls hold may hand over calls of its own.
}

}  // namespace

void PostToMainThread(std::function<void()> call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    TCallQueue &queue = Queue();
    bool registerDrop = false, book = false;
    {
        QMutexLocker lock(&queue.mutex);
        queue.calls.push_back(std::move(call));
        registerDrop = !std::exchange(queue.dropRegistered, true);
        book = !std::exchange(queue.booked, true);
    }
    if (registerDrop) qAddPostRoutine(DropLeftCalls);
    if (book) QMetaObject::invokeMethod(app, [] { TurnTimer()->start(); }, Qt::QueuedConnection);
}

}  // namespace vantorel
