// ctest-labels: db
// The read-back of a save whose answer was lost, against real servers: it ends the save's session
// only on the server, and the run of it, that held the session, waits until that session is gone,
// and tells Saved, NotSaved or Unknown as far as what it saw allows.
#include "monitoring/DbConnection.h"
#include "monitoring/LostSave.h"
#include "support/MariaDbFixture.h"
#include "support/PrivateServer.h"
#include "support/QtConnection.h"
#include "support/StatementProxy.h"
#include "support/TcpProxy.h"
#include "support/TwinServers.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Whether the test table's row 1 holds `value`.
TSavedProbe RowHolds(const QString &value)
{
    return [value](ScopedConnection &check) -> std::optional<bool> {
        const std::optional<TSqlRows> rows = check.Run(QStringLiteral("SELECT v FROM t WHERE id = 1"));
        if (!rows || rows->rows.isEmpty()) return std::nullopt;
        return rows->rows.first().value(0).toString() == value;
    };
}

// The first column of the statement's first row, as a whole number; -1 when it failed.
qlonglong Number(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// Another client's session with id `session` on the server `config` reaches (connections are opened
// until one gets it, the ids counting up), with a change of row 2 begun and not committed.
void BeginChangeInSession(const TDatabaseConfig &config, quint64 session, std::unique_ptr<QtConnection> &other)
{
    while (!other) {
        auto client = std::make_unique<QtConnection>(config);
        QVERIFY2(client->open(), qPrintable(client->errorText()));
        const qlonglong id = Number(client->db(), QStringLiteral("SELECT CONNECTION_ID()"));
        QVERIFY(id > 0 && quint64(id) <= session);
        if (quint64(id) == session) other = std::move(client);
    }
    QSqlQuery change(other->db());
    QVERIFY(change.exec("START TRANSACTION") && change.exec("UPDATE t SET v = 'other' WHERE id = 2"));
}

// A server of the test's own with a database `name` and its table t, row 1 holding `value`.
bool MakeTable(PrivateServer &server, const QString &name, const QString &value)
{
    QString why;
    if (!server.Start(&why)) {
        qWarning("%s", qPrintable(why));
        return false;
    }
    QtConnection admin(server.Config());
    QSqlQuery q(admin.open() ? admin.db() : QSqlDatabase());
    return q.exec(QStringLiteral("CREATE DATABASE `%1`").arg(name))
           && q.exec(QStringLiteral("CREATE TABLE `%1`.t (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB").arg(name))
           && q.exec(QStringLiteral("INSERT INTO `%1`.t VALUES (1, '%2'), (2, 'old')").arg(name, value));
}

}  // namespace

class TestLostSave : public QObject {
    Q_OBJECT
    MariaDbFixture db_;

private slots:
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }

    // Two servers behind one address, as behind a balancer: the save's session is on the first,
    // the read-back reaches the second. No session is ended there, and the verdict is the read's
    // own: the change seen there is Saved, not seen nobody can tell. The save's session lives on
    // where it was, holding its change.
    void otherServerBehindTheAddress_data()
    {
        QTest::addColumn<bool>("seenThere");
        QTest::addColumn<int>("fate");
        QTest::newRow("not seen there") << false << int(TSaveFate::Unknown);
        QTest::newRow("seen there") << true << int(TSaveFate::Saved);
    }
    void otherServerBehindTheAddress()
    {
        QFETCH(bool, seenThere);
        QFETCH(int, fate);
        QVERIFY(db_.Exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB"));
        QVERIFY(db_.Exec("INSERT INTO t VALUES (1, 'old')"));
        PrivateServer other;
        QVERIFY(MakeTable(other, db_.config().name, seenThere ? "new" : "old"));
        QtConnection otherAdmin(other.Config());
        QVERIFY(otherAdmin.open());
        const auto kills = [&] {
            QSqlQuery q(otherAdmin.db());
            return q.exec("SHOW GLOBAL STATUS LIKE 'Com_kill'") && q.next() ? q.value(1).toLongLong() : -1;
        };
        const qlonglong killsBefore = kills();

        // The balancer sends the save's connection to the first server and the later ones to the
        // second; the save's link is cut right after its change went out.
        TcpProxy balancer(quint16(db_.config().port));
        QVERIFY(balancer.Start());
        StatementProxy network(balancer.Port());
        QVERIFY(network.Start());
        TDatabaseConfig config = network.CutAfter(db_.config(), 2);
        config.lockSessionIdleSeconds = db_.config().lockSessionIdleSeconds;
        ScopedConnection save(config);
        QVERIFY(save.OpenForWrites());
        balancer.SetTargetPort(quint16(other.Config().port));
        QVERIFY(save.Run(QStringLiteral("START TRANSACTION")));
        QSqlError error;
        QVERIFY(!save.Run(QStringLiteral("UPDATE t SET v = 'new' WHERE id = 1"), {}, &error));
        QCOMPARE(network.Partitioned(), 1);

        QCOMPARE(int(FateOfFailedWrite(config, save, error, RowHolds("new"))), fate);
        QCOMPARE(kills(), killsBefore);
        QCOMPARE(Number(db_.db(), QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                                      .arg(save.SessionId())),
                 1);
    }

    // Two servers of one image behind a balancer: the same server id, host name and port, started
    // in the same second, so that nothing they say of themselves tells them apart. The save commits
    // on the first and its answer is lost; the read-back reaches the second, where a client's
    // session has the save's session id and a change not yet committed. The read-back ends nothing
    // there, and the save that landed is never told as not saved.
    void twinServersBehindABalancer_data() { otherServerBehindTheAddress_data(); }
    void twinServersBehindABalancer()
    {
        QFETCH(bool, seenThere);
        QFETCH(int, fate);
        TwinServers twins;
        QString why;
        QVERIFY2(twins.Start(&why), qPrintable(why));
        for (int twin = 0; twin < 2; ++twin) {
            QtConnection admin(twins.Config(twin));
            QVERIFY(admin.open());
            QSqlQuery q(admin.db());
            QVERIFY(q.exec("CREATE DATABASE twin") && q.exec("CREATE TABLE twin.t (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB"));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO twin.t VALUES (1, '%1'), (2, 'old')")
                               .arg(twin == 1 && seenThere ? "new" : "old")));
        }
        // Session ids on the first server ahead of the second's.
        for (int n = 0; n < 5; ++n) QVERIFY(QtConnection(twins.Config(0)).open());

        TcpProxy balancer(0);
        balancer.SetTargetSocket(twins.Socket(0));
        QVERIFY(balancer.Start());
        StatementProxy network(balancer.Port());
        QVERIFY(network.Start());
        TDatabaseConfig direct;
        direct.host = QStringLiteral("127.0.0.1");
        direct.user = QStringLiteral("root");
        direct.name = QStringLiteral("twin");
        const TDatabaseConfig config = network.CutAfter(direct, 3);
        ScopedConnection save(config);
        QVERIFY(save.OpenForWrites());
        balancer.SetTargetSocket(twins.Socket(1));

        std::unique_ptr<QtConnection> other;
        BeginChangeInSession(twins.Config(1, QStringLiteral("twin")), save.SessionId(), other);
        if (QTest::currentTestFailed()) return;
        QSqlQuery change(other->db());

        QSqlError error;
        QVERIFY(save.Run(QStringLiteral("START TRANSACTION")));
        QVERIFY(save.Run(QStringLiteral("UPDATE t SET v = 'new' WHERE id = 1")));
        QVERIFY(!save.Run(QStringLiteral("COMMIT"), {}, &error));
        QCOMPARE(network.Partitioned(), 1);

        QCOMPARE(int(FateOfFailedWrite(config, save, error, RowHolds("new"))), fate);
        QVERIFY2(change.exec("COMMIT"), qPrintable(change.lastError().text()));
        QtConnection first(twins.Config(0, QStringLiteral("twin"))), second(twins.Config(1, QStringLiteral("twin")));
        QVERIFY(first.open() && second.open());
        QCOMPARE(Number(first.db(), QStringLiteral("SELECT v = 'new' FROM t WHERE id = 1")), 1);
        QCOMPARE(Number(second.db(), QStringLiteral("SELECT v = 'other' FROM t WHERE id = 2")), 1);
    }

    // The server was started again after the save opened, and a client's session there got the
    // save's session id (ids start over): the read-back ends no session, and the other client's
    // change goes on to its commit.
    void restartReusingTheSessionId()
    {
        PrivateServer server;
        QVERIFY(MakeTable(server, QStringLiteral("r"), QStringLiteral("old")));
        const TDatabaseConfig config = server.Config(QStringLiteral("r"));
        // Session ids high enough to be met again after the start.
        for (int n = 0; n < 40; ++n) QVERIFY(QtConnection(config).open());
        ScopedConnection save(config);
        QVERIFY(save.OpenForWrites());
        QVERIFY(server.Kill());
        QString why;
        QVERIFY2(server.Start(&why), qPrintable(why));

        std::unique_ptr<QtConnection> other;
        BeginChangeInSession(config, save.SessionId(), other);
        if (QTest::currentTestFailed()) return;
        QSqlQuery change(other->db());

        QSqlError error;
        QVERIFY(!save.Run(QStringLiteral("UPDATE t SET v = 'new' WHERE id = 1"), {}, &error));
        QCOMPARE(FateOfFailedWrite(config, save, error, RowHolds("new")), TSaveFate::Unknown);
        QVERIFY2(change.exec("COMMIT"), qPrintable(change.lastError().text()));
        QtConnection look(config);
        QVERIFY(look.open());
        QCOMPARE(Number(look.db(), QStringLiteral("SELECT v = 'other' FROM t WHERE id = 2")), 1);
    }

    // A session the read-back ended stays listed for a while and can still change the row: here
    // its statement waits on a file the test lets go only once the end was answered. The verdict
    // waits until the server no longer lists the session, and then sees the change.
    void sessionListedAfterItsEnd()
    {
        QVERIFY(db_.Exec("CREATE TABLE slow (v VARCHAR(20)) ENGINE=MyISAM"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("held"));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0666) == 0);
        StatementProxy network(quint16(db_.config().port));
        QVERIFY(network.Start());
        TDatabaseConfig config = network.CutAfter(db_.config(), 1);
        config.lockSessionIdleSeconds = db_.config().lockSessionIdleSeconds;
        const TDatabaseConfig direct = db_.config();
        QFuture<std::optional<TSaveFate>> fate = QtConcurrent::run([config, direct, fifo]() -> std::optional<TSaveFate> {
            ScopedConnection save(config);
            QSqlError error;
            if (!save.OpenForWrites()
                || save.Run(QStringLiteral("INSERT INTO slow VALUES (CONCAT('new', LOAD_FILE(:fifo)))"),
                            {{QStringLiteral(":fifo"), fifo}}, &error))
                return std::nullopt;
            return FateOfFailedWrite(direct, save, error, [](ScopedConnection &check) -> std::optional<bool> {
                const std::optional<TSqlRows> rows =
                    check.Run(QStringLiteral("SELECT COUNT(*) FROM slow WHERE v = 'new'"));
                if (!rows || rows->rows.isEmpty()) return std::nullopt;
                return rows->rows.first().value(0).toInt() == 1;
            });
        });
        QTRY_COMPARE_WITH_TIMEOUT(Number(db_.db(), QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                                  "WHERE COMMAND = 'Killed' AND INFO LIKE 'INSERT INTO slow%'")),
                                  1, 30000);
        const int writer = open(QFile::encodeName(fifo).constData(), O_WRONLY);
        QVERIFY(writer >= 0);
        close(writer);
        QTRY_VERIFY_WITH_TIMEOUT(fate.isFinished(), 30000);
        QCOMPARE(fate.result(), std::optional(TSaveFate::Saved));
        QCOMPARE(Number(db_.db(), QStringLiteral("SELECT COUNT(*) FROM slow WHERE v = 'new'")), 1);
    }
};

QTEST_GUILESS_MAIN(TestLostSave)
#include "tst_LostSave.moc"
