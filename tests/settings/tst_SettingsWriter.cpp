// ctest-labels: db
#include "common/LanguageTables.h"
#include "common/SavesInFlight.h"
#include "monitoring/DbConnection.h"
#include "settings/CommandFlags.h"
#include "settings/SettingsWriter.h"
#include "support/HookClock.h"
#include "support/LoopbackProxy.h"
#include "support/MariaDbFixture.h"
#include "support/QtConnection.h"
#include "support/StatementProxy.h"

#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The controller's answer to job n: its own character only.
QString Answer(int job, char digit)
{
    return QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(e_command, %1, 1, '%2') WHERE e_login = 'Anna'")
        .arg(job)
        .arg(QLatin1Char(digit));
}

// Inverter input set that every inverter write here starts from; the refusal rows change only its
// protocol index and, for one row, the mode selection.
TInverterWriteInputs Inverter48V()
{
    TInverterWriteInputs in;
    TInverterSettings &s = in.settings;
    s.protocolIndex = 0;
    s.batteryVoltageIndex = 2;
    // Each choice list holds its shown texts and the selected index, so here mode is the third
    // entry.
    s.mode = TChoiceList::Of({"USB", "SUB", "SBU"}, 2);
    s.priority = TChoiceList::Of({"Utility First", "Solar First", "Solar & Utility", "Only Solar"}, 1);
    s.maxChargingCurrent = TChoiceList::Of({"10", "20", "40"}, 1);
    s.utilityChargingCurrent = TChoiceList::Of({"2", "10"}, 1);
    s.chargeVoltage = "56,4";
    s.floatVoltage = "54,0";
    s.cutOffVoltage = "44,0";
    s.lowReturn = TChoiceList::Of({"44.0", "45.0"}, 1);
    s.fullReturn = TChoiceList::Of({"48.0", "49.0"}, 1);
    s.ifbatValue = "10";
    s.ifbatCurrent = TChoiceList::Of({"2"}, 0);
    s.inverterAddress = "1";
    s.portIndex = 0;
    // Both windows off, with the hours a save gives windows whose hours were never read.
    for (int k = 0; k < 2; ++k) {
        // Window 0 gets hours 1 and 2, window 1 gets hours 3 and 4.
        s.tariff[size_t(k)].chargeStart = 1 + 2 * k;
        s.tariff[size_t(k)].chargeEnd = 2 + 2 * k;
    }
    // Kept equal to settings.protocolIndex; refusalsWriteNothing changes both together.
    in.tab.protocolIndex = 0;
    return in;
}
//                        1    2    3    4    5    6    7  8  9     10 11 12
const QString Inverter48VStart = "2_1_020_010_5640_5400_4400_45,0_49,0_";

TBmsSettings Bms16()
{
    TBmsSettings s;
    s.cellOvervoltage = "3,65";
    s.cellOvRelease = "3,40";
    s.cellUndervoltage = "2,80";
    s.cellUvRelease = "3,00";
    s.packOvervoltage = "57,6";
    s.packOvRelease = "54,0";
    s.activeOff = "10";
    s.activeMaxCell = "3,50";
    s.cellCount = "16";
    s.nominalCapacity = "280";
    s.bmsAddress = "1";
    return s;
}
// Compared as a prefix of the stored BMS text in bmsAnswers.
const QString Bms16Start = "3650_3400_2800_3000_5760_5400_10_16_28000_";

// A complete job of the given kind with inverter, BMS and energy parts all filled, so any kind can
// be written from it.
TSettingsWriteJob Job(TWriteKind kind)
{
    TSettingsWriteJob job;
    job.kind = kind;
    // The trailing blank is intended: a job's login is trimmed before it is compared, so this
    // still finds the account's row.
    job.login = "Anna ";
    job.inverter = Inverter48V();
    job.bms = Bms16();
    job.bmsContext.login = "Anna";
    job.nrg.text = "NRGTEXT_";
    // The price source that nrgWritesPriceSourceAndFallsBack expects to read back as "3".
    job.priceSource = 3;
    return job;
}

// Appended to the failure box, not the status line, when the controller never answers.
const QString StillWaiting = QStringLiteral("\nThe settings are waiting on the server; the controller may still apply them.");
// Both the last status and the only box when the save reached the server but the link broke
// afterwards.
const QString LostAfterSending =
    QStringLiteral("The connection was lost after the save was sent; the controller may still apply the settings.");

// What one write reported through its hooks, gathered for the checks.
struct TRun {
    QStringList statuses, boxes;
    QList<TMessageKind> kinds;  // of the boxes
    bool finished = false;
    // Starts true, so a write whose finished hook never ran also fails the checks that the busy
    // flag was free at the end.
    bool busyAtFinish = true;
    // Only filled by the finished hook; if the write never started or finished it stays
    // default-constructed.
    TWriteResult result;
};

}  // namespace

class TestSettingsWriter : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    // Passed to every write as the receiver object for its hooks.
    QObject receiver_;
    // Shared by every write; cleanup checks that no test leaves it set.
    TBusyFlag busy_;

    // Overwrites the account's whole flag string, bound as a value so any text, even an empty one,
    // is stored as it stands.
    void SetFlags(const QString &flags)
    {
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET e_command = :c WHERE e_login = 'Anna'");
        q.bindValue(":c", flags);
        // QVERIFY returns from this void helper on failure; the calling test carries on and fails
        // later on the compared values.
        QVERIFY(q.exec());
    }
    QString Column(const QString &column)
    {
        // A name cannot be bound: only the columns the writers change are read, by a fixed name.
        static const QStringList written{"INV_Param_To_Write", "BMS_Param_To_Write", "vt_NRG",
                                         "Energy_Price_Source", "e_command"};
        const qsizetype at = written.indexOf(column);
        if (at < 0) return "<not a written column>";
        QSqlQuery q(db_.db());
        // Only a name taken from the fixed list is put into the SQL text.
        if (!q.exec("SELECT " + written.at(at) + " FROM vt_parameters WHERE e_login = 'Anna'") || !q.next())
            return "<none>";
        return q.value(0).isNull() ? "<null>" : q.value(0).toString();
    }

    // Runs one write to its end; `clock` plays the controller between polls.
    TRun Write(const TSettingsWriteJob &job, Clock *clock, const TDatabaseConfig *config = nullptr)
    {
        TRun run;
        TWriterHooks hooks;
        // L picks the text of the language chosen in initTestCase, so statuses compare with
        // English strings.
        hooks.status = [&run](const TBiText &t) { run.statuses << L(t); };
        hooks.box = [&run](const QString &t, TMessageKind kind) {
            run.boxes << t;
            run.kinds << kind;
        };
        // Runs at the write's end; busy_ is read at that moment to show the flag is already free
        // when finished is reported.
        hooks.finished = [&run, this](const TWriteResult &r) {
            run.finished = true;
            run.busyAtFinish = busy_.IsSet();
            run.result = r;
        };
        // A false return means the write never started, for example while busy_ is held, and no
        // hook will run, so the run comes back unfinished.
        if (!Send_MYSQL_ParametersAndCommand(config ? *config : db_.config(), busy_, job, &receiver_, hooks, clock)) {
            return run;
        }
        // qWaitFor keeps processing events while it waits, so the hooks can be delivered; after 20
        // s the marker status makes the failure visible in the compared lists.
        if (!QTest::qWaitFor([&] { return run.finished; }, 20000)) run.statuses << "<timed out>";
        return run;
    }

    // A controller that runs the statement of each sleep (1-based) and records the flags it saw
    // at the first one.
    std::function<void(int)> Controller(const QStringList &script, QString *seenAtFirst, QStringList *errors)
    {
        // Copied by value into the closure, because the closure runs later from the writer's clock
        // and not in this function.
        const TDatabaseConfig config = db_.config();
        return [config, script, seenAtFirst, errors](int ms) {
            // The argument is read as a count of pauses: with a 500 ms pause, 1000 gives sleep 2
            // and runs script entry 1.
            const int sleep = ms / WriterPollPauseMs;
            const QString sql = sleep <= script.size() ? script.at(sleep - 1) : QString();
            // Past the first sleep, a sleep without a statement opens no connection at all.
            if (sleep != 1 && sql.isEmpty()) return;
            // Each sleep uses its own connection, apart from the writer's and the test's, as a
            // separate controller would.
            QtConnection c(config);
            // If the connection cannot open, the query runs on an invalid database and fails, so
            // the statement is recorded in errors.
            QSqlQuery q(c.open() ? c.db() : QSqlDatabase());
            if (sleep == 1) {
                // The first sleep always reads the flags, so the test sees the raised string as it
                // stood before any statement of the script ran.
                if (q.exec("SELECT e_command FROM vt_parameters WHERE e_login = 'Anna'") && q.next()) {
                    *seenAtFirst = q.value(0).toString();
                }
            }
            // Every failed statement is recorded, so a test comparing errors with an empty list
            // catches a controller statement that did not run.
            if (!sql.isEmpty() && !q.exec(sql)) *errors << sql;
        };
    }

    // What the client of a whole write of `kind`, answered by the controller, sends; through
    // the server account of `direct`, or the test's own.
    QList<StatementProxy::TClientPacket> PacketsOfWrite(int kind, const TDatabaseConfig *direct = nullptr)
    {
        // The proxy forwards to the real server's port and records what each client connection
        // sends.
        StatementProxy proxy(quint16(db_.config().port));
        if (!proxy.Start()) return {};
        TDatabaseConfig via = direct ? *direct : db_.config();
        via.port = proxy.Port();
        HookClock clock;
        QString seen;
        QStringList errors;
        // The energy job's flag is character 8, every other kind's is its own number; the answer
        // comes at the first pause.
        clock.onSleep = Controller({Answer(kind == 4 ? 8 : kind, '0')}, &seen, &errors);
        // Only a write the controller answered gives a full packet list; anything else returns an
        // empty one.
        if (Write(Job(TWriteKind(kind)), &clock, &via).result.outcome != TWriteOutcome::Answered) return {};
        // Packets of the first client connection through the proxy, which is the write's own.
        return proxy.ClientPackets().value(0);
    }

private slots:
    // Selects the language index that the expected status and box texts are written in.
    void initTestCase() { LanguageState().SetIndex(1); }
    void init()
    {
        // Each test starts on a new database, so no row, trigger, dropped column or user from
        // another test remains.
        VANTOREL_CREATE_TEST_DATABASE(db_);
        // The one account row, EID 1, with all sixteen flags down.
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login, e_command) VALUES (1, 'Anna', '0000000000000000')"));
    }
    void cleanup()
    {
        // Waits for the writers' pool threads, so no write outlives its test and touches the next
        // test's database.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QVERIFY(!busy_.IsSet());
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("normal");
        // An empty string becomes sixteen zeros.
        QTest::newRow("empty") << "" << "0000000000000000";
        // Underscores make the whole string reset to sixteen zeros, even its '1'.
        QTest::newRow("underscores") << "____000100000000" << "0000000000000000";
        // Four characters are too short and reset to sixteen zeros; eight or sixteen are kept as
        // they are.
        QTest::newRow("four characters") << "0100" << "0000000000000000";
        QTest::newRow("eight characters kept") << "01000000" << "01000000";
        QTest::newRow("sixteen kept") << "0010000000000001" << "0010000000000001";
    }
    void normalisation()
    {
        QFETCH(QString, stored);
        QFETCH(QString, normal);
        QCOMPARE(NormaliseCommandFlags(stored), normal);
        // Raising the energy flag never makes the string shorter than eight characters: for
        // "01000000" the size stays 8, for sixteen characters it stays 16.
        QCOMPARE(WithCommandFlag(NormaliseCommandFlags(stored), TCommandJob::NrgAndPlan, '1').size(),
                 std::max<qsizetype>(normal.size(), 8));
        // Position 2 of "0100" is the BMS job and reads '1'.
        QCOMPARE(CommandFlagAt(QStringLiteral("0100"), TCommandJob::Bms), QChar('1'));
        // A position past the end of the string gives a null QChar, not '0'.
        QCOMPARE(CommandFlagAt(QStringLiteral("0100"), TCommandJob::NrgAndPlan), QChar());
    }

    // Only the job's own character is raised, and only a change of it ends the wait.
    void flagStrings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("controller");  // statement per pause
        QTest::addColumn<QString>("raised");          // as the controller saw it at the first pause
        QTest::addColumn<QString>("final");
        QTest::addColumn<int>("pauses");
        QTest::newRow("empty, inverter") << "" << 1 << QStringList{Answer(1, '0')} << "1000000000000000"
                                         << "0000000000000000" << 1;
        // The underscores make the stored string reset to zeros before the BMS character, position
        // 2, is raised.
        QTest::newRow("underscores, BMS") << "____XXXXXXXXXXXX" << 2 << QStringList{Answer(2, '0')}
                                          << "0100000000000000" << "0000000000000000" << 1;
        // Four characters reset to sixteen zeros; the energy job then raises character 8.
        QTest::newRow("four characters, NRG") << "0000" << 4 << QStringList{Answer(8, '0')} << "0000000100000000"
                                              << "0000000000000000" << 1;
        QTest::newRow("sixteen zeros, inverter") << "0000000000000000" << 1 << QStringList{Answer(1, '0')}
                                                 << "1000000000000000" << "0000000000000000" << 1;
        // Job 3 and job 8 were already up; only character 1 is added, and the answer clears only
        // character 1.
        QTest::newRow("another job already raised") << "0010000100000000" << 1 << QStringList{Answer(1, '0')}
                                                    << "1010000100000000" << "0010000100000000" << 1;
        // The change at pause 1 is to job 2, not to job 1, so the wait goes on through the empty
        // pause 2 until pause 3 clears character 1.
        QTest::newRow("controller clears job 2 while job 1 waits")
            << "0100000000000000" << 1 << QStringList{Answer(2, '0'), QString(), Answer(1, '0')}
            << "1100000000000000" << "0000000000000000" << 3;
        // Another writer raising job 3 at pause 1 does not end job 2's wait; pause 2 clears
        // character 2 and leaves character 3 up.
        QTest::newRow("another writer raises job 3 while job 2 waits")
            << "0000000000000000" << 2 << QStringList{Answer(3, '1'), Answer(2, '0')} << "0100000000000000"
            << "0010000000000000" << 2;
    }
    void flagStrings()
    {
        QFETCH(QString, stored);
        QFETCH(int, kind);
        QFETCH(QStringList, controller);
        QFETCH(QString, raised);
        QFETCH(QString, final);
        QFETCH(int, pauses);
        SetFlags(stored);
        HookClock clock;
        QString seen;
        QStringList errors;
        clock.onSleep = Controller(controller, &seen, &errors);
        const TRun run = Write(Job(TWriteKind(kind)), &clock);
        QVERIFY(run.finished);
        // An empty list shows that every scripted controller statement ran.
        QCOMPARE(errors, QStringList());
        QCOMPARE(run.result.outcome, TWriteOutcome::Answered);
        QCOMPARE(seen, raised);
        QCOMPARE(Column("e_command"), final);
        // The wait ends at the poll right after the answering pause, so the clock holds exactly
        // that many pauses.
        QCOMPARE(clock.MonotonicMs(), qint64(pauses) * WriterPollPauseMs);
    }

    void inverterAnswers_data()
    {
        QTest::addColumn<QStringList>("controller");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<qint64>("slept");
        QTest::addColumn<QString>("lastStatus");
        // The box reports a failure (warning icon), or that the controller took it all.
        QTest::addColumn<bool>("warns");
        // An answer of '0' at pause 1 ends the wait after 500 ms with an information box.
        QTest::newRow("done") << QStringList{Answer(1, '0')} << int(TWriteOutcome::Answered)
                              << QStringList{"Inverter Data Succesfuly Save In To The Device"} << qint64(500) << "Done."
                              << false;
        // The answer comes at pause 2 as '2', which is treated as partly applied: 1000 ms and a
        // warning box.
        QTest::newRow("partly applied") << QStringList{QString(), Answer(1, '2')} << int(TWriteOutcome::Answered)
                                        << QStringList{"Some But Not ALL Inverter Data Succesfuly Save In To The Device"}
                                        << qint64(1000) << "Done." << true;
        // A digit other than 0 or 2 still ends the wait but shows no box.
        QTest::newRow("other answer, no box") << QStringList{Answer(1, '5')} << int(TWriteOutcome::Answered)
                                              << QStringList{} << qint64(500) << "Done." << false;
        // With no answer the wait runs its full 25000 ms and the last status is the error, not
        // "Done.".
        QTest::newRow("never answered: the error, not Done.")
            << QStringList{} << int(TWriteOutcome::NotAnswered)
            << QStringList{"ERROR During Send Inverter Data." + StillWaiting} << qint64(25000)
            << "ERROR During Send Inverter Data." << true;
    }
    void inverterAnswers()
    {
        QFETCH(QStringList, controller);
        QFETCH(int, outcome);
        QFETCH(QStringList, boxes);
        QFETCH(qint64, slept);
        QFETCH(QString, lastStatus);
        QFETCH(bool, warns);
        HookClock clock;
        QString seen;
        QStringList errors;
        clock.onSleep = Controller(controller, &seen, &errors);
        const TRun run = Write(Job(TWriteKind::Inverter), &clock);
        QVERIFY(run.finished);
        QVERIFY(!run.busyAtFinish);
        QCOMPARE(int(run.result.outcome), outcome);
        QCOMPARE(run.boxes, boxes);
        // Every box of a row has the same kind, so the list of kinds has one entry per box.
        QCOMPARE(run.kinds, QList<TMessageKind>(boxes.size(), warns ? TMessageKind::Warning : TMessageKind::Information));
        QCOMPARE(run.statuses.first(), QString("Please Wait Saving Inverter Data...."));
        QCOMPARE(run.statuses.last(), lastStatus);
        QCOMPARE(clock.MonotonicMs(), slept);
        // The inverter text is stored whatever the controller answers.
        QVERIFY(Column("INV_Param_To_Write").startsWith(Inverter48VStart));
    }

    // While the controller is waited for, the status line counts down the seconds left, once
    // per second.
    void waitCountsDownTheSeconds()
    {
        HookClock clock;
        // No sleep hook is set, so the controller never answers and the wait runs to its end.
        const TRun run = Write(Job(TWriteKind::Bms), &clock);
        QCOMPARE(run.result.outcome, TWriteOutcome::NotAnswered);
        QStringList countdown;
        // Expected countdown from 25 down to 1 second.
        for (int seconds = 25; seconds >= 1; --seconds)
            countdown << QStringLiteral("Waiting for the controller to confirm: %1 s").arg(seconds);
        QCOMPARE(run.statuses.mid(1, countdown.size()), countdown);
        // The saving status, 25 countdown lines and one closing status make 27 lines in all.
        QCOMPARE(run.statuses.size(), 1 + countdown.size() + 1);
    }

    void bmsAnswers_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("message");
        QTest::newRow("answered") << true << "BMS Data Succesfuly Save In To The Device";
        QTest::newRow("not answered") << false << "ERROR During Send BMS Data.";
    }
    void bmsAnswers()
    {
        QFETCH(bool, answers);
        QFETCH(QString, message);
        HookClock clock;
        QString seen;
        QStringList errors;
        clock.onSleep = Controller(answers ? QStringList{Answer(2, '0')} : QStringList{}, &seen, &errors);
        const TRun run = Write(Job(TWriteKind::Bms), &clock);
        QVERIFY(run.finished);
        // Only the failure box has the waiting note appended; it is a warning, success is
        // information.
        QCOMPARE(run.boxes, QStringList{answers ? message : message + StillWaiting});
        QCOMPARE(run.kinds, QList<TMessageKind>{answers ? TMessageKind::Information : TMessageKind::Warning});
        QVERIFY(run.statuses.contains(message));
        QCOMPARE(run.statuses.last(), answers ? QString("Done.") : message);
        QVERIFY(Column("BMS_Param_To_Write").startsWith(Bms16Start));
        // Unanswered, character 2 stays raised, so the controller can still take the settings
        // later.
        QCOMPARE(Column("e_command"), answers ? QString("0000000000000000") : QString("0100000000000000"));
    }

    void nrgWritesPriceSourceAndFallsBack()
    {
        HookClock clock;
        QString seen;
        QStringList errors;
        clock.onSleep = Controller({Answer(8, '0')}, &seen, &errors);
        TRun run = Write(Job(TWriteKind::Nrg), &clock);
        QCOMPARE(run.result.outcome, TWriteOutcome::Answered);
        QCOMPARE(Column("vt_NRG"), QString("NRGTEXT_"));
        QCOMPARE(Column("Energy_Price_Source"), QString("3"));
        QCOMPARE(run.boxes, QStringList{"Energy Saving Data Succesfuly Save In To The Device"});

        // A server without the price source column still gets the text.
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters DROP COLUMN Energy_Price_Source"));
        HookClock clock2;
        // seen and errors are reused from the first write; only the outcome and the stored text
        // are checked.
        clock2.onSleep = Controller({Answer(8, '0')}, &seen, &errors);
        TSettingsWriteJob job = Job(TWriteKind::Nrg);
        job.nrg.text = "NRG2_";
        run = Write(job, &clock2);
        QCOMPARE(run.result.outcome, TWriteOutcome::Answered);
        QCOMPARE(Column("vt_NRG"), QString("NRG2_"));

        // A clock without a hook never answers, so the same job ends unanswered.
        HookClock silent;
        run = Write(job, &silent);
        QCOMPARE(run.result.outcome, TWriteOutcome::NotAnswered);
        // One box, in the chosen language, as for the inverter and the BMS.
        QCOMPARE(run.boxes, QStringList{"ERROR During Send Energy Data." + StillWaiting});
        QCOMPARE(run.kinds, QList<TMessageKind>{TMessageKind::Warning});
        QCOMPARE(run.statuses.last(), QString("ERROR During Send Energy Data."));
    }

    // Only a missing price source column lets the text go without it: any other error of the
    // write is the user's to know, and nothing is written.
    void nrgOtherErrorsAreNotMasked()
    {
        // Known values for the energy text and price source, so the check can show that neither
        // changed.
        QVERIFY(db_.Exec("UPDATE vt_parameters SET vt_NRG = 'OLD_', Energy_Price_Source = 1 WHERE e_login = 'Anna'"));
        // The trigger fails any update that changes Energy_Price_Source; the null-safe <=> also
        // counts a change from or to NULL. The job's price source 3 differs from the stored 1, so
        // the write is refused.
        QVERIFY(db_.Exec("CREATE TRIGGER refuse_price BEFORE UPDATE ON vt_parameters FOR EACH ROW "
                         "IF NOT (NEW.Energy_Price_Source <=> OLD.Energy_Price_Source) THEN "
                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'price source refused'; END IF"));
        HookClock clock;
        const TRun run = Write(Job(TWriteKind::Nrg), &clock);
        QCOMPARE(run.result.outcome, TWriteOutcome::Failed);
        // written false means nothing reached the server, which matches the unchanged text and
        // flags checked below.
        QVERIFY(!run.result.written);
        QCOMPARE(run.statuses.last(), QString("ERROR During Saving Data..."));
        QCOMPARE(run.boxes.size(), 1);
        // The server's message text appears in the box, so the user sees the refusal itself.
        QVERIFY2(run.boxes.first().startsWith("Błąd podczas aktualizacji e_command: QSqlError: price source refused"),
                 qPrintable(run.boxes.first()));
        QCOMPARE(run.kinds, QList<TMessageKind>{TMessageKind::Warning});
        QCOMPARE(Column("vt_NRG"), QString("OLD_"));
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
    }

    // What the read-back right after raising the flag finds when another writer (here a trigger
    // standing in for it) changed the row in the same moment.
    void readBackSeesAnotherWriter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("position");  // the character the other writer sets
        QTest::addColumn<QString>("digit");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("boxes");
        // On the inverter, reading '2' at once is taken as a partial answer: the outcome is
        // answered, with the partial box.
        QTest::newRow("inverter: answered 2 at once counts as reached")
            << 1 << 1 << "2" << int(TWriteOutcome::Answered)
            << QStringList{"Some But Not ALL Inverter Data Succesfuly Save In To The Device"};
        // The inverter's own flag found already cleared ends the write as failed, with its error
        // box.
        QTest::newRow("inverter: own flag cleared") << 1 << 1 << "0" << int(TWriteOutcome::Failed)
                                                    << QStringList{"ERROR During Send Inverter Data."};
        QTest::newRow("BMS: own flag cleared") << 2 << 2 << "0" << int(TWriteOutcome::Failed) << QStringList{};
        // The digit 2 counts as a partial answer only for the inverter; for the BMS it is a
        // failure with no box.
        QTest::newRow("BMS: answered 2 at once is not the inverter's partial answer")
            << 2 << 2 << "2" << int(TWriteOutcome::Failed) << QStringList{};
        // A change at another position leaves the BMS flag up, so the write waits to the end
        // unanswered.
        QTest::newRow("BMS: another job raised is no obstacle")
            << 2 << 3 << "1" << int(TWriteOutcome::NotAnswered)
            << QStringList{"ERROR During Send BMS Data." + StillWaiting};
    }
    void readBackSeesAnotherWriter()
    {
        QFETCH(int, kind);
        QFETCH(int, position);
        QFETCH(QString, digit);
        QFETCH(int, outcome);
        QFETCH(QStringList, boxes);
        // Fires in the same update that raises the flag and also overwrites the given character,
        // so the writer's read-back right after raising sees the other writer's digit.
        QVERIFY(db_.Exec(QStringLiteral("CREATE TRIGGER other_writer BEFORE UPDATE ON vt_parameters FOR EACH ROW "
                                        "IF NEW.e_command <> OLD.e_command THEN "
                                        "SET NEW.e_command = INSERT(NEW.e_command, %1, 1, '%2'); END IF")
                             .arg(position)
                             .arg(digit)));
        HookClock clock;
        const TRun run = Write(Job(TWriteKind(kind)), &clock);
        QVERIFY(run.finished);
        QVERIFY(!run.busyAtFinish);
        QCOMPARE(int(run.result.outcome), outcome);
        QCOMPARE(run.boxes, boxes);
        if (outcome == int(TWriteOutcome::Failed)) {
            QCOMPARE(run.statuses.last(), QString("ERROR During Saving Data..."));
            // A failed read-back ends the write before any pause is taken, so the clock stays at
            // 0.
            QCOMPARE(clock.MonotonicMs(), qint64(0));
        }
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("expansionPort2");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("status");
        // Protocol index 3 without mode and priority codes is refused with that box.
        QTest::newRow("VOLT/MUST without codes") << 1 << 3 << "" << "Select Volt/Must mode and charge priority first."
                                                 << "ERROR During Saving Data...";
        // The firmware named with the version it needs, then the brand's own words.
        QTest::newRow("Felicity on old firmware")
            << 1 << 24 << ""
            << "Controller firmware: version 7 or later needed (found 0)\n"
               "Felicity: wymagane firmware 7x+, aktualny odczyt adresu/portu i poprawne nastawy."
            << "ERROR During Saving Data...";
        // Protocol 8 is refused silently when no mode is selected; the test sets mode index -1 for
        // this row.
        QTest::newRow("MODBUS2S without selection") << 1 << 8 << "" << "" << "ERROR During Saving Data...";
        // A BMS write whose second expansion address "12a" is not a number in 0..247 is refused;
        // the range appears only on the status line.
        QTest::newRow("expansion port") << 2 << 0 << "12a" << "" << "Expander P2: 0..247";
    }
    void refusalsWriteNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, protocol);
        QFETCH(QString, expansionPort2);
        QFETCH(QString, box);
        QFETCH(QString, status);
        TSettingsWriteJob job = Job(TWriteKind(kind));
        job.inverter.settings.protocolIndex = protocol;
        job.inverter.tab.protocolIndex = protocol;
        if (protocol == 8) job.inverter.settings.mode.index = -1;
        // Set for every row, inverter rows included.
        job.bmsContext.x4OptionsLogin = "Anna";
        job.bms.expansionAddress = {"1", expansionPort2, "3", "4"};
        HookClock clock;
        const TRun run = Write(job, &clock);
        QVERIFY(run.finished);
        QCOMPARE(run.boxes, box.isEmpty() ? QStringList{} : QStringList{box});
        QCOMPARE(run.statuses.last(), status);
        // Every refusal leaves the flags, the inverter text and the BMS text exactly as init left
        // them.
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
        QCOMPARE(Column("INV_Param_To_Write"), QString("<null>"));
        QCOMPARE(Column("BMS_Param_To_Write"), QString("<null>"));
    }

    // The writes find their row by the bytes of the login: a row whose login differs only in a
    // trailing blank or, where the column ignores case and accents, in letter case or a Polish
    // letter's base letter is another account's and keeps its texts and flags.
    void otherLoginsRowsKeptByteForByte_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("columnIgnoresCase");
        for (const int kind : {1, 2, 4}) {
            // Asked login without a blank, other row's login with one; the column keeps its
            // default collation.
            QTest::addRow("kind %d, trailing blank", kind) << kind << "Anna" << "Anna " << false;
            QTest::addRow("kind %d, upper case", kind) << kind << "Anna" << "ANNA" << true;
            QTest::addRow("kind %d, base letter", kind) << kind << QStringLiteral("Anią") << "Ania" << true;
        }
    }
    void otherLoginsRowsKeptByteForByte()
    {
        QFETCH(int, kind);
        QFETCH(QString, login);
        QFETCH(QString, other);
        QFETCH(bool, columnIgnoresCase);
        // Only these rows make the column case- and accent-insensitive, so a comparison by the
        // collation alone would match the other row.
        if (columnIgnoresCase)
            QVERIFY(db_.Exec("ALTER TABLE vt_parameters MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET e_login = :login");
        q.bindValue(":login", login);
        QVERIFY(q.exec());
        q.prepare("INSERT INTO vt_parameters (EID, e_login, e_command) VALUES (2, :other, '0000000000000000')");
        q.bindValue(":other", other);
        QVERIFY(q.exec());
        HookClock clock;
        const TDatabaseConfig config = db_.config();
        const int flag = kind == 4 ? 8 : kind;
        // Runs at every sleep and always clears the job's character on EID 1 only, so the write is
        // answered without touching row 2.
        clock.onSleep = [config, flag](int) {
            // The controller answers on the account's row (EID 1) only.
            QtConnection c(config);
            QSqlQuery cq(c.open() ? c.db() : QSqlDatabase());
            // The result is not checked; a failed answer shows as an unanswered outcome in the
            // compare below.
            cq.exec(QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(e_command, %1, 1, '0') WHERE EID = 1")
                        .arg(flag));
        };
        TSettingsWriteJob job = Job(TWriteKind(kind));
        job.login = login;
        job.bmsContext.login = login;
        const TRun run = Write(job, &clock);
        QVERIFY(run.finished);
        QCOMPARE(run.result.outcome, TWriteOutcome::Answered);
        QVERIFY(q.exec("SELECT e_command, INV_Param_To_Write, BMS_Param_To_Write, vt_NRG FROM vt_parameters WHERE EID = 2"));
        QVERIFY(q.next());
        // Row 2 must keep its zero flags and have all three texts NULL, whatever the kind.
        QCOMPARE(q.value(0).toString(), QStringLiteral("0000000000000000"));
        QVERIFY(q.value(1).isNull());
        QVERIFY(q.value(2).isNull());
        QVERIFY(q.value(3).isNull());
    }

    // A login that differs from the only row's in case, a Polish letter or a trailing blank has
    // no row, where the column ignores all three; the check finds none and no write is sent.
    void loginWithoutItsOwnRowFails_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("login");
        for (const int kind : {1, 2, 4}) {
            QTest::addRow("kind %d, upper case", kind) << kind << QStringLiteral("ANIĄ");
            QTest::addRow("kind %d, base letter", kind) << kind << "Ania";
            QTest::addRow("kind %d, trailing blank inside the row", kind) << kind << QStringLiteral("Anią");
        }
    }
    void loginWithoutItsOwnRowFails()
    {
        QFETCH(int, kind);
        QFETCH(QString, login);
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        // The row's login ends in a blank only where the asked login has none: a job's login is
        // trimmed before it is compared.
        const QString stored = login == QStringLiteral("Anią") ? QStringLiteral("Anią ") : QStringLiteral("Anią");
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET e_login = :login");
        q.bindValue(":login", stored);
        QVERIFY(q.exec());
        TSettingsWriteJob job = Job(TWriteKind(kind));
        job.login = login;
        job.bmsContext.login = login;
        HookClock clock;
        // The proxy shows which statements reached the server, and Writes() must stay empty.
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig via = db_.config();
        via.port = proxy.Port();
        const TRun run = Write(job, &clock, &via);
        QCOMPARE(run.result.outcome, TWriteOutcome::Failed);
        // The box names the login exactly as it was asked.
        QCOMPARE(run.boxes, QStringList{QStringLiteral("No settings row for the login %1.").arg(login)});
        QCOMPARE(proxy.Writes(), QStringList());
        // The table holds a single row, so the first row is the account's.
        QVERIFY(q.exec("SELECT e_command, INV_Param_To_Write, BMS_Param_To_Write, vt_NRG FROM vt_parameters"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("0000000000000000"));
        QVERIFY(q.value(1).isNull());
        QVERIFY(q.value(2).isNull());
        QVERIFY(q.value(3).isNull());
    }

    void unknownLoginFails()
    {
        TSettingsWriteJob job = Job(TWriteKind::Bms);
        job.login = "Nobody";
        HookClock clock;
        // The same clock is reused for the second write; it has no hook, and both writes fail
        // before any pause.
        TRun run = Write(job, &clock);
        QCOMPARE(run.result.outcome, TWriteOutcome::Failed);
        QCOMPARE(run.statuses.last(), QString("ERROR During Saving Data..."));
        QCOMPARE(run.boxes, QStringList{"No settings row for the login Nobody."});

        // A login of blanks only, which trims to nothing, fails without a box.
        job.login = "  ";
        run = Write(job, &clock);
        QCOMPARE(run.result.outcome, TWriteOutcome::Failed);
        QCOMPARE(run.boxes, QStringList{});
    }

    void secondWriteWhileBusyDoesNothing()
    {
        // Claimed by the test, so the write must refuse to start.
        QVERIFY(busy_.TryClaim());
        QStringList statuses;
        TWriterHooks hooks;
        hooks.status = [&](const TBiText &t) { statuses << L(t); };
        // No clock is passed here; the write is refused before it would need one.
        QVERIFY(!Send_MYSQL_ParametersAndCommand(db_.config(), busy_, Job(TWriteKind::Bms), &receiver_, hooks));
        // Released before the checks, so a failing compare does not leave the flag set for
        // cleanup's check.
        busy_.Release();
        QCOMPARE(statuses, QStringList());
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
    }

    // The database goes away between two polls: the write ends as a failure, the flag is free
    // and the program goes on.
    void databaseStoppedMidWait()
    {
        // A forwarding proxy the test can close, cutting the writer's link to the server while the
        // server keeps running.
        LoopbackProxy proxy(db_.config().host, quint16(db_.config().port));
        QVERIFY(proxy.Listen());
        TDatabaseConfig viaProxy = db_.config();
        viaProxy.port = proxy.Port();

        QSemaphore reached, resume;
        HookClock clock;
        // Runs on the writer's thread: at the second pause it signals the test and blocks until
        // the proxy has been closed.
        clock.onSleep = [&](int ms) {
            if (ms != 2 * WriterPollPauseMs) return;
            reached.release();
            resume.acquire();
        };
        TRun run;
        TWriterHooks hooks;
        hooks.status = [&run](const TBiText &t) { run.statuses << L(t); };
        hooks.box = [&run](const QString &t, TMessageKind) { run.boxes << t; };
        hooks.finished = [&](const TWriteResult &r) {
            run.finished = true;
            run.busyAtFinish = busy_.IsSet();
            run.result = r;
        };
        QVERIFY(Send_MYSQL_ParametersAndCommand(viaProxy, busy_, Job(TWriteKind::Inverter), &receiver_, hooks, &clock));
        // tryAcquire inside qWaitFor keeps the event loop running while the test waits for the
        // writer to reach the pause.
        QVERIFY(QTest::qWaitFor([&] { return reached.tryAcquire(); }, 20000));
        proxy.Close();
        // Lets the writer go on to its next poll, which then runs over the closed link.
        resume.release();
        QVERIFY(QTest::qWaitFor([&] { return run.finished; }, 20000));
        QCOMPARE(run.result.outcome, TWriteOutcome::Failed);
        QVERIFY(!run.result.error.isEmpty());
        // written true: the update and raised flag reached the server before the cut, so the
        // outcome is failed but the user is told the controller may still apply it.
        QVERIFY(run.result.written);
        QVERIFY(!run.busyAtFinish);
        // The flag was up before the link broke: no error of the save, the controller may take it.
        QCOMPARE(run.statuses.last(), LostAfterSending);
        QCOMPARE(run.boxes, QStringList{LostAfterSending});
        QCOMPARE(Column("e_command"), QString("1000000000000000"));  // the flag stays raised
    }

    // The network drops after each statement in turn, the server keeping its session: the text
    // and its flag are on the server both or neither, and the next save goes through at once.
    void cutAfterEachStatement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<bool>("sent");
        const QList<std::pair<int, const char *>> kinds{{1, "inverter"}, {2, "BMS"}, {4, "NRG"}};
        for (const auto &[kind, name] : kinds) {
            // A cut after the first statement, the flag read, comes before anything is written.
            QTest::addRow("%s, after reading the flags", name) << kind << 1 << false;
            // Cuts after the write or after the read that follows it come once the text and flag
            // are already on the server.
            QTest::addRow("%s, after the write", name) << kind << 2 << true;
            QTest::addRow("%s, after the first read that follows", name) << kind << 3 << true;
        }
    }
    void cutAfterEachStatement()
    {
        QFETCH(int, kind);
        QFETCH(int, cutAfter);
        QFETCH(bool, sent);
        const QString column = kind == 1 ? "INV_Param_To_Write" : kind == 2 ? "BMS_Param_To_Write" : "vt_NRG";
        const int flag = kind == 4 ? 8 : kind;
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        // Returns a config through the proxy that breaks the link after the given number of
        // statements.
        const TDatabaseConfig cut = proxy.CutAfter(db_.config(), cutAfter);
        HookClock clock;
        TRun run = Write(Job(TWriteKind(kind)), &clock, &cut);
        QVERIFY(run.finished);
        // Exactly one break happened.
        QCOMPARE(proxy.Partitioned(), 1);
        QCOMPARE(run.result.outcome, TWriteOutcome::Failed);
        QCOMPARE(run.result.written, sent);
        QCOMPARE(run.statuses.last(), sent ? LostAfterSending : QString("ERROR During Saving Data..."));
        const bool textWritten = Column(column) != "<null>";
        // The job's character, position 8 for the energy job and 1 or 2 otherwise, at a 0-based
        // index of flag - 1.
        const bool flagRaised = Column("e_command").at(flag - 1) == QLatin1Char('1');
        QCOMPARE(textWritten, sent);
        // Text and flag are on the server together or not at all, matching written.
        QCOMPARE(flagRaised, sent);

        // The second save goes directly to the server, not through the proxy, and must be answered
        // at the first pause.
        HookClock answering;
        QString seen;
        QStringList errors;
        answering.onSleep = Controller({Answer(flag, '0')}, &seen, &errors);
        run = Write(Job(TWriteKind(kind)), &answering);
        QCOMPARE(run.result.outcome, TWriteOutcome::Answered);
        QVERIFY(Column(column) != "<null>");
    }

    // The network breaks at a byte of what the writer sends, the client hearing of it at once
    // and the server not at all: at the end of every packet up to the reads that follow the
    // write, and at a sample of bytes within the write. Whatever the server holds afterwards is
    // what the user is told: the text there, the controller may still apply it; not there, the
    // save failed.
    void byteCuts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("inverter") << 1;
        QTest::newRow("BMS") << 2;
        QTest::newRow("NRG") << 4;
    }
    void byteCuts()
    {
        QFETCH(int, kind);
        const QString column = kind == 1 ? "INV_Param_To_Write" : kind == 2 ? "BMS_Param_To_Write" : "vt_NRG";
        const int flag = kind == 4 ? 8 : kind;
        const quint16 port = quint16(db_.config().port);
        // A first, uncut write gives the packet list whose positions the cuts are chosen from.
        const QList<StatementProxy::TClientPacket> packets = PacketsOfWrite(kind);
        // Index of the packet that carries the update of this kind's text; it must exist and come
        // after the first packet.
        const qsizetype writing = StatementProxy::PacketRunning(packets, "UPDATE vt_parameters SET " + column);
        QVERIFY(writing > 0);
        // A cut before this byte must leave the text off the server and a cut after it must land
        // it; a cut exactly at it may go either way.
        const qint64 writeEnd = packets[writing].end;
        // Cut positions at the end of each packet up to the reads that follow the write, plus 4
        // samples inside the write.
        for (const qint64 cut : StatementProxy::CutPositions(packets, writing, 4)) {
            // Every column the writes touch is reset before each cut, so each run starts from the
            // same row.
            QVERIFY(db_.Exec("UPDATE vt_parameters SET INV_Param_To_Write = NULL, BMS_Param_To_Write = NULL, "
                             "vt_NRG = NULL, Energy_Price_Source = NULL, e_command = '0000000000000000'"));
            StatementProxy proxy(port);
            QVERIFY(proxy.Start());
            proxy.CutNextAtByte(cut);
            TDatabaseConfig via = db_.config();
            via.port = proxy.Port();
            HookClock clock;
            const TRun run = Write(Job(TWriteKind(kind)), &clock, &via);
            // Label such as "123 of 456" added to each failure message, naming the cut byte and
            // the total.
            const QByteArray at = QByteArray::number(cut) + " of " + QByteArray::number(packets.last().end);
            QVERIFY2(run.finished, at);
            QVERIFY2(proxy.Partitioned() == 1, at);
            const bool landed = Column(column) != "<null>";
            // Text and flag must land together at every cut.
            QVERIFY2(landed == (Column("e_command").at(flag - 1) == QLatin1Char('1')), at);
            if (cut < writeEnd) QVERIFY2(!landed, at);
            if (cut > writeEnd) QVERIFY2(landed, at);
            // What the writer reports as written must match what the server holds.
            QCOMPARE(run.result.written, landed);
            QVERIFY2(run.statuses.last() == (landed ? LostAfterSending : QString("ERROR During Saving Data...")),
                     at + ": " + run.statuses.last().toUtf8());
            if (landed) QCOMPARE(run.boxes, QStringList{LostAfterSending});
        }
    }

    // The write breaks halfway. Either the rest of it, held by the network, reaches the server
    // only after the user was told, and what the user read still holds then; or the server
    // cannot be asked afterwards: nothing shows that the text did not land, so the user is not
    // told it was not saved.
    void writeBrokenHalfway_data()
    {
        // Adds the rows and their restArrivesLate column that the test fetches.
        StatementProxy::AddUnsureBreakRows("write");
    }
    void writeBrokenHalfway()
    {
        QFETCH(bool, restArrivesLate);
        const QList<StatementProxy::TClientPacket> packets = PacketsOfWrite(1);
        const qsizetype writing = StatementProxy::PacketRunning(packets, "UPDATE vt_parameters SET INV_Param_To_Write");
        QVERIFY(writing > 0);
        QVERIFY(db_.Exec("UPDATE vt_parameters SET INV_Param_To_Write = NULL, e_command = '0000000000000000'"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig via = db_.config();
        via.port = proxy.Port();
        // Breaks at the midpoint of the write's packet, with the rest either held back for later
        // or never sent.
        proxy.BreakNextUnsure((packets[writing].start + packets[writing].end) / 2, restArrivesLate);
        HookClock clock;
        const TRun run = Write(Job(TWriteKind::Inverter), &clock, &via);
        QVERIFY(run.finished);
        // The held rest of the write is sent on only after the writer has finished and told the
        // user.
        if (restArrivesLate) QVERIFY(proxy.ReleaseHeld());
        const bool landed = Column("INV_Param_To_Write") != "<null>";
        if (restArrivesLate) {
            // Whether or not the late rest landed, the final status must match what the server
            // holds now.
            QCOMPARE(run.statuses.last(), landed ? LostAfterSending : QString("ERROR During Saving Data..."));
            return;
        }
        QVERIFY(!landed);
        // With nothing to show the write did not land, written stays true and the user is told the
        // controller may still apply it.
        QVERIFY(run.result.written);
        QCOMPARE(run.statuses.last(), LostAfterSending);
        QCOMPARE(run.boxes, QStringList{LostAfterSending});
    }

    // The program's server account has no rights over other sessions: ending its own broken
    // session and seeing it gone needs none, so a write that never arrived whole still reads as
    // not saved.
    void accountWithoutAdminRights()
    {
        // The process id keeps this account name apart from those of other test runs.
        const QString account = QStringLiteral("vt_saver_%1").arg(QCoreApplication::applicationPid());
        // Names of the test's own making; an account name cannot be bound.
        const QString user = QStringLiteral("'%1'@'%'").arg(account);
        QVERIFY(db_.Exec("CREATE OR REPLACE USER " + user + " IDENTIFIED BY 'plain-pass-1'"));
        // Drops the account when the test ends, even after a failed check.
        auto dropUser = qScopeGuard([&] { db_.Exec("DROP USER IF EXISTS " + user); });
        // Only SELECT and UPDATE on the test database, with no rights over other sessions.
        QVERIFY(db_.Exec("GRANT SELECT, UPDATE ON `" + db_.config().name + "`.* TO " + user));
        TDatabaseConfig plain = db_.config();
        plain.user = account;
        plain.password = QStringLiteral("plain-pass-1");
        // The packets are measured as this account sends them, so the midpoint cut below falls
        // inside its own write.
        const QList<StatementProxy::TClientPacket> packets = PacketsOfWrite(1, &plain);
        const qsizetype writing = StatementProxy::PacketRunning(packets, "UPDATE vt_parameters SET INV_Param_To_Write");
        QVERIFY(writing > 0);
        QVERIFY(db_.Exec("UPDATE vt_parameters SET INV_Param_To_Write = NULL, e_command = '0000000000000000'"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        plain.port = proxy.Port();
        // The cut is made at the midpoint of the write's packet, so the update never arrives
        // whole.
        proxy.CutNextAtByte((packets[writing].start + packets[writing].end) / 2);
        HookClock clock;
        const TRun run = Write(Job(TWriteKind::Inverter), &clock, &plain);
        QVERIFY(run.finished);
        QCOMPARE(Column("INV_Param_To_Write"), QString("<null>"));
        // Even without admin rights the writer finds the update did not land and reports the save
        // as not done.
        QCOMPARE(run.statuses.last(), QString("ERROR During Saving Data..."));
    }

    // A write waiting for the controller holds the end of the program until it ends.
    void writeInFlightHoldsTheEnd()
    {
        QSemaphore reached, resume;
        HookClock clock;
        // Blocks the writer at its first pause until the test releases it.
        clock.onSleep = [&](int ms) {
            if (ms != WriterPollPauseMs) return;
            reached.release();
            resume.acquire();
        };
        TRun run;
        TWriterHooks hooks;
        hooks.finished = [&](const TWriteResult &r) {
            run.finished = true;
            run.result = r;
        };
        QVERIFY(Send_MYSQL_ParametersAndCommand(db_.config(), busy_, Job(TWriteKind::Bms), &receiver_, hooks, &clock));
        QVERIFY(QTest::qWaitFor([&] { return reached.tryAcquire(); }, 20000));
        // If the next check fails, the guard still releases the writer, so cleanup's wait for the
        // thread pool does not hang.
        auto release = qScopeGuard([&] { resume.release(); });
        // A zero deadline must report that a save is still in flight.
        QVERIFY(!TSaveInFlight::WaitForAll(QDeadlineTimer(0)));
        // The guard is dismissed and the writer released by hand, so resume is released only once.
        release.dismiss();
        resume.release();
        QVERIFY(QTest::qWaitFor([&] { return run.finished; }, 20000));
        // Once the write has finished, waiting for all saves succeeds.
        QVERIFY(TSaveInFlight::WaitForAll(QDeadlineTimer(20000)));
    }
};

QTEST_MAIN(TestSettingsWriter)
#include "tst_SettingsWriter.moc"
