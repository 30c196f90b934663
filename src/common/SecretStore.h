#pragma once
// Passwords at rest. They never go into the settings file: the operating system's credential
// store keeps them, and where there is none they last for the running session only, so the
// user types them again next time. Nothing here waits for the credential store: reads answer
// what is at hand, a load answers through a completion.
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class TSecretStore {
public:
    virtual ~TSecretStore() = default;
    // What is at hand: nullopt when nothing is stored under the name, or while it has not been
    // loaded. Names compare without regard to case.
    virtual std::optional<QString> Read(const QString &name) = 0;
    // Kept at once; the credential store is written in the background.
    virtual void Write(const QString &name, const QString &value) = 0;
    virtual void Remove(const QString &name) = 0;
    // False while secrets last for this run only.
    virtual bool IsPersistent() const = 0;
    // Fetches the names so that Read answers them. `done` runs at once when every name is at
    // hand, else later on the main thread once each has been answered or the credential store
    // gave up; never when the receiver is gone.
    virtual void Load(const QStringList &names, QObject *receiver, std::function<void()> done) = 0;
};

// Secrets for one run: the test double, and what the keychain store falls back to.
class TMemorySecretStore final : public TSecretStore {
public:
    std::optional<QString> Read(const QString &name) override;
    void Write(const QString &name, const QString &value) override;
    void Remove(const QString &name) override;
    bool IsPersistent() const override { return false; }
    void Load(const QStringList &names, QObject *receiver, std::function<void()> done) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;  // by lower-case name
};

// The operating system's credential store through QtKeychain: service "Vantorel", one entry per
// value name. Its jobs run on a thread of the store's own, each under a time limit so a missing
// or stuck credential service cannot hold anything up. After the first failure of the service
// every secret stays in memory for the rest of the run.
class TKeychainSecretStore final : public TSecretStore {
public:
    static constexpr const char *Service = "Vantorel";

    explicit TKeychainSecretStore(int timeoutMs = 15000, const QString &service = QString::fromLatin1(Service));
    // Writes still in flight get a short time to finish; reads in flight are dropped.
    ~TKeychainSecretStore() override;

    std::optional<QString> Read(const QString &name) override;
    void Write(const QString &name, const QString &value) override;
    void Remove(const QString &name) override;
    bool IsPersistent() const override;
    void Load(const QStringList &names, QObject *receiver, std::function<void()> done) override;

    // The state the jobs in flight share with the store, and the thread they run on.
    struct TShared;
    class TJobThread;

private:
    std::shared_ptr<TShared> m_shared;
};

}  // namespace vantorel
