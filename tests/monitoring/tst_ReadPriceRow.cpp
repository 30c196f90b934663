// ctest-labels: db
#include "monitoring/DbConnection.h"
#include "monitoring/MyReadIsolation.h"
#include "support/MariaDbFixture.h"
#include "support/TcpProxy.h"

#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

// init recreates the test database before every test, so each test starts from the same two
// vt_price rows.
class TestReadPriceRow : public QObject {
    Q_OBJECT
    MariaDbFixture db_;

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        // Row 1 is the current row. Row 2 is dated 15 June 13:00 with a NULL Eprice, so a read for
        // 23:59 of that day must match by date alone, and the NULL comes back as an empty string.
        QVERIFY(db_.Exec("INSERT INTO vt_price (EP, Price_Date, Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2) VALUES "
                         "(1, '2026-06-14 00:00:00', '0,62', 'avgNow', 'f1Now', 'f2Now'),"
                         "(2, '2026-06-15 13:00:00', NULL, 'avg15', 'f1-15', 'f2-15')"));
    }

    void loaded_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("current row") << true << QDateTime() << QStringList{"0,62", "avgNow", "f1Now", "f2Now"};
        QTest::newRow("row of a day, any time of it")
            << false << QDateTime(QDate(2026, 6, 15), QTime(23, 59)) << QStringList{"", "avg15", "f1-15", "f2-15"};
    }
    void loaded()
    {
        QFETCH(bool, current);
        QFETCH(QDateTime, day);
        QFETCH(QStringList, expected);
        TPriceRow row;
        QStringList lines;
        KeptConnection connection;
        // The callback receives one line per attempt; a successful first attempt logs "attempt=1
        // result=1".
        QCOMPARE(ReadPriceRow(connection, db_.config(), current, day, row, [&](const QString &l) { lines << l; }), prLoaded);
        QCOMPARE((QStringList{row.EPrice, row.Average, row.Fixing1, row.Fixing2}), expected);
        QCOMPARE(lines, QStringList{"attempt=1 result=1"});
    }

    // A day with no row returns prNoData after a single attempt and clears the row's fields:
    // "stale" does not survive.
    void noDataIsNotRetried()
    {
        TPriceRow row;
        row.Average = "stale";
        QStringList lines;
        KeptConnection connection;
        QCOMPARE(ReadPriceRow(connection, db_.config(), false, QDateTime(QDate(2026, 6, 16), QTime(0, 0)), row,
                              [&](const QString &l) { lines << l; }),
                 prNoData);
        QCOMPARE(row.Average, QString());
        QCOMPARE(lines, QStringList{"attempt=1 result=2"});
    }

    // Pointing at a closed loopback port makes each connect fail. The read logs two attempts, each
    // with its QSqlError, then returns prFailed and leaves the row empty.
    void failedAfterTwoAttempts()
    {
        TDatabaseConfig closed = db_.config();
        closed.port = ClosedLoopbackPort();
        TPriceRow row;
        QStringList lines;
        KeptConnection connection;
        QCOMPARE(ReadPriceRow(connection, closed, true, QDateTime(), row, [&](const QString &l) { lines << l; }), prFailed);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("attempt=1 QSqlError: "), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("attempt=2 QSqlError: "), qPrintable(lines[1]));
        QCOMPARE(row.EPrice, QString());
    }
};

// Creates a QCoreApplication without GUI before running the tests.
QTEST_GUILESS_MAIN(TestReadPriceRow)
#include "tst_ReadPriceRow.moc"
