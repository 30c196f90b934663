// ctest-labels: db serial
// The server's limit of prepared statements is one for all its clients. Reached, the reads of a
// kept connection go on as text, each still one round trip, and the connection stops asking the
// server for more. Runs alone: it lowers the limit of the whole test server for a moment.
#include "monitoring/DbConnection.h"
#include "support/MariaDbFixture.h"
#include "support/StatementProxy.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

class TestServerStatementLimit : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    QVariant savedLimit_;

    QVariant Global(const QString &sql)
    {
        QSqlQuery q(db_.db());
        return q.exec(sql) && q.next() ? q.value(q.record().count() - 1) : QVariant();
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        savedLimit_ = Global(QStringLiteral("SELECT @@GLOBAL.max_prepared_stmt_count"));
        QVERIFY(savedLimit_.isValid());
    }
    void cleanup()
    {
        if (savedLimit_.isValid())
            QVERIFY(db_.Exec(QStringLiteral("SET GLOBAL max_prepared_stmt_count = %1").arg(savedLimit_.toLongLong())));
    }

    void readsGoOnAtTheLimit()
    {
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login, INV_Parameters) VALUES (1, 'Anna', 'INVTEXT')"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig config = db_.config();
        config.port = proxy.Port();
        // Room for no statement more than the server holds now.
        const qlonglong held = Global(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Prepared_stmt_count'")).toLongLong();
        QVERIFY(db_.Exec(QStringLiteral("SET GLOBAL max_prepared_stmt_count = %1").arg(held)));

        KeptConnection connection;
        QStringList statements;
        for (int series = 0; series < 5; ++series)
            statements << QStringLiteral("SELECT %1 AS series, INV_Parameters FROM vt_parameters WHERE BINARY e_login = :login")
                              .arg(series);
        for (int round = 0; round < 2; ++round) {
            for (int series = 0; series < statements.size(); ++series) {
                const std::optional<TSqlRows> rows = connection.RunOnce(config, statements[series], {{":login", "Anna"}});
                QVERIFY(rows && rows->rows.size() == 1);
                QCOMPARE(rows->rows.first().value(0).toInt(), series);
                QCOMPARE(rows->rows.first().value(1).toString(), QStringLiteral("INVTEXT"));
                while (connection.PrepareNextUsed()) {
                }
                QVERIFY(!connection.IsPrepared(statements[series]));
            }
        }
        // Refused once, the connection asks no more.
        QCOMPARE(proxy.Prepared().filter(QStringLiteral("vt_parameters")).size(), 1);
        QVERIFY(!connection.HasUnprepared());
        QCOMPARE(proxy.Accepted(), 1);
    }
};

QTEST_GUILESS_MAIN(TestServerStatementLimit)
#include "tst_ServerStatementLimit.moc"
