// ctest-labels: db
// The host controller's two saves, its settings text and its filter reset, with the network cut
// after each statement they send and at every 7th byte of it, and a controller that takes a
// raised flag at the save's first pause. Whatever the cut, the verdict is the server's or the
// controller's: told confirmed, the controller took the save; told not written, nothing of it is
// on the server; a save that landed is never told as failed.
#include "common/SavesInFlight.h"
#include "monitoring/AnrAsyncIO.h"
#include "support/HookClock.h"
#include "support/MariaDbFixture.h"
#include "support/PausesUntilTheEnd.h"
#include "support/QtConnection.h"
#include "support/StatementProxy.h"

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace vantorel;
using namespace vantorel::test;

namespace {

const QString kLogin = QStringLiteral("halmira1");
const QString kPayload = QStringLiteral("3_1_0_1_1_0R0_0_0_0_24_005_0_0_0G00_1_");

struct TSaveSeen {
    std::optional<THostSaveEnd> end;
    QString error;
    bool taken = false;  // the controller took the save's raised flag
};

}  // namespace

class TestRecuperatorSaves : public QObject {
    Q_OBJECT
    MariaDbFixture db_;

    // Starts the host write ("host") or the filter reset ("filter") through `config`; `seen` gets
    // its end.
    static void Begin(const QString &save, const TDatabaseConfig &config, QObject *receiver, Clock *clock,
                      TSaveSeen &seen)
    {
        const auto completed = [&seen](THostSaveEnd end, const QString &error) {
            seen.end = end;
            seen.error = error;
        };
        if (save == "host") BeginHostWrite(config, receiver, kLogin, kPayload, completed, clock);
        else BeginFilterReset(config, receiver, kLogin, completed, clock);
    }

    // The save to its end, with the controller taking its raised flag at each pause of the save.
    TSaveSeen Save(const QString &save, const TDatabaseConfig &config)
    {
        TSaveSeen seen;
        HookClock clock;
        const TDatabaseConfig direct = db_.config();
        clock.onSleep = [&seen, direct, save](int) {
            QtConnection controller(direct);
            if (!controller.open()) return;
            QSqlQuery q(controller.db());
            const bool took = q.exec(save == "host" ? QStringLiteral("UPDATE re_parameters SET R_command = CONCAT('0', "
                                                                      "SUBSTRING(R_command, 2)) WHERE R_command LIKE '1%'")
                                                    : QStringLiteral("UPDATE re_parameters SET R_command = "
                                                                      "INSERT(R_command, 3, 1, '0') WHERE R_command LIKE '__1%'"))
                              && q.numRowsAffected() == 1;
            seen.taken = seen.taken || took;
        };
        QObject receiver;
        Begin(save, config, &receiver, &clock, seen);
        // A save that never ends fails its verdict's check.
        (void)QTest::qWaitFor([&] { return seen.end.has_value(); }, 60000);
        return seen;
    }

    // What the save's connection sends when nothing is cut: the save is confirmed.
    void RecordUncut(const QString &save, QList<StatementProxy::TClientPacket> &packets)
    {
        StatementProxy recorder(quint16(db_.config().port));
        QVERIFY(recorder.Start());
        TDatabaseConfig via = db_.config();
        via.port = recorder.Port();
        QCOMPARE(Save(save, via).end, std::optional(THostSaveEnd::Confirmed));
        packets = recorder.ClientPackets().value(0);
    }

    void ResetRow()
    {
        QVERIFY(db_.Exec("DELETE FROM re_parameters"));
        QVERIFY(db_.Exec(QStringLiteral("INSERT INTO re_parameters (R_login, R_command, Write_Param) VALUES ('%1', "
                                        "'00000000', 'old')")
                             .arg(kLogin)));
    }

    // Whether the save is on the server, or was there when the controller took it.
    bool Landed(const QString &save, const TSaveSeen &seen)
    {
        QSqlQuery q(db_.db());
        if (!q.exec("SELECT Write_Param, R_command FROM re_parameters") || !q.next()) return false;
        const bool there = save == "host" ? q.value(0).toString() == kPayload : q.value(1).toString().mid(2, 1) == "1";
        return there || seen.taken;
    }

    // What the user may be told of a save cut at `cut` bytes or statements: a save that landed was
    // taken by the controller and is told confirmed; one that did not is told not written, or, for
    // a filter reset whose write may have reached the server, that it may have been sent: its
    // flags read back cannot tell a reset that never came from one the controller answered.
    void CheckVerdict(const QString &save, const TSaveSeen &seen, bool writeMaySeemSent, const QByteArray &at)
    {
        QVERIFY2(seen.end.has_value(), at);
        const bool landed = Landed(save, seen);
        if (landed) {
            QVERIFY2(seen.end == THostSaveEnd::Confirmed, at + ": " + seen.error.toUtf8());
            QVERIFY2(seen.taken, at);
            return;
        }
        QVERIFY2(!seen.taken, at);
        const THostSaveEnd told =
            save == "filter" && writeMaySeemSent ? THostSaveEnd::MayBeWritten : THostSaveEnd::NotWritten;
        QVERIFY2(seen.end == told, at + ": " + QByteArray::number(int(*seen.end)) + " " + seen.error.toUtf8());
        QVERIFY2(!seen.error.isEmpty(), at);
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        ResetRow();
    }

    void saves_data()
    {
        QTest::addColumn<QString>("save");
        QTest::newRow("host settings") << "host";
        QTest::newRow("filter reset") << "filter";
    }

    // The network drops right after each statement of the save's connection reached the server,
    // the server keeping its session: the read of the flags, the write, and the reads that wait
    // for the controller.
    void cutAfterEachStatement_data() { saves_data(); }
    void cutAfterEachStatement()
    {
        QFETCH(QString, save);
        QList<StatementProxy::TClientPacket> packets;
        RecordUncut(save, packets);
        if (QTest::currentTestFailed()) return;
        int statements = 0;
        for (const StatementProxy::TClientPacket &packet : packets)
            statements += packet.command == StatementProxy::ComQuery && !packet.text.startsWith("SET SESSION wait_timeout");
        QVERIFY(statements >= 4);  // the flags, the write, and at least two reads of the answer
        for (int after = 1; after <= statements; ++after) {
            ResetRow();
            StatementProxy proxy(quint16(db_.config().port));
            QVERIFY(proxy.Start());
            const TSaveSeen seen = Save(save, proxy.CutAfter(db_.config(), after));
            const QByteArray at = "after statement " + QByteArray::number(after);
            QVERIFY2(proxy.Partitioned() == 1, at);
            CheckVerdict(save, seen, after >= 2, at);
        }
    }

    // The end of the program waits for a save, not for the controller's answer to it: a save
    // whose flag is raised stops waiting at once and ends as sent and not confirmed, its flag
    // left raised on the server for the controller.
    void endOfTheProgramEndsTheWait_data() { saves_data(); }
    void endOfTheProgramEndsTheWait()
    {
        QFETCH(QString, save);
        HookClock clock;
        TPausesUntilTheEnd pauses;
        pauses.Hold(clock);
        TSaveSeen seen;
        QObject receiver;
        Begin(save, db_.config(), &receiver, &clock, seen);
        QTRY_COMPARE_WITH_TIMEOUT(pauses.pauses.load(), 1, 15000);
        QVERIFY(TSaveInFlight::EndAll(QDeadlineTimer(60000)));
        QTRY_VERIFY_WITH_TIMEOUT(seen.end.has_value(), 15000);
        QCOMPARE(*seen.end, THostSaveEnd::NotConfirmed);
        QCOMPARE(pauses.afterTheEndBegan.load(), 0);
        QVERIFY(Landed(save, seen));
    }

    // The network breaks at every 7th byte the save's connection sends, the client hearing of it
    // at once and the server not at all.
    void cutAtEverySeventhByte_data() { saves_data(); }
    void cutAtEverySeventhByte()
    {
        QFETCH(QString, save);
        QList<StatementProxy::TClientPacket> packets;
        RecordUncut(save, packets);
        if (QTest::currentTestFailed()) return;
        const qsizetype writing = StatementProxy::PacketRunning(packets, QStringLiteral("UPDATE re_parameters"));
        QVERIFY(writing > 0);
        for (qint64 cut = 7; cut < packets.last().end; cut += 7) {
            ResetRow();
            StatementProxy proxy(quint16(db_.config().port));
            QVERIFY(proxy.Start());
            proxy.CutNextAtByte(cut);
            TDatabaseConfig via = db_.config();
            via.port = proxy.Port();
            const TSaveSeen seen = Save(save, via);
            const QByteArray at = "at byte " + QByteArray::number(cut) + " of " + QByteArray::number(packets.last().end);
            QVERIFY2(proxy.Partitioned() == 1, at);
            CheckVerdict(save, seen, cut > packets[writing].start, at);
        }
    }
};

QTEST_GUILESS_MAIN(TestRecuperatorSaves)
#include "tst_RecuperatorSaves.moc"
