/*
 * Drives a private server through scripts/mariadb.sh. Start runs the script's start command, reads
 * the port it prints and, the first time, starts a watch process on the folder. Kill waits for a
 * second of uptime, sends SIGKILL to the pid in the folder's pid file and waits until that process
 * is gone or a zombie. The destructor stops the server and the watcher. Config builds a root
 * connection for the port last read.
 */
#include "support/PrivateServer.h"

#include "support/QtConnection.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace vantorel::test {

namespace {

const QString kScript = QStringLiteral(VANTOREL_SOURCE_DIR "/scripts/mariadb.sh");

// Runs the script with bash. It fails when the script takes over two minutes, crashes or exits
// non-zero, and then puts its stderr into `why` when one is given.
bool Script(const QStringList &args, QByteArray *out, QString *why)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{kScript} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why) *why = QStringLiteral("mariadb.sh %1: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return true;
}

}  // namespace

PrivateServer::PrivateServer() = default;

PrivateServer::~PrivateServer()
{
    Script({QStringLiteral("stop"), dir_.path()}, nullptr, nullptr);
    watcher_.kill();
    watcher_.waitForFinished();
}

bool PrivateServer::Start(QString *why)
{
    if (!dir_.isValid()) {
        *why = QStringLiteral("no folder for the server");
        return false;
    }
    QStringList args{QStringLiteral("start"), dir_.path()};
    // After the first start port_ is known, so the server comes back on the same port.
    if (port_) args << QString::number(port_);
    QByteArray out;
    if (!Script(args, &out, why)) return false;
    for (const QByteArray &line : out.split('\n')) {
        // 22 is the length of the prefix; when there are several such lines, the last one wins.
        if (line.startsWith("VANTOREL_TEST_DB_PORT=")) port_ = quint16(line.mid(22).toUInt());
    }
    if (!port_) {
        *why = QStringLiteral("mariadb.sh said no port: ") + QString::fromLocal8Bit(out);
        return false;
    }
    // The watcher stops the server when the test process ends, killed too.
    if (watcher_.state() == QProcess::NotRunning) watcher_.start(QStringLiteral("bash"), {kScript, QStringLiteral("watch"), dir_.path()});
    return true;
}

bool PrivateServer::Kill()
{
    {
        QtConnection admin(Config());
        if (!admin.open()) return false;
        QSqlQuery uptime(admin.db());
        // Polled until UPTIME reaches 1, so the kill falls past the second the server started in;
        // the connection closes at the end of this block, before the kill.
        const bool ranASecond = QTest::qWaitFor([&] {
            return uptime.exec(QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                              "WHERE VARIABLE_NAME = 'UPTIME'"))
                   && uptime.next() && uptime.value(0).toLongLong() > 0;
        }, 30000);
        if (!ranASecond) return false;
    }
    QFile pidFile(dir_.filePath(QStringLiteral("mysqld.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) return false;
    // The file holds the pid as text; an unreadable one gives 0 and fails.
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
    // Gone, or left as a zombie by a parent that does not reap: either way it serves nothing.
    const bool ended = QTest::qWaitFor([pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray line = stat.readAll();
        // The state letter follows ") " after the command name, which may itself hold parentheses,
        // so the last ")" is searched; a stat file that cannot be opened means the process is
        // gone.
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && line.mid(close + 2, 1) == "Z";
    }, 30000);
    // The script takes a zombie that still has its id for a running server and would not start.
    return ended && pidFile.remove();
}

TDatabaseConfig PrivateServer::Config(const QString &name) const
{
    TDatabaseConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port_;
    config.user = QStringLiteral("root");
    config.password.clear();
    config.name = name;
    return config;
}

}  // namespace vantorel::test
