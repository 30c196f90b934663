// ctest-labels: unit
#include "charts/HourlyReserve.h"
#include "charts/RDNPlanSnapshot.h"

#include <QTest>

using namespace vantorel;

namespace {

// "505301" and 230 zero digits.
QString ZeroSection()
{
    // 6 + 230 = 236 characters, the full length of one snapshot section.
    return QStringLiteral("505301") + QString(230, '0');
}

// Section offsets: 0 marker, 6 day, 10 time, 14 monthly valid, 16 monthly, 24 today's block,
// 130 tomorrow's block. Block offsets: 0 date, 4 flags, 6/14/22 savings, 30..50 energies,
// 54/58/62 levels, 66 start minute, 70 aux, 76 decision, 78 warnings, 80 profile.
double &Field(TPlanSnapshot &s, const QString &name)
{
    // Unknown names return this static, so a write through it changes no snapshot field.
    static double dummy;
    // The chosen fields cover each encoding: monthly and savings are 32-bit hundredths, energies
    // are 16-bit hundredths, and levels are 16-bit tenths.
    if (name == "monthly") return s.Monthly;
    if (name == "savings") return s.Days[0].SavingsTotal;
    if (name == "midnight") return s.Days[0].MidnightSOC;
    if (name == "pv") return s.Days[0].PVEnergy;
    if (name == "reserve") return s.Days[1].ReserveSOC;
    return dummy;
}

}  // namespace

class TestPlanSnapshot : public QObject {
    Q_OBJECT
private slots:
    void zeroSnapshot()
    {
        // Appending a default snapshot to empty text yields the marker followed by 230 zeros, so
        // every default field encodes as zero.
        const QString section = AppendPlanSnapshot(QString(), TPlanSnapshot{});
        QCOMPARE(section, ZeroSection());
        TPlanSnapshot read;
        // Monthly starts at 5 so that the comparison proves reading overwrites it.
        read.Monthly = 5;
        QVERIFY(ReadPlanSnapshot(section, read));
        QCOMPARE(read, TPlanSnapshot{});
        // A default snapshot has no dated, valid day, so neither day counts as current.
        QVERIFY(!PlanDayIsCurrent(read, 0, QDate(2026, 6, 15)));
        QVERIFY(!PlanDayIsCurrent(read, 1, QDate(2026, 6, 15)));
    }

    void generated()
    {
        TPlanSnapshot s;
        s.Generated = QDateTime(QDate(2020, 1, 1), QTime(12, 30));
        const QString section = AppendPlanSnapshot(QString(), s);
        // Day number 1 and minute 0x02EE = 750 = 12 × 60 + 30 fill offsets 6 to 13, and reading
        // restores the same timestamp.
        QCOMPARE(section.mid(6, 8), QStringLiteral("000102EE"));
        TPlanSnapshot read;
        QVERIFY(ReadPlanSnapshot(section, read));
        QCOMPARE(read.Generated, s.Generated);
    }

    void fields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<double>("readBack");
        // Offset 30 is today's block at 24 plus savings at 6; -1.5 × 100 = -150 is 0xFFFFFF6A.
        QTest::newRow("savings -1.5") << "savings" << -1.5 << 30 << "FFFFFF6A" << -1.5;
        // Offset 78 is 24 + 54; 65.44 × 10 rounds to 654, which is 0x028E and reads back as 65.4.
        QTest::newRow("midnight soc 65.44") << "midnight" << 65.44 << 78 << "028E" << 65.4;
        // 1234.56 × 100 = 123456 is 0x0001E240, at offset 16.
        QTest::newRow("monthly") << "monthly" << 1234.56 << 16 << "0001E240" << 1234.56;
        // PV energy sits at 24 + 30; 700 × 100 = 70000 clamps to 0xFFFF and reads back as 655.35.
        QTest::newRow("energy limited") << "pv" << 700.0 << 54 << "FFFF" << 655.35;
        // Offset 192 is tomorrow's block at 130 plus the level at 62; a negative level clamps to
        // zero.
        QTest::newRow("negative level") << "reserve" << -4.0 << 192 << "0000" << 0.0;
    }
    void fields()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(int, offset);
        QFETCH(QString, hex);
        QFETCH(double, readBack);
        TPlanSnapshot s;
        Field(s, field) = value;
        const QString section = AppendPlanSnapshot(QString(), s);
        // Each write produces exactly PlanSnapshotLength characters, whatever the values.
        QCOMPARE(section.size(), PlanSnapshotLength);
        QCOMPARE(section.mid(offset, hex.size()), hex);
        TPlanSnapshot read;
        QVERIFY(ReadPlanSnapshot(section, read));
        QCOMPARE(Field(read, field), readBack);
    }

    void dayBlock()
    {
        TPlanSnapshot s;
        TPlanDay &d = s.Days[1];
        d.Date = QDate(2026, 6, 16);  // day number 2359
        d.Valid = true;
        d.Priced = true;
        d.StartMinute = 480;
        d.Aux24 = 0x1ABCDEF;
        d.DecisionCode = 4;
        d.WarningBits = 0x0F;
        d.SOCProfile[0] = 55;
        d.SOCProfile[12] = 150;
        // Tomorrow's block starts at 130 with day number 0x0937 and flags 03, with both Valid and
        // Priced set.
        const QString section = AppendPlanSnapshot(QString(), s);
        //                    0   4 6 ...   66  70    76 78 80 (block offsets; block at 130)
        QCOMPARE(section.mid(130, 6), QStringLiteral("093703"));
        // Offset 196 is 130 + 66: start minute 480 is 0x01E0, the aux field keeps only the low 24
        // bits 0xABCDEF, then come decision 04, warnings 0F and profile entry 0 as 55 = 0x37.
        QCOMPARE(section.mid(196, 16), QStringLiteral("01E0ABCDEF040F37"));
        // Profile entries take two characters each from block offset 80, so entry 12 sits at 130 +
        // 80 + 24 = 234; the value 150 clamps to 100, which is 0x64.
        QCOMPARE(section.mid(234, 2), QStringLiteral("64"));
        TPlanSnapshot read;
        QVERIFY(ReadPlanSnapshot(section, read));
        // The expected snapshot is set to the truncated aux and the clamped profile value before
        // the comparison.
        d.Aux24 = 0xABCDEF;
        d.SOCProfile[12] = 100;
        QCOMPARE(read, s);
        // Day 1 counts as current when it is valid and the date passed is the day before its
        // stored date, not on the stored date itself and not once invalid; day 0 with no date and
        // index 2 do not count.
        QVERIFY(PlanDayIsCurrent(read, 1, QDate(2026, 6, 15)));
        QVERIFY(!PlanDayIsCurrent(read, 1, QDate(2026, 6, 16)));
        QVERIFY(!PlanDayIsCurrent(read, 0, QDate(2026, 6, 15)));
        QVERIFY(!PlanDayIsCurrent(read, 2, QDate(2026, 6, 14)));
        read.Days[1].Valid = false;
        QVERIFY(!PlanDayIsCurrent(read, 1, QDate(2026, 6, 15)));
    }

    void read_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("ok");
        const QString options = QStringLiteral("444F0100010002");
        // A section may follow other text and may be followed only by a 14-character options block
        // starting "444F" in either case; anything else after it, or a short or non-hex section,
        // makes the read fail.
        QTest::newRow("section alone") << ZeroSection() << true;
        QTest::newRow("after other sections") << "ABC" + ZeroSection() << true;
        QTest::newRow("before options") << ZeroSection() + options << true;
        QTest::newRow("lower-case options marker") << ZeroSection() + "444f0100010002" << true;
        QTest::newRow("followed by text") << ZeroSection() + "X" << false;
        QTest::newRow("options of 15 chars") << ZeroSection() + options + "0" << false;
        QTest::newRow("options of 13 chars") << ZeroSection() + options.left(13) << false;
        QTest::newRow("too short") << ZeroSection().left(235) << false;
        QTest::newRow("empty") << QString() << false;
        QString bad = ZeroSection();
        bad[100] = 'G';
        QTest::newRow("not hex") << bad << false;
    }
    void read()
    {
        QFETCH(QString, payload);
        QFETCH(bool, ok);
        TPlanSnapshot s;
        s.Monthly = 7;
        QCOMPARE(ReadPlanSnapshot(payload, s), ok);
        // Every row, passing or failing, leaves the output equal to a default snapshot, so the
        // seeded Monthly of 7 never survives.
        QCOMPARE(s, TPlanSnapshot{});
    }

    void minuteOutOfRange()
    {
        // day 0001, minutes 05A0 = 1440, monthly valid, monthly 1,00
        const QString section = QStringLiteral("505301000105A00100000064") + QString(212, '0');
        TPlanSnapshot s;
        QVERIFY(!ReadPlanSnapshot(section, s));
        TPlanSnapshot expected;
        expected.Generated = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        QCOMPARE(s, expected);
    }

    void append_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString options = QStringLiteral("444F0100010002");
        // The day field of old holds 0x0937, so the rows can tell a kept old section from the new
        // all-zero one.
        QString old = ZeroSection();
        old.replace(6, 4, QStringLiteral("0937"));
        QTest::newRow("empty") << "" << ZeroSection();
        QTest::newRow("appended") << "ABC" << "ABC" + ZeroSection();
        QTest::newRow("before options") << "ABC" + options << "ABC" + ZeroSection() + options;
        // An earlier section is replaced when it ends the text or sits just before the options
        // block; anywhere else it is kept and the new section is appended at the end.
        QTest::newRow("replaces old") << "ABC" + old << "ABC" + ZeroSection();
        QTest::newRow("replaces old before options")
            << "ABC" + old + options << "ABC" + ZeroSection() + options;
        QTest::newRow("old section not at end is kept")
            << old + "XY" << old + "XY" + ZeroSection();
    }
    void append()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AppendPlanSnapshot(text, TPlanSnapshot{}), expected);
    }

    void dayNumbers_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("hex");
        // Day numbers count from 1 on the first day, so earlier days and a null date both encode
        // as 0000; 0x0937 is 2359.
        QTest::newRow("first day") << QDate(2020, 1, 1) << "0001";
        QTest::newRow("before 2020") << QDate(2019, 12, 31) << "0000";
        QTest::newRow("none") << QDate() << "0000";
        QTest::newRow("2026-06-16") << QDate(2026, 6, 16) << "0937";
    }
    void dayNumbers()
    {
        QFETCH(QDate, date);
        QFETCH(QString, hex);
        QCOMPARE(HexDayNumber(date), hex);
    }

    void reserve_data()
    {
        QTest::addColumn<QString>("pv");
        QTest::addColumn<QString>("priceDate");
        QTest::addColumn<int>("dayIndex");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        // Block at 576: "525601", date at 582, price CRC at 590, minimum at 594, goals at 596.
        const QString series(576, '0');
        // The block is the 576-character series, the "525601" marker, an 8-character date, the
        // 4-character price CRC, a 2-digit hex minimum and 24 two-digit hourly goals, 644
        // characters in all; every hour other than 5 and 7 gets FF.
        auto block = [&](const QString &date, const QString &crc, const QString &minimum,
                         const QString &hour5, const QString &hour7) {
            QString goals;
            for (int h = 0; h < 24; ++h) goals += h == 5 ? hour5 : h == 7 ? hour7 : QStringLiteral("FF");
            return series + "525601" + date + crc + minimum + goals;
        };
        const QDate today(2026, 6, 15);
        const QString t40 = QStringLiteral("Rezerwa 40% (min. 20% + 20 p.p.) · wznowienie 45%");
        // Minimum 0x14 is 20% and the hour-7 goal 0x28 is 40%, so the text shows 20 points above
        // the minimum and a resume level of 45, five above the goal.
        QTest::newRow("goal 40 min 20") << block("20260615", "5136", "14", "FF", "28") << "20260615"
                                        << 0 << today << 7 << t40;
        // Goal 0x62 = 98 is 78 points over the minimum, and the resume level of 103 is capped at
        // 100.
        QTest::newRow("goal 98") << block("20260615", "5136", "14", "FF", "62") << "20260615" << 0
                                 << today << 7
                                 << "Rezerwa 98% (min. 20% + 78 p.p.) · wznowienie 100%";
        // FF marks an hour without a goal, which yields no text.
        QTest::newRow("FF hour has no text") << block("20260615", "5136", "14", "FF", "28")
                                             << "20260615" << 0 << today << 5 << "";
        // A goal equal to the minimum is accepted, and the day still yields hour 7's text.
        QTest::newRow("goal equal to minimum") << block("20260615", "5136", "14", "14", "28")
                                               << "20260615" << 0 << today << 7 << t40;
        // One goal below the minimum (0x13 = 19), above 100 (0x65 = 101) or not hex rejects the
        // whole day, even for the hour asked about.
        QTest::newRow("goal below minimum drops day")
            << block("20260615", "5136", "14", "13", "28") << "20260615" << 0 << today << 7 << "";
        QTest::newRow("goal above 100 drops day")
            << block("20260615", "5136", "14", "65", "28") << "20260615" << 0 << today << 7 << "";
        QTest::newRow("goal not hex drops day")
            << block("20260615", "5136", "14", "G0", "28") << "20260615" << 0 << today << 7 << "";
        // A minimum of 0x65 = 101, or a non-hex minimum, also rejects the day.
        QTest::newRow("minimum above 100") << block("20260615", "5136", "65", "FF", "28")
                                           << "20260615" << 0 << today << 7 << "";
        QTest::newRow("minimum not hex") << block("20260615", "5136", "1X", "FF", "28")
                                         << "20260615" << 0 << today << 7 << "";
        // The block's date must equal the price date, and its CRC must match the price packet's
        // CRC, 5136 here.
        QTest::newRow("yesterday's block") << block("20260614", "5136", "14", "FF", "28")
                                           << "20260615" << 0 << today << 7 << "";
        QTest::newRow("other price packet") << block("20260615", "5137", "14", "FF", "28")
                                            << "20260615" << 0 << today << 7 << "";
        // The PV text must be exactly 644 characters; one less or one more drops the day.
        QTest::newRow("643 chars") << block("20260615", "5136", "14", "FF", "28").left(643)
                                   << "20260615" << 0 << today << 7 << "";
        QTest::newRow("645 chars") << block("20260615", "5136", "14", "FF", "28") + "F"
                                   << "20260615" << 0 << today << 7 << "";
        QString wrongMarker = block("20260615", "5136", "14", "FF", "28");
        // Index 581 is the last character of the marker.
        wrongMarker[581] = '2';
        QTest::newRow("wrong marker") << wrongMarker << "20260615" << 0 << today << 7 << "";
        // A tomorrow block is read into day 1 together with tomorrow's price date.
        QTest::newRow("tomorrow") << block("20260616", "5136", "14", "FF", "28") << "20260616" << 1
                                  << today << 7 << t40;
        // Text appears only while the stored date is still current for the today given; hour 24 is
        // outside 0..23 and gives none.
        QTest::newRow("stored day no longer current")
            << block("20260615", "5136", "14", "FF", "28") << "20260615" << 0 << today.addDays(1)
            << 7 << "";
        QTest::newRow("hour 24") << block("20260615", "5136", "14", "FF", "28") << "20260615" << 0
                                 << today << 24 << "";
    }
    void reserve()
    {
        QFETCH(QString, pv);
        QFETCH(QString, priceDate);
        QFETCH(int, dayIndex);
        QFETCH(QDate, today);
        QFETCH(int, hour);
        QFETCH(QString, text);
        // The price packet only needs its CRC field here.
        const QString pricePacket = QStringLiteral("A50111E9400290...5136");
        THourlyReserve reserve;
        reserve.ParseReserveDay(dayIndex, pv, priceDate, pricePacket);
        // dayIndex == 1 selects tomorrow's entry.
        QCOMPARE(reserve.ReserveText(dayIndex == 1, hour, today), text);
        // Asking the other day gives empty text, because only one day was parsed.
        QCOMPARE(reserve.ReserveText(dayIndex != 1, hour, today), QString());
    }

    void reserveRebuiltOnLoad()
    {
        // A load that finds no block clears what an earlier load stored.
        QString pv = QString(576, '0') + "525601" "20260615" "5136" "14";
        // The minimum is 0x14 = 20 and every hourly goal is 0x28 = 40.
        for (int h = 0; h < 24; ++h) pv += "28";
        THourlyReserve reserve;
        reserve.ParseReserveDay(0, pv, "20260615", "5136");
        QCOMPARE(reserve.Day(0).Minimum, 20);
        QCOMPARE(reserve.Day(0).Goals[23], 40);
        // Passing only the series finds no block, so day 0 returns to its default.
        reserve.ParseReserveDay(0, pv.left(576), "20260615", "5136");
        QCOMPARE(reserve.Day(0), TReserveDay{});
    }
};

QTEST_APPLESS_MAIN(TestPlanSnapshot)
#include "tst_PlanSnapshot.moc"
