#include "support/TwinServers.h"

#include "support/QtConnection.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace vantorel::test {

namespace {

// The port both listen on, each in its network: the port of a server set up as usual.
constexpr int kPort = 3306;
// Started together, two servers start in one second nearly always; a start that straddled two is
// made again.
constexpr int kStarts = 5;

QString Binary(const QStringList &names)
{
    for (const QString &name : names) {
        QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (!found.isEmpty()) return found;
    }
    return {};
}

bool Run(const QString &program, const QStringList &args, QString *why)
{
    QProcess p;
    p.start(program, args);
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    *why = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return false;
}

// What tells one server and its run from another by what it says of itself: its id, host name,
// port and start to the second (from its uptime); empty when it did not answer.
QString LooksLike(const TDatabaseConfig &config)
{
    QtConnection admin(config);
    if (!admin.open()) return {};
    QSqlQuery q(admin.db());
    if (!q.exec(QStringLiteral("SELECT CONCAT_WS(' ', @@server_id, @@hostname, @@port, UNIX_TIMESTAMP() - (SELECT "
                               "VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'))"))
        || !q.next())
        return {};
    return q.value(0).toString();
}

QString Tail(const QString &path)
{
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString();
}

}  // namespace

TwinServers::TwinServers() = default;

TwinServers::~TwinServers()
{
    StopBoth();
}

bool TwinServers::Start(QString *why)
{
    const QString install = Binary({QStringLiteral("mariadb-install-db"), QStringLiteral("mysql_install_db")});
    if (!dir_.isValid() || install.isEmpty()) {
        *why = QStringLiteral("no folder, or no mariadb-install-db");
        return false;
    }
    // One image: the second server's data are a copy of the first's.
    const QString first = dir_.filePath(QStringLiteral("0/data")), second = dir_.filePath(QStringLiteral("1"));
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + first,
                     QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")};
    if (geteuid() == 0) args << QStringLiteral("--user=root");
    if (!QDir().mkpath(second) || !Run(install, args, why)
        || !Run(QStringLiteral("cp"), {QStringLiteral("-a"), first, second}, why))
        return false;
    for (int start = 0; start < kStarts; ++start) {
        if (!StartBoth(why)) return false;
        const QString looks = LooksLike(Config(0));
        if (looks.isEmpty() || looks != LooksLike(Config(1))) {
            *why = QStringLiteral("the twins look different: %1 and %2").arg(looks, LooksLike(Config(1)));
            StopBoth();
            continue;
        }
        return true;
    }
    return false;
}

bool TwinServers::StartBoth(QString *why)
{
    const QString server = Binary({QStringLiteral("mariadbd"), QStringLiteral("mysqld")});
    if (server.isEmpty()) {
        *why = QStringLiteral("no mariadbd");
        return false;
    }
    for (int twin = 0; twin < 2; ++twin) {
        const QString dir = dir_.filePath(QString::number(twin));
        // In a network of its own, which reaches nothing (as the root of a user namespace when the
        // test is not run by root); ended when the test process ends, killed too.
        const QStringList args{QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), QStringLiteral("--"),
                               QStringLiteral("unshare"), geteuid() == 0 ? QStringLiteral("-n") : QStringLiteral("-rn"),
                               server, QStringLiteral("--no-defaults"), QStringLiteral("--user=root"),
                               QStringLiteral("--datadir=") + dir + QStringLiteral("/data"),
                               QStringLiteral("--socket=") + Socket(twin),
                               QStringLiteral("--pid-file=") + dir + QStringLiteral("/mysqld.pid"),
                               QStringLiteral("--bind-address=0.0.0.0"), QStringLiteral("--port=%1").arg(kPort),
                               QStringLiteral("--skip-name-resolve"), QStringLiteral("--innodb-buffer-pool-size=16M"),
                               QStringLiteral("--character-set-server=utf8mb4"),
                               QStringLiteral("--collation-server=utf8mb4_general_ci"),
                               QStringLiteral("--log-error=") + dir + QStringLiteral("/error.log")};
        servers_[size_t(twin)].start(QStringLiteral("setpriv"), args);
    }
    const auto answers = [this](int twin) { return QtConnection(Config(twin)).open(); };
    const auto ended = [this] {
        return servers_[0].state() == QProcess::NotRunning || servers_[1].state() == QProcess::NotRunning;
    };
    if (QTest::qWaitFor([&] { return ended() || (answers(0) && answers(1)); }, 60000) && !ended()) return true;
    *why = QStringLiteral("a twin did not start: %1 %2 %3")
               .arg(QString::fromLocal8Bit(servers_[0].readAllStandardError() + servers_[1].readAllStandardError()),
                    Tail(dir_.filePath(QStringLiteral("0/error.log"))),
                    Tail(dir_.filePath(QStringLiteral("1/error.log"))));
    StopBoth();
    return false;
}

void TwinServers::StopBoth()
{
    for (QProcess &server : servers_) {
        if (server.state() == QProcess::NotRunning) continue;
        server.terminate();
        if (!server.waitForFinished(60000)) {
            server.kill();
            server.waitForFinished();
        }
    }
}

QString TwinServers::Socket(int twin) const
{
    return dir_.filePath(QStringLiteral("%1/mysqld.sock").arg(twin));
}

TDatabaseConfig TwinServers::Config(int twin, const QString &name) const
{
    TDatabaseConfig config;
    config.host = QStringLiteral("localhost");
    config.user = QStringLiteral("root");
    config.name = name;
    config.options = QStringLiteral("UNIX_SOCKET=") + Socket(twin);
    return config;
}

}  // namespace vantorel::test
