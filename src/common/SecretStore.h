#pragma once
// Passwords at rest. They never go into the settings file: the operating system's credential
// store keeps them, and where there is none they last for the running session only, so the
// user types them again next time.
#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <atomic>
#include <optional>

namespace vantorel {

class TSecretStore {
public:
    virtual ~TSecretStore() = default;
    // nullopt when nothing is stored under the name. Names compare without regard to case.
    virtual std::optional<QString> Read(const QString &name) = 0;
    virtual void Write(const QString &name, const QString &value) = 0;
    virtual void Remove(const QString &name) = 0;
    // False while secrets last for this run only.
    virtual bool IsPersistent() const = 0;
};

// Secrets for one run: the test double, and what the keychain store falls back to.
class TMemorySecretStore final : public TSecretStore {
public:
    std::optional<QString> Read(const QString &name) override;
    void Write(const QString &name, const QString &value) override;
    void Remove(const QString &name) override;
    bool IsPersistent() const override { return false; }

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;  // by lower-case name
};

// The operating system's credential store through QtKeychain: service "Vantorel", one entry per
// value name. Its jobs are asynchronous; each runs under a time limit so a missing or stuck
// credential service cannot hang the caller. After the first failure of the service every
// secret stays in memory for the rest of the run.
class TKeychainSecretStore final : public TSecretStore {
public:
    static constexpr const char *Service = "Vantorel";

    explicit TKeychainSecretStore(int timeoutMs = 15000, const QString &service = QString::fromLatin1(Service));

    std::optional<QString> Read(const QString &name) override;
    void Write(const QString &name, const QString &value) override;
    void Remove(const QString &name) override;
    bool IsPersistent() const override { return m_backendUp.load(); }

private:
    enum class TOutcome { Ok, NotFound, Failed };
    enum class TJobKind { Read, Write, Delete };
    TOutcome Run(TJobKind kind, const QString &key, const QString &value, QString *readValue);

    const int m_timeoutMs;
    const QString m_service;
    std::atomic<bool> m_backendUp{true};
    // Guards the cache. Recursive: a handler run by the job's local event loop may ask again.
    QRecursiveMutex m_mutex;
    QHash<QString, QString> m_cache;  // by lower-case name; the session copy of every secret
    QHash<QString, bool> m_missing;   // names the credential store answered "not found" for
};

}  // namespace vantorel
