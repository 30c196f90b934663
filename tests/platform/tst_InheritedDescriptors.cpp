// ctest-labels: db map-ports
// What a program started by this one inherits of it: every socket and device the program opens
// is marked close-on-exec, and a started child holds none of them, also one a library has opened
// and not marked yet. A child holding a database socket keeps the session on the server after the
// program has ended. Every kind of the program's server connections is here, so the connect
// options the connections' rules forbid are checked here for every kind as well.
#include "charts/ChartWriteBack.h"
#include "charts/LocationMap.h"
#include "charts/RDNConfigSave.h"
#include "common/Clock.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbConnection.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/DirectHTTP.h"
#include "monitoring/LostSave.h"
#include "monitoring/ServerReaders.h"
#include "settings/SettingsWriter.h"
#include "platform/FtpClient.h"
#include "platform/QtSerialPortLink.h"
#include "platform/UrlOpener.h"
#include "platform/WiFiSsid.h"
#include "setup/RegistrationDatabase.h"
#include "setup/UpdateFlags.h"
#include "support/FakeControllerHttp.h"
#include "support/FtpServerProcess.h"
#include "support/HookClock.h"
#include "support/MariaDbFixture.h"
#include "support/PtySerialDevice.h"
#include "support/TableHold.h"
#include "support/TcpProxy.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <thread>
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

// What a kind that ends by itself (a save, a one-off read) leaves once it has ended well.
THeld EndedWell()
{
    return std::make_shared<int>(0);
}

// A controller's answers in direct mode go nowhere: the test looks only at the link.
struct TNoDirectTarget : IDirectLinkTarget {
    void RecordDirectConnectionResult(int, bool) override {}
    void ApplyDirectReply(int, const QString &, const QJsonObject &) override {}
};

// Runs `work` on a thread of its own, as the program runs a blocking save or read on a pool
// task; `ended` tells when it has returned.
class TBlockingRun {
public:
    explicit TBlockingRun(std::function<void()> work)
        : thread_([this, work = std::move(work)] {
              work();
              ended_ = true;
          })
    {
    }
    ~TBlockingRun() { thread_.join(); }
    bool Ended() const { return ended_; }

private:
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace

class TestInheritedDescriptors : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    QTemporaryDir ftpRoot_;
    std::unique_ptr<FtpServerProcess> ftp_;
    // The controller's side of the serial port is the test's, opened before it looks.
    PtySerialDevice device_;
    // The test's own connection that holds a table while a kind waits on it: not the program's.
    QSet<int> holdsDescriptors_;

    // Starts a kind that ends by itself while `table` is held, so that its statement waits on
    // the server with its connection open: `during` is called then. Whether it was, and the kind
    // ended after the hold let it go on.
    bool WhileWaitingOn(const QString &table, const std::function<void()> &start, const std::function<bool()> &ended,
                        const std::function<void()> &during)
    {
        const QSet<int> before = OpenDescriptors();
        TableHold hold(db_.config(), table);
        holdsDescriptors_ = OpenDescriptors() - before;
        if (!hold.Held()) return false;
        start();
        bool waited = false;
        // A kind that cannot connect ends without waiting.
        while (!waited && !ended()) waited = hold.WaitForWaiter(50);
        if (waited && during) during();
        hold.Release();
        const bool endedWell = QTest::qWaitFor(ended, 20000) && waited;
        holdsDescriptors_.clear();
        return endedWell;
    }

    // Opens one kind of the program's connections to `config` and keeps it open in what it
    // returns; `during` is called while a transfer or a statement is in flight, for the kinds
    // that end by themselves. Nothing when the kind failed, with what it reported in `failure`.
    THeld OpenKind(const QString &kind, const std::function<void()> &during, const TDatabaseConfig &config,
                   QString *failure = nullptr)
    {
        QString failed;
        THeld held = OpenKindAs(kind, during, config, failed);
        if (failure) *failure = failed;
        return held;
    }
    THeld OpenKind(const QString &kind, const std::function<void()> &during)
    {
        return OpenKind(kind, during, db_.config());
    }

    THeld OpenKindAs(const QString &kind, const std::function<void()> &during, const TDatabaseConfig &config,
                     QString &failure)
    {
        if (kind == "kept connection") {
            auto kept = std::make_shared<KeptConnection>();
            if (!kept->Run(config, TReadSql("SELECT 1"))) {
                failure = kept->OpenError().text();
                return {};
            }
            return kept;
        }
        if (kind == "scoped connection" || kind == "connection that takes locks") {
            auto scoped = std::make_shared<ScopedConnection>(config);
            if (!(kind == "scoped connection" ? scoped->Open() : scoped->OpenForWrites())) {
                failure = scoped->OpenError().text();
                return {};
            }
            return scoped;
        }
        if (kind == "database worker") {
            bool read = false;
            RunOnDbWorkerAndWait([&](KeptConnection &c) {
                QSqlError error;
                read = c.Run(config, TReadSql("SELECT 1"), {}, &error).has_value();
                failure = error.text();
            });
            if (!read) return {};
            return EndedWell();  // the worker keeps its connection until the test's end
        }
        if (kind == "one-off read") {
            TFlagResult read;
            std::optional<TBlockingRun> run;
            const bool looked = WhileWaitingOn(
                QStringLiteral("vt_parameters"),
                [&] { run.emplace([&] { read = ReadCommandFlags(config, QStringLiteral("Anna")); }); },
                [&] { return run->Ended(); }, during);
            run.reset();
            failure = read.error;
            return looked && read.ok() ? EndedWell() : THeld();
        }
        if (kind == "update flags") {
            TFlagResult set;
            std::optional<TBlockingRun> run;
            const bool looked = WhileWaitingOn(
                QStringLiteral("vt_parameters"),
                [&] { run.emplace([&] { set = SetCommandFlag(config, QStringLiteral("Anna"), 5, QLatin1Char('1')); }); },
                [&] { return run->Ended(); }, during);
            run.reset();
            failure = set.error;
            return looked && set.ok() ? EndedWell() : THeld();
        }
        if (kind == "registration") {
            std::optional<TRegistrationResult> result;
            const auto registerAccount = [&] {
                try {
                    result = RegisterAccount(config, {4242, 7, QStringLiteral("owner0001"), QStringLiteral("Password9"),
                                                      QStringLiteral("me@example.pl"), QStringLiteral("x"), QStringLiteral("y")});
                } catch (const std::exception &e) {
                    failure = QString::fromUtf8(e.what());
                }
            };
            std::optional<TBlockingRun> run;
            const bool looked = WhileWaitingOn(QStringLiteral("vt_customers"), [&] { run.emplace(registerAccount); },
                                               [&] { return run->Ended(); }, during);
            run.reset();
            return looked && result == rrCreated ? EndedWell() : THeld();
        }
        if (kind == "chart write-back") {
            std::optional<TChartWriteOutcome> outcome;
            QObject receiver;
            const TChartWriteRequest request{QStringLiteral("Anna"), QStringLiteral("1"), {QStringLiteral("One_Day_Chart1")},
                                             {QString(124, QLatin1Char('0'))}};
            const bool looked = WhileWaitingOn(
                QStringLiteral("vt_parameters"),
                [&] {
                    BeginChartWriteBack(config, &receiver, request, [&](TChartWriteOutcome o, const QString &error) {
                        outcome = o;
                        failure = error;
                    });
                },
                [&] { return outcome.has_value(); }, during);
            return looked && outcome == cwWritten ? EndedWell() : THeld();
        }
        if (kind == "plan save") {
            std::optional<TRDNSaveEnd> end;
            QObject receiver;
            TRDNSaveInput input;
            input.Login = QStringLiteral("Anna");
            const bool looked = WhileWaitingOn(
                QStringLiteral("vt_parameters"),
                [&] {
                    BeginRDNConfigSave(config, &receiver, input, [&](TRDNSaveEnd e, const QString &, const QString &error) {
                        end = e;
                        failure = error;
                    });
                },
                [&] { return end.has_value(); }, during);
            return looked && end == TRDNSaveEnd::Saved ? EndedWell() : THeld();
        }
        if (kind == "read-back connection") {
            // A save whose session the server ended under it: the read-back opens a connection of
            // its own to learn whether the change landed.
            ScopedConnection save(config);
            if (!save.OpenForWrites()) {
                failure = save.OpenError().text();
                return {};
            }
            if (!db_.Exec(QStringLiteral("KILL %1").arg(save.SessionId()))) return {};
            QSqlError error;
            if (save.Run(QStringLiteral("SELECT 1"), {}, &error)) return {};
            bool looked = false;
            FateOfFailedWrite(config, save, error, [&](ScopedConnection &) {
                if (during) during();
                looked = true;
                return std::optional<bool>(false);
            });
            return looked ? EndedWell() : THeld();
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
        if (kind == "settings save" || kind == "host settings save" || kind == "filter reset") {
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
                hooks.finished = [&](const TWriteResult &result) {
                    failure = result.error;
                    ended = true;
                };
                if (!Send_MYSQL_ParametersAndCommand(config, TBusyFlag(), job, &receiver, hooks, clock.get())) return {};
            } else {
                const auto completed = [&](THostSaveEnd, const QString &error) {
                    failure = error;
                    ended = true;
                };
                if (kind == "host settings save")
                    BeginHostWrite(config, &receiver, QStringLiteral("Anna"), QStringLiteral("P"), completed, clock.get());
                else
                    BeginFilterReset(config, &receiver, QStringLiteral("Anna"), completed, clock.get());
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
        if (kind == "controller HTTP") {
            // Looked at while the controller holds its answer back.
            FakeControllerHttp controller;
            if (!controller.Listen()) return {};
            controller.SetDelayMs(-1);
            controller.SetReply(200, QByteArrayLiteral("{\"ok\":1}"));
            TAccountsSnapshot accounts;
            accounts.mode = TConnectionMode::Direct;
            accounts.accounts[0].login = QStringLiteral("127.0.0.1");
            accounts.accounts[0].password = QStringLiteral("pw");
            accounts.accounts[0].port = controller.Port();
            accounts.accounts[0].enabled = true;
            accounts.available = {true, false, false};
            const TAccountsSnapshot before = TAccounts::Instance().snapshot();
            TAccounts::Instance().Set(accounts);
            TNoDirectTarget target;
            TDirectHelper link(target);
            link.Get_Direct_Command_Data(1, QStringLiteral("live"));
            const bool asked = QTest::qWaitFor([&] { return !controller.Targets().isEmpty(); }, 10000);
            if (asked && during) during();
            controller.AnswerHeld();
            const bool answered = QTest::qWaitFor([&] { return !link.IsHttpBusy(1); }, 10000);
            TAccounts::Instance().Set(before);
            return asked && answered ? EndedWell() : THeld();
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

    // The server connections, each kind the program opens.
    QStringList DatabaseKinds() const
    {
        return {"kept connection", "scoped connection", "connection that takes locks", "database worker", "server reader",
                "one-off read", "settings save", "host settings save", "filter reset", "registration", "update flags",
                "chart write-back", "plan save", "read-back connection"};
    }
    QStringList Kinds() const
    {
        return DatabaseKinds() + QStringList{"FTP control connection", "FTP transfer", "controller HTTP", "location server",
                                             "serial port"};
    }
    // Kinds that end by themselves, looked at while they run.
    static bool EndsByItself(const QString &kind)
    {
        static const QStringList kinds{"one-off read", "settings save", "host settings save", "filter reset", "registration",
                                       "update flags", "chart write-back", "plan save", "read-back connection",
                                       "FTP transfer", "controller HTTP"};
        return kinds.contains(kind);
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
        QVERIFY(db_.Exec("INSERT INTO vt_chart (EID, e_login) VALUES (1, 'Anna')"));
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
            const QSet<int> now = OpenDescriptors() - before - holdsDescriptors_;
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

    // Connect options that would break the connections' rules (the client library's reconnect,
    // a time-out turned off, an option the program does not know) are refused by every kind of
    // connection before anything reaches the server, and the kind tells why.
    void refusedOptionsReachNoServer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("options");
        for (const QString &kind : DatabaseKinds()) {
            QTest::newRow(qPrintable(kind + ", reconnect")) << kind << "MYSQL_OPT_RECONNECT=1";
            QTest::newRow(qPrintable(kind + ", unknown option")) << kind << "MYSQL_OPT_LOCAL_INFILE=1";
            QTest::newRow(qPrintable(kind + ", no read time-out")) << kind << "MYSQL_OPT_READ_TIMEOUT=0";
        }
    }
    void refusedOptionsReachNoServer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, options);
        TcpProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig config = db_.config();
        config.port = proxy.Port();
        config.options = options;
        QString failure;
        QVERIFY(!OpenKind(kind, {}, config, &failure));
        QCOMPARE(proxy.Accepted(), 0);
        // The reader tells its card only that the read failed.
        if (kind != "server reader") QVERIFY2(failure.contains(options), qPrintable(failure));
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
            if (EndsByItself(kind)) continue;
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
