#pragma once
// Installation settings the user never enters: the server database, the update file server, the
// controller's access point and the documents folder. Read from "vantorel.ini" beside the
// program, then "Vantorel/vantorel.ini" in the user's configuration folder, then the
// environment; later sources win. Nothing secret has a built-in value.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vantorel {

struct TDatabaseConfig {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString name = QStringLiteral("vantorel");
    QString user = QStringLiteral("vantorel");
    QString password;
    // Extra QMYSQL connect options (TLS and the like), "KEY=VALUE;KEY=VALUE".
    QString options;
    // How long the server keeps the session of a connection that takes locks once its client
    // has gone silent (a network dropped between two statements, the server keeping its side):
    // the longest a dead session holds a lock, rather than the server's hours.
    int lockSessionIdleSeconds = 30;
    // A connection a thread keeps for its reads is closed once it has been unused this long, and
    // opened again by the next read: the server's connections are shared by every user.
    int idleCloseSeconds = 30;
};

struct TUpdateServerConfig {
    QString host = QStringLiteral("127.0.0.1");
    int port = 21;
    QString user = QStringLiteral("anonymous");
    QString password;
};

struct TDeviceConfig {
    QString host = QStringLiteral("192.168.185.1");
    int port = 80;
    int uploadPort = 3233;
    int statusPort = 3234;
    // The access point's password, as the set-up instructions name it.
    QString accessPointPassword = QStringLiteral("40719362");
    // Demo and tests: a serial port listed as the controller's (the simulator's pty), and the
    // network name the computer counts as joined to instead of asking the system.
    QString serialPort;
    QString joinedNetwork;
};

class TAppConfig {
public:
    TDatabaseConfig database;
    TUpdateServerConfig updateServer;
    TDeviceConfig device;
    QString documentsDir;

    // The files named above and the process environment.
    static TAppConfig Load();
    // The given files in order, then the given environment.
    static TAppConfig Load(const QStringList &iniFiles, const QProcessEnvironment &env);

    // The ini files Load() reads, in order.
    static QStringList DefaultIniFiles();

    // The configuration in use by the running program (Load() on first use; tests may replace it).
    static const TAppConfig &Current();
    static void SetCurrent(const TAppConfig &config);
};

}  // namespace vantorel
