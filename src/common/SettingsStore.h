#pragma once
// The per-user settings under their value names, typed (whole numbers and texts). On Windows
// the registry key HKEY_CURRENT_USER\Software\Vantorel, elsewhere an INI file in the user's
// configuration folder; a folder given to the constructor always means an INI file there.
// Names compare without regard to case. Password values are handed to the secret store and
// never reach the file.
// Every store on one file shares one copy of its values, read from the file at the first use:
// a write is seen at once by every reader, on any thread, and goes out to the file on a thread of
// its own within about a second (the write-out locks and flushes the file, which can take long),
// and when the last store on the file is dropped, as the program ends.
#include "common/SettingsValues.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class TSecretStore;

class TSettingsStore {
public:
    static constexpr const char *RegistryKey = "HKEY_CURRENT_USER\\Software\\Vantorel";
    static constexpr const char *FileName = "settings.ini";

    // No secret store: passwords are kept for this run only.
    explicit TSettingsStore(std::shared_ptr<TSecretStore> secrets = {}, const QString &folder = {});

    // The program's store: the user's registry key or settings file, passwords in the
    // operating system's credential store.
    static TSettingsStore OpenForUser();

    // The user's configuration folder for the settings file ("Vantorel" inside it).
    static QString DefaultFolder();
    // File path, or the registry key.
    QString Location() const;
    // The folder to give a background task's own store: empty for the registry key.
    QString Folder() const;

    bool KeyExists() const;
    void EnsureKey();

    // The sub-group of this store (for instance "FData"); it shares the file.
    TSettingsStore Group(const QString &name) const;

    bool Exists(const QString &name) const;
    // nullopt when missing, or for an integer, when the stored text is not a whole number.
    std::optional<qint32> ReadInteger(const QString &name) const;
    std::optional<QString> ReadString(const QString &name) const;
    // False when the last write-out of the file failed.
    bool WriteInteger(const QString &name, qint32 value);
    bool WriteString(const QString &name, const QString &value);
    void Remove(const QString &name);

    // Values of the table: a missing value is first written with its default, then read. A
    // missing password is not written; its default is answered.
    void EnsureDefault(const QString &name);
    qint32 Integer(const QString &name);
    QString Text(const QString &name);
    // An integer of the table as Integer answers it, without writing a missing one's default: a
    // look ahead of the reader that writes it in its turn.
    qint32 IntegerOrDefault(const QString &name) const;

    // Fetches every password value from the secret store; until then a password reads as
    // missing. `done` runs at once when all are at hand, else later on the main thread (never
    // when the receiver is gone).
    void LoadSecrets(QObject *receiver, std::function<void()> done);

    // Writes the pending changes out now and waits for the file; false when the backend
    // reported an error. Not for the window's thread: writes go out by themselves.
    bool Sync();

    // Every write reports its name (with the group, "FData\F0"), in order; for tests and logs.
    void SetWriteObserver(std::function<void(const QString &name)> observer);

private:
    friend class TSettingsWriteBatch;
    struct TFileModel;
    struct TBackend;
    struct TGroupTag {};
    TSettingsStore(TGroupTag, std::shared_ptr<TBackend> backend, const QString &group);
    bool IsSecret(const QString &name) const;
    void Observe(const QString &name) const;
    std::optional<QString> ReadSecret(const QString &name) const;

    std::shared_ptr<TBackend> m_backend;
    QString m_group;
};

// Several writes go out together: the file is not written out while a batch is open.
class TSettingsWriteBatch {
public:
    explicit TSettingsWriteBatch(TSettingsStore &store);
    ~TSettingsWriteBatch();
    TSettingsWriteBatch(const TSettingsWriteBatch &) = delete;
    TSettingsWriteBatch &operator=(const TSettingsWriteBatch &) = delete;
    // Ends the batch now; false when the last write-out of the file failed.
    bool Finish();

private:
    TSettingsStore &m_store;
    bool m_open = true;
};

}  // namespace vantorel
