// ctest-labels: db
// The update window's remote flags against the real MariaDB: each button changes only its
// own character on the server's current value, a login without a row is reported, the
// expansion BMS request and its read-back, and the Wi-Fi module update's wait on a test clock.
#include "setup/UpdateFlags.h"
#include "setup/UpdateRules.h"
#include "support/FakeClock.h"
#include "support/LoginVariants.h"
#include "support/MariaDbFixture.h"
#include "support/PrivateServer.h"
#include "support/QtConnection.h"
#include "support/StatementProxy.h"

#include <QSqlQuery>
#include <QtConcurrent>
#include <QtTest>

using namespace vantorel;
using namespace vantorel::test;
using vantorel::test::FakeClock;
using vantorel::test::MariaDbFixture;

namespace {

// The fake clock with a step the test runs at a given time of the wait (on the waiting thread).
class ScriptedClock final : public Clock {
public:
    qint64 MonotonicMs() const override { return clock.MonotonicMs(); }
    QDateTime Now() const override { return clock.Now(); }
    void SleepMs(int ms) override
    {
        clock.Advance(ms);
        if (step && clock.MonotonicMs() >= stepAtMs) {
            auto run = std::move(step);
            step = nullptr;
            run();
        }
    }
    FakeClock clock;
    qint64 stepAtMs = 0;
    std::function<void()> step;
};

// A flag write of the update window, as its button starts it.
struct TFlagWrite {
    bool done = false;    // the flag is raised, as the user is told
    bool unsure = false;  // the user is told it may already be on the server
};

TFlagWrite WriteFlag(const TDatabaseConfig &config, const QString &flag)
{
    if (flag == "expansion") {
        const TExpansionRequest r = RequestExpansionUpdate(config, QStringLiteral("demo0001"));
        if (r.ordered != (r.message == ExpansionRequestMessage(QStringLiteral("demo0001"), true, true, {})))
            return {false, false};
        return {r.ordered, r.unsure};
    }
    const int position = flag == "configuration mode" ? kFlagConfigMode : kFlagWiFiModule;
    const TFlagResult r = SetCommandFlag(config, QStringLiteral("demo0001"), position, QLatin1Char('1'));
    return {r.ok(), r.unsure};
}

// The character of `flag` in `flags`.
QChar FlagIn(const QString &flags, const QString &flag)
{
    const int position = flag == "expansion" ? kFlagExpansion : flag == "configuration mode" ? kFlagConfigMode : kFlagWiFiModule;
    return flags.size() >= position ? flags.at(position - 1) : QChar();
}

// The flags the update window writes.
constexpr const char *kFlagNames[] = {"configuration mode", "Wi-Fi module update", "expansion"};

}  // namespace

class tst_UpdateFlags : public QObject {
    Q_OBJECT

    MariaDbFixture db;

    void SetFlags(const QString &login, const QString &flags)
    {
        QSqlQuery q(db.db());
        q.prepare("INSERT INTO vt_parameters (e_login, e_command) VALUES (:l, :c)");
        q.bindValue(":l", login);
        q.bindValue(":c", flags);
        QVERIFY(q.exec());
    }
    QString Flags(const QString &login)
    {
        QSqlQuery q(db.db());
        q.prepare("SELECT e_command FROM vt_parameters WHERE e_login = :l");
        q.bindValue(":l", login);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }

private slots:
    void init() { VANTOREL_CREATE_TEST_DATABASE(db); }

    void onlyTheirCharacterChanges_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("digit");
        QTest::addColumn<QString>("after");
        // pending inverter write (1) and chart write-back (3) survive
        QTest::newRow("config on") << "1010000000000000" << 6 << "1" << "1010010000000000";
        QTest::newRow("config off") << "1010010100000000" << 6 << "0" << "1010000100000000";
        QTest::newRow("wifi module") << "0000000100000001" << 7 << "1" << "0000001100000001";
        QTest::newRow("empty") << "" << 6 << "1" << "0000010000000000";
        QTest::newRow("underscores") << "____abc" << 6 << "1" << "0000010000000000";
        QTest::newRow("short") << "1" << 7 << "1" << "1000001000000000";
        QTest::newRow("blanks around") << " 00100000 " << 6 << "1" << "0010010000000000";
        QTest::newRow("unchanged value") << "0000010000000000" << 6 << "1" << "0000010000000000";
    }
    void onlyTheirCharacterChanges()
    {
        QFETCH(QString, before);
        QFETCH(int, position);
        QFETCH(QString, digit);
        QFETCH(QString, after);
        SetFlags("demo0001", before);
        SetFlags("demo0002", "1111111111111111");
        const TFlagResult r = SetCommandFlag(db.config(), "demo0001", position, digit[0]);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY(r.matched);  // also when the value did not change
        QCOMPARE(Flags("demo0001"), after);
        QCOMPARE(Flags("demo0002"), QStringLiteral("1111111111111111"));
        const TFlagResult read = ReadCommandFlags(db.config(), "demo0001");
        QVERIFY(read.ok());
        QCOMPARE(read.flags, after);
    }

    void noRowIsReported()
    {
        SetFlags("demo0001", "0000000000000000");
        // logins compare as bytes
        const TFlagResult r = SetCommandFlag(db.config(), "DEMO0001", 6, '1');
        QVERIFY(r.error.isEmpty());
        QVERIFY(!r.matched);
        QVERIFY(!r.ok());
        QCOMPARE(Flags("demo0001"), QStringLiteral("0000000000000000"));
        QVERIFY(!ReadCommandFlags(db.config(), "nobody").matched);
    }

    // Each flag statement finds its login by the bytes of the login: another letter case, a
    // Polish letter's base letter or a trailing blank is another login's row.
    void loginComparedByteForByte_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("matched");
        for (const char *operation : {"set", "read", "expansion"})
            for (const TLoginVariant &v : LoginVariants())
                QTest::addRow("%s, %s", operation, v.name) << operation << v.login << v.exact;
    }
    void loginComparedByteForByte()
    {
        QFETCH(QString, operation);
        QFETCH(QString, login);
        QFETCH(bool, matched);
        const QString stored = kStoredLogin;
        // A column that ignores case, accents and trailing blanks, as a server may have it.
        QVERIFY(db.Exec("ALTER TABLE vt_parameters MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        SetFlags(stored, "0000000000000000");
        if (operation == "set") {
            const TFlagResult r = SetCommandFlag(db.config(), login, 6, '1');
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(r.matched, matched);
        } else if (operation == "read") {
            const TFlagResult r = ReadCommandFlags(db.config(), login);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(r.matched, matched);
        } else {
            QCOMPARE(RequestExpansionUpdate(db.config(), login).ordered, matched);
        }
        const QString changed = operation == "set" ? "0000010000000000" : "0000000000000100";
        const bool writes = operation != "read";
        QCOMPARE(Flags(stored), writes && matched ? changed : QStringLiteral("0000000000000000"));
    }

    void databaseDownIsReported()
    {
        TDatabaseConfig down = db.config();
        down.port = 1;
        const TFlagResult r = SetCommandFlag(down, "demo0001", 6, '1');
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!r.ok());
    }

    void expansionRequest_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("ordered");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        QTest::newRow("ordered") << "1000000000000200" << true
                                 << "Zlecono aktualizacje expandera dla demo0001."
                                 << "1000000000000100";
        QTest::newRow("short, ordered") << "0000000000000" << true
                                        << "Zlecono aktualizacje expandera dla demo0001."
                                        << "0000000000000100";
        QTest::newRow("main update running") << "0000000001000000" << false
                                             << "Dla demo0001 trwa aktualizacja glownego Vantorel."
                                             << "0000000001000000";
        QTest::newRow("14 digits, already ordered") << "00000000000001" << false
            << "Aktualizacja expandera dla demo0001 jest juz zlecona." << "00000000000001";
        QTest::newRow("letters") << "00A0" << false
            << "Nie zapisano zlecenia dla demo0001. Aktualna wartosc e_command: [00A0]." << "00A0";
    }
    void expansionRequest()
    {
        QFETCH(QString, before);
        QFETCH(bool, ordered);
        QFETCH(QString, message);
        QFETCH(QString, after);
        SetFlags("demo0001", before);
        const TExpansionRequest r = RequestExpansionUpdate(db.config(), "demo0001");
        QCOMPARE(r.ordered, ordered);
        QCOMPARE(r.message, message);
        QCOMPARE(Flags("demo0001"), after);
    }

    void expansionNoRow()
    {
        const TExpansionRequest r = RequestExpansionUpdate(db.config(), "nobody");
        QVERIFY(!r.ordered);
        QCOMPARE(r.message, QStringLiteral("Brak wpisu vt_parameters dla konta nobody."));
    }

    void wifiModuleUpdate_data()
    {
        QTest::addColumn<QString>("answer");  // what the controller writes at 5 s; "" none
        QTest::addColumn<int>("end");
        QTest::newRow("done") << "0000000100000000" << int(TWiFiUpdateEnd::Done);
        QTest::newRow("failed") << "0000002100000000" << int(TWiFiUpdateEnd::Failed);
        QTest::newRow("too short to tell") << "0000000" << int(TWiFiUpdateEnd::TimedOut);
        QTest::newRow("no answer") << "" << int(TWiFiUpdateEnd::TimedOut);
    }
    void wifiModuleUpdate()
    {
        QFETCH(QString, answer);
        QFETCH(int, end);
        SetFlags("demo0001", "0000000100000000");
        ScriptedClock clock;
        clock.stepAtMs = 5000;
        if (!answer.isEmpty())
            clock.step = [&] {
                QVERIFY(db.Exec("UPDATE vt_parameters SET e_command = :flags", {{":flags", answer}}));
            };
        QList<int> shown;
        QString error;
        const TWiFiUpdateEnd got = RunWiFiModuleUpdate(
            db.config(), "demo0001", clock, [&](int left) { shown << left; }, error);
        QVERIFY(error.isEmpty());
        QCOMPARE(int(got), end);
        QCOMPARE(shown.first(), 180);
        if (end == int(TWiFiUpdateEnd::TimedOut)) {
            QCOMPARE(shown.size(), 180);
            QCOMPARE(shown.last(), 1);
            QCOMPARE(clock.clock.Elapsed(), qint64(180000));
        } else {
            QCOMPARE(shown, QList<int>({180, 179, 178, 177, 176}));
        }
    }

    // The flag's UPDATE ran but its answer was lost, the server keeping the session. The read-back
    // sees the flag raised and the write is done without running it again; or nobody can look
    // right after, the write runs once more and finds the flag raised, and is done as well: the
    // expansion's order, matching no row then, is not taken for one somebody else placed.
    void answerLostAfterTheFlagLanded_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("lookRefused");
        for (const char *flag : kFlagNames) {
            QTest::addRow("%s, read back", flag) << flag << false;
            QTest::addRow("%s, run again", flag) << flag << true;
        }
    }
    void answerLostAfterTheFlagLanded()
    {
        QFETCH(QString, flag);
        QFETCH(bool, lookRefused);
        SetFlags("demo0001", "0000000000000000");
        StatementProxy network(quint16(db.config().port));
        QVERIFY(network.Start());
        TDatabaseConfig config = network.CutAfter(db.config(), 1);
        config.lockSessionIdleSeconds = db.config().lockSessionIdleSeconds;
        if (lookRefused) network.RefuseAfterCut(1);
        const TFlagWrite written = WriteFlag(config, flag);
        QCOMPARE(network.Partitioned(), 1);
        QVERIFY(written.done);
        QVERIFY(!written.unsure);
        QCOMPARE(Flags("demo0001"), flag == "expansion" ? QStringLiteral("0000000000000100")
                                    : flag == "configuration mode" ? QStringLiteral("0000010000000000")
                                                                   : QStringLiteral("0000001000000000"));
        // The cut write and its read-back, nothing run again.
        if (!lookRefused) QCOMPARE(network.Accepted(), 2);
    }

    // The server dies right after the flag's UPDATE landed, before its answer. Started again
    // before the read-back, it shows the flag raised: the write is done. Still down, the user is
    // told the write may already be on the server, not that it failed.
    void serverKilledAfterTheFlagLanded_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("startedAgain");
        for (const char *flag : kFlagNames) {
            QTest::addRow("%s, started again", flag) << flag << true;
            QTest::addRow("%s, still down", flag) << flag << false;
        }
    }
    void serverKilledAfterTheFlagLanded()
    {
        QFETCH(QString, flag);
        QFETCH(bool, startedAgain);
        PrivateServer server;
        QString why;
        QVERIFY2(server.Start(&why), qPrintable(why));
        const TDatabaseConfig direct = server.Config(QStringLiteral("f"));
        {
            QtConnection admin(server.Config());
            QVERIFY(admin.open());
            QSqlQuery q(admin.db());
            QVERIFY(q.exec("CREATE DATABASE f"));
            QVERIFY(q.exec("CREATE TABLE f.vt_parameters (e_login VARCHAR(64) COLLATE utf8mb4_bin PRIMARY KEY, "
                           "e_command VARCHAR(32)) ENGINE=InnoDB"));
            QVERIFY(q.exec("INSERT INTO f.vt_parameters VALUES ('demo0001', '0000000000000000')"));
        }
        const auto flagOnServer = [&] {
            QtConnection look(direct);
            QSqlQuery q(look.open() ? look.db() : QSqlDatabase());
            return q.exec("SELECT e_command FROM vt_parameters") && q.next() ? FlagIn(q.value(0).toString(), flag) : QChar();
        };
        StatementProxy network(quint16(direct.port));
        QVERIFY(network.Start());
        network.PartitionNextAfter(1);
        TDatabaseConfig config = direct;
        config.port = network.Port();
        config.options = QStringLiteral("MYSQL_OPT_READ_TIMEOUT=60");
        QFuture<TFlagWrite> written = QtConcurrent::run([config, flag] { return WriteFlag(config, flag); });
        QTRY_COMPARE_WITH_TIMEOUT(flagOnServer(), QLatin1Char('1'), 30000);
        QVERIFY(server.Kill());
        if (startedAgain) QVERIFY2(server.Start(&why), qPrintable(why));
        network.EndPartitioned();
        QTRY_VERIFY_WITH_TIMEOUT(written.isFinished(), 60000);
        QCOMPARE(written.result().done, startedAgain);
        QCOMPARE(written.result().unsure, !startedAgain);
    }

    void wifiModuleUpdateWithoutRow()
    {
        FakeClock clock;
        QString error;
        const TWiFiUpdateEnd got = RunWiFiModuleUpdate(db.config(), "nobody", clock, {}, error);
        QCOMPARE(int(got), int(TWiFiUpdateEnd::NotWritten));
        QCOMPARE(clock.Elapsed(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateFlags)
#include "tst_UpdateFlags.moc"
