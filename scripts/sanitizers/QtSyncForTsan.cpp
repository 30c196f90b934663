// ThreadSanitizer lane only: scripts/sanitize.sh tsan compiles this file and links it into every
// program of that build, so the programs' calls into Qt (and Qt's call of clone()) reach it first.
//
// The distribution's Qt is not built with ThreadSanitizer, so the tool does not see the locks Qt
// takes inside its own library: the queue of a queued call, the reference count of a connection's
// slot object, a thread pool's queue, the end of a thread, QRecursiveMutex, QWaitCondition giving
// up and taking back its QMutex, QSemaphore.
// Every hand-over between threads would read as a data race, and with no symbol for Qt's internal
// functions such a report cannot be suppressed without hiding our own code too. This file
// stands in front of the Qt functions our programs call, tells the tool the ordering Qt guarantees
// there (what an instrumented Qt would tell it), and calls Qt's own function.
// Behaviour stays the same, with two exceptions: a pool holds a wrapper of each task, so a task
// cannot be taken back from its queue (tryTake(), or a QFuture's wait running it itself; our code
// does neither), and QProcess forks as clone() at the end explains.
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QRecursiveMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QWaitCondition>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// The definition this file stands in front of: Qt's own, or the sanitizer's for clone().
template <typename Fn>
Fn Real(const char *symbol)
{
    void *address = dlsym(RTLD_NEXT, symbol);
    if (!address) {
        std::fprintf(stderr, "QtSyncForTsan: %s not found in Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Fn>(address);
}

// Whether the caller is the program's own instrumented code. The Qt libraries reach these
// functions too (QFileSystemModel's gatherer waits on a QWaitCondition), but a mutex locked inside
// Qt was never annotated, so its release and retaking must not be either.
bool CalledFromProgram(const void *returnAddress)
{
    static const void *const programBase = [] {
        Dl_info self{};
        dladdr(reinterpret_cast<const void *>(&CalledFromProgram), &self);
        return self.dli_fbase;
    }();
    Dl_info caller{};
    return dladdr(returnAddress, &caller) != 0 && caller.dli_fbase == programBase;
}

// Annotations of a QMutex, as its inline lock() and unlock() make them in an instrumented build.
void MutexReleased(QMutex *mutex)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
}

void MutexTaken(QMutex *mutex)
{
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
}

// A queued call: what the caller did before posting it happens before the call runs, a blocking
// call's work happens before the caller goes on, and the call happens before the call object's
// end on whichever thread drops the last reference to it.
class OrderedSlot final : public QtPrivate::QSlotObjectBase {
public:
    OrderedSlot(QtPrivate::QSlotObjectBase *inner, std::shared_ptr<char> done)
        : QSlotObjectBase(&Impl), inner_(inner), done_(std::move(done))
    {
    }

private:
    static void Impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<OrderedSlot *>(base);
        __tsan_acquire(self);
        switch (which) {
        case Call:
            self->inner_->call(receiver, args);
            __tsan_release(self->done_.get());
            break;
        case Compare:
            *ret = self->inner_->compare(args);
            break;
        case Destroy:
            self->inner_->destroyIfLastRef();
            delete self;
            return;
        default:
            break;
        }
        __tsan_release(self);
    }

    QtPrivate::QSlotObjectBase *inner_;
    std::shared_ptr<char> done_;
};

// A connection's slot object (the lambda or function given to connect()). Qt counts its
// references: a delivery holds one for the call (QSlotObjectBase::ref() and destroyIfLastRef()),
// and the connection lists that hold it are changed and emptied under the sender's signal-slot
// lock. So its making happens before every call and every comparison, and every call happens
// before its end, on whichever thread drops the last reference: the thread that ends the
// connection, or another that was handling the sender's connections just then (the thread of a
// network manager frees a reply's connections that way when it lets go of the reply). Calls are
// not ordered with one another: two threads calling one slot at once stay visible as a race.
class ConnectedSlot final : public QtPrivate::QSlotObjectBase {
public:
    explicit ConnectedSlot(QtPrivate::QSlotObjectBase *inner) : QSlotObjectBase(&Impl), inner_(inner)
    {
        __tsan_release(&made_);
    }

private:
    static void Impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<ConnectedSlot *>(base);
        __tsan_acquire(&self->made_);
        switch (which) {
        case Call:
            self->inner_->call(receiver, args);
            __tsan_release(&self->used_);
            break;
        case Compare:
            *ret = self->inner_->compare(args);
            break;
        case Destroy:
            __tsan_acquire(&self->used_);
            self->inner_->destroyIfLastRef();
            delete self;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *inner_;
    char made_ = 0;
    char used_ = 0;
};

// A pool task: what the caller did before starting it happens before it runs, and what it did
// happens before a waitForDone() of its pool returns.
class OrderedRunnable final : public QRunnable {
public:
    OrderedRunnable(QRunnable *inner, QThreadPool *pool) : inner_(inner), pool_(pool) { setAutoDelete(true); }
    ~OrderedRunnable() override
    {
        if (inner_ && inner_->autoDelete()) delete inner_;  // cleared from the queue before it ran
    }
    void run() override
    {
        __tsan_acquire(this);
        QRunnable *inner = std::exchange(inner_, nullptr);
        const bool autoDelete = inner->autoDelete();
        inner->run();
        if (autoDelete) delete inner;
        __tsan_release(pool_);
    }
    // tryStart() refused it: the caller keeps the task.
    void Release() { inner_ = nullptr; }

private:
    QRunnable *inner_;
    QThreadPool *const pool_;
};

const char *const kFinishAnnounced = "_vantorel_tsan_finish";

}  // namespace

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    static const auto real = Real<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (!slot) return real(object, slot, type, ret);
    auto done = std::make_shared<char>();
    auto *ordered = new OrderedSlot(slot, done);
    __tsan_release(ordered);
    const bool invoked = real(object, ordered, type, ret);
    if (type == Qt::BlockingQueuedConnection) __tsan_acquire(done.get());
    return invoked;
}

QMetaObject::Connection QObject::connectImpl(const QObject *sender, void **signal, const QObject *receiver,
                                             void **slot, QtPrivate::QSlotObjectBase *slotObject,
                                             Qt::ConnectionType type, const int *types,
                                             const QMetaObject *senderMetaObject)
{
    using Connect = QMetaObject::Connection (*)(const QObject *, void **, const QObject *, void **,
                                                QtPrivate::QSlotObjectBase *, Qt::ConnectionType, const int *,
                                                const QMetaObject *);
    static const auto real =
        Real<Connect>("_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    if (!slotObject || !CalledFromProgram(__builtin_return_address(0)))
        return real(sender, signal, receiver, slot, slotObject, type, types, senderMetaObject);
    return real(sender, signal, receiver, slot, new ConnectedSlot(slotObject), type, types, senderMetaObject);
}

void QThreadPool::start(QRunnable *runnable, int priority)
{
    static const auto real = Real<void (*)(QThreadPool *, QRunnable *, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    if (!runnable) return real(this, runnable, priority);
    auto *ordered = new OrderedRunnable(runnable, this);
    __tsan_release(ordered);
    real(this, ordered, priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    static const auto real = Real<bool (*)(QThreadPool *, QRunnable *)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable) return real(this, runnable);
    auto *ordered = new OrderedRunnable(runnable, this);
    __tsan_release(ordered);
    if (real(this, ordered)) return true;
    ordered->Release();
    delete ordered;
    return false;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    if (!functionToRun) return;
    start(QRunnable::create(std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    if (!functionToRun) return false;
    QRunnable *runnable = QRunnable::create(std::move(functionToRun));
    if (tryStart(runnable)) return true;
    delete runnable;
    return false;
}

bool QThreadPool::waitForDone(int msecs)
{
    static const auto real = Real<bool (*)(QThreadPool *, int)>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = real(this, msecs);
    if (done) __tsan_acquire(this);
    return done;
}

// A thread's end happens before a wait() or isFinished() that sees it ended.
void QThread::start(Priority priority)
{
    static const auto real = Real<void (*)(QThread *, Priority)>("_ZN7QThread5startENS_8PriorityE");
    if (!property(kFinishAnnounced).toBool()) {
        setProperty(kFinishAnnounced, true);
        connect(this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto real = Real<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(this, deadline);
    if (ended) __tsan_acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static const auto real = Real<bool (*)(const QThread *)>("_ZNK7QThread10isFinishedEv");
    const bool finished = real(this);
    if (finished) __tsan_acquire(const_cast<QThread *>(this));
    return finished;
}

bool QRecursiveMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = Real<bool (*)(QRecursiveMutex *, int)>("_ZN15QRecursiveMutex7tryLockEi");
    if (!CalledFromProgram(__builtin_return_address(0))) return real(this, timeout);
    const unsigned flags = __tsan_mutex_write_reentrant | (timeout < 0 ? 0u : unsigned(__tsan_mutex_try_lock));
    __tsan_mutex_pre_lock(this, flags);
    const bool locked = real(this, timeout);
    __tsan_mutex_post_lock(this, flags | (locked ? 0u : unsigned(__tsan_mutex_try_lock_failed)), 0);
    return locked;
}

void QRecursiveMutex::unlock() noexcept
{
    static const auto real = Real<void (*)(QRecursiveMutex *)>("_ZN15QRecursiveMutex6unlockEv");
    if (!CalledFromProgram(__builtin_return_address(0))) return real(this);
    __tsan_mutex_pre_unlock(this, 0);
    real(this);
    __tsan_mutex_post_unlock(this, 0);
}

bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    static const auto real =
        Real<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    if (!CalledFromProgram(__builtin_return_address(0))) return real(this, lockedMutex, deadline);
    MutexReleased(lockedMutex);
    const bool woken = real(this, lockedMutex, deadline);
    MutexTaken(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    static const auto real =
        Real<bool (*)(QWaitCondition *, QMutex *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    if (!CalledFromProgram(__builtin_return_address(0))) return real(this, lockedMutex, time);
    MutexReleased(lockedMutex);
    const bool woken = real(this, lockedMutex, time);
    MutexTaken(lockedMutex);
    return woken;
}

void QSemaphore::release(int n)
{
    static const auto real = Real<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

void QSemaphore::acquire(int n)
{
    static const auto real = Real<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto real = Real<bool (*)(QSemaphore *, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = real(this, n);
    if (acquired) __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static const auto real = Real<bool (*)(QSemaphore *, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = real(this, n, timeout);
    if (acquired) __tsan_acquire(this);
    return acquired;
}

// QProcess starts its child with vfork semantics: clone() with CLONE_VM, the child sharing the
// parent's memory until it runs the program. ThreadSanitizer 12 handles that clone() like a fork,
// and its bookkeeping for the child then lands in the parent, which it ends at its next new
// thread ("starting new threads after multi-threaded fork"). Such a child gets a copy of the
// memory instead, as with fork(); it runs the program all the same.
extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) __THROW
{
    using Clone = int (*)(int (*)(void *), void *, int, void *, pid_t *, void *, pid_t *);
    static const auto next = Real<Clone>("clone");
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    if (flags & CLONE_VFORK) flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
