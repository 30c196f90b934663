// ctest-labels: db
// What a program started by this one inherits of it: every socket and device the program opens
// is marked close-on-exec, and a started child holds none of them, also one a library has opened
// and not marked yet. A child holding a database socket keeps the session on the server after the
// program has ended.
#include "charts/LocationMap.h"
#include "common/Clock.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbConnection.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/ServerReaders.h"
#include "settings/SettingsWriter.h"
#include "platform/FtpClient.h"
#include "platform/QtSerialPortLink.h"
#include "platform/UrlOpener.h"
#include "platform/WiFiSsid.h"
#include "support/FtpServerProcess.h"
#include "support/HookClock.h"
#include "support/MariaDbFixture.h"
#include "support/PtySerialDevice.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The descriptors open in this process now.
QSet<int> OpenDescriptors()
{
    QSet<int> open;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const int fd = name.toInt();
        // The listing's own descriptor is gone by now.
        if (fcntl(fd, F_GETFD) >= 0) open << fd;
    }
    return open;
}

// What the descriptor is: "socket:[inode]", a path...
QString Target(int fd)
{
    char target[256] = {};
    const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
    QString what = length > 0 ? QString::fromLocal8Bit(target, length) : QString();
    int domain = 0;
    socklen_t size = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0) what += QStringLiteral(" domain %1").arg(domain);
    return what;
}

bool CloseOnExec(int fd)
{
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC);
}

// What one kind of connection keeps open while the test looks.
using THeld = std::shared_ptr<void>;

}  // namespace

class TestInheritedDescriptors : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    QTemporaryDir ftpRoot_;
    std::unique_ptr<FtpServerProcess> ftp_;
    // The controller's side of the serial port is the test's, opened before it looks.
    PtySerialDevice device_;

    // Opens one kind of the program's connections and keeps it open in what it returns;
    // `during` is called while a transfer is in flight, for the kinds that have one.
    THeld OpenKind(const QString &kind, const std::function<void()> &during)
    {
        const TDatabaseConfig config = db_.config();
        if (kind == "kept connection") {
            auto kept = std::make_shared<KeptConnection>();
            if (!kept->Run(config, QStringLiteral("SELECT 1"))) return {};
            return kept;
        }
        if (kind == "scoped connection" || kind == "connection that takes locks") {
            auto scoped = std::make_shared<ScopedConnection>(config);
            if (!(kind == "scoped connection" ? scoped->Open() : scoped->OpenForWrites())) return {};
            return scoped;
        }
        if (kind == "database worker") {
            bool read = false;
            RunOnDbWorkerAndWait([&](KeptConnection &c) { read = c.Run(config, QStringLiteral("SELECT 1")).has_value(); });
            if (!read) return {};
            return std::make_shared<int>(0);  // the worker keeps its connection until the test's end
        }
        if (kind == "server reader") {
            auto guard = std::make_shared<TReadGuard>();
            auto readers = std::shared_ptr<TServerReaders>(new TServerReaders(*guard, Clock::System()),
                                                           [guard](TServerReaders *r) { delete r; });
            int statuses = 0;
            QObject waiting;
            connect(readers.get(), &TServerReaders::LastTimeReady, &waiting, [&] { ++statuses; });
            connect(readers.get(), &TServerReaders::ReadFailed, &waiting, [&] { statuses = -1; });
            readers->StartLastTimeCheck(1, QStringLiteral("Anna"), config);
            if (!QTest::qWaitFor([&] { return statuses != 0; }, 20000) || statuses < 0) return {};
            return readers;
        }
        if (kind == "settings save" || kind == "host settings save") {
            // Looked at while the save waits for the controller, on its connection.
            auto clock = std::make_shared<HookClock>();
            bool looked = false;
            clock->onSleep = [&](int) {
                if (!looked && during) during();
                looked = true;
            };
            bool ended = false;
            QObject receiver;
            if (kind == "settings save") {
                TSettingsWriteJob job;
                job.kind = TWriteKind::Nrg;
                job.login = QStringLiteral("Anna");
                job.nrg = TPreparedText{QStringLiteral("NRG"), {}, false};
                TWriterHooks hooks;
                hooks.finished = [&](const TWriteResult &) { ended = true; };
                if (!Send_MYSQL_ParametersAndCommand(config, TBusyFlag(), job, &receiver, hooks, clock.get())) return {};
            } else {
                BeginHostWrite(config, &receiver, QStringLiteral("Anna"), QStringLiteral("P"),
                               [&](const QString &) { ended = true; }, clock.get());
            }
            const bool done = QTest::qWaitFor([&] { return ended; }, 20000);
            clock->onSleep = nullptr;
            if (!done || !looked) return {};
            return clock;
        }
        if (kind == "FTP control connection" || kind == "FTP transfer") {
            auto client = std::make_shared<TFtpClient>(ftp_->Config(), TFtpLimits{1 << 20, 60000});
            if (kind == "FTP control connection") {
                client->Size(QStringLiteral("update.bin"));
            } else {
                bool seen = false;
                client->Download(QStringLiteral("update.bin"), ftpRoot_.filePath(QStringLiteral("local.bin")),
                                 [&](qint64 received, qint64) {
                                     if (received > 0 && !seen && during) during();
                                     seen = seen || received > 0;
                                 });
            }
            return client;
        }
        if (kind == "location server") {
            auto server = std::make_shared<TLocationMapServer>();
            if (!server->Start()) return {};
            auto browser = std::make_shared<QTcpSocket>();
            browser->connectToHost(QHostAddress::LocalHost, server->Port());
            if (!browser->waitForConnected(5000)) return {};
            QCoreApplication::processEvents();  // the server takes the connection
            return std::make_shared<std::pair<std::shared_ptr<TLocationMapServer>, std::shared_ptr<QTcpSocket>>>(
                server, browser);
        }
        if (kind == "serial port") {
            auto link = std::make_shared<QtSerialPortLink>();
            if (!device_.IsValid() || !link->Open(device_.PortName())) return {};
            return link;
        }
        return {};
    }

    QStringList Kinds() const
    {
        return {"kept connection", "scoped connection", "connection that takes locks", "database worker",
                "server reader", "settings save", "host settings save", "FTP control connection", "FTP transfer", "location server", "serial port"};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ftpRoot_.isValid());
        QVERIFY(WriteFile(ftpRoot_.filePath(QStringLiteral("update.bin")), QByteArray(400000, 'v')));
        ftp_ = std::make_unique<FtpServerProcess>(ftpRoot_.path());
        QString why;
        QVERIFY2(ftp_->Started(&why), qPrintable(why));
    }

    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(db_.Exec("INSERT INTO vt_data (EID, e_login, e_data, tmx) VALUES (1, 'Anna', 'x', NOW())"));
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login, e_command) VALUES (1, 'Anna', '0000000000000000')"));
        QVERIFY(db_.Exec("INSERT INTO re_parameters (R_login, R_command) VALUES ('Anna', '10000000')"));
    }

    void cleanup() { EndDbWorkers(); }

    // Each kind marks what it opens, at once.
    void everyDescriptorIsCloseOnExec_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : Kinds()) QTest::newRow(qPrintable(kind)) << kind;
    }
    void everyDescriptorIsCloseOnExec()
    {
        QFETCH(QString, kind);
        const QSet<int> before = OpenDescriptors();
        // The descriptors opened since `before`, and those of them not marked.
        qsizetype opened = 0;
        QStringList unmarked;
        const auto look = [&] {
            const QSet<int> now = OpenDescriptors() - before;
            opened = now.size();
            unmarked.clear();
            for (int fd : now) {
                if (!CloseOnExec(fd)) unmarked << QStringLiteral("%1 -> %2").arg(fd).arg(Target(fd));
            }
        };
        bool during = false;
        const THeld held = OpenKind(kind, [&] {
            look();
            during = true;
        });
        QVERIFY(held);
        if (!during) look();
        QVERIFY(opened > 0);
        QCOMPARE(unmarked, QStringList());
    }

    // A program started the ways the program starts one (the browser's opener, the network name
    // query) holds no socket of this one, with every kind of connection open and one socket not
    // marked yet.
    void startedChildHoldsNoSocket_data()
    {
        QTest::addColumn<QString>("child");
        QTest::newRow("browser opener") << "opener";
        QTest::newRow("network name query") << "nmcli";
    }
    void startedChildHoldsNoSocket()
    {
        QFETCH(QString, child);
        std::vector<THeld> held;
        for (const QString &kind : Kinds()) {
            // Open only while they run.
            if (kind == "FTP transfer" || kind.endsWith(QLatin1String("save"))) continue;
            held.push_back(OpenKind(kind, {}));
            QVERIFY2(held.back(), qPrintable(kind));
        }
        // As a connect in progress on another thread leaves it for a moment.
        const int unmarked = socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(unmarked >= 0);
        QVERIFY(!CloseOnExec(unmarked));
        qsizetype sockets = 0;
        for (int fd : OpenDescriptors()) sockets += Target(fd).startsWith(QLatin1String("socket:"));
        QVERIFY(sockets >= 8);

        // The child lists its descriptors, and answers as the network tool does.
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("descriptors"));
        const QString program = dir.filePath(child);
        QVERIFY(WriteFile(program, QStringLiteral("#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '%1'\n"
                                                  "echo yes:listed\n")
                                       .arg(list)
                                       .toUtf8()));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (child == "opener") {
            std::optional<bool> opened;
            TProgramUrlOpener browser(program);
            browser.OpenUrl(QUrl(QStringLiteral("http://127.0.0.1:18765/select")), this, [&](bool ok) { opened = ok; });
            QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), 20000);
            QVERIFY(*opened);
        } else {
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", dir.path().toLocal8Bit() + ':' + path);
            const QString answer = SystemWiFiSsidSource(20000).GetCurrentWiFiSSID();
            qputenv("PATH", path);
            QCOMPARE(answer, QStringLiteral("listed"));
        }
        const QStringList inherited = QString::fromUtf8(ReadFile(list)).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!inherited.isEmpty());
        QCOMPARE(inherited.filter(QStringLiteral("socket:")), QStringList());
        close(unmarked);
    }
};

QTEST_GUILESS_MAIN(TestInheritedDescriptors)
#include "tst_InheritedDescriptors.moc"
