/*
 * Builds the installation settings by starting from the config structs' defaults, laying each
 * existing ini file over them in turn and then the process environment, all through the one key
 * table in Apply that QSettings and EnvSource both answer. A source changes only the values it
 * holds, and a number that fails its check leaves the earlier value in place. Current keeps one
 * copy for the whole process, loads it on first use under a mutex, and SetCurrent can replace it.
 */
#include "common/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace vantorel {

namespace {

// QSettings and the environment answer the same two questions.
template <typename Source>
void ReadText(QString &target, const Source &src, const char *key)
{
    // A key that is present always wins, even when its value is empty: an empty VANTOREL_DB_HOST
    // clears the host instead of keeping 127.0.0.1.
    if (src.contains(QLatin1String(key))) target = src.value(QLatin1String(key)).toString();
}

template <typename Source>
void ReadSeconds(int &target, const Source &src, const char *key)
{
    if (!src.contains(QLatin1String(key))) return;
    bool ok = false;
    const int v = src.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    // Only a positive whole number is taken; "0", "-5" or "abc" keeps the earlier value, such as
    // the default 30.
    if (ok && v > 0) target = v;
}

template <typename Source>
void ReadPort(int &target, const Source &src, const char *key)
{
    if (!src.contains(QLatin1String(key))) return;
    bool ok = false;
    const int v = src.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    // A port outside 1..65535 is ignored: "70000" leaves database/port at 3306, or at whatever an
    // earlier file set.
    if (ok && v > 0 && v <= 65535) target = v;
}

// One table drives both sources, so an ini key and its variable can never drift apart.
template <typename Source>
void Apply(TAppConfig &c, const Source &src)
{
    // For QSettings a key names a group and an entry, so "database/host" is host under [database];
    // EnvSource turns the same key into an environment variable name.
    ReadText(c.database.host, src, "database/host");
    ReadPort(c.database.port, src, "database/port");
    ReadText(c.database.name, src, "database/name");
    ReadText(c.database.user, src, "database/user");
    ReadText(c.database.password, src, "database/password");
    ReadText(c.database.options, src, "database/options");
    ReadSeconds(c.database.idleCloseSeconds, src, "database/idle_close_seconds");
    ReadText(c.updateServer.host, src, "update/host");
    ReadPort(c.updateServer.port, src, "update/port");
    ReadText(c.updateServer.user, src, "update/user");
    ReadText(c.updateServer.password, src, "update/password");
    ReadText(c.device.host, src, "device/host");
    ReadPort(c.device.port, src, "device/port");
    ReadPort(c.device.uploadPort, src, "device/upload_port");
    ReadPort(c.device.statusPort, src, "device/status_port");
    ReadText(c.device.accessPointPassword, src, "device/ap_password");
    ReadText(c.device.serialPort, src, "device/serial_port");
    ReadText(c.device.joinedNetwork, src, "device/joined_network");
    ReadText(c.documentsDir, src, "paths/documents");
}

// The environment's names for the ini keys above.
class EnvSource {
public:
    explicit EnvSource(const QProcessEnvironment &env) : env_(env) {}
    // Each key Apply reads has an entry in the table below; a key without one maps to an empty
    // name.
    bool contains(const QString &key) const { return env_.contains(Name(key)); }
    QVariant value(const QString &key) const { return env_.value(Name(key)); }

private:
    static QString Name(const QString &key)
    {
        static const QHash<QString, QString> names = {
            {QStringLiteral("database/host"), QStringLiteral("VANTOREL_DB_HOST")},
            {QStringLiteral("database/port"), QStringLiteral("VANTOREL_DB_PORT")},
            {QStringLiteral("database/name"), QStringLiteral("VANTOREL_DB_NAME")},
            {QStringLiteral("database/user"), QStringLiteral("VANTOREL_DB_USER")},
            {QStringLiteral("database/password"), QStringLiteral("VANTOREL_DB_PASSWORD")},
            {QStringLiteral("database/options"), QStringLiteral("VANTOREL_DB_OPTIONS")},
            {QStringLiteral("database/idle_close_seconds"), QStringLiteral("VANTOREL_DB_IDLE_CLOSE_SECONDS")},
            {QStringLiteral("update/host"), QStringLiteral("VANTOREL_FTP_HOST")},
            {QStringLiteral("update/port"), QStringLiteral("VANTOREL_FTP_PORT")},
            {QStringLiteral("update/user"), QStringLiteral("VANTOREL_FTP_USER")},
            {QStringLiteral("update/password"), QStringLiteral("VANTOREL_FTP_PASSWORD")},
            {QStringLiteral("device/host"), QStringLiteral("VANTOREL_DEVICE_HOST")},
            {QStringLiteral("device/port"), QStringLiteral("VANTOREL_DEVICE_PORT")},
            {QStringLiteral("device/upload_port"), QStringLiteral("VANTOREL_UPLOAD_PORT")},
            {QStringLiteral("device/status_port"), QStringLiteral("VANTOREL_STATUS_PORT")},
            {QStringLiteral("device/ap_password"), QStringLiteral("VANTOREL_DEVICE_AP_PASSWORD")},
            {QStringLiteral("device/serial_port"), QStringLiteral("VANTOREL_SERIAL_PORT")},
            {QStringLiteral("device/joined_network"), QStringLiteral("VANTOREL_JOINED_NETWORK")},
            {QStringLiteral("paths/documents"), QStringLiteral("VANTOREL_DOCUMENTS_DIR")},
        };
        return names.value(key);
    }
    // Held by reference, so the environment must outlive the source; Load uses it only within a
    // single Apply call.
    const QProcessEnvironment &env_;
};

QMutex currentMutex;
std::optional<TAppConfig> current;

}  // namespace

QStringList TAppConfig::DefaultIniFiles()
{
    QStringList files;
    // applicationDirPath needs an application object, so without one the file beside the program
    // is left out and only the user configuration folder is searched.
    if (QCoreApplication::instance()) {
        files << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vantorel.ini"));
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty()) files << QDir(config).filePath(QStringLiteral("Vantorel/vantorel.ini"));
    return files;
}

TAppConfig TAppConfig::Load()
{
    return Load(DefaultIniFiles(), QProcessEnvironment::systemEnvironment());
}

TAppConfig TAppConfig::Load(const QStringList &iniFiles, const QProcessEnvironment &env)
{
    TAppConfig c;
    for (const QString &file : iniFiles) {
        // A missing file is skipped; a file later in the list overrides earlier ones key by key.
        if (!QFileInfo::exists(file)) continue;
        QSettings ini(file, QSettings::IniFormat);
        Apply(c, ini);
    }
    // The environment is applied last, so a VANTOREL_ variable overrides every ini file.
    Apply(c, EnvSource(env));
    // Checked after all sources, so the user's Documents folder is used only when every source
    // left the value empty or set it empty.
    if (c.documentsDir.isEmpty()) {
        c.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return c;
}

const TAppConfig &TAppConfig::Current()
{
    QMutexLocker lock(&currentMutex);
    // The first call reads the files and the environment; if SetCurrent ran first, Load is never
    // called.
    if (!current) current = Load();
    return *current;
}

void TAppConfig::SetCurrent(const TAppConfig &config)
{
    QMutexLocker lock(&currentMutex);
    // Assigns into the stored copy, so a reference that Current returned earlier now shows the new
    // values.
    current = config;
}

}  // namespace vantorel
