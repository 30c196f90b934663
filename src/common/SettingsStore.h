#pragma once
// The per-user settings under their value names, typed (whole numbers and texts). On Windows
// the registry key HKEY_CURRENT_USER\Software\Vantorel, elsewhere an INI file in the user's
// configuration folder; a folder given to the constructor always means an INI file there.
// Names compare without regard to case. Password values are handed to the secret store and
// never reach the file. A store object (and its groups) belongs to the thread that made it; a
// background task opens a store of its own on the same folder.
#include "common/SettingsValues.h"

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
    // False when the backend reported an error.
    bool WriteInteger(const QString &name, qint32 value);
    bool WriteString(const QString &name, const QString &value);
    void Remove(const QString &name);

    // Values of the table: a missing value is first written with its default, then read. A
    // missing password is not written; its default is answered.
    void EnsureDefault(const QString &name);
    qint32 Integer(const QString &name);
    QString Text(const QString &name);

    // Writes the pending changes out; false when the backend reported an error.
    bool Sync();

    // Every write reports its name (with the group, "FData\F0"), in order; for tests and logs.
    void SetWriteObserver(std::function<void(const QString &name)> observer);

private:
    friend class TSettingsWriteBatch;
    struct TBackend;
    bool Flush() const;  // writes out unless a batch is open
    struct TGroupTag {};
    TSettingsStore(TGroupTag, std::shared_ptr<TBackend> backend, const QString &group);
    bool IsSecret(const QString &name) const;
    std::optional<QString> ReadSecret(const QString &name) const;

    std::shared_ptr<TBackend> m_backend;
    QString m_group;
};

// Several writes go out together: the file is written once when the outermost batch ends
// instead of once per value (each write of the file is a synchronous disk flush).
class TSettingsWriteBatch {
public:
    explicit TSettingsWriteBatch(TSettingsStore &store);
    ~TSettingsWriteBatch();
    TSettingsWriteBatch(const TSettingsWriteBatch &) = delete;
    TSettingsWriteBatch &operator=(const TSettingsWriteBatch &) = delete;
    // Ends the batch now; false when the backend reported an error.
    bool Finish();

private:
    TSettingsStore &m_store;
    bool m_open = true;
};

}  // namespace vantorel
