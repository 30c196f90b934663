// ctest-labels: unit db
#include "charts/ChartWriteBack.h"
#include "monitoring/DbConnection.h"
#include "support/MariaDbFixture.h"
#include "support/StatementProxy.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

Q_DECLARE_METATYPE(TChartBar)
Q_DECLARE_METATYPE(TChartWriteOutcome)

namespace {

// The decoded context of account 1 for codes s1/s2 in 2026.
TChartWriteContext Context(const QString &login, int s1, int s2)
{
    return {QStringLiteral("71"), login, QStringLiteral("session"), 1, 2026, 6, s1, s2};
}

TChartWriteCheck Now(int s1, int s2)
{
    TChartWriteCheck now;
    now.SelectedAccount = 1;
    now.AccountLogin = QStringLiteral("anna");
    now.YearForChart = 2026;
    now.CurrentYear = 2026;
    now.WeekDayToShow = 6;
    now.Series1 = s1;
    now.Series2 = s2;
    now.SessionKey = QStringLiteral("session");
    return now;
}

// Day d of code 1 holds d, of code 2 holds 0x100 + d; month m of code 1 holds m, of code 2 0x200 + m.
TChartModel Tables()
{
    TChartModel model;
    for (int d = 1; d <= 31; ++d) {
        model.Days_Data[size_t(d)][1] = d;
        model.Days_Data[size_t(d)][2] = 0x100 + d;
    }
    for (int m = 1; m <= 12; ++m) {
        model.Month_Data[size_t(m)][1] = m;
        model.Month_Data[size_t(m)][2] = 0x200 + m;
    }
    return model;
}

}  // namespace

class tst_ChartWriteBack : public QObject {
    Q_OBJECT
    MariaDbFixture db_;

    QString Value(const QString &sql) const
    {
        QSqlQuery q(db_.db());
        if (!q.exec(sql) || !q.next()) return QStringLiteral("<none>");
        return q.value(0).toString();
    }
    void Rows(const QString &login, const QString &command)
    {
        QSqlQuery q(db_.db());
        q.prepare("INSERT INTO vt_chart (EID, e_login, Days_Chart_PV, Days_Chart_OUT, Months_Chart_PV26, Months_Chart_OUT26) "
                  "VALUES (71, :login, 'old', 'old', 'old', 'old')");
        q.bindValue(":login", login);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.prepare("INSERT INTO vt_parameters (EID, e_login, e_command) VALUES (71, :login, :command)");
        q.bindValue(":login", login);
        q.bindValue(":command", command);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    TChartWriteOutcome Write(const TChartWriteRequest &request, QString *error = nullptr)
    {
        ScopedConnection connection(db_.config());
        if (!connection.OpenForWrites()) return cwFailed;
        return WriteChartBack(db_.config(), connection, request, error);
    }
    // The write-back as "Set" starts it, to its end; `error` gets its error text.
    std::optional<TChartWriteOutcome> WriteInBackground(const TDatabaseConfig &config, QString *error = nullptr)
    {
        QObject receiver;
        std::optional<TChartWriteOutcome> outcome;
        BeginChartWriteBack(config, &receiver, BuildChartWriteRequest(Tables(), Context("anna", 1, 2)),
                            [&](TChartWriteOutcome o, const QString &e) {
                                outcome = o;
                                if (error) *error = e;
                            });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 30000)) return std::nullopt;
        return outcome;
    }
    // What the client of a whole write-back sends, and the packet that runs its write.
    QList<StatementProxy::TClientPacket> PacketsOfWriteBack(qsizetype *writing)
    {
        StatementProxy proxy(quint16(db_.config().port));
        if (!proxy.Start()) return {};
        TDatabaseConfig via = db_.config();
        via.port = proxy.Port();
        if (WriteInBackground(via) != std::optional(cwWritten)) return {};
        const QList<StatementProxy::TClientPacket> packets = proxy.ClientPackets().value(0);
        *writing = StatementProxy::PacketRunning(packets, QStringLiteral("UPDATE vt_chart"));
        return packets;
    }
    void ResetRows()
    {
        QVERIFY(db_.Exec("UPDATE vt_chart SET Days_Chart_PV='old', Days_Chart_OUT='old', Months_Chart_PV26='old', "
                         "Months_Chart_OUT26='old'"));
        QVERIFY(db_.Exec("UPDATE vt_parameters SET e_command = '0000000000000000'"));
    }
    // The chart texts and the chart job's flag: {texts written, flag raised}.
    std::pair<bool, bool> Landed()
    {
        return {Value("SELECT Days_Chart_PV FROM vt_chart") != QStringLiteral("old"),
                Value("SELECT e_command FROM vt_parameters").mid(2, 1) == QStringLiteral("1")};
    }

private slots:
    void editScales_data()
    {
        QTest::addColumn<TChartBar>("bar");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("daily energy") << BarDaily1 << 1 << "12,5" << 1250;
        QTest::newRow("daily battery voltage") << BarDaily2 << 3 << "12,5" << 125;
        QTest::newRow("monthly energy") << BarMonthly1 << 1 << "12,5" << 125;
        QTest::newRow("typed dot") << BarMonthly2 << 0 << "230.5" << 2305;
        QTest::newRow("halves to even") << BarDaily1 << 0 << "0,25" << 2;
        QTest::newRow("top of a cell") << BarDaily1 << 1 << "655,35" << 65535;
        QTest::newRow("too large") << BarDaily1 << 0 << "70000" << -1;
        QTest::newRow("negative") << BarMonthly1 << 1 << "-1" << -1;
        QTest::newRow("not a number") << BarDaily1 << 1 << "12a" << -1;
        QTest::newRow("empty") << BarDaily1 << 1 << "" << -1;
    }
    void editScales()
    {
        QFETCH(TChartBar, bar);
        QFETCH(int, code);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        const std::optional<qint32> value = ScaledChartValue(typed, ChartEditScale(bar, code));
        QCOMPARE(value.has_value(), stored >= 0);
        if (value) QCOMPARE(*value, stored);
    }

    void storeGoesToTheBarsCell()
    {
        TChartModel model;
        QVERIFY(StoreChartValue(model, BarDaily2, 31, 1, 4, 900));
        QCOMPARE(model.Days_Data[31][4], 900);
        QVERIFY(StoreChartValue(model, BarMonthly1, 12, 5, 4, 77));
        QCOMPARE(model.Month_Data[12][5], 77);
        QVERIFY(!StoreChartValue(model, BarDaily1, 32, 1, 4, 1));
        QVERIFY(!StoreChartValue(model, BarMonthly2, 13, 1, 4, 1));
        QVERIFY(!StoreChartValue(model, BarDaily1, 0, 1, 4, 1));
    }

    void canWrite_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the decoded selection") << 0 << true;
        QTest::newRow("no EID") << 1 << false;
        QTest::newRow("two accounts checked") << 2 << false;
        QTest::newRow("login changed") << 3 << false;
        QTest::newRow("another year shown") << 4 << false;
        QTest::newRow("data of last year") << 5 << false;
        QTest::newRow("another weekday") << 6 << false;
        QTest::newRow("another series") << 7 << false;
        QTest::newRow("another session") << 8 << false;
    }
    void canWrite()
    {
        QFETCH(int, change);
        QFETCH(bool, allowed);
        TChartWriteContext c = Context("anna", 1, 2);
        TChartWriteCheck now = Now(1, 2);
        switch (change) {
        case 1: c.EID.clear(); break;
        case 2: now.SelectedAccount = 0; break;
        case 3: now.AccountLogin = "Anna"; break;
        case 4: now.YearForChart = 2025; break;
        case 5: c.Year = now.YearForChart = 2025; break;
        case 6: now.WeekDayToShow = 5; break;
        case 7: now.Series2 = 3; break;
        case 8: now.SessionKey = "other"; break;
        }
        QCOMPARE(CanWriteChart(c, now), allowed);
    }

    void requestTexts_data()
    {
        QTest::addColumn<int>("series2");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("different codes") << 2 << QStringList{"Days_Chart_PV", "Days_Chart_OUT", "Months_Chart_PV26", "Months_Chart_OUT26"};
        QTest::newRow("equal codes") << 1 << QStringList{"Days_Chart_PV", "Months_Chart_PV26"};
    }
    void requestTexts()
    {
        QFETCH(int, series2);
        QFETCH(QStringList, columns);
        const TChartWriteRequest r = BuildChartWriteRequest(Tables(), Context("anna", 1, series2));
        QCOMPARE(r.Columns, columns);
        QCOMPARE(r.Texts.size(), columns.size());
        QCOMPARE(r.Texts.first().size(), 124);
        QVERIFY(r.Texts.first().startsWith("000100020003"));
        QVERIFY(r.Texts.first().endsWith("001F"));
        QCOMPARE(r.Texts.last().size(), 48);
        if (series2 == 2) {
            QVERIFY(r.Texts[1].startsWith("0101"));
            QCOMPARE(r.Texts[3].right(4), QStringLiteral("020C"));
        }
    }

    void otherYearsHaveNoSuffixAndBadCellsRefuse()
    {
        TChartWriteContext c = Context("anna", 0, 0);
        c.Year = 2024;
        TChartModel model = Tables();
        QCOMPARE(BuildChartWriteRequest(model, c).Columns, (QStringList{"Days_Chart_GRID", "Months_Chart_GRID"}));
        model.Days_Data[5][0] = 65536;
        QVERIFY(BuildChartWriteRequest(model, c).Columns.isEmpty());
        model.Days_Data[5][0] = -1;
        QVERIFY(BuildChartWriteRequest(model, c).Columns.isEmpty());
    }

    void commandFlag_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("raised");
        QTest::newRow("sixteen zeros") << "0000000000000000" << "0010000000000000";
        QTest::newRow("inverter job kept") << "0100000000000000" << "0110000000000000";
        QTest::newRow("three characters") << "000" << "001";
        QTest::newRow("empty") << "" << "<refused>";
        QTest::newRow("underscores") << "____000000000000" << "<refused>";
        QTest::newRow("too short") << "00" << "<refused>";
    }
    void commandFlag()
    {
        QFETCH(QString, command);
        QFETCH(QString, raised);
        QCOMPARE(RaiseChartCommandFlag(command).value_or("<refused>"), raised);
    }

    void writesOnlyItsOwnRow()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        const QString tricky = QStringLiteral("o'ne\\x");
        Rows(tricky, "0000000000000000");
        Rows("o", "0000000000000000");
        Rows("O'NE\\X", "0000000000000000");
        QCOMPARE(Write(BuildChartWriteRequest(Tables(), Context(tricky, 1, 2))), cwWritten);
        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT e_login, Days_Chart_PV, Months_Chart_OUT26 FROM vt_chart ORDER BY e_login"));
        QMap<QString, QStringList> rows;
        while (q.next()) rows[q.value(0).toString()] = {q.value(1).toString(), q.value(2).toString()};
        QCOMPARE(rows["o"], (QStringList{"old", "old"}));
        QCOMPARE(rows["O'NE\\X"], (QStringList{"old", "old"}));
        QVERIFY(rows[tricky][0].startsWith("00010002"));
        QVERIFY(rows[tricky][1].startsWith("02010202"));
        QCOMPARE(Value("SELECT e_command FROM vt_parameters WHERE e_login = 'o'"), QStringLiteral("0000000000000000"));
        QCOMPARE(Value("SELECT e_command FROM vt_parameters WHERE BINARY e_login = 'o''ne\\\\x'"),
                 QStringLiteral("0010000000000000"));
    }

    // A row whose login differs only in a trailing blank or, where the columns ignore case and
    // accents, in letter case or a Polish letter's base letter, is another account's.
    void otherLoginsRowKeptByteForByte_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("columnsIgnoreCase");
        QTest::newRow("trailing blank") << "anna" << "anna " << false;
        QTest::newRow("upper case") << "anna" << "ANNA" << true;
        QTest::newRow("base letter") << QStringLiteral("anią") << "ania" << true;
    }
    void otherLoginsRowKeptByteForByte()
    {
        QFETCH(QString, login);
        QFETCH(QString, other);
        QFETCH(bool, columnsIgnoreCase);
        VANTOREL_CREATE_TEST_DATABASE(db_);
        if (columnsIgnoreCase) {
            for (const char *table : {"vt_chart", "vt_parameters"})
                QVERIFY(db_.Exec(QStringLiteral("ALTER TABLE %1 MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL")
                                     .arg(QLatin1String(table))));
        }
        Rows(other, "0000000000000000");
        Rows(login, "0000000000000000");
        QCOMPARE(Write(BuildChartWriteRequest(Tables(), Context(login, 1, 2))), cwWritten);
        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT c.Days_Chart_PV, p.e_command FROM vt_chart c JOIN vt_parameters p "
                       "ON BINARY c.e_login = BINARY p.e_login ORDER BY c.Days_Chart_PV"));
        QStringList rows;
        while (q.next()) rows << q.value(0).toString().left(3) + "/" + q.value(1).toString().mid(2, 1);
        // The account's own row took the texts and the flag; the other kept both.
        QCOMPARE(rows, (QStringList{"000/1", "old/0"}));
    }

    // The account's own rows are gone while rows whose login differs only where the columns'
    // collation looks past it are there: the write's own byte-exact match finds no row, the
    // look-alike's texts and flags stay, and the write-back fails as for an account without a
    // flag string ("Send Chart Failed !!").
    void lookAlikeWithoutOwnRowChangesNothing_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("other");
        QTest::newRow("trailing blank") << "anna" << "anna ";
        QTest::newRow("upper case") << "anna" << "ANNA";
        QTest::newRow("base letter") << QStringLiteral("anią") << "ania";
    }
    void lookAlikeWithoutOwnRowChangesNothing()
    {
        QFETCH(QString, login);
        QFETCH(QString, other);
        VANTOREL_CREATE_TEST_DATABASE(db_);
        for (const char *table : {"vt_chart", "vt_parameters"})
            QVERIFY(db_.Exec(
                QStringLiteral("ALTER TABLE %1 MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL")
                    .arg(QLatin1String(table))));
        Rows(other, "0000000000000000");
        QCOMPARE(Write(BuildChartWriteRequest(Tables(), Context(login, 1, 2))), cwFlagRefused);
        QCOMPARE(Landed(), (std::pair<bool, bool>{false, false}));
    }

    void refusedFlagsChangeNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("underscores") << "____000000000000";
        QTest::newRow("too short") << "00";
        QTest::newRow("empty") << "";
    }
    void refusedFlagsChangeNothing()
    {
        QFETCH(QString, command);
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", command);
        QCOMPARE(Write(BuildChartWriteRequest(Tables(), Context("anna", 1, 2))), cwFlagRefused);
        QCOMPARE(Value("SELECT Days_Chart_PV FROM vt_chart"), QStringLiteral("old"));
        QCOMPARE(Value("SELECT e_command FROM vt_parameters"), command);
        QCOMPARE(ChartWriteOutcomeText(cwFlagRefused, {}).en, QStringLiteral("Send Chart Failed !!"));
    }

    void vanishedChartRowFails()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        QVERIFY(db_.Exec("DELETE FROM vt_chart"));
        QCOMPARE(Write(BuildChartWriteRequest(Tables(), Context("anna", 1, 2))), cwRowMissing);
        QCOMPARE(Value("SELECT e_command FROM vt_parameters"), QStringLiteral("0000000000000000"));
    }

    void controllersAnswerIsKept()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        // The controller answered the inverter job while the user was editing.
        QVERIFY(db_.Exec("UPDATE vt_parameters SET e_command = '0200000000000100'"));
        QCOMPARE(Write(BuildChartWriteRequest(Tables(), Context("anna", 1, 2))), cwWritten);
        QCOMPARE(Value("SELECT e_command FROM vt_parameters"), QStringLiteral("0210000000000100"));
    }

    // Another connection raises job 5 and holds the row while the write-back runs: the write-back
    // waits for it and keeps its flag, and the chart texts land with the chart flag.
    void concurrentFlagChangeIsKept()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db_.db(), "other-writer");
        [&] {
            QVERIFY(other.open());
            QSqlQuery hold(other);
            QVERIFY(hold.exec("BEGIN"));
            QVERIFY(hold.exec("UPDATE vt_parameters SET e_command = INSERT(e_command, 5, 1, '1')"));
            QObject receiver;
            std::optional<TChartWriteOutcome> outcome;
            QString error;
            // However long the test takes to see the wait, the write-back keeps waiting.
            TDatabaseConfig patient = db_.config();
            patient.options = "MYSQL_OPT_READ_TIMEOUT=60";
            BeginChartWriteBack(patient, &receiver, BuildChartWriteRequest(Tables(), Context("anna", 1, 2)),
                                [&](TChartWriteOutcome o, const QString &e) {
                                    outcome = o;
                                    error = e;
                                });
            // The write-back's statement runs, and cannot end while the row is held; seen once is
            // enough.
            QVERIFY(QTest::qWaitFor([&] {
                return Value("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                             "WHERE DB = DATABASE() AND INFO LIKE 'UPDATE vt_chart%'") == QLatin1String("1");
            }, 20000));
            QVERIFY(hold.exec("COMMIT"));
            QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
            QVERIFY2(*outcome == cwWritten, qPrintable(error));
        }();
        other.close();
        QSqlDatabase::removeDatabase("other-writer");
        QCOMPARE(Value("SELECT e_command FROM vt_parameters"), QStringLiteral("0010100000000000"));
        QVERIFY(Value("SELECT Days_Chart_PV FROM vt_chart").startsWith("00010002"));
    }

    // The network drops after each statement in turn, the server keeping its session: the chart
    // texts and the flag land both or neither, the read-back on the same server tells the user
    // what landed, and the next write-back goes through at once.
    void cutAfterEachStatement_data()
    {
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<bool>("landed");
        QTest::newRow("after the write") << 1 << true;
    }
    void cutAfterEachStatement()
    {
        QFETCH(int, cutAfter);
        QFETCH(bool, landed);
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        QString error;
        QCOMPARE(WriteInBackground(proxy.CutAfter(db_.config(), cutAfter), &error),
                 std::optional(landed ? cwWritten : cwFailed));
        QCOMPARE(proxy.Partitioned(), 1);
        QCOMPARE(Landed(), std::pair(landed, landed));
        // A failure's reason is the server's, read before the broken connection was closed.
        if (!landed) QVERIFY2(error.size() > QStringLiteral("QSqlError: ").size(), qPrintable(error));

        QVERIFY(db_.Exec("UPDATE vt_parameters SET e_command = '0000000000000000'"));
        QCOMPARE(WriteInBackground(db_.config()), std::optional(cwWritten));
        QCOMPARE(Landed(), std::pair(true, true));
    }

    // The network breaks at a byte of what the write-back sends, the client hearing of it at
    // once and the server not at all: at the end of every packet up to the write, at a sample of
    // bytes within it and at its end. Whatever the server holds afterwards is what the user is
    // told: the texts there, they were written; not there, they were not.
    void byteCuts()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        qsizetype writing = -1;
        const QList<StatementProxy::TClientPacket> packets = PacketsOfWriteBack(&writing);
        QVERIFY(writing > 0);
        for (const qint64 cut : StatementProxy::CutPositions(packets, writing, 0)) {
            ResetRows();
            StatementProxy proxy(quint16(db_.config().port));
            QVERIFY(proxy.Start());
            proxy.CutNextAtByte(cut);
            TDatabaseConfig via = db_.config();
            via.port = proxy.Port();
            QString error;
            const std::optional<TChartWriteOutcome> outcome = WriteInBackground(via, &error);
            const QByteArray at = QByteArray::number(cut) + " of " + QByteArray::number(packets.last().end);
            QVERIFY2(outcome.has_value(), at);
            QVERIFY2(proxy.Partitioned() == 1, at);
            const auto [texts, flag] = Landed();
            QVERIFY2(texts == flag, at);
            if (cut < packets[writing].end) QVERIFY2(!texts, at);
            QVERIFY2(*outcome == (texts ? cwWritten : cwFailed), at);
            if (!texts) QVERIFY2(error.size() > QStringLiteral("QSqlError: ").size(), at + ": " + error.toUtf8());
        }
        QCOMPARE(ChartWriteOutcomeText(cwSentUnconfirmed, {}).en,
                 QStringLiteral("The connection was lost after the save was sent; the chart data may already be on "
                                "the server."));
    }

    // The server's answer to the save connection's set-up is cut at each of its bytes: a
    // connection whose session is not known is not used. The write-back is never sent and the
    // user is told the chart data were not written, never that they may already be on the server.
    void setUpAnswerCut()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        qsizetype writing = -1;
        const QList<StatementProxy::TClientPacket> packets = PacketsOfWriteBack(&writing);
        QVERIFY(writing > 0);
        const qsizetype setUp = StatementProxy::PacketRunning(packets, QStringLiteral("SET SESSION wait_timeout"));
        QVERIFY(setUp > 0 && setUp < writing);
        const qint64 from = packets[setUp].served, to = packets[setUp + 1].served;
        QVERIFY(to > from);
        for (qint64 cut = from; cut < to; ++cut) {
            ResetRows();
            StatementProxy proxy(quint16(db_.config().port));
            QVERIFY(proxy.Start());
            proxy.CutNextAtServerByte(cut);
            TDatabaseConfig via = db_.config();
            via.port = proxy.Port();
            QString error;
            const std::optional<TChartWriteOutcome> outcome = WriteInBackground(via, &error);
            const QByteArray at = QByteArray::number(cut - from) + " of " + QByteArray::number(to - from);
            QVERIFY2(proxy.Partitioned() == 1, at);
            QVERIFY2(outcome == std::optional(cwFailed), at + ": " + error.toUtf8());
            QVERIFY2(Landed() == std::pair(false, false), at);
            const QList<StatementProxy::TClientPacket> sent = proxy.ClientPackets().value(0);
            QVERIFY2(StatementProxy::PacketRunning(sent, QStringLiteral("UPDATE vt_chart")) < 0, at);
        }
    }

    // The write never reached the server whole, but an earlier write-back left the same texts
    // there and the controller has taken its flag since: the texts alone do not make it a save.
    void sameTextsAlreadyThereAreNoSave()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        qsizetype writing = -1;
        const QList<StatementProxy::TClientPacket> packets = PacketsOfWriteBack(&writing);
        QVERIFY(writing > 0);
        QVERIFY(db_.Exec("UPDATE vt_parameters SET e_command = '0000000000000000'"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        proxy.CutNextAtByte(packets[writing].end - 1);
        TDatabaseConfig via = db_.config();
        via.port = proxy.Port();
        QCOMPARE(WriteInBackground(via), std::optional(cwSentUnconfirmed));
        QCOMPARE(proxy.Partitioned(), 1);
        QCOMPARE(Landed(), std::pair(true, false));
    }

    // The write breaks halfway. Either the rest of it, held by the network, reaches the server
    // only after the user was told, and what the user read still holds then; or the server
    // cannot be asked afterwards, and the user is not told the chart data were not written.
    void writeBrokenHalfway_data()
    {
        StatementProxy::AddUnsureBreakRows("write");
    }
    void writeBrokenHalfway()
    {
        QFETCH(bool, restArrivesLate);
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        qsizetype writing = -1;
        const QList<StatementProxy::TClientPacket> packets = PacketsOfWriteBack(&writing);
        QVERIFY(writing > 0);
        ResetRows();
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        proxy.BreakNextUnsure((packets[writing].start + packets[writing].end) / 2, restArrivesLate);
        TDatabaseConfig via = db_.config();
        via.port = proxy.Port();
        const std::optional<TChartWriteOutcome> outcome = WriteInBackground(via);
        QVERIFY(outcome.has_value());
        if (restArrivesLate) QVERIFY(proxy.ReleaseHeld());
        const bool landed = Landed().first;
        if (!restArrivesLate) QVERIFY(!landed);
        QCOMPARE(*outcome, landed ? cwWritten : !restArrivesLate ? cwSentUnconfirmed : cwFailed);
    }

    void serverErrorIsReported()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        Rows("anna", "0000000000000000");
        QVERIFY(db_.Exec("ALTER TABLE vt_chart DROP COLUMN Months_Chart_OUT26"));
        QString error;
        QCOMPARE(Write(BuildChartWriteRequest(Tables(), Context("anna", 1, 2)), &error), cwFailed);
        QVERIFY2(error.startsWith("QSqlError: "), qPrintable(error));
        QCOMPARE(Value("SELECT e_command FROM vt_parameters"), QStringLiteral("0000000000000000"));
        QVERIFY(ChartWriteOutcomeText(cwFailed, error).en.startsWith("Chart data not written: QSqlError: "));
    }
};

QTEST_GUILESS_MAIN(tst_ChartWriteBack)
#include "tst_ChartWriteBack.moc"
