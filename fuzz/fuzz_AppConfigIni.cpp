// The installation's vantorel.ini beside the program or in the user's configuration folder,
// written by whoever installed it. Any file must load; a port is taken only within 1..65535 and
// otherwise the one before stays.
#include "FuzzInput.h"
#include "common/AppConfig.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

using namespace vantorel;

namespace {

bool PortOk(int port, int before)
{
    return (port >= 1 && port <= 65535) || port == before;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names{
        QStringLiteral("host"),        QStringLiteral("port"),           QStringLiteral("name"),
        QStringLiteral("user"),        QStringLiteral("password"),       QStringLiteral("options"),
        QStringLiteral("upload_port"), QStringLiteral("status_port"),    QStringLiteral("ap_password"),
        QStringLiteral("serial_port"), QStringLiteral("joined_network"), QStringLiteral("documents")};
    static const QStringList sections{QStringLiteral("database"), QStringLiteral("update"), QStringLiteral("device"),
                                      QStringLiteral("paths")};
    const QString path = fuzz::ScratchFile(QStringLiteral("vantorel.ini"), fuzz::IniFrom(data, size, names, sections));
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
