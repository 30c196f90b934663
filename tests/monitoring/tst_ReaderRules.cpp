// ctest-labels: unit
#include "monitoring/ReaderRules.h"

#include <QTest>

using namespace vantorel;

// Every rule tested here is a pure function of its inputs.
class TestReaderRules : public QObject {
    Q_OBJECT
private slots:
    void source_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("source");
        // 140 filler characters put the tested character at index 140, the 141st. A text of only
        // 140 characters has none there and yields 0.
        const QString pad(140, QLatin1Char('x'));
        QTest::newRow("digit 3 at 141") << pad + "3" << 3;
        QTest::newRow("digit 4") << pad + "4zz" << 4;
        // Only the digits 3 and 4 shown here are accepted. 5 and non-digits give 0.
        QTest::newRow("5 is out of range") << pad + "5" << 0;
        QTest::newRow("not a digit") << pad + "_" << 0;
        QTest::newRow("text too short") << QString(140, QLatin1Char('2')) << 0;
    }
    void source()
    {
        QFETCH(QString, text);
        QFETCH(int, source);
        QCOMPARE(SourceFromNrgText(text), source);
    }

    void expansionAge_data()
    {
        QTest::addColumn<QVariant>("reported");
        QTest::addColumn<QVariant>("now");
        QTest::addColumn<int>("age");
        const QDateTime t(QDate(2026, 6, 15), QTime(12, 0));
        QTest::newRow("45 s") << QVariant(t) << QVariant(t.addSecs(45)) << 45;
        // The age is the seconds from report to now. A future report, a missing one, or one older
        // than the cap gives 65535; two days is 172800 s.
        QTest::newRow("report in the future") << QVariant(t.addSecs(5)) << QVariant(t) << 65535;
        QTest::newRow("no report time") << QVariant() << QVariant(t) << 65535;
        QTest::newRow("capped") << QVariant(t) << QVariant(t.addDays(2)) << 65535;
    }
    void expansionAge()
    {
        QFETCH(QVariant, reported);
        QFETCH(QVariant, now);
        QFETCH(int, age);
        QCOMPARE(ExpansionAge(reported, now), age);
    }

    void meterValidity_data()
    {
        QTest::addColumn<QVariant>("age");
        QTest::addColumn<int>("secondsLeft");  // -1: not fresh
        // A reading stays valid for 60 s from its report: age 10 gives now+50, age 0 gives now+60.
        // An age of 60 or more, a negative age or a null age gives a null QDateTime.
        QTest::newRow("fresh") << QVariant(10) << 50;
        QTest::newRow("just reported") << QVariant(0) << 60;
        QTest::newRow("59") << QVariant(59) << 1;
        QTest::newRow("60 is stale") << QVariant(60) << -1;
        QTest::newRow("negative") << QVariant(-3) << -1;
        QTest::newRow("null") << QVariant() << -1;
    }
    void meterValidity()
    {
        QFETCH(QVariant, age);
        QFETCH(int, secondsLeft);
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
        const QDateTime until = MeterValidUntil(age, now);
        if (secondsLeft < 0) QVERIFY(until.isNull());
        else QCOMPARE(now.secsTo(until), qint64(secondsLeft));
    }

    void lastTime_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<qint64>("diff");
        // secondsDiff is the absolute difference, so a time 30 s ahead counts as 30. Connected
        // means a difference of at most 60 s: 60 connects, 61 does not, and 3600 ahead does not.
        QTest::newRow("60 s old is connected") << 60 << true << qint64(60);
        QTest::newRow("61 s old is not") << 61 << false << qint64(61);
        QTest::newRow("30 s in the future counts as 30 s") << -30 << true << qint64(30);
        QTest::newRow("far future") << -3600 << false << qint64(3600);
    }
    void lastTime()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, connected);
        QFETCH(qint64, diff);
        // now is in UTC, while timeText is expected in local time in "dd.MM.yyyy HH:mm:ss", so the
        // comparison goes through toLocalTime.
        const QDateTime now(QDate(2026, 6, 15), QTime(10, 0), Qt::UTC);
        const TLastTimeResult r = EvaluateLastTime(now.addSecs(-ageSeconds), now);
        QVERIFY(r.ok);
        QCOMPARE(r.connected, connected);
        QCOMPARE(r.secondsDiff, diff);
        QCOMPARE(r.timeText, now.addSecs(-ageSeconds).toLocalTime().toString("dd.MM.yyyy HH:mm:ss"));
    }
};

QTEST_APPLESS_MAIN(TestReaderRules)
#include "tst_ReaderRules.moc"
