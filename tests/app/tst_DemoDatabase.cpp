// ctest-labels: db
// The demo database that scripts/run.sh builds: started again and again, it still holds one row
// per demo login in every table.
#include "monitoring/DbConnection.h"
#include "support/DemoDatabase.h"
#include "support/MariaDbFixture.h"

#include <QSqlQuery>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

class TestDemoDatabase : public QObject {
    Q_OBJECT

    MariaDbFixture db_;

private slots:
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }

    void startedThreeTimesHoldsOneRowPerLogin()
    {
        for (int run = 0; run < 3; ++run) QVERIFY(BuildDemoDatabase(db_.config()));
        ScopedConnection c(db_.config(), QStringLiteral("demo-check"));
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
};

QTEST_MAIN(TestDemoDatabase)
#include "tst_DemoDatabase.moc"
