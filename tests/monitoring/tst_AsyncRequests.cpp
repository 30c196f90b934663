// ctest-labels: db
#include "charts/ChartWriteBack.h"
#include "charts/RDNConfigSave.h"
#include "charts/RDNDataLoad.h"
#include "common/Clock.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/InverterAsyncRead.h"
#include "monitoring/NRGAsyncRead.h"
#include "monitoring/PinFormLogin.h"
#include "settings/SettingsWriter.h"
#include "setup/RegistrationDatabase.h"
#include "support/HandedOver.h"
#include "support/HookClock.h"
#include "support/LoginVariants.h"
#include "support/MariaDbFixture.h"
#include "support/PriceSourceRefused.h"
#include "support/QtConnection.h"
#include "support/StalledServer.h"
#include "support/StatementProxy.h"
#include "support/TcpProxy.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <QScopeGuard>

#include <atomic>
#include <thread>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// A request's time to its completion, connects on a loaded machine included.
constexpr int kRequestMs = 30000;

// Runs a text read to its end, its worker idle again; its value.
QString ReadBms(const TDatabaseConfig &config, QObject *receiver)
{
    bool done = false;
    QString value;
    BeginBMSParametersRead(config, receiver, "Anna", [&](const QString &v, const QString &) {
        done = true;
        value = v;
    });
    if (!QTest::qWaitFor([&] { return done && DbTasksRunning() == 0; }, 20000)) return QStringLiteral("<timed out>");
    return value;
}

}  // namespace

class TestAsyncRequests : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    QObject receiver_;
    HookClock clock_;

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID,e_login,INV_Parameters,BMS_Parameters,vt_NRG,Energy_Price_Source) "
                         "VALUES (1,'Anna','INVTEXT','BMSTEXT','NRGTEXT',3)"));
    }
    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(DbTasksRunning(), 0, 20000);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    }

    void textReadsDeliverOnMainThread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("expected");
        QTest::newRow("BMS") << "bms" << "Anna" << "BMSTEXT";
        QTest::newRow("inverter") << "inverter" << "Anna" << "INVTEXT";
        QTest::newRow("login compared in exact case") << "inverter" << "anna" << "";
        QTest::newRow("no queue row is an empty success") << "queue" << "Anna" << "";
    }
    void textReadsDeliverOnMainThread()
    {
        QFETCH(QString, kind);
        QFETCH(QString, login);
        QFETCH(QString, expected);
        bool done = false;
        QString value = "unset", error = "unset";
        Qt::HANDLE thread = nullptr;
        auto completed = [&](const QString &v, const QString &e) {
            done = true;
            value = v;
            error = e;
            thread = QThread::currentThreadId();
        };
        if (kind == "bms") BeginBMSParametersRead(db_.config(), &receiver_, login, completed);
        if (kind == "inverter") BeginInverterRead(db_.config(), &receiver_, login, completed);
        if (kind == "queue") BeginForecastQueueCheck(db_.config(), &receiver_, login, completed);
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(value, expected);
        QCOMPARE(error, QString());
        QCOMPARE(thread, QThread::currentThreadId());
    }

    // Each read (and the recuperator's write) finds its login's row by the bytes of the login:
    // another letter case, a Polish letter's base letter or a trailing blank is another login,
    // whatever the column's collation.
    void readsMatchTheLoginByteForByte_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("found");
        for (const char *kind : {"bms", "inverter", "nrg", "queue", "plan", "chart", "recuperator"})
            for (const TLoginVariant &v : LoginVariants())
                QTest::addRow("%s, %s", kind, v.name) << kind << v.login << v.exact;
    }
    void readsMatchTheLoginByteForByte()
    {
        QFETCH(QString, kind);
        QFETCH(QString, login);
        QFETCH(bool, found);
        // Columns that ignore case, accents and trailing blanks, as a server may have them.
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        QVERIFY(db_.Exec("ALTER TABLE vt_chart MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        QVERIFY(db_.Exec("ALTER TABLE re_parameters MODIFY R_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        QVERIFY(db_.Exec(QString::fromUtf8("INSERT INTO vt_parameters (EID,e_login,INV_Parameters,BMS_Parameters,vt_NRG,"
                                           "Energy_Price_Source) VALUES (2,'Anią','INV-Ą','BMS-Ą','NRG-Ą',2)")));
        QVERIFY(db_.Exec(QString::fromUtf8("INSERT INTO vt_forecast_queue (e_login,request_id,ready_at) "
                                           "VALUES ('Anią','00000000-0000-0000-0000-000000000001',NOW(6))")));
        QVERIFY(db_.Exec(QString::fromUtf8("INSERT INTO vt_chart (EID,e_login,One_Day_Chart3) VALUES (2,'Anią','CHART-Ą')")));
        QVERIFY(db_.Exec(QString::fromUtf8("INSERT INTO re_parameters (R_login,R_command) VALUES ('Anią','2000')")));
        bool done = false;
        QString value = "unset", error = "unset";
        auto completed = [&](const QString &v, const QString &e) {
            done = true;
            value = v;
            error = e;
        };
        QString expected;
        if (kind == "bms") {
            BeginBMSParametersRead(db_.config(), &receiver_, login, completed);
            expected = QString::fromUtf8("BMS-Ą");
        } else if (kind == "inverter") {
            BeginInverterRead(db_.config(), &receiver_, login, completed);
            expected = QString::fromUtf8("INV-Ą");
        } else if (kind == "queue") {
            BeginForecastQueueCheck(db_.config(), &receiver_, login, completed);
            expected = QStringLiteral("1");
        } else if (kind == "plan") {
            BeginRDNRead(db_.config(), &receiver_, login, [&](const TRDNRow &row, const QString &e) {
                const bool noRow = e == QStringLiteral("brak rekordu użytkownika");
                completed(row.InverterParameters, noRow ? QString() : e);
            });
            expected = QString::fromUtf8("INV-Ą");
        } else if (kind == "chart") {
            TChartSelection selection;
            selection.Logins = {login, QString(), QString()};
            selection.Selected = {true, false, false};
            selection.Year = 2026;
            selection.Day = 3;
            selection.Series1 = selection.Series2 = 1;
            BeginChartRead(db_.config(), &receiver_, selection, [&](const TChartSnapshot &snapshot, const QString &e) {
                completed(snapshot.Rows[0].Found ? snapshot.Rows[0].PV : QString(), e);
            });
            expected = QString::fromUtf8("CHART-Ą");
        } else if (kind == "recuperator") {
            // The controller confirms the write of its own row only.
            const TDatabaseConfig config = db_.config();
            clock_.onSleep = [config](int) {
                QtConnection c(config);
                QSqlQuery q(c.open() ? c.db() : QSqlDatabase());
                q.exec(QString::fromUtf8("UPDATE re_parameters SET R_command='0000' WHERE BINARY R_login='Anią'"));
            };
            BeginHostWrite(config, &receiver_, login, "PAYLOAD", [&](THostSaveEnd, const QString &e) {
                const bool unknown = e == QStringLiteral("EHostWrite: Host account not found");
                completed(e.isEmpty() ? QStringLiteral("written") : QString(), unknown ? QString() : e);
            }, &clock_);
            expected = QStringLiteral("written");
        } else {
            BeginNRGRead(db_.config(), &receiver_, login, [&](const QString &text, int, bool success) {
                completed(text, success ? QString() : QStringLiteral("failed"));
            });
            expected = QString::fromUtf8("NRG-Ą");
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(error, QString());
        QCOMPARE(value, found ? expected : QString());
        // Nothing was written to the row of the login that was not asked for.
        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT R_command, Write_Param FROM re_parameters") && q.next());
        const bool written = kind == "recuperator" && found;
        QCOMPARE(q.value(0).toString(), written ? QStringLiteral("0000") : QStringLiteral("2000"));
        QCOMPARE(q.value(1).isNull(), !written);
    }

    void failedReadReportsError()
    {
        TDatabaseConfig closed = db_.config();
        closed.port = ClosedLoopbackPort();
        bool done = false;
        QString error;
        BeginBMSParametersRead(closed, &receiver_, "Anna", [&](const QString &, const QString &e) {
            done = true;
            error = e;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QVERIFY2(error.startsWith("QSqlError: "), qPrintable(error));
    }

    void cancelledRequestNeverDelivers()
    {
        int calls = 0;
        TRequestRef r = BeginInverterRead(db_.config(), &receiver_, "Anna",
                                          [&](const QString &, const QString &) { ++calls; });
        r->Cancel();
        QTRY_COMPARE_WITH_TIMEOUT(DbTasksRunning(), 0, 20000);
        QVERIFY(test::RunHandedOverCalls());
        QCOMPARE(calls, 0);
    }

    void goneReceiverNeverCalled()
    {
        int calls = 0;
        auto receiver = std::make_unique<QObject>();
        BeginInverterRead(db_.config(), receiver.get(), "Anna", [&](const QString &, const QString &) { ++calls; });
        receiver.reset();
        QTRY_COMPARE_WITH_TIMEOUT(DbTasksRunning(), 0, 20000);
        QVERIFY(test::RunHandedOverCalls());
        QCOMPARE(calls, 0);
    }

    // The login check's connection serves the reads that follow it, each one round trip, the
    // first one as well; none resets a statement, and once the worker has been idle it executes
    // a statement prepared meanwhile.
    void readsKeepTheLoginsConnection()
    {
        QVERIFY(db_.Exec("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) VALUES (1, 'Anna', 'secret', 7)"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();

        TServerLoginInput login;
        login.logins = {"Anna", "", ""};
        login.passwords = {"secret", "", ""};
        login.database = proxied;
        std::optional<TServerLoginResult> checked;
        RunOnDbWorkerAndWait([&](KeptConnection &connection) { checked = CheckServerLogin(login, connection, Clock::System()); });
        QVERIFY(checked.has_value());
        QVERIFY(checked->Accepted(login));

        const qsizetype before = proxy.Commands().size();
        QCOMPARE(ReadBms(proxied, &receiver_), QStringLiteral("BMSTEXT"));
        QCOMPARE(ReadBms(proxied, &receiver_), QStringLiteral("BMSTEXT"));
        const QList<quint8> reads = proxy.Commands().mid(before);
        QCOMPARE(reads.count(StatementProxy::ComQuery) + reads.count(StatementProxy::ComStmtExecute), 2);
        QVERIFY(!reads.contains(StatementProxy::ComStmtReset));
        // Idle, the worker prepares the statement it ran; the next read only executes it.
        const QString bms = QStringLiteral("SELECT BMS_Parameters FROM vt_parameters WHERE BINARY e_login=?");
        QTRY_VERIFY_WITH_TIMEOUT(proxy.Prepared().contains(bms), 20000);
        const qsizetype prepared = proxy.Commands().size();
        QCOMPARE(ReadBms(proxied, &receiver_), QStringLiteral("BMSTEXT"));
        QList<quint8> read = proxy.Commands().mid(prepared);
        read.removeAll(StatementProxy::ComStmtPrepare);  // the login's statement, maybe, still being prepared
        QCOMPARE(read, QList<quint8>{StatementProxy::ComStmtExecute});
        QCOMPARE(proxy.Accepted(), 1);
    }

    // A login costs one round trip beside the connect, which asks nothing: the accounts are
    // checked in one statement, sent as text with its values escaped.
    void loginCostsOneRoundTrip()
    {
        QVERIFY(db_.Exec("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) VALUES "
                         "(1, 'Anna', 'secret', 7), (2, 'Ben', 'O''Neil\\\\', 3), (3, 'Cecil', 'c3', 4)"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        TServerLoginInput login;
        login.logins = {"Anna", "Ben", "Cecil"};
        login.passwords = {"secret", "O'Neil\\", "wrong"};
        login.account2On = login.account3On = true;
        login.database = proxied;
        KeptConnection connection;
        const TServerLoginResult result = CheckServerLogin(login, connection, Clock::System());
        QCOMPARE(int(result.outcome), int(TServerLoginResult::Outcome::Checked));
        QCOMPARE(result.found, (std::array<bool, 3>{true, true, false}));
        QCOMPARE(result.model, 7);
        QCOMPARE(proxy.Commands(), QList<quint8>{StatementProxy::ComQuery});
    }

    // Tasks running at once on several workers each read on their own worker's connection, also
    // when one waits for a read run for it on a worker: that runs on its own thread. From a
    // thread that is no worker such a read runs on a worker.
    void workersKeepTheirOwnConnections()
    {
        struct TSeen {
            Qt::HANDLE thread = nullptr;
            KeptConnection *connection = nullptr;
            QVariant session;
            Qt::HANDLE innerThread = nullptr;
            KeptConnection *innerConnection = nullptr;
            QVariant innerSession;
        };
        std::array<TSeen, DbWorkerLimit> seen{};
        std::atomic<int> next{0};
        QSemaphore started, go, done;
        const TDatabaseConfig config = db_.config();
        const TReadSql session("SELECT CONNECTION_ID()");
        auto sessionOf = [&](KeptConnection &connection) {
            const std::optional<TSqlRows> rows = connection.Run(config, session);
            return rows && !rows->rows.isEmpty() ? rows->rows.first().value(0) : QVariant();
        };
        for (int n = 0; n < DbWorkerLimit; ++n) {
            RunOnDbWorker([&](KeptConnection &connection) {
                TSeen &s = seen[size_t(next++)];
                s.thread = QThread::currentThreadId();
                s.connection = &connection;
                s.session = sessionOf(connection);
                started.release();
                // Every worker is busy before any goes on, so the reads below overlap.
                if (go.tryAcquire(1, kRequestMs)) {
                    RunOnDbWorkerAndWait([&](KeptConnection &inner) {
                        s.innerThread = QThread::currentThreadId();
                        s.innerConnection = &inner;
                        // Only on its own connection: another thread's may be reading right now.
                        if (&inner == s.connection) s.innerSession = sessionOf(inner);
                    });
                }
                done.release();
            });
        }
        QVERIFY(started.tryAcquire(DbWorkerLimit, kRequestMs));
        go.release(DbWorkerLimit);
        QVERIFY(done.tryAcquire(DbWorkerLimit, kRequestMs));
        QSet<Qt::HANDLE> threads;
        QSet<qlonglong> sessions;
        for (const TSeen &s : seen) {
            threads << s.thread;
            sessions << s.session.toLongLong();
            QCOMPARE(s.innerThread, s.thread);
            QCOMPARE(s.innerConnection, s.connection);
            QCOMPARE(s.innerSession, s.session);
        }
        QCOMPARE(threads.size(), qsizetype(DbWorkerLimit));
        QCOMPARE(sessions.size(), qsizetype(DbWorkerLimit));
        Qt::HANDLE ranOn = nullptr;
        RunOnDbWorkerAndWait([&](KeptConnection &) { ranOn = QThread::currentThreadId(); });
        QVERIFY(ranOn != nullptr);
        QVERIFY(ranOn != QThread::currentThreadId());
    }

    // Opened ahead, as while a login is checked, every worker then reads at the same time on the
    // connection it opened, none connecting for its read.
    void workersOpenedAheadReadWithoutConnecting()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        // Every worker idle first: one still ending an earlier test's task opens nothing ahead.
        QTRY_COMPARE_WITH_TIMEOUT(DbTasksRunning(), 0, 20000);
        OpenDbWorkers(proxied);
        QTRY_COMPARE_WITH_TIMEOUT(DbTasksRunning(), 0, 20000);
        QCOMPARE(proxy.Accepted(), DbWorkerLimit);
        QSemaphore started, go, done;
        std::atomic<int> read{0};
        for (int n = 0; n < DbWorkerLimit; ++n) {
            RunOnDbWorker([&](KeptConnection &connection) {
                started.release();
                // Every worker is busy before any reads, so each read has a worker of its own.
                if (go.tryAcquire(1, kRequestMs) && connection.Run(proxied, TReadSql("SELECT 1"))) ++read;
                done.release();
            });
        }
        QVERIFY(started.tryAcquire(DbWorkerLimit, kRequestMs));
        go.release(DbWorkerLimit);
        QVERIFY(done.tryAcquire(DbWorkerLimit, kRequestMs));
        QCOMPARE(read.load(), DbWorkerLimit);
        QCOMPARE(proxy.Accepted(), DbWorkerLimit);
    }

    // The workers open ahead while one of them ends its own task, as the login's check ends
    // while it opens them: that worker, whose connection is open, takes none of the others'
    // opens, and every worker has its connection.
    void workersOpenAheadWhileOneEndsItsTask()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        // The task's worker is the only one: the others start as it opens them.
        EndDbWorkers();
        QTRY_COMPARE_WITH_TIMEOUT(DbWorkerThreads(), 0, 20000);
        bool opened = false;
        RunOnDbWorkerAndWait([&](KeptConnection &connection) {
            opened = connection.Open(proxied);
            OpenDbWorkers(proxied);
        });
        QVERIFY(opened);
        QTRY_COMPARE_WITH_TIMEOUT(DbTasksRunning(), 0, 20000);
        QCOMPARE(proxy.Accepted(), DbWorkerLimit);
    }

    // A worker's connection left unused for the configured time is closed, on the server as
    // well; the next read opens it again.
    void idleWorkerClosesItsConnection()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        proxied.idleCloseSeconds = 1;
        QCOMPARE(ReadBms(proxied, &receiver_), QStringLiteral("BMSTEXT"));
        QTRY_VERIFY_WITH_TIMEOUT(proxy.Commands().contains(StatementProxy::ComQuit), 20000);
        QCOMPARE(ReadBms(proxied, &receiver_), QStringLiteral("BMSTEXT"));
        QCOMPARE(proxy.Accepted(), 2);
    }

    // The end of the run closes the connections the idle workers keep, on their own threads;
    // reads started later get workers of their own.
    void endOfRunClosesKeptConnections()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        QCOMPARE(ReadBms(proxied, &receiver_), QStringLiteral("BMSTEXT"));
        QVERIFY(!proxy.Commands().contains(StatementProxy::ComQuit));
        EndDbWorkers();
        QCOMPARE(DbWorkerThreads(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.Commands().last(), quint8(StatementProxy::ComQuit), 20000);
        QCOMPARE(ReadBms(proxied, &receiver_), QStringLiteral("BMSTEXT"));
        QCOMPARE(proxy.Accepted(), 2);
    }

    // Nor does it wait for workers connecting to a server that never answers, as while a login is
    // checked: they are left to end on their own once the server goes.
    void endOfRunLeavesConnectsBehind()
    {
        EndDbWorkers();
        QTRY_COMPARE_WITH_TIMEOUT(DbWorkerThreads(), 0, 20000);
        StalledServer stalled;
        QVERIFY(stalled.listen(QHostAddress::LocalHost));
        TDatabaseConfig silent = db_.config();
        silent.port = stalled.serverPort();
        // Longer than this test: an end that waited for the connects would find them ended.
        silent.options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=120");
        OpenDbWorkers(silent);
        QTRY_COMPARE(stalled.held.size(), DbWorkerLimit);
        EndDbWorkers();
        QCOMPARE(DbWorkerThreads(), DbWorkerLimit);
        for (QTcpSocket *socket : stalled.held) socket->abort();
        QTRY_COMPARE_WITH_TIMEOUT(DbWorkerThreads(), 0, 20000);
    }

    // Only a connection that takes locks has its session bounded by a short idle time; the kept
    // connections, idle between reads for as long as the user likes, keep the server's own.
    void onlyLockConnectionsHaveAShortIdleTime()
    {
        const TReadSql sql("SELECT @@SESSION.wait_timeout, @@GLOBAL.wait_timeout");
        std::optional<TSqlRows> kept;
        RunOnDbWorkerAndWait([&](KeptConnection &connection) { kept = connection.Run(db_.config(), sql); });
        QVERIFY(kept && kept->rows.size() == 1);
        QCOMPARE(kept->rows.first().value(0).toInt(), kept->rows.first().value(1).toInt());

        TDatabaseConfig config = db_.config();
        QVERIFY(config.lockSessionIdleSeconds < kept->rows.first().value(1).toInt());
        ScopedConnection locks(config);
        QVERIFY(locks.OpenForWrites());
        const std::optional<TSqlRows> bounded = locks.Run(sql.Text());
        QVERIFY(bounded && bounded->rows.size() == 1);
        QCOMPARE(bounded->rows.first().value(0).toInt(), config.lockSessionIdleSeconds);
    }

    // A save whose client falls silent (a network that dropped) has its session ended by the
    // server after the lock session idle time, with all it holds: the saves that wait for the
    // controller, silent at their first wait, and the saves that take locks (the registration's
    // named lock, the plan's row and queue entry in a transaction, the chart write-back's rows),
    // whose network goes silent right after the statement that takes them reached the server.
    // Every save opens its connection with that bound.
    void silentSavesEndOnTheServer_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<int>("silentAfter");  // statements; 0: silent at its first wait
        QTest::newRow("settings save") << "settings" << 0;
        QTest::newRow("host settings save") << "host" << 0;
        QTest::newRow("filter reset") << "filter" << 0;
        QTest::newRow("registration, holding its lock") << "registration" << 2;
        QTest::newRow("chart write-back") << "chart" << 1;
        QTest::newRow("plan save, holding its row") << "plan" << 3;
    }
    void silentSavesEndOnTheServer()
    {
        QFETCH(QString, save);
        QFETCH(int, silentAfter);
        QVERIFY(db_.Exec("INSERT INTO re_parameters (R_login, R_command) VALUES ('Anna', '10000000')"));
        QVERIFY(db_.Exec("UPDATE vt_parameters SET e_command = '0000000000000000'"));
        QVERIFY(db_.Exec("INSERT INTO vt_chart (EID, e_login, Days_Chart_PV) VALUES (1, 'Anna', 'old')"));
        TDatabaseConfig config = db_.config();
        config.lockSessionIdleSeconds = 1;
        QSqlQuery own(db_.db());
        QVERIFY(own.exec("SELECT CONNECTION_ID()") && own.next());
        const qlonglong fixture = own.value(0).toLongLong();
        // Until no session but the fixture's is left on the test's database. Asked often, so
        // with SHOW PROCESSLIST, which sends its rows as it reads them: a query of
        // information_schema makes and drops a temporary table each time.
        const TDatabaseConfig direct = config;
        const auto sessionsEnd = [direct, fixture] {
            QtConnection look(direct);
            if (!look.open()) return false;
            QSqlQuery ids(look.db());
            if (!ids.exec(QStringLiteral("SELECT CONNECTION_ID(), DATABASE()")) || !ids.next()) return false;
            const qlonglong self = ids.value(0).toLongLong();
            const QString database = ids.value(1).toString();
            return QTest::qWaitFor([&] {
                QSqlQuery q(look.db());
                if (!q.exec(QStringLiteral("SHOW PROCESSLIST"))) return false;
                int others = 0;
                while (q.next()) {
                    const qlonglong id = q.value(QStringLiteral("Id")).toLongLong();
                    if (q.value(QStringLiteral("db")).toString() == database && id != self && id != fixture) ++others;
                }
                return others == 0;
            }, kRequestMs);
        };
        // The network goes silent through a proxy that drops everything after the save's
        // statement; the client waits far longer than the test for its answer, so only the
        // server can end the session.
        StatementProxy proxy(quint16(config.port));
        if (silentAfter > 0) {
            QVERIFY(proxy.Start());
            config.port = proxy.Port();
            config.options = QStringLiteral("MYSQL_OPT_READ_TIMEOUT=600");
            proxy.PartitionNextAfter(silentAfter);
        }
        // The saves that wait: on the save's thread, at its first wait.
        std::optional<bool> ended;
        HookClock clock;
        clock.onSleep = [&](int) {
            if (!ended) ended = sessionsEnd();
        };
        std::atomic<bool> done{false};
        std::thread registration;
        if (save == "settings") {
            TSettingsWriteJob job;
            job.kind = TWriteKind::Nrg;
            job.login = QStringLiteral("Anna");
            job.nrg = TPreparedText{QStringLiteral("NRG"), {}, false};
            TWriterHooks hooks;
            hooks.finished = [&](const TWriteResult &) { done = true; };
            QVERIFY(Send_MYSQL_ParametersAndCommand(config, TBusyFlag(), job, &receiver_, hooks, &clock));
        } else if (save == "host") {
            BeginHostWrite(
                config, &receiver_, "Anna", "P", [&](THostSaveEnd, const QString &) { done = true; }, &clock);
        } else if (save == "filter") {
            BeginFilterReset(config, &receiver_, "Anna", [&](THostSaveEnd, const QString &) { done = true; }, &clock);
        } else if (save == "chart") {
            const TChartWriteRequest request{QStringLiteral("Anna"), QStringLiteral("1"),
                                             {QStringLiteral("Days_Chart_PV")}, {QStringLiteral("new")}};
            BeginChartWriteBack(config, &receiver_, request, [&](TChartWriteOutcome, const QString &) { done = true; });
        } else if (save == "plan") {
            BeginRDNConfigSave(config, &receiver_, TRDNSaveInput{QStringLiteral("Anna"), {}, 2},
                               [&](TRDNSaveEnd, const QString &, const QString &) { done = true; }, &clock);
        } else {
            TRegistrationInput input;
            input.eid = 4242;
            input.model = 7;
            input.login = QStringLiteral("Zenon42");
            input.password = QStringLiteral("Secret123");
            input.email = QStringLiteral("zenon@example.org");
            // Runs on the calling thread: here a thread of its own.
            registration = std::thread([config, input, &done] {
                try {
                    RegisterAccount(config, input);
                } catch (const std::exception &) {
                }
                done = true;
            });
        }
        const auto joined = qScopeGuard([&] {
            proxy.EndPartitioned();
            if (registration.joinable()) registration.join();
        });
        if (silentAfter > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(proxy.Partitioned(), 1, kRequestMs);
            ended = sessionsEnd();
            // The client's side goes as well, and the save ends.
            proxy.EndPartitioned();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 2 * kRequestMs);
        QCOMPARE(ended, std::optional<bool>(true));
    }

    void nrgRead_data()
    {
        QTest::addColumn<QStringList>("alter");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("source");
        QTest::newRow("with price source") << QStringList{} << true << "NRGTEXT" << 3;
        QTest::newRow("older table without the column")
            << QStringList{"ALTER TABLE vt_parameters DROP COLUMN Energy_Price_Source"} << true << "NRGTEXT" << 0;
        QTest::newRow("another error is a failure, not source 0")
            << QStringList{"ALTER TABLE vt_parameters DROP COLUMN vt_NRG"} << false << "" << 0;
        QTest::newRow("an error of the price source other than an unknown column is a failure")
            << PriceSourceRefusedStatements() << false << "" << 0;
    }
    void nrgRead()
    {
        QFETCH(QStringList, alter);
        QFETCH(bool, success);
        QFETCH(QString, text);
        QFETCH(int, source);
        for (const QString &sql : alter) QVERIFY2(db_.Exec(sql), qPrintable(sql));
        bool done = false, ok = !success;
        QString got;
        int gotSource = -1;
        BeginNRGRead(db_.config(), &receiver_, "Anna", [&](const QString &t, int s, bool k) {
            done = true;
            got = t;
            gotSource = s;
            ok = k;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(ok, success);
        QCOMPARE(got, text);
        QCOMPARE(gotSource, source);
    }

    void hostWriteConfirmation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("controllerAnswers");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("error");
        QTest::addColumn<THostSaveEnd>("end");
        QTest::newRow("confirmed") << "2000" << true << "1000" << "" << THostSaveEnd::Confirmed;
        QTest::newRow("empty command") << "" << false << "10000000" << "EHostWrite: Device confirmation timeout"
                                       << THostSaveEnd::NotConfirmed;
        QTest::newRow("blank marker") << "____0000" << false << "10000000" << "EHostWrite: Device confirmation timeout"
                                      << THostSaveEnd::NotConfirmed;
    }
    void hostWriteConfirmation()
    {
        QFETCH(QString, stored);
        QFETCH(bool, controllerAnswers);
        QFETCH(QString, written);
        QFETCH(QString, error);
        QFETCH(THostSaveEnd, end);
        QSqlQuery q(db_.db());
        q.prepare("INSERT INTO re_parameters (R_login, R_command) VALUES ('host1', :c)");
        q.bindValue(":c", stored);
        QVERIFY(q.exec());
        HookClock clock;
        QString seenCommand;
        const TDatabaseConfig config = db_.config();
        clock.onSleep = [&](int ms) {
            QtConnection c(config);
            QVERIFY(c.open());
            QSqlQuery cq(c.db());
            QVERIFY(cq.exec("SELECT R_command FROM re_parameters"));
            QVERIFY(cq.next());
            if (seenCommand.isEmpty()) seenCommand = cq.value(0).toString();
            if (controllerAnswers && ms >= 1500) QVERIFY(cq.exec("UPDATE re_parameters SET R_command='0000'"));
        };
        bool done = false;
        QString got = "unset";
        std::optional<THostSaveEnd> gotEnd;
        BeginHostWrite(config, &receiver_, "host1", "PAYLOAD", [&](THostSaveEnd e, const QString &text) {
            done = true;
            gotEnd = e;
            got = text;
        }, &clock);
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(got, error);
        QCOMPARE(gotEnd, std::optional(end));
        QCOMPARE(seenCommand, written);
    }

    void hostWriteUnknownAccount()
    {
        bool done = false;
        QString got;
        std::optional<THostSaveEnd> end;
        BeginHostWrite(db_.config(), &receiver_, "nobody", "X", [&](THostSaveEnd e, const QString &text) {
            done = true;
            end = e;
            got = text;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(got, QStringLiteral("EHostWrite: Host account not found"));
        QCOMPARE(end, std::optional(THostSaveEnd::NotWritten));
    }

    void chartSnapshot()
    {
        // Two rows for Anna: texts come from the first, reference dates from both.
        QVERIFY(db_.Exec("INSERT INTO vt_chart (EID,e_login,One_Day_Chart3,OD3,PV23,SS3,Days_Chart_PV,Months_Chart_PV26,"
                         "One_Day_Chart3_Date,SS3_Date,Days_Chart_Period) VALUES "
                         "(7,'Anna','pv-a','od-a','p2-a','ss-a','days-a','months-a','2026-03-04 10:00:00','2026-03-01',"
                         "'2026-02-01')"));
        QVERIFY(db_.Exec("INSERT INTO vt_chart (EID,e_login,One_Day_Chart3,OD3_Date,Days_Chart_Period) VALUES "
                         "(7,'Anna','pv-b','2026-03-09','2026-01-01')"));
        QVERIFY(db_.Exec("INSERT INTO vt_chart (EID,e_login,One_Day_Chart3,Days_Chart_Period) VALUES "
                         "(9,'Ben','pv-ben','2026-05-01')"));
        TChartSelection s;
        s.Logins = {"Anna", "Ben", "Cecil"};
        s.Selected = {true, false, true};
        s.Year = 2026;
        s.Day = 3;
        s.Series1 = s.Series2 = 1;
        bool done = false;
        TChartSnapshot snap;
        QString error = "unset";
        BeginChartRead(db_.config(), &receiver_, s, [&](const TChartSnapshot &sn, const QString &e) {
            done = true;
            snap = sn;
            error = e;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(error, QString());
        const TChartRow &anna = snap.Rows[0];
        QVERIFY(anna.Found);
        QCOMPARE(anna.RowCount, 2);
        QCOMPARE(anna.EID, QStringLiteral("7"));
        QCOMPARE(anna.PV, QStringLiteral("pv-a"));
        QCOMPARE(anna.Sun, QStringLiteral("ss-a"));
        QCOMPARE(anna.Days1, QStringLiteral("days-a"));
        QCOMPARE(anna.Days2, QStringLiteral("days-a"));
        QCOMPARE(anna.Months1, QStringLiteral("months-a"));
        QCOMPARE(anna.Months2, QStringLiteral("months-a"));
        QVERIFY(anna.PVDate.Known);
        QCOMPARE(anna.PVDate.Value, QDate(2026, 3, 4));
        QVERIFY(!anna.OutDate.Known);
        QCOMPARE(snap.DayReference, QDate(2026, 3, 9));    // from the second row
        QCOMPARE(snap.MonthReference, QDate(2026, 2, 1));  // Ben's later period is not selected
        QVERIFY(!snap.Rows[1].Found);
        QVERIFY(!snap.Rows[2].Found);
        QCOMPARE(snap.Rows[2].RowCount, 0);
    }

    void chartSelectionChecked()
    {
        TChartSelection s;
        s.Selected = {true, false, false};
        s.Day = 8;
        bool done = false;
        QString error;
        BeginChartRead(db_.config(), &receiver_, s, [&](const TChartSnapshot &, const QString &e) {
            done = true;
            error = e;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(error, QStringLiteral("EChartRead: Invalid chart selection"));
    }

    void chartWithNoAccountNeverConnects()
    {
        TDatabaseConfig closed = db_.config();
        closed.port = ClosedLoopbackPort();
        TChartSelection s;
        s.Day = 1;
        bool done = false;
        QString error = "unset";
        BeginChartRead(closed, &receiver_, s, [&](const TChartSnapshot &sn, const QString &e) {
            done = true;
            error = e;
            QVERIFY(sn.DayReference.isNull());
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, kRequestMs);
        QCOMPARE(error, QString());
    }

    void chartStatement_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("series1");
        QTest::addColumn<int>("series2");
        QTest::addColumn<QString>("sql");
        const QString head = "SELECT EID, One_Day_Chart2, OD2, PV22, SS2, ";
        const QString dates = ", One_Day_Chart2_Date, OD2_Date, PV22_Date, SS2_Date, Days_Chart_Period";
        const QString tail = " FROM vt_chart WHERE BINARY e_login=:login";
        QTest::newRow("2024 has no suffix") << 2024 << 1 << 1 << head + "Days_Chart_PV, Months_Chart_PV" + dates + tail;
        QTest::newRow("2025 suffix") << 2025 << 0 << 0 << head + "Days_Chart_Grid, Months_Chart_Grid25" + dates + tail;
        QTest::newRow("2028 has no suffix") << 2028 << 7 << 7 << head + "Days_Chart_FROMGRID, Months_Chart_FROMGRID" + dates + tail;
        QTest::newRow("two series") << 2027 << 2 << 6
            << head + "Days_Chart_OUT, Months_Chart_OUT27" + dates + ", Days_Chart_TOGRID, Months_Chart_TOGRID27" + tail;
        QTest::newRow("series out of range") << 2026 << 8 << 1 << QString();
    }
    void chartStatement()
    {
        QFETCH(int, year);
        QFETCH(int, series1);
        QFETCH(int, series2);
        QFETCH(QString, sql);
        TChartSelection s;
        s.Year = year;
        s.Day = 2;
        s.Series1 = series1;
        s.Series2 = series2;
        const std::optional<TReadSql> built = BuildChartStatement(s).sql;
        QCOMPARE(built ? built->Text() : QString(), sql);
    }
};

QTEST_GUILESS_MAIN(TestAsyncRequests)
#include "tst_AsyncRequests.moc"
