#include "common/SecretStore.h"

#include "common/SettingsValues.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace vantorel {

std::optional<QString> TMemorySecretStore::Read(const QString &name)
{
    QMutexLocker lock(&m_mutex);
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

TKeychainSecretStore::TKeychainSecretStore(int timeoutMs, const QString &service)
    : m_timeoutMs(timeoutMs), m_service(service)
{
}

std::optional<QString> TKeychainSecretStore::Read(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    const QString lower = name.toLower();
    if (const auto it = m_cache.constFind(lower); it != m_cache.constEnd())
        return *it;
    if (!m_backendUp.load() || m_missing.contains(lower))
        return std::nullopt;
    QString value;
    switch (Run(TJobKind::Read, CanonicalValueName(name), {}, &value)) {
    case TOutcome::Ok:
        m_cache.insert(lower, value);
        return value;
    case TOutcome::NotFound:
        m_missing.insert(lower, true);
        return std::nullopt;
    case TOutcome::Failed:
        break;
    }
    return std::nullopt;
}

void TKeychainSecretStore::Write(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    const QString lower = name.toLower();
    m_cache.insert(lower, value);
    m_missing.remove(lower);
    if (m_backendUp.load())
        Run(TJobKind::Write, CanonicalValueName(name), value, nullptr);
}

void TKeychainSecretStore::Remove(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    const QString lower = name.toLower();
    m_cache.remove(lower);
    m_missing.insert(lower, true);
    if (m_backendUp.load())
        Run(TJobKind::Delete, CanonicalValueName(name), {}, nullptr);
}

TKeychainSecretStore::TOutcome TKeychainSecretStore::Run(TJobKind kind, const QString &key,
                                                         const QString &value, QString *readValue)
{
    // Jobs need a running Qt event dispatcher in this thread.
    if (!QCoreApplication::instance() || !QThread::currentThread()->eventDispatcher()) {
        m_backendUp.store(false);
        return TOutcome::Failed;
    }

    // The job may outlive this call when it times out; it then reports into this shared state.
    struct TState {
        bool done = false;
        QKeychain::Error error = QKeychain::NoError;
        QString data;
    };
    auto state = std::make_shared<TState>();

    QKeychain::Job *job = nullptr;
    switch (kind) {
    case TJobKind::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case TJobKind::Write: {
        auto *write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(value);
        job = write;
        break;
    }
    case TJobKind::Delete:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never a plain-text copy
    job->setKey(key);

    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [state, loopGuard](QKeychain::Job *finished) {
        state->done = true;
        state->error = finished->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            state->data = read->textData();
        if (loopGuard)
            loopGuard->quit();
    });
    QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!state->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!state->done) {
        m_backendUp.store(false);
        return TOutcome::Failed;
    }
    switch (state->error) {
    case QKeychain::NoError:
        if (readValue)
            *readValue = state->data;
        return TOutcome::Ok;
    case QKeychain::EntryNotFound:
        return TOutcome::NotFound;
    case QKeychain::CouldNotDeleteEntry:
        if (kind == TJobKind::Delete)
            return TOutcome::NotFound;
        [[fallthrough]];
    default:
        m_backendUp.store(false);
        return TOutcome::Failed;
    }
}

}  // namespace vantorel
