// ctest-labels: db
// The update window's remote flags against the real MariaDB: each button changes only its
// own character on the server's current value, a login without a row is reported, the
// expansion BMS request and its read-back, and the Wi-Fi module update's wait on a test clock.
#include "setup/UpdateFlags.h"
#include "support/FakeClock.h"
#include "support/LoginVariants.h"
#include "support/MariaDbFixture.h"

#include <QSqlQuery>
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
