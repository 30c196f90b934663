#include "common/SettingsStore.h"

#include "common/NumFmt.h"
#include "common/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRecursiveMutex>
#include <QSettings>
#include <QStandardPaths>
#include <limits>

namespace vantorel {

struct TSettingsStore::TBackend {
    std::unique_ptr<QSettings> settings;
    bool isFile = false;
    QString folder;
    std::shared_ptr<TSecretStore> secrets;
    std::function<void(const QString &)> observer;
    int batchDepth = 0;
    QRecursiveMutex mutex;
};

namespace {

// The stored spelling of a name when one exists (the registry keeps the first spelling),
// else the table's spelling.
QString ResolveKey(QSettings &settings, const QString &group, const QString &name)
{
    settings.beginGroup(group);
    const QStringList keys = settings.childKeys();
    settings.endGroup();
    for (const QString &key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return CanonicalValueName(name);
}

QString FullKey(const QString &group, const QString &key)
{
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

}  // namespace

TSettingsStore::TSettingsStore(std::shared_ptr<TSecretStore> secrets, const QString &folder)
    : m_backend(std::make_shared<TBackend>())
{
    m_backend->secrets = secrets ? std::move(secrets) : std::make_shared<TMemorySecretStore>();
#ifdef Q_OS_WIN
    if (folder.isEmpty()) {
        m_backend->settings = std::make_unique<QSettings>(QString::fromLatin1(RegistryKey), QSettings::NativeFormat);
        return;
    }
#endif
    m_backend->isFile = true;
    m_backend->folder = folder.isEmpty() ? DefaultFolder() : folder;
    m_backend->settings = std::make_unique<QSettings>(
        QDir(m_backend->folder).filePath(QString::fromLatin1(FileName)), QSettings::IniFormat);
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
    return m_backend->settings->fileName();
}

QString TSettingsStore::Folder() const
{
    return m_backend->isFile ? m_backend->folder : QString();
}

bool TSettingsStore::KeyExists() const
{
    QMutexLocker lock(&m_backend->mutex);
    if (m_backend->isFile)
        return QFileInfo::exists(m_backend->settings->fileName());
    return !m_backend->settings->allKeys().isEmpty();
}

void TSettingsStore::EnsureKey()
{
    QMutexLocker lock(&m_backend->mutex);
    if (m_backend->isFile)
        QDir().mkpath(m_backend->folder);
}

TSettingsStore TSettingsStore::Group(const QString &name) const
{
    return TSettingsStore(TGroupTag{}, m_backend, FullKey(m_group, name));
}

bool TSettingsStore::IsSecret(const QString &name) const
{
    return m_group.isEmpty() && IsSecretValue(name);
}

std::optional<QString> TSettingsStore::ReadSecret(const QString &name) const
{
    if (auto secret = m_backend->secrets->Read(name))
        return secret;
    // A password found in clear text (left by an older installation) moves to the secret store.
    QSettings &settings = *m_backend->settings;
    const QString key = ResolveKey(settings, m_group, name);
    if (!settings.contains(key))
        return std::nullopt;
    const QString plain = settings.value(key).toString();
    m_backend->secrets->Write(name, plain);
    settings.remove(key);
    Flush();
    return plain;
}

bool TSettingsStore::Exists(const QString &name) const
{
    QMutexLocker lock(&m_backend->mutex);
    if (IsSecret(name))
        return ReadSecret(name).has_value();
    QSettings &settings = *m_backend->settings;
    return settings.contains(FullKey(m_group, ResolveKey(settings, m_group, name)));
}

std::optional<QString> TSettingsStore::ReadString(const QString &name) const
{
    QMutexLocker lock(&m_backend->mutex);
    if (IsSecret(name))
        return ReadSecret(name);
    QSettings &settings = *m_backend->settings;
    const QString key = FullKey(m_group, ResolveKey(settings, m_group, name));
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toString();
}

std::optional<qint32> TSettingsStore::ReadInteger(const QString &name) const
{
    const std::optional<QString> text = ReadString(name);
    if (!text)
        return std::nullopt;
    const std::optional<qint64> number = NumFmt::ParseInt(*text);
    if (!number || *number < std::numeric_limits<qint32>::min() || *number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*number);
}

bool TSettingsStore::WriteString(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_backend->mutex);
    bool ok = true;
    if (IsSecret(name)) {
        m_backend->secrets->Write(name, value);
    } else {
        QSettings &settings = *m_backend->settings;
        settings.setValue(FullKey(m_group, ResolveKey(settings, m_group, name)), value);
        ok = Flush();
    }
    if (m_backend->observer)
        m_backend->observer(FullKey(m_group, CanonicalValueName(name)).replace(QLatin1Char('/'), QLatin1Char('\\')));
    return ok;
}

bool TSettingsStore::WriteInteger(const QString &name, qint32 value)
{
    if (IsSecret(name))
        return WriteString(name, QString::number(value));
    QMutexLocker lock(&m_backend->mutex);
    QSettings &settings = *m_backend->settings;
    settings.setValue(FullKey(m_group, ResolveKey(settings, m_group, name)), value);
    const bool ok = Flush();
    if (m_backend->observer)
        m_backend->observer(FullKey(m_group, CanonicalValueName(name)).replace(QLatin1Char('/'), QLatin1Char('\\')));
    return ok;
}

void TSettingsStore::Remove(const QString &name)
{
    QMutexLocker lock(&m_backend->mutex);
    if (IsSecret(name))
        m_backend->secrets->Remove(name);
    QSettings &settings = *m_backend->settings;
    settings.remove(FullKey(m_group, ResolveKey(settings, m_group, name)));
    Flush();
}

void TSettingsStore::EnsureDefault(const QString &name)
{
    const TSettingsValue *value = FindSettingsValue(name);
    if (!value || !value->hasDefault || value->secret)
        return;
    QMutexLocker lock(&m_backend->mutex);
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

bool TSettingsStore::Flush() const
{
    QMutexLocker lock(&m_backend->mutex);
    if (m_backend->batchDepth > 0)
        return true;
    m_backend->settings->sync();
    return m_backend->settings->status() == QSettings::NoError;
}

bool TSettingsStore::Sync()
{
    QMutexLocker lock(&m_backend->mutex);
    m_backend->settings->sync();
    return m_backend->settings->status() == QSettings::NoError;
}

TSettingsWriteBatch::TSettingsWriteBatch(TSettingsStore &store) : m_store(store)
{
    QMutexLocker lock(&m_store.m_backend->mutex);
    ++m_store.m_backend->batchDepth;
}

TSettingsWriteBatch::~TSettingsWriteBatch()
{
    Finish();
}

bool TSettingsWriteBatch::Finish()
{
    if (!m_open)
        return true;
    m_open = false;
    QMutexLocker lock(&m_store.m_backend->mutex);
    --m_store.m_backend->batchDepth;
    return m_store.Flush();
}

void TSettingsStore::SetWriteObserver(std::function<void(const QString &name)> observer)
{
    QMutexLocker lock(&m_backend->mutex);
    m_backend->observer = std::move(observer);
}

}  // namespace vantorel
