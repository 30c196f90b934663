// ctest-labels: db
#include "monitoring/DbConnection.h"
#include "monitoring/DbStatementCache.h"
#include "support/MariaDbFixture.h"
#include "support/StatementProxy.h"
#include "support/TcpProxy.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <functional>
#include <limits>

#include <mysql.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// A value as a test compares it: its type, whether it is null, and what it holds.
QString Describe(const QVariant &value)
{
    QString held;
    switch (value.typeId()) {
    case QMetaType::QByteArray: held = QString::fromLatin1(value.toByteArray().toHex()); break;
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        held = at.toString(Qt::ISODateWithMs) + QStringLiteral(" spec %1").arg(int(at.timeSpec()));
        break;
    }
    default: held = value.toString();
    }
    return QStringLiteral("%1%2 %3").arg(QString::fromLatin1(value.typeName()), value.isNull() ? " null" : "", held);
}

// A kept connection that has prepared `sql`: its first run went as text.
bool Prime(KeptConnection &connection, const TDatabaseConfig &config, const QString &sql, const TSqlValues &values)
{
    if (!connection.RunOnce(config, sql, values)) return false;
    while (connection.PrepareNextUsed()) {
    }
    return connection.IsPrepared(sql);
}

QVariant FirstValue(const std::optional<TSqlRows> &rows)
{
    return rows && !rows->rows.isEmpty() ? rows->rows.first().value(0) : QVariant(QStringLiteral("<no row>"));
}

}  // namespace

class TestDbConnection : public QObject {
    Q_OBJECT
    MariaDbFixture db_;

private slots:
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }

    // Every value the program binds reaches the server as Qt's driver sends it, as text on a
    // statement's first run and bound on a prepared one, and is stored alike both ways; what comes
    // back is the same both ways, as Qt's driver gives it bound. A double that is no number is
    // sent neither way: the server would refuse it, or store something else (0 in an integer
    // column, the largest double for an infinity, NULL), depending on its mode and the column.
    void valuesAsQtsDriver_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");  // stored by this text instead, when the value cannot hold it
        QTest::addColumn<bool>("refused");
        const QDateTime withMs(QDate(2026, 3, 4), QTime(5, 6, 7, 891));
        const QDateTime yearsLastMs(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
        const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b'\\0\" \\") + QChar(0);
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        QTest::newRow("Polish letters") << "VARCHAR(64)" << QVariant(QStringLiteral("Zażółć gęślą jaźń")) << "" << false;
        QTest::newRow("emoji") << "TEXT" << QVariant(QStringLiteral("🔋⚡ bateria 100%")) << "" << false;
        QTest::newRow("binary collation") << "VARCHAR(64) COLLATE utf8mb4_bin" << QVariant(QStringLiteral("Łódź ✓")) << "" << false;
        QTest::newRow("quotes and backslashes") << "TEXT" << QVariant(QStringLiteral("O'Brien \\ \"x\" ; -- \\'")) << "" << false;
        QTest::newRow("empty text") << "VARCHAR(64)" << QVariant(QString(QLatin1String(""))) << "" << false;
        QTest::newRow("null text") << "VARCHAR(64)" << QVariant(QString()) << "" << false;
        QTest::newRow("bytes") << "BLOB" << QVariant(QByteArray("\x00\xff'\\\x80", 5)) << "" << false;
        QTest::newRow("empty bytes") << "BLOB" << QVariant(QByteArray("")) << "" << false;
        QTest::newRow("null bytes") << "BLOB" << QVariant(QByteArray()) << "" << false;
        QTest::newRow("date-time with milliseconds") << "DATETIME(6)" << QVariant(withMs) << "" << false;
        QTest::newRow("date-time in UTC") << "DATETIME(3)" << QVariant(withMs.toUTC()) << "" << false;
        QTest::newRow("date-time to whole seconds") << "DATETIME" << QVariant(withMs) << "" << false;
        QTest::newRow("invalid date-time") << "DATETIME" << QVariant(QDateTime()) << "" << false;
        QTest::newRow("date") << "DATE" << QVariant(QDate(2028, 2, 29)) << "" << false;
        QTest::newRow("invalid date") << "DATE" << QVariant(QDate()) << "" << false;
        QTest::newRow("time") << "TIME(3)" << QVariant(QTime(23, 59, 58, 7)) << "" << false;
        QTest::newRow("integer") << "INT" << QVariant(-42) << "" << false;
        QTest::newRow("unsigned") << "INT UNSIGNED" << QVariant(4000000000u) << "" << false;
        QTest::newRow("64-bit") << "BIGINT" << QVariant(qint64(-9007199254740993)) << "" << false;
        QTest::newRow("switch") << "INT" << QVariant(true) << "" << false;
        QTest::newRow("null integer") << "INT" << QVariant(QMetaType::fromType<int>()) << "" << false;
        QTest::newRow("double") << "DOUBLE" << QVariant(0.1) << "" << false;
        QTest::newRow("double into text") << "VARCHAR(64)" << QVariant(1.0 / 3) << "" << false;
        QTest::newRow("number as text into a number") << "INT" << QVariant(QStringLiteral("17")) << "" << false;
        QTest::newRow("microseconds") << "DATETIME(6)" << QVariant() << "'2026-01-02 03:04:05.123999'" << false;
        QTest::newRow("decimal") << "DECIMAL(8,3)" << QVariant() << "'12345.678'" << false;
        QTest::newRow("time beyond a day") << "TIME" << QVariant() << "'100:00:01'" << false;
        QTest::newRow("half a millisecond") << "DATETIME(6)" << QVariant() << "'2026-01-02 03:04:05.000500'" << false;
        QTest::newRow("a microsecond before the next second") << "DATETIME(6)" << QVariant()
                                                              << "'2026-12-31 23:59:59.999999'" << false;
        QTest::newRow("half a millisecond before the next second") << "DATETIME(6)" << QVariant()
                                                                   << "'2026-12-31 23:59:59.999500'" << false;
        QTest::newRow("last millisecond into hundredths") << "DATETIME(2)" << QVariant(yearsLastMs) << "" << false;
        QTest::newRow("last millisecond into whole seconds") << "DATETIME" << QVariant(yearsLastMs) << "" << false;
        QTest::newRow("smallest int") << "INT" << QVariant(std::numeric_limits<int>::min()) << "" << false;
        QTest::newRow("largest int") << "INT" << QVariant(std::numeric_limits<int>::max()) << "" << false;
        QTest::newRow("largest unsigned") << "INT UNSIGNED" << QVariant(std::numeric_limits<uint>::max()) << "" << false;
        QTest::newRow("smallest 64-bit") << "BIGINT" << QVariant(std::numeric_limits<qint64>::min()) << "" << false;
        QTest::newRow("largest 64-bit") << "BIGINT" << QVariant(std::numeric_limits<qint64>::max()) << "" << false;
        QTest::newRow("largest unsigned 64-bit") << "BIGINT UNSIGNED" << QVariant(std::numeric_limits<quint64>::max())
                                                 << "" << false;
        QTest::newRow("largest double") << "DOUBLE" << QVariant(std::numeric_limits<double>::max()) << "" << false;
        QTest::newRow("smallest double") << "DOUBLE" << QVariant(std::numeric_limits<double>::denorm_min()) << "" << false;
        QTest::newRow("negative zero") << "DOUBLE" << QVariant(-0.0) << "" << false;
        QTest::newRow("NUL, quotes and backslashes") << "TEXT" << QVariant(withNul) << "" << false;
        QTest::newRow("NaN") << "DOUBLE" << QVariant(nan) << "" << true;
        QTest::newRow("infinity") << "DOUBLE" << QVariant(inf) << "" << true;
        QTest::newRow("minus infinity") << "DOUBLE" << QVariant(-inf) << "" << true;
        QTest::newRow("NaN into an integer") << "INT" << QVariant(nan) << "" << true;
        QTest::newRow("infinity into text") << "VARCHAR(64)" << QVariant(inf) << "" << true;
    }
    void valuesAsQtsDriver()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        QFETCH(bool, refused);
        QVERIFY(db_.Exec(QStringLiteral("CREATE TABLE bound (path VARCHAR(16), v %1) DEFAULT CHARSET=utf8mb4").arg(column)));
        const TDatabaseConfig config = db_.config();
        const QString insert = QStringLiteral("INSERT INTO bound (path, v) VALUES (:path, :v)");
        if (refused) {
            // Refused alike by a kept connection as text and prepared, and by a save's connection,
            // with the value named; each goes on with its session.
            KeptConnection text;
            KeptConnection prepared;
            QVERIFY(Prime(prepared, config, insert, {{":path", "priming"}, {":v", 0}}));
            ScopedConnection scoped(config);
            QVERIFY(scoped.OpenForWrites());
            QSqlError asText, asPrepared, onScoped;
            QVERIFY(!text.RunOnce(config, insert, {{":path", "text"}, {":v", value}}, &asText));
            QVERIFY(!prepared.RunOnce(config, insert, {{":path", "prepared"}, {":v", value}}, &asPrepared));
            QVERIFY(!scoped.Run(insert, {{":path", "scoped"}, {":v", value}}, &onScoped));
            for (const QSqlError &error : {asText, asPrepared, onScoped}) {
                QCOMPARE(error.nativeErrorCode(), asText.nativeErrorCode());
                QVERIFY2(error.databaseText().contains(QLatin1String(":v")), qPrintable(error.text()));
                QVERIFY2(!ServerUnreachable(error), qPrintable(error.text()));
            }
            QVERIFY(text.IsOpen() && prepared.IsOpen() && scoped.IsOpen());
            QVERIFY(prepared.IsPrepared(insert));
            QSqlQuery stored(db_.db());
            QVERIFY(stored.exec("SELECT COUNT(*) FROM bound WHERE path <> 'priming'") && stored.next());
            QCOMPARE(stored.value(0).toInt(), 0);
            return;
        }
        if (literal.isEmpty()) {
            QSqlQuery q(db_.db());
            QVERIFY(q.prepare(insert));
            q.bindValue(":path", "qt");
            q.bindValue(":v", value);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            KeptConnection text;
            QVERIFY(text.RunOnce(config, insert, {{":path", "text"}, {":v", value}}));
            KeptConnection prepared;
            QVERIFY(Prime(prepared, config, insert, {{":path", "priming"}, {":v", value}}));
            QVERIFY(prepared.RunOnce(config, insert, {{":path", "prepared"}, {":v", value}}));
            // Stored alike, bit for bit.
            QSqlQuery stored(db_.db());
            QVERIFY(stored.exec("SELECT path, v IS NULL, HEX(CAST(v AS BINARY)) FROM bound WHERE path <> 'priming'"));
            QMap<QString, QString> byPath;
            while (stored.next()) byPath[stored.value(0).toString()] = stored.value(1).toString() + ' ' + stored.value(2).toString();
            QCOMPARE(byPath.size(), 3);
            QCOMPARE(byPath["text"], byPath["qt"]);
            QCOMPARE(byPath["prepared"], byPath["qt"]);
        } else {
            QVERIFY(db_.Exec(QStringLiteral("INSERT INTO bound (path, v) VALUES ('qt', %1)").arg(literal)));
        }

        // Read back: by Qt's driver, bound, and by the kept connection as text and prepared.
        const QString select = QStringLiteral("SELECT v FROM bound WHERE path = :path");
        QSqlQuery qtPrepared(db_.db());
        QVERIFY(qtPrepared.prepare(select));
        qtPrepared.bindValue(":path", "qt");
        QVERIFY(qtPrepared.exec() && qtPrepared.next());
        KeptConnection text;
        const QVariant ourText = FirstValue(text.RunOnce(config, select, {{":path", "qt"}}));
        KeptConnection prepared;
        QVERIFY(Prime(prepared, config, select, {{":path", "qt"}}));
        const QVariant ourPrepared = FirstValue(prepared.RunOnce(config, select, {{":path", "qt"}}));
        // Qt's driver itself reads a date-time's microseconds rounded from text and cut when
        // bound; the kept connection cuts them both ways, never into the next second.
        QCOMPARE(Describe(ourText), Describe(ourPrepared));
        QCOMPARE(Describe(ourPrepared), Describe(qtPrepared.value(0)));
        // Texts come back as they went, whatever the protocol.
        if (value.typeId() == QMetaType::QString && (column.contains("CHAR") || column.contains("TEXT")))
            QCOMPARE(ourText.toString(), value.toString());
    }

    // A text sent as a literal is escaped as the session reads it (NUL characters among it), also
    // by a server whose mode takes backslashes as they are.
    void escapingFollowsTheSessionsMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("default mode") << "";
        QTest::newRow("backslashes as they are") << "NO_BACKSLASH_ESCAPES";
    }
    void escapingFollowsTheSessionsMode()
    {
        QFETCH(QString, mode);
        QVERIFY(db_.Exec("CREATE TABLE said (v TEXT)"));
        KeptConnection connection;
        QVERIFY(connection.RunOnce(db_.config(), QStringLiteral("SET SESSION sql_mode = :mode"), {{":mode", mode}}));
        const QString text = QStringLiteral("O'Brien \\' \\\\ \" ; -- ż") + QChar(0) + QStringLiteral("\\0'");
        QVERIFY(connection.RunOnce(db_.config(), QStringLiteral("INSERT INTO said (v) VALUES (:v)"), {{":v", text}}));
        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT v FROM said") && q.next());
        QCOMPARE(q.value(0).toString(), text);
        QVERIFY(!q.next());
    }

    // Both ways of running a statement speak UTF-8 with the server, four-byte characters included.
    void connectionSpeaksUtf8mb4()
    {
        const QString sql = QStringLiteral("SELECT CONCAT(@@character_set_client, ' ', @@character_set_connection, ' ', "
                                           "@@character_set_results), :probe");
        KeptConnection connection;
        const TSqlValues probe{{":probe", QStringLiteral("ż🔋")}};
        const std::optional<TSqlRows> asText = connection.RunOnce(db_.config(), sql, probe);
        QVERIFY(Prime(connection, db_.config(), sql, probe));
        const std::optional<TSqlRows> asPrepared = connection.RunOnce(db_.config(), sql, probe);
        for (const std::optional<TSqlRows> &rows : {asText, asPrepared}) {
            QVERIFY(rows && rows->rows.size() == 1);
            QCOMPARE(rows->rows.first().value(0).toString(), QStringLiteral("utf8mb4 utf8mb4 utf8mb4"));
            QCOMPARE(rows->rows.first().value(1).toString(), QStringLiteral("ż🔋"));
        }
        ScopedConnection scoped(db_.config());
        QVERIFY(scoped.OpenForWrites());
        const std::optional<TSqlRows> onScoped = scoped.Run(sql, probe);
        QVERIFY(onScoped && onScoped->rows.size() == 1);
        QCOMPARE(onScoped->rows.first().value(0).toString(), QStringLiteral("utf8mb4 utf8mb4 utf8mb4"));
        QCOMPARE(onScoped->rows.first().value(1).toString(), QStringLiteral("ż🔋"));
    }

    // A statement with more than one result gives its first; the rest is read and dropped, so the
    // connection goes on in step with the server, on the same session.
    void severalResults_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("procedure with two result sets") << "CALL two_results(:x)";
    }
    void severalResults()
    {
        QFETCH(QString, sql);
        QVERIFY(db_.Exec("CREATE PROCEDURE two_results(IN x INT) BEGIN SELECT x AS first; SELECT 2 AS second; END"));
        KeptConnection connection;
        const QString session = QStringLiteral("SELECT CONNECTION_ID()");
        const QVariant id = FirstValue(connection.RunOnce(db_.config(), session));
        for (int run = 0; run < 3; ++run) {
            const std::optional<TSqlRows> rows = connection.RunOnce(db_.config(), sql, {{":x", 7}});
            QVERIFY(rows);
            QCOMPARE(rows->rows.size(), 1);
            QCOMPARE(rows->rows.first().value(QStringLiteral("first")).toInt(), 7);
            QCOMPARE(FirstValue(connection.RunOnce(db_.config(), session)), id);
            // Never prepared: an execution would leave the later results unread.
            while (connection.PrepareNextUsed()) {
            }
            QVERIFY(!connection.IsPrepared(sql));
        }
    }

    // One text is one statement on every kind of connection: a text that holds a second one is
    // refused whole, and nothing of it runs; a read whose column name holds a statement is never
    // sent. The connection goes on as before.
    void secondStatementNeverRuns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("kept, run once") << "kept";
        QTest::newRow("kept, a read with a statement for a column name") << "kept read";
        QTest::newRow("scoped, for reads") << "scoped";
        QTest::newRow("scoped, for writes") << "save";
    }
    void secondStatementNeverRuns()
    {
        QFETCH(QString, kind);
        QVERIFY(db_.Exec("CREATE TABLE said (v INT)"));
        QVERIFY(db_.Exec("INSERT INTO said VALUES (1)"));
        const QString second = QStringLiteral("SELECT v FROM said; UPDATE said SET v = 2");
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig config = db_.config();
        config.port = proxy.Port();
        KeptConnection kept;
        ScopedConnection scoped(config);
        QSqlError error;
        std::optional<TSqlRows> rows;
        std::function<std::optional<TSqlRows>()> next;
        if (kind == "kept" || kind == "kept read") {
            QVERIFY(kept.Open(config));
            const TReadSql named("SELECT %1 FROM said", {QStringLiteral("v FROM said; UPDATE said SET v = 2; SELECT v")});
            rows = kind == "kept" ? kept.RunOnce(config, second, {}, &error) : kept.Run(config, named, {}, &error);
            next = [&] { return kept.RunOnce(config, QStringLiteral("SELECT v FROM said")); };
        } else {
            QVERIFY(kind == "save" ? scoped.OpenForWrites() : scoped.Open());
            rows = scoped.Run(second, {}, &error);
            next = [&] { return scoped.Run(QStringLiteral("SELECT v FROM said")); };
        }
        QVERIFY(!rows);
        QVERIFY(error.isValid());
        if (kind == "kept read") QVERIFY(!proxy.Commands().contains(StatementProxy::ComQuery));
        QCOMPARE(FirstValue(next()).toInt(), 1);
        QCOMPARE(proxy.Accepted(), 1);
    }

    // A table altered while the program runs: the statement prepared before is run again at once
    // and reads the table as it is now, on the same session, and so does every run after it.
    void alteredTableReadAsItIsNow_data()
    {
        QTest::addColumn<QString>("alter");
        QTest::addColumn<QString>("expected");  // name=value of every column
        QTest::newRow("column added") << "ALTER TABLE shape ADD COLUMN c INT DEFAULT 3" << "a=1 b=two c=3";
        QTest::newRow("column dropped") << "ALTER TABLE shape DROP COLUMN a" << "b=two";
        QTest::newRow("column renamed") << "ALTER TABLE shape CHANGE b bee VARCHAR(8)" << "a=1 bee=two";
        QTest::newRow("columns' names swapped") << "ALTER TABLE shape CHANGE a x INT; ALTER TABLE shape CHANGE b a "
                                                   "VARCHAR(8); ALTER TABLE shape CHANGE x b INT"
                                                << "b=1 a=two";
        QTest::newRow("column's type changed") << "ALTER TABLE shape MODIFY a VARCHAR(8)" << "a=1 b=two";
        QTest::newRow("table made again") << "DROP TABLE shape; CREATE TABLE shape (id INT, b VARCHAR(8), z INT);"
                                             " INSERT INTO shape VALUES (1, 'two', 26)"
                                          << "b=two z=26";
    }
    void alteredTableReadAsItIsNow()
    {
        QFETCH(QString, alter);
        QFETCH(QString, expected);
        QVERIFY(db_.Exec("CREATE TABLE shape (id INT, a INT, b VARCHAR(8))"));
        QVERIFY(db_.Exec("INSERT INTO shape VALUES (1, 1, 'two')"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig config = db_.config();
        config.port = proxy.Port();
        const QString sql = QStringLiteral("SELECT d.* FROM shape d WHERE d.id = :id");
        KeptConnection connection;
        QVERIFY(Prime(connection, config, sql, {{":id", 1}}));
        for (const QString &statement : alter.split(QStringLiteral("; "))) QVERIFY2(db_.Exec(statement), qPrintable(statement));
        for (int run = 0; run < 3; ++run) {
            const std::optional<TSqlRows> rows = connection.RunOnce(config, sql, {{":id", 1}});
            QVERIFY(rows && rows->rows.size() == 1);
            const QSqlRecord &r = rows->rows.first();
            QStringList columns;
            for (int c = 0; c < r.count(); ++c) {
                if (r.fieldName(c) != QLatin1String("id")) columns << r.fieldName(c) + '=' + r.value(c).toString();
            }
            QCOMPARE(columns.join(' '), expected);
            while (connection.PrepareNextUsed()) {
            }
        }
        QCOMPARE(proxy.Accepted(), 1);
    }

    // A connect is the server's greeting and the authentication: the character set and the
    // database travel in the handshake, and nothing is asked after it. The first statement is the
    // first command the server hears.
    void connectAsksNothingAfterTheHandshake()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig config = db_.config();
        config.port = proxy.Port();
        KeptConnection connection;
        QVERIFY(connection.Open(config));
        QCOMPARE(proxy.Commands(), QList<quint8>());
        const std::optional<TSqlRows> rows = connection.RunOnce(
            config, QStringLiteral("SELECT DATABASE(), CONCAT(@@character_set_client, ' ', @@character_set_connection, ' ', "
                                   "@@character_set_results)"));
        QCOMPARE(proxy.Commands(), QList<quint8>{StatementProxy::ComQuery});
        QVERIFY(rows && rows->rows.size() == 1);
        QCOMPARE(rows->rows.first().value(0).toString(), config.name);
        QCOMPARE(rows->rows.first().value(1).toString(), QStringLiteral("utf8mb4 utf8mb4 utf8mb4"));
    }

    // Connect options of the configuration that would break what the program assumes of a
    // connection are refused before anything goes to the server, by every kind of connection,
    // with a message that names the option; the client library's reconnect above all (a killed
    // session would go on as a new one in autocommit).
    void optionsThatBreakTheRulesRefused_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("refused");  // the option named in the message; empty: accepted
        QTest::newRow("reconnect on") << "MYSQL_OPT_RECONNECT=1" << "MYSQL_OPT_RECONNECT=1";
        QTest::newRow("reconnect as a switch") << "MYSQL_OPT_RECONNECT" << "MYSQL_OPT_RECONNECT";
        QTest::newRow("reconnect TRUE among others") << "CLIENT_COMPRESS; MYSQL_OPT_RECONNECT=TRUE"
                                                     << "MYSQL_OPT_RECONNECT=TRUE";
        QTest::newRow("an option the program does not know") << "MYSQL_OPT_LOCAL_INFILE=1" << "MYSQL_OPT_LOCAL_INFILE=1";
        QTest::newRow("no connect time-out") << "MYSQL_OPT_CONNECT_TIMEOUT=0" << "MYSQL_OPT_CONNECT_TIMEOUT=0";
        QTest::newRow("no read time-out") << "MYSQL_OPT_READ_TIMEOUT=0" << "MYSQL_OPT_READ_TIMEOUT=0";
        QTest::newRow("no write time-out among others") << "CLIENT_COMPRESS; MYSQL_OPT_WRITE_TIMEOUT=0"
                                                         << "MYSQL_OPT_WRITE_TIMEOUT=0";
        QTest::newRow("reconnect off") << "MYSQL_OPT_RECONNECT=0" << "";
        QTest::newRow("time-outs and compression") << "MYSQL_OPT_READ_TIMEOUT=7; CLIENT_COMPRESS" << "";
    }
    void optionsThatBreakTheRulesRefused()
    {
        QFETCH(QString, options);
        QFETCH(QString, refused);
        TcpProxy proxy(db_.config().port);
        QVERIFY(proxy.Start());
        TDatabaseConfig config = db_.config();
        config.port = proxy.Port();
        config.options = options;
        KeptConnection kept;
        ScopedConnection reads(config), writes(config);
        const QList<std::pair<const char *, std::pair<bool, QString>>> kinds{
            {"kept", {kept.Open(config), kept.OpenError().text()}},
            {"scoped, for reads", {reads.Open(), reads.OpenError().text()}},
            {"scoped, for writes", {writes.OpenForWrites(), writes.OpenError().text()}},
        };
        for (const auto &[kind, opened] : kinds) {
            QVERIFY2(opened.first == refused.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(kind, opened.second)));
            if (!refused.isEmpty()) QVERIFY2(opened.second.contains(refused), qPrintable(opened.second));
        }
        QCOMPARE(proxy.Accepted(), refused.isEmpty() ? 3 : 0);
    }

    // The configuration sets the time-outs of every kind of connection below, or above, the
    // program's own, but never beyond a bound: a call to a silent server always ends.
    void timeOutsBounded_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QList<unsigned>>("seconds");  // connect, read, write
        const unsigned longest = LongestTimeoutSeconds;
        QTest::newRow("the program's own") << "" << QList<unsigned>{5, 5, 5};
        QTest::newRow("shorter") << "MYSQL_OPT_READ_TIMEOUT=2;MYSQL_OPT_WRITE_TIMEOUT=3" << QList<unsigned>{5, 2, 3};
        QTest::newRow("longer, within the bound") << "MYSQL_OPT_CONNECT_TIMEOUT=20" << QList<unsigned>{20, 5, 5};
        QTest::newRow("a day")
            << "MYSQL_OPT_CONNECT_TIMEOUT=86400;MYSQL_OPT_READ_TIMEOUT=86400;MYSQL_OPT_WRITE_TIMEOUT=86400"
            << QList<unsigned>{longest, longest, longest};
    }
    void timeOutsBounded()
    {
        QFETCH(QString, options);
        QFETCH(QList<unsigned>, seconds);
        TDatabaseConfig config = db_.config();
        config.options = options;
        for (const TOpenFor use : {TOpenFor::Reads, TOpenFor::Writes}) {
            QSqlError error;
            const std::unique_ptr<TServerLink> link = TServerLink::Open(config, use, 5, error);
            QVERIFY2(link, qPrintable(error.text()));
            QList<unsigned> set;
            for (const mysql_option o : {MYSQL_OPT_CONNECT_TIMEOUT, MYSQL_OPT_READ_TIMEOUT, MYSQL_OPT_WRITE_TIMEOUT}) {
                unsigned value = 0;
                QCOMPARE(mysql_get_optionv(link->Handle(), o, &value), 0);
                set << value;
            }
            QCOMPARE(set, seconds);
        }
    }

    // A kept connection lost under a statement the server had run: a read is sent again on a new
    // session and answered; a write, whose answer was lost but which landed, is never sent again.
    // Every connection that sends again is a kept one (the readers' and the workers').
    void lostConnectionRunsOnlyReadsAgain_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void lostConnectionRunsOnlyReadsAgain()
    {
        QFETCH(bool, write);
        QVERIFY(db_.Exec("CREATE TABLE said (v INT)"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        // Kept from its first statement; lost right after its second reached the server.
        const TDatabaseConfig config = proxy.CutAfter(db_.config(), 2);
        KeptConnection connection;
        QVERIFY(connection.Run(config, TReadSql("SELECT 1")));
        QSqlError error;
        const std::optional<TSqlRows> rows =
            write ? connection.RunOnce(config, QStringLiteral("INSERT INTO said VALUES (1)"), {}, &error)
                  : connection.Run(config, TReadSql("SELECT COUNT(*) FROM said"), {}, &error);
        QCOMPARE(proxy.Partitioned(), 1);
        QCOMPARE(rows.has_value(), !write);
        QCOMPARE(proxy.Accepted(), write ? 1 : 2);
        if (write) QVERIFY2(ConnectionLost(error), qPrintable(error.text()));
        QSqlQuery stored(db_.db());
        QVERIFY(stored.exec("SELECT COUNT(*) FROM said") && stored.next());
        QCOMPARE(stored.value(0).toInt(), write ? 1 : 0);
    }

    // Each connection keeps a few statements prepared, the most recently run; the others go as
    // text, each still one round trip.
    void keptStatementsAreBounded()
    {
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig config = db_.config();
        config.port = proxy.Port();
        KeptConnection connection;
        QStringList statements;
        for (int n = 0; n < KeptStatementLimit + 5; ++n) {
            statements << QStringLiteral("SELECT %1 + :x").arg(n);
            QCOMPARE(FirstValue(connection.RunOnce(config, statements.last(), {{":x", 1}})).toInt(), n + 1);
            while (connection.PrepareNextUsed()) {
            }
        }
        const QList<quint8> commands = proxy.Commands();
        const qsizetype held = commands.count(StatementProxy::ComStmtPrepare) - commands.count(StatementProxy::ComStmtClose);
        QCOMPARE(held, qsizetype(KeptStatementLimit));
        for (int n = 0; n < statements.size(); ++n)
            QCOMPARE(connection.IsPrepared(statements[n]), n >= statements.size() - KeptStatementLimit);
        // The least recently run went; run again, it costs one command, and it is prepared once more.
        const qsizetype before = proxy.Commands().size();
        QCOMPARE(FirstValue(connection.RunOnce(config, statements.first(), {{":x", 2}})).toInt(), 2);
        QCOMPARE(proxy.Commands().mid(before), QList<quint8>{StatementProxy::ComQuery});
        QVERIFY(connection.PrepareNextUsed());
        QVERIFY(connection.IsPrepared(statements.first()));
        QVERIFY(!connection.IsPrepared(statements[statements.size() - KeptStatementLimit]));
        QCOMPARE(proxy.Accepted(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_DbConnection.moc"
