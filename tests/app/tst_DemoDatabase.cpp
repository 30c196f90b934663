// ctest-labels: db
// The demo database that scripts/run.sh builds: started again and again, it still holds one row
// per demo login in every table; built in any time zone, its rows of today are for its builder's
// local day and time.
#include "monitoring/DbConnection.h"
#include "support/DemoDatabase.h"
#include "support/MariaDbFixture.h"
#include "support/QtConnection.h"

#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <ctime>

using namespace vantorel;
using namespace vantorel::test;

class TestDemoDatabase : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    QByteArray savedZone_;

    // This process's local date and minute of the day now, as the C library tells them.
    static QDateTime LocalNow()
    {
        tzset();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                         QTime(local.tm_hour, local.tm_min));
    }
    // How many cells of a day text come before its first "0000" cell.
    static int FilledCells(const QString &text)
    {
        int cells = 0;
        while ((cells + 1) * 4 <= text.size() && text.mid(cells * 4, 4) != QLatin1String("0000")) ++cells;
        return cells;
    }

private slots:
    void initTestCase() { savedZone_ = qgetenv("TZ"); }
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }
    void cleanup()
    {
        if (savedZone_.isNull()) qunsetenv("TZ");
        else qputenv("TZ", savedZone_);
        tzset();
    }

    void startedThreeTimesHoldsOneRowPerLogin()
    {
        for (int run = 0; run < 3; ++run) QVERIFY(BuildDemoDatabase(db_.config()));
        QtConnection c(db_.config());
        QVERIFY2(c.open(), qPrintable(c.errorText()));
        for (const char *table : {"vt_customers", "vt_data", "vt_parameters", "vt_chart"}) {
            const QString login = QLatin1String(table) == QLatin1String("vt_customers") ? "E_login" : "e_login";
            QSqlQuery q(c.db());
            QVERIFY(q.exec(QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE %1 LIKE 'demo%' GROUP BY %1")
                               .arg(login, QLatin1String(table))));
            int logins = 0;
            while (q.next()) {
                ++logins;
                QVERIFY2(q.value(1).toInt() == 1, qPrintable(QStringLiteral("%1: %2 rows for %3")
                                                                 .arg(QLatin1String(table), q.value(1).toString(),
                                                                      q.value(0).toString())));
            }
            QVERIFY2(logins >= 3, table);
        }
    }

    // The zones the server may refuse as a session's offset, and the farthest west; the builder's
    // zone reaches scripts/demo-db.sh through the environment, as a user's does.
    void rowsOfTodayAreTheBuildersLocalDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Pacific/Kiritimati, +14:00") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("+13:45, Chatham in summer") << QByteArray("<+1345>-13:45");
        QTest::newRow("Pacific/Pago_Pago, -11:00") << QByteArray("Pacific/Pago_Pago");
        QTest::newRow("Etc/GMT+12, -12:00") << QByteArray("Etc/GMT+12");
    }
    void rowsOfTodayAreTheBuildersLocalDay()
    {
        QFETCH(QByteArray, zone);
        qputenv("TZ", zone);
        const QDateTime before = LocalNow();
        QVERIFY(BuildDemoDatabase(db_.config()));
        const QDateTime after = LocalNow();
        const QList<QDateTime> builtAt{before, after};

        QtConnection c(db_.config());
        QVERIFY2(c.open(), qPrintable(c.errorText()));
        QSqlQuery price(c.db());
        QVERIFY(price.exec(QStringLiteral("SELECT Price_Date FROM vt_price WHERE EP = 1")) && price.next());
        const QDate priceDay = price.value(0).toDate();
        QVERIFY2(priceDay == before.date() || priceDay == after.date(), qPrintable(priceDay.toString(Qt::ISODate)));

        // Today's day text of the load (never zero in the demo) is filled up to the local time.
        const int weekday = priceDay.dayOfWeek();  // Monday is the first of the seven
        QSqlQuery chart(c.db());
        QVERIFY(chart.exec(QStringLiteral("SELECT OD%1, OD%1_Date FROM vt_chart WHERE e_login = 'demo0001'").arg(weekday))
                && chart.next());
        QCOMPARE(chart.value(1).toDate(), priceDay);
        const int filled = FilledCells(chart.value(0).toString());
        QVERIFY2(std::any_of(builtAt.cbegin(), builtAt.cend(),
                             [&](const QDateTime &t) {
                                 return t.date() == priceDay && filled == (t.time().hour() * 60 + t.time().minute()) / 10;
                             }),
                 qPrintable(QStringLiteral("%1 cells filled at %2").arg(filled).arg(after.toString(Qt::ISODate))));
    }
};

QTEST_MAIN(TestDemoDatabase)
#include "tst_DemoDatabase.moc"
