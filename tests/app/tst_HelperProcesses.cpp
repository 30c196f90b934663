// ctest-labels: db e2e
// The programs a test starts end with the test process, however it ends: a test that started the
// simulator, the demo planner, the update file server and a browser (with every process the
// browser started) and then aborts, is killed or leaves without its destructors, leaves none of
// them running, and nothing of its own folders (the browser's profile among them).
#include "common/AppConfig.h"
#include "support/ChromiumOpener.h"
#include "support/DemoDatabase.h"
#include "support/DemoPlannerProcess.h"
#include "support/FtpServerProcess.h"
#include "support/HelperProcess.h"
#include "support/MariaDbFixture.h"
#include "support/ProcessEnd.h"
#include "support/SimulatorProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

constexpr const char *kStartThenEnd = "--start-helpers-then";

// The child: starts every helper against the database of the environment, says their process
// ids and its own folder, and ends as told once a line arrives.
int StartHelpersThenEnd(const QString &end)
{
    const auto fail = [](const char *why) {
        std::fprintf(stderr, "the helpers did not start: %s\n", why);
        return 1;
    };
    SimProcess sim(QStringList{QStringLiteral("--device-port"), QStringLiteral("0")});
    DemoPlannerProcess planner(TAppConfig::Current().database, {QStringLiteral("demo0001")});
    QTemporaryDir served;
    FtpServerProcess ftp(served.path());
    ChromiumOpener browser;
    bool opened = false;
    browser.OpenUrl(QUrl(QStringLiteral("about:blank")), nullptr, [&opened](bool ok) { opened = ok; });
    QString why;
    if (!sim.started() || !planner.started()) return fail("simulator or planner");
    if (!ftp.Started(&why)) return fail(qPrintable(why));
    // The browser has started its own processes once it serves its debugging port.
    if (!opened || !QTest::qWaitFor([&] { return browser.DebugPort() > 0; }, 60000)) return fail("browser");
    const QJsonObject pids{{"sim", sim.processId()},
                           {"planner", planner.processId()},
                           {"ftp", ftp.ProcessId()},
                           {"browser", browser.BrowserPid()}};
    const QJsonObject started{{"pids", pids}, {"folder", qEnvironmentVariable("HOME")}};
    std::printf("%s\n", QJsonDocument(started).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    EndThisProcess(end);
    return 0;
}

// A descriptor that reports the end of process `pid` (the C library's declaration of the call
// lacks C linkage here).
int WatchProcess(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

void KillWatched(int fd)
{
    ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
}

// The processes whose group is `group`: the browser and every process it started.
QList<pid_t> GroupMembers(pid_t group)
{
    QList<pid_t> members;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid pgrp ...": the name may hold blanks, the fields after it do not.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toInt() == group) members << pid;
    }
    return members;
}

}  // namespace

class TestHelperProcesses : public QObject {
    Q_OBJECT

    MariaDbFixture db_;

private slots:
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }

    void helpersEndWithTheTest_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("abort") << "abort";
        QTest::newRow("SIGKILL") << "killed";
        QTest::newRow("exit without destructors") << "quick-exit";
    }
    void helpersEndWithTheTest()
    {
        QFETCH(QString, end);
        QVERIFY(BuildDemoDatabase(db_.config()));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ProgramDatabaseEnvironment(db_.config()));
        child.setProcessEnvironment(env);
        EndWithThisProcess(child);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStartThenEnd), end});
        QVERIFY(child.waitForStarted(30000));
        QDeadlineTimer ready(120000);
        while (!child.canReadLine() && child.state() == QProcess::Running && !ready.hasExpired())
            child.waitForReadyRead(1000);
        const QJsonObject started = QJsonDocument::fromJson(child.readLine()).object();
        const QJsonObject pids = started.value(QStringLiteral("pids")).toObject();
        const QString folder = started.value(QStringLiteral("folder")).toString();
        QVERIFY2(pids.size() == 4 && QFileInfo(folder).isDir(), child.readAllStandardError().constData());

        // Each helper watched from before the test's end to whenever it ends.
        QMap<pid_t, QString> names;
        for (const QString &name : pids.keys()) names.insert(pid_t(pids.value(name).toInteger()), name);
        const pid_t browser = pid_t(pids.value(QStringLiteral("browser")).toInteger());
        for (const pid_t pid : GroupMembers(browser)) {
            if (!names.contains(pid)) names.insert(pid, QStringLiteral("browser's process %1").arg(pid));
        }
        QMap<int, QString> watched;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            const int fd = WatchProcess(it.key());
            QVERIFY2(fd >= 0, qPrintable(it.value() + QStringLiteral(" was not running")));
            watched.insert(fd, it.value());
        }
        child.write("end\n");
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), end == QLatin1String("quick-exit") ? QProcess::NormalExit : QProcess::CrashExit);

        // The end of each helper is an event its descriptor reports.
        QDeadlineTimer deadline(30000);
        QMap<int, QString> running = watched;
        while (!running.isEmpty() && !deadline.hasExpired()) {
            QList<pollfd> fds;
            for (const int fd : running.keys()) fds.append({fd, POLLIN, 0});
            if (::poll(fds.data(), nfds_t(fds.size()), int(deadline.remainingTime())) <= 0) continue;
            for (const pollfd &p : fds) {
                if (p.revents & POLLIN) running.remove(p.fd);
            }
        }
        QStringList left = running.values();
        for (const pid_t pid : GroupMembers(browser)) left << QStringLiteral("browser's process %1").arg(pid);
        // What is left is ended here, so that a failure leaves nothing behind either.
        for (const int fd : running.keys()) KillWatched(fd);
        for (const pid_t pid : GroupMembers(browser)) ::kill(pid, SIGKILL);
        for (const int fd : watched.keys()) ::close(fd);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still running: ") + left.join(QStringLiteral(", "))));
        // Its folder goes once the test's process has, with nobody left to write into it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 20000);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kStartThenEnd) == 0) return StartHelpersThenEnd(QString::fromLocal8Bit(argv[2]));
    TestHelperProcesses test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_HelperProcesses.moc"
