// ctest-labels: unit
#include "monitoring/DbConnection.h"

#include <QTest>

#include <type_traits>

using namespace vantorel;

// The retrying run takes no text: a statement becomes a read only by the compiler's check.
static_assert(!std::is_convertible_v<QString, TReadSql>);
static_assert(!std::is_constructible_v<TReadSql, QString>);
// A pointer is refused while a string literal, as in patternFilledWithNames, still builds one, so
// only character arrays reach the constructor and runtime text cannot.
static_assert(!std::is_constructible_v<TReadSql, const char *>);

// The cases below pin down what OnlyReads accepts and how TReadSql fills patterns; each row is one
// statement with its expected verdict.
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
        // Server variables written @@ pass, while a user variable assigned with := in the row "an
        // assignment" is refused.
        QTest::newRow("session variables") << "SELECT CONVERT_TZ(tmx, @@session.time_zone, '+00:00') FROM t" << true;
        QTest::newRow("update") << "UPDATE t SET v = 1" << false;
        QTest::newRow("insert") << "INSERT INTO t VALUES (1)" << false;
        // The keyword must stand as a whole word: SELECT followed by more letters is not a SELECT.
        QTest::newRow("a word that only begins with select") << "SELECTED" << false;
        // Any semicolon ends the check, whatever follows it and with or without a space.
        QTest::newRow("a second statement") << "SELECT 1; DELETE FROM t" << false;
        QTest::newRow("a second statement, lower case") << "select 1;delete from t" << false;
        QTest::newRow("into a variable") << "SELECT v INTO @v FROM t" << false;
        QTest::newRow("into a file") << "select v into outfile '/tmp/x' from t" << false;
        QTest::newRow("locking its rows") << "SELECT v FROM t FOR UPDATE" << false;
        QTest::newRow("sharing its rows' locks") << "SELECT v FROM t LOCK IN SHARE MODE" << false;
        QTest::newRow("a named lock") << "SELECT GET_LOCK('x', 1)" << false;
        QTest::newRow("a named lock let go") << "SELECT RELEASE_LOCK('x')" << false;
        QTest::newRow("sharing its rows") << "SELECT v FROM t FOR SHARE" << false;
        QTest::newRow("a sequence's next value") << "SELECT NEXTVAL(s)" << false;
        QTest::newRow("a sequence's next value, standard form") << "select next value for s" << false;
        QTest::newRow("a sequence set") << "SELECT SETVAL(s, 5)" << false;
        // Calls are refused by default; only the built-ins used in the row "the allowed calls"
        // pass, such as COUNT, CAST, CONVERT, COALESCE, TIMESTAMPDIFF and NOW, along with
        // CONVERT_TZ above.
        QTest::newRow("a stored function") << "SELECT f(v) FROM t" << false;
        QTest::newRow("a stored function of a database") << "SELECT db.f(v) FROM t" << false;
        QTest::newRow("a stored function, quoted") << "SELECT `f`(v) FROM t" << false;
        QTest::newRow("a call with a blank before its parenthesis") << "SELECT nextval (s)" << false;
        QTest::newRow("a call behind a comment") << "SELECT nextval/**/(s)" << false;
        // Comments are refused even when nothing follows them, so a call cannot hide behind one as
        // in the row before.
        QTest::newRow("a comment to the line's end") << "SELECT 1 -- x" << false;
        QTest::newRow("an assignment") << "SELECT @v := v FROM t" << false;
        QTest::newRow("an unclosed text") << "SELECT 'x" << false;
        QTest::newRow("a text before the SELECT") << "'x' SELECT 1" << false;
        // Quoted text is skipped whole, with a doubled quote read as one quote inside it, so the
        // refused words there count for nothing.
        QTest::newRow("the refused words in a text") << "SELECT v FROM t WHERE v = 'FOR UPDATE; f(1) -- ''x'''" << true;
        QTest::newRow("the allowed calls, a list and a query in parentheses")
            << "SELECT a.n, COUNT(*), CAST(CONVERT(c.p USING utf8mb4) AS BINARY) FROM (SELECT 1 AS n) a JOIN c "
               "ON (c.n = a.n) WHERE COALESCE(a.n, 0) IN (1, 2) AND TIMESTAMPDIFF(SECOND, c.t, NOW()) > 0"
            << true;
        // Empty input is refused, not passed as a statement with no writes.
        QTest::newRow("empty") << "" << false;
    }
    void onlyReads()
    {
        QFETCH(QString, sql);
        QFETCH(bool, reads);
        // OnlyReads takes bytes, so the text goes to UTF-8 first and its length is passed
        // explicitly rather than found from a terminator.
        const QByteArray text = sql.toUtf8();
        QCOMPARE(OnlyReads(std::string_view(text.constData(), size_t(text.size()))), reads);
    }

    // Column names from the code's tables fill a checked pattern in turn; nothing else changes.
    void patternFilledWithNames()
    {
        // Placeholders are filled in order: %1 takes a_ver and %2 takes a_file.
        const TReadSql sql("SELECT %1, %2 FROM vt_version WHERE ID = :id", {QStringLiteral("a_ver"), QStringLiteral("a_file")});
        QCOMPARE(sql.Text(), QStringLiteral("SELECT a_ver, a_file FROM vt_version WHERE ID = :id"));
        QCOMPARE(TReadSql("SELECT 1").Text(), QStringLiteral("SELECT 1"));
        // WithColumns puts the whole list into one placeholder, joined by a comma and space: {p.a,
        // B_2} gives "p.a, B_2".
        const TReadSql columns = TReadSql::WithColumns("SELECT %1 FROM t p", {QStringLiteral("p.a"), QStringLiteral("B_2")});
        QCOMPARE(columns.Text(), QStringLiteral("SELECT p.a, B_2 FROM t p"));
    }

    // A name that is not a column's makes a statement that is never sent: no text at all.
    void namesThatAreNoColumns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a statement after the name") << "v FROM t; UPDATE t SET v = 1; SELECT v";
        QTest::newRow("a call") << "NEXTVAL(s)";
        QTest::newRow("two names") << "a, b";
        QTest::newRow("a quoted name") << "`a`";
        // A name that is itself a placeholder would be filled again by a later argument, so it is
        // refused.
        QTest::newRow("a placeholder of the pattern") << "%2";
        QTest::newRow("a leading digit") << "1a";
        // One dot is allowed, as in p.a, but not two.
        QTest::newRow("three parts") << "d.t.c";
        QTest::newRow("empty") << "";
    }
    void namesThatAreNoColumns()
    {
        QFETCH(QString, name);
        QVERIFY(!IsColumnName(name));
        // The bad name sits in the second slot after a good first one, so refusing a single name
        // spoils the whole statement.
        const TReadSql one("SELECT %1, %2 FROM t", {QStringLiteral("a"), name});
        QVERIFY(!one.IsValid());
        // The text is empty, not partly filled, so nothing usable can be sent.
        QCOMPARE(one.Text(), QString());
        QVERIFY(!TReadSql::WithColumns("SELECT %1 FROM t", {QStringLiteral("a"), name}).IsValid());
    }
};

// Runs on a core application with no window, which the event loop of QTest needs.
QTEST_GUILESS_MAIN(TestDbReadSql)
#include "tst_DbReadSql.moc"
