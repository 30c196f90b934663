// ctest-labels: db
#include "monitoring/Accounts.h"
#include "monitoring/InverterAsyncRead.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbConnection.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/PollScheduler.h"
#include "support/FakeClock.h"
#include "support/HandedOver.h"
#include "support/LoginVariants.h"
#include "support/MariaDbFixture.h"
#include "support/StalledServer.h"
#include "support/StatementProxy.h"
#include "support/TableHold.h"
#include "support/TcpProxy.h"

#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>

#include <ctime>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// A status text of 60 characters: enough for the reader to decode it.
const QString kStatus = QString(60, QLatin1Char('0'));

// An energy-meter settings text with `digit` at character 141.
QString NrgWithSource(QChar digit)
{
    return QString(140, QLatin1Char('x')) + digit + QStringLiteral("yyyy");
}

// A test clock on which every command the proxy's clients send takes `roundTripMs`, whatever the
// machine: a round trip lasts what the test says; between commands, time moves as the test moves it.
class ProxyClock final : public Clock {
public:
    ProxyClock(const StatementProxy &proxy, qint64 roundTripMs) : proxy_(proxy), roundTripMs_(roundTripMs) {}
    qint64 MonotonicMs() const override { return movedMs_.load() + roundTripMs_ * proxy_.Commands().size(); }
    QDateTime Now() const override
    {
        return QDateTime(QDate(2026, 6, 15), QTime(12, 0)).addMSecs(MonotonicMs());
    }
    void SleepMs(int ms) override { MoveTo(MonotonicMs() + ms); }
    void MoveTo(qint64 ms) { movedMs_ += ms - MonotonicMs(); }

private:
    const StatementProxy &proxy_;
    const qint64 roundTripMs_;
    std::atomic<qint64> movedMs_{0};
};

}  // namespace

class TestServerReaders : public QObject {
    Q_OBJECT
    MariaDbFixture db_;

    TLiveReadInputs Inputs(const QString &login = "Anna")
    {
        TLiveReadInputs in;
        in.account = 2;
        in.login = login;
        in.database = db_.config();
        return in;
    }

private slots:
    // This program runs 5:45 ahead of UTC, unlike any test server, without changing the server.
    void initTestCase()
    {
        qputenv("TZ", "VTZ-05:45");
        tzset();
        QCOMPARE(QDateTime(QDate(2026, 6, 15), QTime(10, 0), Qt::UTC).toLocalTime().time(), QTime(15, 45));
    }

    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QSqlQuery q(db_.db());
        q.prepare("INSERT INTO vt_data (EID,e_login,e_data,tmx,bms2_data,bms3_data,exp_bms_time,exp_bms_state) "
                  "VALUES (1,'Anna',:data,NOW() - INTERVAL 10 SECOND,'B2','B3',NOW() - INTERVAL 45 SECOND,1)");
        q.bindValue(":data", kStatus);
        QVERIFY(q.exec());
        q.prepare("INSERT INTO vt_parameters (EID,e_login,vt_NRG) VALUES (1,'Anna',:nrg)");
        q.bindValue(":nrg", NrgWithSource('3'));
        QVERIFY(q.exec());
    }

    void rowMapping()
    {
        TReadGuard guard;
        FakeClock clock;
        TThreadReading r;
        QCOMPARE(ReadLiveReading(Inputs(), guard, clock, r), TReadOutcome::Read);
        QCOMPARE(r.account, 2);
        QVERIFY(r.data.IsValid);
        QCOMPARE(r.data.ADATA, kStatus);
        QCOMPARE(r.data.NRGDataFrom, 3);
        QCOMPARE(r.expRecords, (std::array<QString, 4>{"B2", "B3", "", ""}));
        QVERIFY2(r.expAge >= 45 && r.expAge <= 47, qPrintable(QString::number(r.expAge)));
        QVERIFY(r.expPresent);
        const qint64 left = clock.Now().secsTo(r.data.MeterValidUntil);
        QVERIFY2(left >= 48 && left <= 50, qPrintable(QString::number(left)));
        // The guard was released: the next reading is admitted at once.
        QCOMPARE(ReadLiveReading(Inputs(), guard, clock, r), TReadOutcome::Read);
    }

    void olderTableAndStaleMeter()
    {
        QVERIFY(db_.Exec("ALTER TABLE vt_data DROP COLUMN bms2_data, DROP COLUMN bms3_data, DROP COLUMN bms4_data, "
                         "DROP COLUMN bms5_data, DROP COLUMN exp_bms_time, DROP COLUMN exp_bms_state"));
        QVERIFY(db_.Exec("UPDATE vt_data SET tmx = NOW() - INTERVAL 60 SECOND"));
        TReadGuard guard;
        FakeClock clock;
        TThreadReading r;
        QCOMPARE(ReadLiveReading(Inputs(), guard, clock, r), TReadOutcome::Read);
        QCOMPARE(r.expRecords, (std::array<QString, 4>{}));
        QCOMPARE(r.expAge, 65535);
        QVERIFY(!r.expPresent);
        QVERIFY(r.data.MeterValidUntil.isNull());
    }

    void readOutcomes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("holds");
        QTest::newRow("empty login") << "" << "  " << int(TReadOutcome::NotStarted) << false << false;
        QTest::newRow("no row") << "" << "Other" << int(TReadOutcome::NoData) << false << false;
        QTest::newRow("login in other case") << "" << "anna" << int(TReadOutcome::NoData) << false << false;
        // Read, but shown as no values rather than leaving the previous reading up.
        QTest::newRow("short status text") << "UPDATE vt_data SET e_data = REPEAT('0', 49)" << "Anna"
                                           << int(TReadOutcome::Read) << false << false;
        QTest::newRow("empty status text") << "UPDATE vt_data SET e_data = ''" << "Anna" << int(TReadOutcome::Read)
                                           << false << false;
        QTest::newRow("no status text") << "UPDATE vt_data SET e_data = NULL" << "Anna" << int(TReadOutcome::Read)
                                        << false << false;
        QTest::newRow("statement fails") << "DROP TABLE vt_parameters" << "Anna" << int(TReadOutcome::Failed)
                                         << false << true;
    }
    void readOutcomes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, login);
        QFETCH(int, outcome);
        QFETCH(bool, valid);
        QFETCH(bool, holds);
        if (!setup.isEmpty()) QVERIFY(db_.Exec(setup));
        TReadGuard guard;
        FakeClock clock;
        TThreadReading r;
        r.data.IsValid = true;
        QCOMPARE(int(ReadLiveReading(Inputs(login), guard, clock, r)), outcome);
        if (outcome == int(TReadOutcome::Read)) {
            QCOMPARE(r.data.IsValid, valid);
            QCOMPARE(r.account, 2);
            QCOMPARE(r.expRecords[0], QStringLiteral("B2"));
        }
        // A failure holds every reader for 30 s; the other outcomes hold nothing.
        QCOMPARE(!guard.TryBeginRead(1, rkLastDataCheck, clock.MonotonicMs() + 29999), holds);
    }

    // Both readers find the row by the bytes of the login, also where the columns ignore case,
    // accents and trailing blanks.
    void readersMatchTheLoginByteForByte_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("outcome");
        for (const char *reader : {"live", "last"})
            for (const TLoginVariant &v : LoginVariants())
                QTest::addRow("%s, %s", reader, v.name)
                    << reader << v.login << int(v.exact ? TReadOutcome::Read : TReadOutcome::NoData);
    }
    void readersMatchTheLoginByteForByte()
    {
        QFETCH(QString, reader);
        QFETCH(QString, login);
        for (const char *table : {"vt_data", "vt_parameters"}) {
            QVERIFY(db_.Exec(QStringLiteral("ALTER TABLE %1 MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL")
                                 .arg(QLatin1String(table))));
            QVERIFY(db_.Exec(QStringLiteral("UPDATE %1 SET e_login = '%2'")
                                 .arg(QLatin1String(table), kStoredLogin)));
        }
        TReadGuard guard;
        FakeClock clock;
        if (reader == "live") {
            TThreadReading r;
            QTEST(int(ReadLiveReading(Inputs(login), guard, clock, r)), "outcome");
        } else {
            TLastTimeResult r;
            QTEST(int(ReadLastDataTime(1, login, db_.config(), guard, clock, r)), "outcome");
        }
    }

    void lastDataCheck_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<qint64>("diff");
        QTest::newRow("60 s") << 60 << true << qint64(60);
        QTest::newRow("61 s") << 61 << false << qint64(61);
        QTest::newRow("30 s in the future") << -30 << true << qint64(30);
    }
    void lastDataCheck()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, connected);
        QFETCH(qint64, diff);
        // The row's time is in the time zone of the server's sessions, which differs from this
        // program's (see initTestCase) and, in a zone with summer time, from the server's offset
        // of today; the reader must get the time in UTC from the server.
        const QDateTime nowUtc(QDate(2026, 6, 15), QTime(10, 0), Qt::UTC);
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_data SET tmx = CONVERT_TZ(:t, '+00:00', @@global.time_zone)");
        q.bindValue(":t", nowUtc.addSecs(-ageSeconds).toString("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(q.exec());
        TReadGuard guard;
        FakeClock clock(nowUtc.toLocalTime());
        TLastTimeResult r;
        QCOMPARE(ReadLastDataTime(1, "Anna", db_.config(), guard, clock, r), TReadOutcome::Read);
        QCOMPARE(r.connected, connected);
        QCOMPARE(r.secondsDiff, diff);
        QCOMPARE(r.dataTime, nowUtc.addSecs(-ageSeconds).toLocalTime());
    }

    void lastDataCheckWithoutResult_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("holds");
        QTest::newRow("no time") << "UPDATE vt_data SET tmx = NULL" << int(TReadOutcome::NoData) << false;
        QTest::newRow("statement fails") << "RENAME TABLE vt_data TO vt_data_gone" << int(TReadOutcome::Failed)
                                         << true;
    }
    void lastDataCheckWithoutResult()
    {
        QFETCH(QString, setup);
        QFETCH(int, outcome);
        QFETCH(bool, holds);
        QVERIFY(db_.Exec(setup));
        TReadGuard guard;
        FakeClock clock;
        TLastTimeResult r;
        QCOMPARE(int(ReadLastDataTime(1, "Anna", db_.config(), guard, clock, r)), outcome);
        QVERIFY(!r.ok);
        // A failure holds every reader for 30 s, no longer; an empty answer holds nothing.
        QCOMPARE(!guard.TryBeginRead(2, rkLiveReading, clock.MonotonicMs() + TReadGuard::HoldMs - 1), holds);
        guard.EndRead(2, rkLiveReading);
        QVERIFY(guard.TryBeginRead(2, rkLiveReading, clock.MonotonicMs() + TReadGuard::HoldMs));
    }

    void readersDeliverOnMainThread()
    {
        TReadGuard guard;
        TServerReaders readers(guard, Clock::System());
        QList<int> readings, statuses;
        connect(&readers, &TServerReaders::ReadingReady, this,
                [&](const TThreadReading &r) { readings << r.account; });
        connect(&readers, &TServerReaders::LastTimeReady, this,
                [&](int account, const TLastTimeResult &r) { if (r.ok) statuses << account; });
        readers.StartLiveReading(Inputs());
        readers.StartLastTimeCheck(3, "Anna", db_.config());
        QTRY_COMPARE(readings, QList<int>{2});
        QTRY_COMPARE(statuses, QList<int>{3});
        QTRY_COMPARE(readers.Running(), 0);
    }

    // The failure itself reaches the window: the hold that follows refuses every later read.
    void failuresAreHandedOver_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("setup");
        QTest::newRow("live reading, statement fails") << true << "DROP TABLE vt_parameters";
        QTest::newRow("live reading, no server") << true << "";
        QTest::newRow("last-data check, statement fails") << false << "RENAME TABLE vt_data TO vt_data_gone";
        QTest::newRow("last-data check, no server") << false << "";
    }
    void failuresAreHandedOver()
    {
        QFETCH(bool, live);
        QFETCH(QString, setup);
        TDatabaseConfig config = db_.config();
        if (setup.isEmpty()) config.port = ClosedLoopbackPort();
        else QVERIFY(db_.Exec(setup));
        TReadGuard guard;
        TServerReaders readers(guard, Clock::System());
        QList<int> failed;
        int results = 0;
        connect(&readers, &TServerReaders::ReadFailed, this, [&](int account) { failed << account; });
        connect(&readers, &TServerReaders::ReadingReady, this, [&] { ++results; });
        connect(&readers, &TServerReaders::LastTimeReady, this, [&] { ++results; });
        if (live) {
            TLiveReadInputs in = Inputs();
            in.database = config;
            readers.StartLiveReading(in);
        } else {
            readers.StartLastTimeCheck(3, "Anna", config);
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed, QList<int>{live ? 2 : 3}, 15000);
        QTRY_COMPARE(readers.Running(), 0);
        QCOMPARE(results, 0);
    }

    // An account's reads share one connection; one that went away since is opened again by the
    // next read, which still succeeds and holds nothing.
    void droppedConnectionIsOpenedAgain_data()
    {
        QTest::addColumn<bool>("serverKills");
        QTest::newRow("network drops it") << false;
        QTest::newRow("server kills it") << true;
    }
    void droppedConnectionIsOpenedAgain()
    {
        QFETCH(bool, serverKills);
        TcpProxy proxy(db_.config().port);
        QVERIFY(proxy.Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy.Port();
        TReadGuard guard;
        TServerReaders readers(guard, Clock::System());
        int readings = 0, statuses = 0, failed = 0;
        connect(&readers, &TServerReaders::ReadingReady, this, [&] { ++readings; });
        connect(&readers, &TServerReaders::LastTimeReady, this, [&] { ++statuses; });
        connect(&readers, &TServerReaders::ReadFailed, this, [&] { ++failed; });
        auto read = [&](int expected) {
            readers.StartLiveReading(in);
            QTRY_COMPARE(readings, expected);
            QTRY_COMPARE(readers.Running(), 0);
        };
        read(1);
        readers.StartLastTimeCheck(2, "Anna", in.database);
        QTRY_COMPARE(statuses, 1);
        QTRY_COMPARE(readers.Running(), 0);
        read(2);
        QCOMPARE(proxy.Accepted(), 1);

        if (serverKills) {
            QSqlQuery q(db_.db());
            QVERIFY(q.exec(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                          "WHERE DB = DATABASE() AND ID <> CONNECTION_ID()")));
            QVERIFY(q.next());
            QVERIFY(db_.Exec(QStringLiteral("KILL %1").arg(q.value(0).toLongLong())));
            QVERIFY(!q.next());
        } else {
            proxy.Stop();
            QVERIFY(proxy.Start());
        }
        read(3);
        QCOMPARE(proxy.Accepted(), 2);
        QCOMPARE(failed, 0);
        const std::uint64_t now = std::uint64_t(Clock::System().MonotonicMs());
        QVERIFY(guard.TryBeginRead(1, rkLiveReading, now));
    }

    // A poll tick's reads on the account's kept connection cost one round trip each: the first
    // tick's go as text, the reader prepares them while it waits for the next tick, and the ticks
    // after only execute them.
    void tickExecutesPreparedStatements()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy.Port();
        TReadGuard guard;
        FakeClock clock;
        TServerReaders readers(guard, clock);
        int delivered = 0;
        connect(&readers, &TServerReaders::ReadingReady, this, [&] { ++delivered; });
        connect(&readers, &TServerReaders::LastTimeReady, this, [&] { ++delivered; });
        auto tick = [&](int expected) {
            readers.StartLiveReading(in);
            readers.StartLastTimeCheck(2, "Anna", in.database);
            QTRY_COMPARE(delivered, expected);
            QTRY_COMPARE(readers.Running(), 0);
        };
        tick(2);
        const auto held = [&] {
            const QList<quint8> commands = proxy.Commands();
            return commands.count(StatementProxy::ComStmtPrepare) - commands.count(StatementProxy::ComStmtClose);
        };
        QTRY_COMPARE(held(), 2);
        const qsizetype before = proxy.Commands().size();
        clock.Advance(TReadGuard::LastCheckIntervalMs);
        tick(4);
        QCOMPARE(proxy.Commands().mid(before),
                 (QList<quint8>{StatementProxy::ComStmtExecute, StatementProxy::ComStmtExecute}));
        QCOMPARE(proxy.Accepted(), 1);
    }

    // A read due at the next tick never waits behind a statement the reader chose to prepare in
    // the gap: with a round trip too long for a prepare to end before the tick, the reader leaves
    // its statement to run as text again; with a short one it prepares it in the gap.
    void readDueInTheGapIsNotQueuedBehindAPrepare_data()
    {
        QTest::addColumn<qint64>("roundTrip");
        QTest::addColumn<QList<quint8>>("commands");
        QTest::newRow("no room before the tick")
            << qint64(PollTickMs * 3 / 4) << QList<quint8>{StatementProxy::ComQuery, StatementProxy::ComQuery};
        QTest::newRow("room before the tick")
            << qint64(PollTickMs / 4)
            << QList<quint8>{StatementProxy::ComQuery, StatementProxy::ComStmtPrepare, StatementProxy::ComStmtExecute};
    }
    void readDueInTheGapIsNotQueuedBehindAPrepare()
    {
        QFETCH(qint64, roundTrip);
        QFETCH(QList<quint8>, commands);
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy.Port();
        ProxyClock clock(proxy, roundTrip);
        TReadGuard guard;
        TServerReaders readers(guard, clock);
        int readings = 0;
        connect(&readers, &TServerReaders::ReadingReady, this, [&] { ++readings; });
        readers.StartLiveReading(in);
        QTRY_COMPARE(readings, 1);
        QTRY_COMPARE(readers.Running(), 0);
        if (commands.contains(StatementProxy::ComStmtPrepare)) QTRY_COMPARE(proxy.Prepared().size(), 1);
        clock.MoveTo(PollTickMs);
        readers.StartLiveReading(in);
        QTRY_COMPARE(readings, 2);
        QCOMPARE(proxy.Commands(), commands);
    }

    // A reader's first read on a fresh connection costs one round trip beside the connect, which
    // asks nothing.
    void firstReadCostsOneRoundTrip()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy.Port();
        KeptConnection connection;
        TReadGuard guard;
        FakeClock clock;
        TThreadReading reading;
        QCOMPARE(ReadLiveReading(in, connection, guard, clock, reading), TReadOutcome::Read);
        QCOMPARE(reading.data.ADATA, kStatus);
        QCOMPARE(proxy.Commands(), QList<quint8>{StatementProxy::ComQuery});
    }

    // A reader connected ahead, while the login is checked, sends nothing of its own: its first
    // read then costs one round trip on that connection. Left unread, the connection closes once
    // idle for the configured time (a refused login).
    void connectedAheadReadsInOneRoundTrip_data()
    {
        QTest::addColumn<bool>("read");
        QTest::newRow("read follows") << true;
        QTest::newRow("no read follows") << false;
    }
    void connectedAheadReadsInOneRoundTrip()
    {
        QFETCH(bool, read);
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy.Port();
        in.database.idleCloseSeconds = read ? 60 : 1;
        TReadGuard guard;
        TServerReaders readers(guard, Clock::System());
        int readings = 0;
        connect(&readers, &TServerReaders::ReadingReady, this, [&] { ++readings; });
        readers.Connect(in.account, in.database);
        QTRY_COMPARE(proxy.Accepted(), 1);
        if (!read) {
            QTRY_COMPARE_WITH_TIMEOUT(proxy.Commands(), QList<quint8>{StatementProxy::ComQuit}, 20000);
            QCOMPARE(proxy.Accepted(), 1);
            return;
        }
        readers.StartLiveReading(in);
        QTRY_COMPARE(readings, 1);
        QCOMPARE(proxy.Commands().first(1), QList<quint8>{StatementProxy::ComQuery});
        QCOMPARE(proxy.Accepted(), 1);
    }

    // The table changes under the poll (a server upgrade): the next tick reads it as it is now, on
    // the same connection, and no reader is held.
    void changedTableCostsNoTick_data()
    {
        QTest::addColumn<QString>("alter");
        QTest::addColumn<QStringList>("expansion");  // bms2_data..bms5_data as read
        QTest::newRow("column added") << "ALTER TABLE vt_data ADD COLUMN fw_extra VARCHAR(8)"
                                      << QStringList{"B2", "B3", "", ""};
        QTest::newRow("column dropped") << "ALTER TABLE vt_data DROP COLUMN bms3_data" << QStringList{"B2", "", "", ""};
        QTest::newRow("column renamed") << "ALTER TABLE vt_data CHANGE bms2_data bms2_old TEXT"
                                        << QStringList{"", "B3", "", ""};
        QTest::newRow("columns' names swapped")
            << "ALTER TABLE vt_data CHANGE bms2_data bms_tmp TEXT; ALTER TABLE vt_data CHANGE bms3_data bms2_data TEXT; "
               "ALTER TABLE vt_data CHANGE bms_tmp bms3_data TEXT"
            << QStringList{"B3", "B2", "", ""};
    }
    void changedTableCostsNoTick()
    {
        QFETCH(QString, alter);
        QFETCH(QStringList, expansion);
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy.Port();
        KeptConnection connection;
        TReadGuard guard;
        FakeClock clock;
        auto tick = [&] {
            TThreadReading reading;
            const TReadOutcome outcome = ReadLiveReading(in, connection, guard, clock, reading);
            while (connection.PrepareNextUsed()) {
            }
            return outcome == TReadOutcome::Read ? QStringList(reading.expRecords.begin(), reading.expRecords.end())
                                                 : QStringList{QStringLiteral("outcome %1").arg(int(outcome))};
        };
        QCOMPARE(tick(), (QStringList{"B2", "B3", "", ""}));
        QCOMPARE(tick(), (QStringList{"B2", "B3", "", ""}));
        for (const QString &statement : alter.split(QStringLiteral("; "))) QVERIFY2(db_.Exec(statement), qPrintable(statement));
        QCOMPARE(tick(), expansion);
        QCOMPARE(tick(), expansion);
        QVERIFY(guard.TryBeginRead(1, rkLiveReading, clock.MonotonicMs()));
        QCOMPARE(proxy.Accepted(), 1);
    }

    // The reader of an account no longer shown closes its connection once unused for the
    // configured time; the next read opens it again.
    void idleReaderClosesItsConnection()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy.Port();
        in.database.idleCloseSeconds = 1;
        TReadGuard guard;
        TServerReaders readers(guard, Clock::System());
        int readings = 0;
        connect(&readers, &TServerReaders::ReadingReady, this, [&] { ++readings; });
        readers.StartLiveReading(in);
        QTRY_COMPARE(readings, 1);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.Commands().contains(StatementProxy::ComQuit), 20000);
        readers.StartLiveReading(in);
        QTRY_COMPARE(readings, 2);
        QCOMPARE(proxy.Accepted(), 2);
    }

    // Closing does not wait for reads a server keeps waiting: the readers are gone while both
    // reads still wait for the server's greeting, and nothing is handed over.
    void closingDoesNotWaitForStalledServer()
    {
        StalledServer stalled;
        QVERIFY(stalled.listen(QHostAddress::LocalHost));
        TLiveReadInputs in = Inputs();
        in.database.port = stalled.serverPort();
        // Outlives the abandoned reads, which release it when their time-outs end them.
        static TReadGuard guard;
        int delivered = 0;
        auto readers = std::make_unique<TServerReaders>(guard, Clock::System());
        connect(readers.get(), &TServerReaders::ReadingReady, this, [&] { ++delivered; });
        connect(readers.get(), &TServerReaders::LastTimeReady, this, [&] { ++delivered; });
        connect(readers.get(), &TServerReaders::ReadFailed, this, [&] { ++delivered; });
        readers->StartLiveReading(in);
        readers->StartLastTimeCheck(3, "Anna", in.database);
        QTRY_COMPARE(stalled.held.size(), 2);
        QVERIFY(!readers->Shutdown(0));
        readers.reset();
        const std::uint64_t now = std::uint64_t(Clock::System().MonotonicMs());
        QVERIFY(!guard.TryBeginRead(2, rkLiveReading, now));
        QVERIFY(!guard.TryBeginRead(3, rkLastDataCheck, now + TReadGuard::LastCheckIntervalMs));
        for (QTcpSocket *socket : stalled.held) QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        // The server goes: the abandoned reads end and hand nothing over.
        for (QTcpSocket *socket : stalled.held) socket->abort();
        const auto readEnded = [&] {
            const bool admitted = guard.TryBeginRead(2, rkLiveReading, now + 2 * TReadGuard::HoldMs);
            if (admitted) guard.EndRead(2, rkLiveReading);
            return admitted;
        };
        QTRY_VERIFY(readEnded());
        QVERIFY(test::RunHandedOverCalls());
        QCOMPARE(delivered, 0);
    }

    // Nor for a connection opened ahead of a login that the server never answers: the readers
    // are gone while it still waits for the greeting, and it ends once the server goes.
    void closingDoesNotWaitForAConnectAhead()
    {
        QTRY_COMPARE_WITH_TIMEOUT(TServerReaders::ThreadsLeft(), 0, 20000);
        StalledServer stalled;
        QVERIFY(stalled.listen(QHostAddress::LocalHost));
        TDatabaseConfig silent = db_.config();
        silent.port = stalled.serverPort();
        // Longer than this test: a close that waited for the connect would find it ended.
        silent.options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=120");
        TReadGuard guard;
        auto readers = std::make_unique<TServerReaders>(guard, Clock::System());
        readers->Connect(2, silent);
        QTRY_COMPARE(stalled.held.size(), 1);
        readers.reset();
        QCOMPARE(TServerReaders::ThreadsLeft(), 1);
        for (QTcpSocket *socket : stalled.held) socket->abort();
        QTRY_COMPARE_WITH_TIMEOUT(TServerReaders::ThreadsLeft(), 0, 20000);
    }

    // Nor for a statement a reader prepares between reads while the server keeps it waiting: that
    // reader is left to end on its own, here once the network goes.
    void closingDoesNotWaitForAPrepare()
    {
        // Readers left by earlier tests have ended.
        QTRY_COMPARE_WITH_TIMEOUT(TServerReaders::ThreadsLeft(), 0, 20000);
        auto proxy = std::make_unique<StatementProxy>(quint16(db_.config().port));
        QVERIFY(proxy->Start());
        TLiveReadInputs in = Inputs();
        in.database.port = proxy->Port();
        in.database.options = QStringLiteral("MYSQL_OPT_READ_TIMEOUT=600");
        proxy->PartitionNextAfterPrepare(1);
        // Outlives the abandoned reader, which ends its read before it prepares.
        static TReadGuard guard;
        auto readers = std::make_unique<TServerReaders>(guard, Clock::System());
        int readings = 0;
        connect(readers.get(), &TServerReaders::ReadingReady, this, [&] { ++readings; });
        readers->StartLiveReading(in);
        QTRY_COMPARE(readings, 1);
        QTRY_COMPARE(proxy->Partitioned(), 1);
        readers.reset();
        QCOMPARE(TServerReaders::ThreadsLeft(), 1);
        proxy.reset();
        QTRY_COMPARE_WITH_TIMEOUT(TServerReaders::ThreadsLeft(), 0, 20000);
    }

    // A slow server lets the reads succeed only after closing began: nothing is handed over,
    // and Shutdown returns only once no reader runs any more.
    void closingWhileReadsAreInFlight()
    {
        QVERIFY(db_.Exec("UPDATE vt_data SET bms4_data = 'ROW-AFTER-CLOSING'"));
        TcpProxy slow(db_.config().port);
        QVERIFY(slow.Start());
        slow.SetReplyDelayMs(300);
        TDatabaseConfig config = db_.config();
        config.port = slow.Port();
        TReadGuard guard;
        int delivered = 0;
        auto readers = std::make_unique<TServerReaders>(guard, Clock::System());
        auto receiver = std::make_unique<QObject>();
        connect(readers.get(), &TServerReaders::ReadingReady, this, [&] { ++delivered; });
        connect(readers.get(), &TServerReaders::LastTimeReady, this, [&] { ++delivered; });
        connect(readers.get(), &TServerReaders::ReadFailed, this, [&] { ++delivered; });
        TLiveReadInputs in = Inputs();
        in.database = config;
        readers->StartLiveReading(in);
        readers->StartLastTimeCheck(3, "Anna", config);
        BeginInverterRead(config, receiver.get(), "Anna", [&](const QString &, const QString &) { ++delivered; });
        receiver.reset();
        // Reads not yet started when closing begins are dropped: these three have begun.
        QTRY_COMPARE_WITH_TIMEOUT(slow.Accepted(), 3, 20000);
        QVERIFY(readers->Shutdown(60000));
        // Both reads have ended and released the guard.
        const std::uint64_t now = std::uint64_t(Clock::System().MonotonicMs());
        QVERIFY(guard.TryBeginRead(2, rkLiveReading, now));
        QVERIFY(guard.TryBeginRead(3, rkLastDataCheck, now + TReadGuard::LastCheckIntervalMs));
        // The row did come back: the reading succeeded, after closing began.
        QVERIFY(slow.ServerBytes().contains("ROW-AFTER-CLOSING"));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QVERIFY(test::RunHandedOverCalls());
        QCOMPARE(delivered, 0);
    }

    // A read that comes back after its account's login or the session changed belongs to a
    // session that is gone: its reading, its status and its failure all stay away from the window.
    void lateAnswerOfAnEarlierSession_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("change");  // empty: nothing changes while the read is held
        QTest::addColumn<bool>("fails");
        QTest::newRow("live reading, nothing changed") << true << "" << false;
        QTest::newRow("live reading, another login in its slot") << true << "login" << false;
        QTest::newRow("live reading, another account's password") << true << "session" << false;
        QTest::newRow("live reading fails, nothing changed") << true << "" << true;
        QTest::newRow("live reading fails, another login in its slot") << true << "login" << true;
        QTest::newRow("last-data check, nothing changed") << false << "" << false;
        QTest::newRow("last-data check, another login in its slot") << false << "login" << false;
        QTest::newRow("last-data check, another account's password") << false << "session" << false;
        QTest::newRow("last-data check fails, another login in its slot") << false << "login" << true;
    }
    void lateAnswerOfAnEarlierSession()
    {
        QFETCH(bool, live);
        QFETCH(QString, change);
        QFETCH(bool, fails);
        TAccountsSnapshot accounts;
        accounts.accounts[0] = {"Ola", "p1"};
        accounts.accounts[1] = {"Anna", "p2"};
        accounts.available = {true, true, false};
        TAccounts::Instance().Set(accounts);
        TReadGuard guard;
        TServerReaders readers(guard, Clock::System());
        int delivered = 0;
        connect(&readers, &TServerReaders::ReadingReady, this, [&] { ++delivered; });
        connect(&readers, &TServerReaders::LastTimeReady, this, [&] { ++delivered; });
        connect(&readers, &TServerReaders::ReadFailed, this, [&] { ++delivered; });

        TableHold hold(db_.config(), "vt_data");
        QVERIFY2(hold.Held(), qPrintable(hold.Error()));
        if (live) readers.StartLiveReading(Inputs());
        else readers.StartLastTimeCheck(2, "Anna", db_.config());
        QVERIFY(hold.WaitForWaiter());
        if (change == "login") accounts.accounts[1].login = "Bolek";
        if (change == "session") accounts.accounts[0].password = "p1-new";
        TAccounts::Instance().Set(accounts);
        if (fails) QVERIFY(hold.FailWaiter());
        else hold.Release();
        QTRY_COMPARE(readers.Running(), 0);
        QVERIFY(test::RunHandedOverCalls());
        QCOMPARE(delivered, change.isEmpty() ? 1 : 0);
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }
};

QTEST_GUILESS_MAIN(TestServerReaders)
#include "tst_ServerReaders.moc"
