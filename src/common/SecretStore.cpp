/*
 * Keeps secrets in a lower-cased session map, and for the keychain store mirrors writes and
 * removals to the credential store in the background while Load fetches names into that same map.
 * Every credential job is posted to one program-wide job thread, where StartJob lets only the
 * first of the job's answer and its time-out through. The store and its jobs share one TShared
 * under its mutex: the cache, the names known absent, a flag that turns false on the first
 * failure, and a count of writes in flight that the destructor waits on.
 */
#include "common/SecretStore.h"

#include "common/MainThread.h"
#include "common/SettingsValues.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <qt6keychain/keychain.h>

namespace vantorel {

namespace {

// How long a closing store waits for its writes still in flight.
constexpr int kCloseBoundMs = 500;

// Failed covers an error answer and a time-out alike; either turns the keychain store to
// memory-only for the rest of the run.
enum class TOutcome { Ok, NotFound, Failed };
enum class TJobKind { Read, Write, Delete };

}  // namespace

std::optional<QString> TMemorySecretStore::Read(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // Lower-casing here and in Write and Remove makes names compare without regard to case: "Pass"
    // and "PASS" hit one entry.
    const auto it = m_values.constFind(name.toLower());
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void TMemorySecretStore::Write(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(name.toLower(), value);
}

void TMemorySecretStore::Remove(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(name.toLower());
}

// Everything is in the map already, so the completion runs at once on the caller's thread,
// whatever the receiver.
void TMemorySecretStore::Load(const QStringList &, QObject *, std::function<void()> done)
{
    done();
}

struct TKeychainSecretStore::TShared {
    TShared(int timeout, const QString &serviceName) : timeoutMs(timeout), service(serviceName) {}
    const int timeoutMs;
    const QString service;
    QMutex mutex;
    QWaitCondition writesDone;
    bool backendUp = true;
    int writesInFlight = 0;
    QHash<QString, QString> cache;  // by lower-case name; the session copy of every secret
    QSet<QString> missing;          // names the credential store answered "not found" for

    // A read's answer; a value written or removed meanwhile is newer and stays.
    void Answered(const QString &name, TOutcome outcome, const QString &value)
    {
        QMutexLocker lock(&mutex);
        const QString lower = name.toLower();
        if (outcome == TOutcome::Failed)
            backendUp = false;
        // Write fills the cache and Remove fills missing at once, so a late read answer cannot
        // overwrite them, and a second answer for a name is dropped the same way; a failure above
        // still counts.
        if (cache.contains(lower) || missing.contains(lower))
            return;
        if (outcome == TOutcome::Ok)
            cache.insert(lower, value);
        else if (outcome == TOutcome::NotFound)
            missing.insert(lower);
    }
};

// The credential store's jobs run here, on one thread for the whole program: QtKeychain queues
// every job of the process behind the one running, in the thread it first saw.
class TKeychainSecretStore::TJobThread final : public QThread {
public:
    // Created on the first job, its thread started in the constructor, and stopped only when
    // static objects are destroyed at exit.
    static TJobThread &Instance()
    {
        static TJobThread thread;
        return thread;
    }
    ~TJobThread() override
    {
        quit();
        wait();
    }
    void Post(std::function<void()> call)
    {
        // Queued to the worker, so the call runs on the job thread and the jobs it creates belong
        // to that thread.
        QMetaObject::invokeMethod(worker_, std::move(call), Qt::QueuedConnection);
    }
    QObject *Worker() const { return worker_; }

protected:
    void run() override
    {
        exec();
        delete worker_;  // with the jobs still in it, on their own thread
        worker_ = nullptr;
    }

private:
    TJobThread() : worker_(new QObject)
    {
        // The worker moves to the job thread before start, so every job parented to it and every
        // timer it gets is driven by that thread's event loop.
        worker_->moveToThread(this);
        start();
    }
    QObject *worker_;
};

namespace {

// Starts one job on the job thread; `done` runs there once, with the answer or a time-out.
void StartJob(QObject *worker, const QString &service, int timeoutMs, TJobKind kind, const QString &key,
              const QString &value, std::function<void(TOutcome, const QString &)> done)
{
    QKeychain::Job *job = nullptr;
    switch (kind) {
    case TJobKind::Read:
        job = new QKeychain::ReadPasswordJob(service, worker);
        break;
    case TJobKind::Write: {
        auto *write = new QKeychain::WritePasswordJob(service, worker);
        write->setTextData(value);
        job = write;
        break;
    }
    case TJobKind::Delete:
        job = new QKeychain::DeletePasswordJob(service, worker);
        break;
    }
    // An auto-deleting job frees itself once finished, so nothing keeps a pointer to it.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never a plain-text copy
    job->setKey(key);

    // Finish and time-out both answer on the job thread, so a plain shared bool lets only the
    // first reach done; a job finishing after its time-out already answered Failed is ignored.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](TOutcome outcome, const QString &data) {
        if (*answered)
            return;
        *answered = true;
        done(outcome, data);
    };
    QObject::connect(job, &QKeychain::Job::finished, worker, [answer, kind](QKeychain::Job *finished) {
        QString data;
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            data = read->textData();
        switch (finished->error()) {
        case QKeychain::NoError:
            answer(TOutcome::Ok, data);
            return;
        case QKeychain::EntryNotFound:
            answer(TOutcome::NotFound, {});
            return;
        // For a delete, an entry that could not be deleted counts as absent, not as a service
        // failure.
        case QKeychain::CouldNotDeleteEntry:
            answer(kind == TJobKind::Delete ? TOutcome::NotFound : TOutcome::Failed, {});
            return;
        default:
            answer(TOutcome::Failed, {});
            return;
        }
    });
    // With the default 15000 ms, a job unanswered 15 s after it starts answers Failed and the
    // service is taken as down.
    QTimer::singleShot(timeoutMs, worker, [answer] { answer(TOutcome::Failed, {}); });
    job->start();
}

// A write or delete; the store counts it until the credential store has answered.
void Submit(const std::shared_ptr<TKeychainSecretStore::TShared> &shared, TJobKind kind, const QString &key,
            const QString &value)
{
    TKeychainSecretStore::TJobThread &thread = TKeychainSecretStore::TJobThread::Instance();
    // Capturing the shared state rather than the store keeps it alive for jobs still running after
    // the store is gone.
    thread.Post([&thread, shared, kind, key, value] {
        StartJob(thread.Worker(), shared->service, shared->timeoutMs, kind, key, value,
                 [shared](TOutcome outcome, const QString &) {
                     QMutexLocker lock(&shared->mutex);
                     if (outcome == TOutcome::Failed)
                         shared->backendUp = false;
                     // The wake lets a closing store's wait see the lowered count at once.
                     --shared->writesInFlight;
                     shared->writesDone.wakeAll();
                 });
    });
}

}  // namespace

TKeychainSecretStore::TKeychainSecretStore(int timeoutMs, const QString &service)
    : m_shared(std::make_shared<TShared>(timeoutMs, service))
{
}

TKeychainSecretStore::~TKeychainSecretStore()
{
    // Waits on writesDone, signalled by each answered write or delete, until none is in flight or
    // 500 ms have passed; writes still unanswered then are not waited for.
    QMutexLocker lock(&m_shared->mutex);
    const QDeadlineTimer deadline(kCloseBoundMs);
    while (m_shared->writesInFlight > 0 && !deadline.hasExpired())
        m_shared->writesDone.wait(&m_shared->mutex, deadline);
}

bool TKeychainSecretStore::IsPersistent() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->backendUp;
}

std::optional<QString> TKeychainSecretStore::Read(const QString &name)
{
    QMutexLocker lock(&m_shared->mutex);
    // Only the session copy is consulted: a name not yet loaded and a name known absent both give
    // nullopt.
    const auto it = m_shared->cache.constFind(name.toLower());
    if (it == m_shared->cache.constEnd())
        return std::nullopt;
    return *it;
}

void TKeychainSecretStore::Load(const QStringList &names, QObject *receiver, std::function<void()> done)
{
    QStringList wanted;
    {
        QMutexLocker lock(&m_shared->mutex);
        for (const QString &name : names) {
            const QString lower = name.toLower();
            // Once the service is down nothing is wanted, so done runs at once and reads answer
            // only what the session holds.
            if (m_shared->backendUp && !m_shared->cache.contains(lower) && !m_shared->missing.contains(lower))
                wanted.append(name);
        }
    }
    if (wanted.isEmpty()) {
        done();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {  // no event loop for the jobs: secrets last for the session
        QMutexLocker lock(&m_shared->mutex);
        m_shared->backendUp = false;
        lock.unlock();
        done();
        return;
    }
    TJobThread &thread = TJobThread::Instance();
    thread.Post([&thread, shared = m_shared, wanted, target = QPointer<QObject>(receiver), done = std::move(done)] {
        // Counts answers still due, touched only on the job thread: with three names, the third
        // answer brings it to 0 and only then is done posted.
        auto remaining = std::make_shared<qsizetype>(wanted.size());
        for (const QString &name : wanted) {
            StartJob(thread.Worker(), shared->service, shared->timeoutMs, TJobKind::Read, CanonicalValueName(name), {},
                     [shared, name, remaining, target, done](TOutcome outcome, const QString &value) {
                         shared->Answered(name, outcome, value);
                         // PostToReceiver runs done on the main thread and drops it when the
                         // receiver is gone by then.
                         if (--*remaining == 0)
                             PostToReceiver(target, [done](QObject *) { done(); });
                     });
        }
    });
}

void TKeychainSecretStore::Write(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_shared->mutex);
    const QString lower = name.toLower();
    // The session copy changes first, so a Read right after gets the new value whatever the
    // credential store does later.
    m_shared->cache.insert(lower, value);
    m_shared->missing.remove(lower);
    if (!m_shared->backendUp || !QCoreApplication::instance())
        return;
    // Counted before the lock is released, so a destructor starting now already waits for this
    // write.
    ++m_shared->writesInFlight;
    lock.unlock();
    Submit(m_shared, TJobKind::Write, CanonicalValueName(name), value);
}

void TKeychainSecretStore::Remove(const QString &name)
{
    QMutexLocker lock(&m_shared->mutex);
    const QString lower = name.toLower();
    m_shared->cache.remove(lower);
    // Marking the name missing keeps a later Load from fetching it and makes a read answer still
    // in flight be ignored.
    m_shared->missing.insert(lower);
    if (!m_shared->backendUp || !QCoreApplication::instance())
        return;
    ++m_shared->writesInFlight;
    lock.unlock();
    Submit(m_shared, TJobKind::Delete, CanonicalValueName(name), {});
}

}  // namespace vantorel
