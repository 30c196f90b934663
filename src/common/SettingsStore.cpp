/*
 * Holds every value of a settings file, or of the registry key on Windows, in one shared map per
 * location, so reads never touch the disk and writes land in the map at once. Each write records a
 * pending change and arms a flush thread, which writes the changes out 500 ms later in one go and
 * then rereads the file to take up other programs' changes. Stores made by Group share one
 * backend; top-level secret names go to the secret store, and a clear-text copy found in the file
 * moves there on first read. An open write batch holds write-outs back.
 */
#include "common/SettingsStore.h"

#include "common/NumFmt.h"
#include "common/SecretStore.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRecursiveMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <limits>

namespace vantorel {

namespace {

// How long a write waits before the file is written out, so that a burst of writes goes in one.
constexpr int kFlushDelayMs = 500;

// The file itself. Only a write-out touches it, under its lock; its own write-out is turned off,
// as that would run on whichever thread the event loop of its owner is.
class TDiskSettings final : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent *event) override
    {
        // Answering UpdateRequest here without passing it on keeps QSettings from writing itself
        // out; only Flush syncs the file.
        return event->type() == QEvent::UpdateRequest || QSettings::event(event);
    }
};

// Runs the write-out a while after it was first asked for, on its own thread.
class TFlushThread final : public QThread {
public:
    explicit TFlushThread(std::function<void()> flush) : flush_(std::move(flush))
    {
        // Single-shot: one write-out per Arm, 500 ms after the first write of a burst; later
        // writes in between only add to pending and go out with it.
        timer_.setSingleShot(true);
        timer_.setInterval(kFlushDelayMs);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            // Cleared before the flush runs, so a write made during the write-out arms a new one
            // instead of staying pending.
            armed_.store(false);
            flush_();
        });
        // Moved to the flush thread, so its time-out, and with it Flush, runs there.
        timer_.moveToThread(this);
    }
    ~TFlushThread() override
    {
        quit();
        wait();
    }
    // Any thread; a write-out already waiting takes the new changes along.
    void Arm()
    {
        // Only the first call after a write-out goes on; start() on a running thread has no
        // effect, so the thread starts once.
        if (armed_.exchange(true))
            return;
        start();
        QMetaObject::invokeMethod(&timer_, [this] { timer_.start(); }, Qt::QueuedConnection);
    }

protected:
    void run() override
    {
        exec();
        // The timer belongs to this thread, so it is stopped here once the loop ends.
        timer_.stop();
    }

private:
    std::function<void()> flush_;
    std::atomic<bool> armed_{false};
    QTimer timer_;
};

QString FullKey(const QString &group, const QString &key)
{
    // Group "Charts" and key "Type" give "Charts/Type"; an empty group gives the key itself.
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

}  // namespace

// The values of one file (or the registry key) and their way to the disk.
struct TSettingsStore::TFileModel {
    TFileModel(const QString &path, bool file) : location(path), isFile(file) {}
    ~TFileModel()
    {
        // The flush thread is stopped first, so no timed write-out runs beside this last one,
        // which writes what is still pending on the destroying thread.
        flusher.reset();
        Flush();
    }

    const QString location;  // the file, or the registry key
    const bool isFile;

    QRecursiveMutex mutex;  // guards what follows up to the disk
    bool loaded = false;
    bool exists = false;
    int batchDepth = 0;
    // Result of the latest write-out; writes report this, as their own has not happened yet.
    bool lastFlushOk = true;
    QMap<QString, QVariant> values;                  // by full key, in its stored spelling
    QMap<QString, std::optional<QVariant>> pending;  // not yet written out; nullopt: removed

    QMutex flushMutex;  // one write-out at a time, in order; taken before `mutex`, never inside it
    QMutex diskMutex;   // taken inside `mutex` at the first use only, never the other way round
    std::unique_ptr<TDiskSettings> disk;
    std::unique_ptr<TFlushThread> flusher = std::make_unique<TFlushThread>([this] { Flush(); });

    // Callers hold `mutex`.
    void EnsureLoaded()
    {
        // The file is read once per model; afterwards the map is the only source until a write-out
        // rereads it.
        if (loaded)
            return;
        QMutexLocker diskLock(&diskMutex);
        disk = isFile ? std::make_unique<TDiskSettings>(location, QSettings::IniFormat)
                      : std::make_unique<TDiskSettings>(location, QSettings::NativeFormat);
        // Moved to the flush thread, where its deferred events arrive and are dropped by
        // TDiskSettings; every access goes through diskMutex.
        disk->moveToThread(flusher.get());
        const QStringList keys = disk->allKeys();
        for (const QString &key : keys)
            values.insert(key, disk->value(key));
        // A registry key exists only when it holds a value; a file exists by its presence, even
        // empty.
        exists = isFile ? QFileInfo::exists(location) : !keys.isEmpty();
        loaded = true;
    }

    // The stored spelling of a name when one exists (the registry keeps the first spelling),
    // else the table's spelling. Callers hold `mutex`.
    QString ResolveKey(const QString &group, const QString &name)
    {
        EnsureLoaded();
        const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            const QString &key = it.key();
            // Only direct children of the group match: with group "A", "A/Name" does, "A/B/Name"
            // and "Name" do not.
            if (!key.startsWith(prefix) || key.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
                continue;
            // "estyle" finds a stored "EStyle", so writes go back to that spelling instead of
            // adding a second key.
            if (QStringView(key).mid(prefix.size()).compare(name, Qt::CaseInsensitive) == 0)
                return key;
        }
        return prefix + CanonicalValueName(name);
    }

    void Set(const QString &key, const QVariant &value)
    {
        QMutexLocker lock(&mutex);
        values.insert(key, value);
        pending.insert(key, value);
        // A write makes the location exist, so KeyExists turns true before anything reaches the
        // disk.
        exists = true;
        flusher->Arm();
    }

    void Unset(const QString &key)
    {
        QMutexLocker lock(&mutex);
        // Removing a key not held records nothing and arms no write-out.
        if (!values.remove(key))
            return;
        pending.insert(key, std::nullopt);
        flusher->Arm();
    }

    bool LastFlushOk()
    {
        QMutexLocker lock(&mutex);
        return lastFlushOk;
    }

    // Writes the pending changes out and takes up what other programs wrote meanwhile.
    bool Flush()
    {
        // Orders write-outs: a timed one and one from Sync or the destructor never interleave.
        QMutexLocker flushLock(&flushMutex);
        QMap<QString, std::optional<QVariant>> changes;
        {
            QMutexLocker lock(&mutex);
            // Before the first load there is no file object; inside a batch the changes stay
            // pending and the batch's end arms the write-out.
            if (!loaded || batchDepth > 0)
                return lastFlushOk;
            // Taken out under the lock, so writes go on into a fresh pending map while the disk is
            // busy.
            changes.swap(pending);
        }
        bool ok = true;
        QMap<QString, QVariant> onDisk;
        {
            QMutexLocker diskLock(&diskMutex);
            // The folder is created only when there is something to write.
            if (isFile && !changes.isEmpty())
                QDir().mkpath(QFileInfo(location).absolutePath());
            for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
                if (it.value())
                    disk->setValue(it.key(), *it.value());
                else
                    disk->remove(it.key());
            }
            disk->sync();
            ok = disk->status() == QSettings::NoError;
            if (ok) {
                // Reread after the sync, so the map takes up keys other programs added or changed.
                for (const QString &key : disk->allKeys())
                    onDisk.insert(key, disk->value(key));
            }
        }
        QMutexLocker lock(&mutex);
        lastFlushOk = ok;
        // A failed write-out keeps its changes in the file object for the next one.
        if (ok) {
            // Writes made during this write-out are still pending; laying them over the reread
            // values keeps them visible until the next write-out takes them.
            for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
                if (it.value())
                    onDisk.insert(it.key(), *it.value());
                else
                    onDisk.remove(it.key());
            }
            // On failure the map stays as it was, so reads still see every value written.
            values.swap(onDisk);
        }
        return ok;
    }

    // One model per file in the process, so that every store on it sees every write.
    static std::shared_ptr<TFileModel> Open(const QString &location, bool isFile)
    {
        static QMutex openMutex;
        static QHash<QString, std::weak_ptr<TFileModel>> open;
        QMutexLocker lock(&openMutex);
        // Held weakly: a model lives while any store uses it, and an expired entry is replaced by
        // a fresh model that rereads the file.
        if (std::shared_ptr<TFileModel> model = open.value(location).lock())
            return model;
        auto model = std::make_shared<TFileModel>(location, isFile);
        open.insert(location, model);
        return model;
    }
};

struct TSettingsStore::TBackend {
    std::shared_ptr<TFileModel> file;
    QString folder;
    std::shared_ptr<TSecretStore> secrets;
    // Shared by every group store of this backend, under observerMutex.
    std::function<void(const QString &)> observer;
    QMutex observerMutex;
};

TSettingsStore::TSettingsStore(std::shared_ptr<TSecretStore> secrets, const QString &folder)
    : m_backend(std::make_shared<TBackend>())
{
    // Without a secret store given, secrets last for the session in memory.
    m_backend->secrets = secrets ? std::move(secrets) : std::make_shared<TMemorySecretStore>();
#ifdef Q_OS_WIN
    // On Windows an empty folder means the registry key; a given folder uses an ini file there.
    if (folder.isEmpty()) {
        m_backend->file = TFileModel::Open(QString::fromLatin1(RegistryKey), false);
        return;
    }
#endif
    m_backend->folder = folder.isEmpty() ? DefaultFolder() : folder;
    // Cleaned, so two spellings of one folder open one model.
    m_backend->file = TFileModel::Open(
        QDir::cleanPath(QDir(m_backend->folder).absoluteFilePath(QString::fromLatin1(FileName))), true);
}

TSettingsStore::TSettingsStore(TGroupTag, std::shared_ptr<TBackend> backend, const QString &group)
    : m_backend(std::move(backend)), m_group(group)
{
}

TSettingsStore TSettingsStore::OpenForUser()
{
    return TSettingsStore(std::make_shared<TKeychainSecretStore>());
}

QString TSettingsStore::DefaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Vantorel"));
}

QString TSettingsStore::Location() const
{
    return m_backend->file->location;
}

QString TSettingsStore::Folder() const
{
    // Empty for the registry, which has no folder.
    return m_backend->file->isFile ? m_backend->folder : QString();
}

bool TSettingsStore::KeyExists() const
{
    TFileModel &file = *m_backend->file;
    QMutexLocker lock(&file.mutex);
    file.EnsureLoaded();
    return file.exists;
}

void TSettingsStore::EnsureKey()
{
    TFileModel &file = *m_backend->file;
    QMutexLocker lock(&file.mutex);
    file.EnsureLoaded();
    if (!file.exists) {
        file.exists = true;
        // Only the flag is set and a write-out armed; no value is added.
        file.flusher->Arm();
    }
}

TSettingsStore TSettingsStore::Group(const QString &name) const
{
    // The new store shares this backend, so its writes reach the same file model, secret store and
    // observer; nested groups join with "/".
    return TSettingsStore(TGroupTag{}, m_backend, FullKey(m_group, name));
}

bool TSettingsStore::IsSecret(const QString &name) const
{
    // Only top-level names can be secret: inside a group such a name is stored in the file like
    // any other.
    return m_group.isEmpty() && IsSecretValue(name);
}

void TSettingsStore::LoadSecrets(QObject *receiver, std::function<void()> done)
{
    QStringList names;
    // Every table entry marked secret is asked for, whether or not it was ever written.
    for (const TSettingsValue &value : SettingsValueTable()) {
        if (value.secret)
            names.append(value.Name());
    }
    m_backend->secrets->Load(names, receiver, std::move(done));
}

std::optional<QString> TSettingsStore::ReadSecret(const QString &name) const
{
    if (auto secret = m_backend->secrets->Read(name))
        return secret;
    // A password found in clear text (left by an older installation) moves to the secret store.
    TFileModel &file = *m_backend->file;
    QMutexLocker lock(&file.mutex);
    const QString key = file.ResolveKey(m_group, name);
    const auto it = file.values.constFind(key);
    if (it == file.values.constEnd())
        return std::nullopt;
    const QString plain = it->toString();
    // Written to the secret store and unset in the file, so the clear text leaves the disk at the
    // next write-out and later reads find the secret store's copy.
    m_backend->secrets->Write(name, plain);
    file.Unset(key);
    return plain;
}

bool TSettingsStore::Exists(const QString &name) const
{
    // For a secret this can move a clear-text copy out of the file as a side effect.
    if (IsSecret(name))
        return ReadSecret(name).has_value();
    TFileModel &file = *m_backend->file;
    QMutexLocker lock(&file.mutex);
    return file.values.contains(file.ResolveKey(m_group, name));
}

std::optional<QString> TSettingsStore::ReadString(const QString &name) const
{
    if (IsSecret(name))
        return ReadSecret(name);
    TFileModel &file = *m_backend->file;
    QMutexLocker lock(&file.mutex);
    const auto it = file.values.constFind(file.ResolveKey(m_group, name));
    if (it == file.values.constEnd())
        return std::nullopt;
    return it->toString();
}

std::optional<qint32> TSettingsStore::ReadInteger(const QString &name) const
{
    const std::optional<QString> text = ReadString(name);
    if (!text)
        return std::nullopt;
    const std::optional<qint64> number = NumFmt::ParseInt(*text);
    // Only sign and digits within qint32 pass: " 42 " gives 42, "4.5" and "3000000000" give
    // nullopt.
    if (!number || *number < std::numeric_limits<qint32>::min() || *number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*number);
}

bool TSettingsStore::WriteString(const QString &name, const QString &value)
{
    if (IsSecret(name)) {
        m_backend->secrets->Write(name, value);
    } else {
        TFileModel &file = *m_backend->file;
        QMutexLocker lock(&file.mutex);
        file.Set(file.ResolveKey(m_group, name), value);
    }
    Observe(name);
    // Reports the latest write-out, not this write, which reaches the disk with the next one.
    return m_backend->file->LastFlushOk();
}

bool TSettingsStore::WriteInteger(const QString &name, qint32 value)
{
    if (IsSecret(name))
        return WriteString(name, QString::number(value));
    {
        TFileModel &file = *m_backend->file;
        QMutexLocker lock(&file.mutex);
        file.Set(file.ResolveKey(m_group, name), value);
    }
    Observe(name);
    return m_backend->file->LastFlushOk();
}

void TSettingsStore::Remove(const QString &name)
{
    // Also removed from the file, so a clear-text copy cannot bring the secret back through
    // ReadSecret.
    if (IsSecret(name))
        m_backend->secrets->Remove(name);
    TFileModel &file = *m_backend->file;
    QMutexLocker lock(&file.mutex);
    file.Unset(file.ResolveKey(m_group, name));
}

void TSettingsStore::EnsureDefault(const QString &name)
{
    const TSettingsValue *value = FindSettingsValue(name);
    // Secrets and values without a table default are never filled in.
    if (!value || !value->hasDefault || value->secret)
        return;
    // The recursive lock is held across the check and the write so no other thread writes the name
    // in between; Exists and the writes take it again inside.
    QMutexLocker lock(&m_backend->file->mutex);
    if (Exists(name))
        return;
    if (value->type == TValueType::Integer)
        WriteInteger(value->Name(), value->intDefault);
    else
        WriteString(value->Name(), value->TextDefault());
}

qint32 TSettingsStore::Integer(const QString &name)
{
    EnsureDefault(name);
    return IntegerOrDefault(name);
}

qint32 TSettingsStore::IntegerOrDefault(const QString &name) const
{
    // An unreadable stored value falls back like a missing one: "abc" under a value whose default
    // is 16 gives 16; a name outside the table gives 0.
    if (const std::optional<qint32> stored = ReadInteger(name))
        return *stored;
    const TSettingsValue *value = FindSettingsValue(name);
    return value ? value->intDefault : 0;
}

QString TSettingsStore::Text(const QString &name)
{
    EnsureDefault(name);
    if (std::optional<QString> stored = ReadString(name))
        return *stored;
    const TSettingsValue *value = FindSettingsValue(name);
    return value ? value->TextDefault() : QString();
}

// Writes out now on the calling thread; inside a batch it writes nothing and returns the last
// result.
bool TSettingsStore::Sync()
{
    return m_backend->file->Flush();
}

void TSettingsStore::Observe(const QString &name) const
{
    QMutexLocker lock(&m_backend->observerMutex);
    if (m_backend->observer)
        m_backend->observer(FullKey(m_group, CanonicalValueName(name)).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

TSettingsWriteBatch::TSettingsWriteBatch(TSettingsStore &store) : m_store(store)
{
    QMutexLocker lock(&m_store.m_backend->file->mutex);
    // While any batch is open Flush leaves pending alone, so the batch's writes go out together.
    ++m_store.m_backend->file->batchDepth;
}

TSettingsWriteBatch::~TSettingsWriteBatch()
{
    Finish();
}

bool TSettingsWriteBatch::Finish()
{
    // Finish may be called early; the destructor's call then does nothing.
    if (!m_open)
        return true;
    m_open = false;
    TSettingsStore::TFileModel &file = *m_store.m_backend->file;
    QMutexLocker lock(&file.mutex);
    // Only the last batch to end arms a write-out, and only when something is pending.
    if (--file.batchDepth == 0 && !file.pending.isEmpty())
        file.flusher->Arm();
    return file.lastFlushOk;
}

void TSettingsStore::SetWriteObserver(std::function<void(const QString &name)> observer)
{
    QMutexLocker lock(&m_backend->observerMutex);
    m_backend->observer = std::move(observer);
}

}  // namespace vantorel
