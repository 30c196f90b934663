// The installation's vantorel.ini beside the program or in the user's configuration folder,
// written by whoever installed it. Any file must load; a port is taken only within 1..65535 and
// otherwise the one before stays.
#include "FuzzInput.h"
#include "common/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace vantorel;

namespace {
QTemporaryDir *folder = nullptr;

bool PortOk(int port, int before)
{
    return (port >= 1 && port <= 65535) || port == before;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // A file system in memory where there is one: every run writes the file.
    folder = QDir(QStringLiteral("/dev/shm")).exists()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/vantorel-fuzz-XXXXXX"))
                 : new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(folder->path()).filePath(QStringLiteral("vantorel.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        static const QStringList names{
            QStringLiteral("host"),        QStringLiteral("port"),        QStringLiteral("name"),
            QStringLiteral("user"),        QStringLiteral("password"),    QStringLiteral("options"),
            QStringLiteral("upload_port"), QStringLiteral("status_port"), QStringLiteral("ap_password"),
            QStringLiteral("serial_port"), QStringLiteral("joined_network"), QStringLiteral("documents")};
        static const QStringList sections{QStringLiteral("database"), QStringLiteral("update"),
                                          QStringLiteral("device"), QStringLiteral("paths")};
        file.write(fuzz::IniFrom(data, size, names, sections));
    }
    const TAppConfig defaults;
    const TAppConfig c = TAppConfig::Load({path}, QProcessEnvironment());
    FUZZ_CHECK(PortOk(c.database.port, defaults.database.port));
    FUZZ_CHECK(PortOk(c.updateServer.port, defaults.updateServer.port));
    FUZZ_CHECK(PortOk(c.device.port, defaults.device.port));
    FUZZ_CHECK(PortOk(c.device.uploadPort, defaults.device.uploadPort));
    FUZZ_CHECK(PortOk(c.device.statusPort, defaults.device.statusPort));
    // The same file read twice gives the same settings.
    const TAppConfig again = TAppConfig::Load({path}, QProcessEnvironment());
    FUZZ_CHECK(again.database.host == c.database.host && again.database.options == c.database.options);
    FUZZ_CHECK(again.device.host == c.device.host && again.documentsDir == c.documentsDir);
    return 0;
}
