// ctest-labels: unit
#include "monitoring/DbConnection.h"

#include <QTest>

#include <type_traits>

using namespace vantorel;

// The retrying run takes no text: a statement becomes a read only by the compiler's check.
static_assert(!std::is_convertible_v<QString, TReadSql>);
static_assert(!std::is_constructible_v<TReadSql, QString>);
static_assert(!std::is_constructible_v<TReadSql, const char *>);

class TestDbReadSql : public QObject {
    Q_OBJECT
private slots:
    // What the compiler lets a kept connection send again: a single SELECT that neither locks nor
    // writes, in any case and spacing; the names of columns never mistaken for the words refused.
    void onlyReads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("reads");
        QTest::newRow("select") << "SELECT v FROM t WHERE id = :id" << true;
        QTest::newRow("lower case, leading space") << "\n  select 1" << true;
        QTest::newRow("columns holding the words") << "SELECT last_update, Lock_Time, into_grid FROM t" << true;
        QTest::newRow("session variables") << "SELECT CONVERT_TZ(tmx, @@session.time_zone, '+00:00') FROM t" << true;
        QTest::newRow("update") << "UPDATE t SET v = 1" << false;
        QTest::newRow("insert") << "INSERT INTO t VALUES (1)" << false;
        QTest::newRow("a word that only begins with select") << "SELECTED" << false;
        QTest::newRow("a second statement") << "SELECT 1; DELETE FROM t" << false;
        QTest::newRow("a second statement, lower case") << "select 1;delete from t" << false;
        QTest::newRow("into a variable") << "SELECT v INTO @v FROM t" << false;
        QTest::newRow("into a file") << "select v into outfile '/tmp/x' from t" << false;
        QTest::newRow("locking its rows") << "SELECT v FROM t FOR UPDATE" << false;
        QTest::newRow("sharing its rows' locks") << "SELECT v FROM t LOCK IN SHARE MODE" << false;
        QTest::newRow("a named lock") << "SELECT GET_LOCK('x', 1)" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyReads()
    {
        QFETCH(QString, sql);
        QFETCH(bool, reads);
        const QByteArray text = sql.toUtf8();
        QCOMPARE(OnlyReads(std::string_view(text.constData(), size_t(text.size()))), reads);
    }

    // Column names from the code's tables fill a checked pattern in turn; nothing else changes.
    void patternFilledWithNames()
    {
        const TReadSql sql("SELECT %1, %2 FROM vt_version WHERE ID = :id", {QStringLiteral("a_ver"), QStringLiteral("a_file")});
        QCOMPARE(sql.Text(), QStringLiteral("SELECT a_ver, a_file FROM vt_version WHERE ID = :id"));
        QCOMPARE(TReadSql("SELECT 1").Text(), QStringLiteral("SELECT 1"));
    }
};

QTEST_GUILESS_MAIN(TestDbReadSql)
#include "tst_DbReadSql.moc"
