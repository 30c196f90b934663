// ctest-labels: unit
#include "charts/ChartData.h"
#include "charts/CodecError.h"

#include <QTest>

using namespace vantorel;

namespace {

// A text of `count` four-digit cells, all "0000" except the ones given (cell index -> digits).
QString Cells(int count, const QList<QPair<int, QString>> &set = {})
{
    QString text = QString(4 * count, '0');
    for (const auto &[k, digits] : set) text.replace(4 * k, 4, digits);
    return text;
}

// Wraps a date with its first member set to true; a default TChartDate{} is used below as a date
// that is not known.
TChartDate Known(const QDate &d)
{
    return {true, d};
}

// A found row whose texts are all zero and whose dates are all 2026-06-10 / period 2026-06-01.
TChartRow ZeroRow()
{
    // One row stands for a single account. RowCount 1 and EID "E-1" let the write-back context be
    // recorded. The day texts are 144 cells (576 characters), the day-of-month texts 31 cells (124
    // characters) and the month texts 12 cells. All day dates match, so nothing is omitted.
    TChartRow r;
    r.Found = true;
    r.RowCount = 1;
    r.EID = "E-1";
    r.PV = r.OutPower = r.PV2 = r.Sun = Cells(144);
    r.Days1 = r.Days2 = Cells(31);
    r.Months1 = r.Months2 = Cells(12);
    r.PVDate = r.OutDate = r.PV2Date = r.SunDate = Known(QDate(2026, 6, 10));
    r.MonthDate = Known(QDate(2026, 6, 1));
    return r;
}

// SelectedAccount is 1-based, with 0 for none: 1 yields login "anna" and 2 yields "bolek".
// StringCounts gives account 1 two strings, which is what lets its PV2 be drawn. Series1 and
// Series2 pick the Days_Data and Month_Data columns, 1 and 6, that receive the first and second
// texts.
TChartDecodeInput Input(std::array<bool, 3> checked, int selected)
{
    TChartDecodeInput in;
    in.ServerMode = true;
    in.LoggedIn = true;
    in.Checked = checked;
    in.SelectedAccount = selected;
    in.Logins = {"anna", "bolek", "cezary"};
    in.StringCounts = {2, 1, 1};
    in.Series1 = 1;
    in.Series2 = 6;
    in.YearForChart = 2026;
    in.WeekDayToShow = 3;
    in.SessionKey = "session";
    return in;
}

// A model whose every value is 7, so untouched places are easy to spot.
TChartModel Filled()
{
    // Starting from 7 rather than 0 shows which points a call cleared, rewrote or left alone.
    TChartModel m;
    for (auto &s : m.DaySeries) s = QVector<double>(144, 7.0);
    for (auto &row : m.Days_Data) row.fill(7);
    for (auto &row : m.Month_Data) row.fill(7);
    return m;
}

}  // namespace

class TestChartData : public QObject {
    Q_OBJECT
private slots:
    // A bare hex cell is read case-insensitively. A 0x, 0X, $ or $0x prefix and surrounding spaces
    // are accepted. Any other character, an empty text or a bare prefix gives 0. Eight F digits
    // wrap to -1 as an int, and nine digits give 0.
    void cellRule_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("value");
        QTest::newRow("00FF") << "00FF" << 255;
        QTest::newRow("00ff") << "00ff" << 255;
        QTest::newRow("0x prefix") << "0x1F" << 31;
        QTest::newRow("0X prefix") << "0X1f" << 31;
        QTest::newRow("$ prefix") << "$1F" << 31;
        QTest::newRow("$ then 0x") << "$0x1F" << 31;
        QTest::newRow("spaces") << " 1F " << 31;
        QTest::newRow("underscores") << "____" << 0;
        QTest::newRow("not hex") << "00G1" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("prefix only") << "0x" << 0;
        QTest::newRow("eight digits wrap") << "FFFFFFFF" << -1;
        QTest::newRow("nine digits") << "000000001" << 0;
    }
    void cellRule()
    {
        QFETCH(QString, cell);
        QFETCH(int, value);
        QCOMPARE(ParseChartHexValue(cell), value);
    }

    // Both a direct-mode call and a logged-out call return crSkipped before touching the model, so
    // the 7s survive.
    void skipped()
    {
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        TChartModel model = Filled();
        TChartDecodeInput in = Input({true, false, false}, 1);
        in.ServerMode = false;
        QCOMPARE(Get_MYSQL_Chart_Data(snap, in, model), crSkipped);
        QCOMPARE(model.Days_Data[1][1], 7);
        in.ServerMode = true;
        in.LoggedIn = false;
        QCOMPARE(Get_MYSQL_Chart_Data(snap, in, model), crSkipped);
        QCOMPARE(model.DaySeries[0][5], 7.0);
    }

    // With no account checked, the PV value 0x100 is ignored and the result is crNoData. The model
    // is still reset: series 0–2 become 144 zeros, and series 3 keeps its point 0. Days_Data row 5
    // is zeroed only in the Series1 and Series2 columns, and row 0 is untouched. Month_Data is
    // zeroed down to row 13 column 7. LeftAxisMax falls back to 200, and Write returns to its
    // default.
    void noAccountChecked()
    {
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        snap.Rows[0].PV = Cells(144, {{3, "0100"}});
        TChartModel model = Filled();
        QCOMPARE(Get_MYSQL_Chart_Data(snap, Input({false, false, false}, 0), model), crNoData);
        for (int s : {0, 1, 2}) QCOMPARE(model.DaySeries[s], QVector<double>(144, 0.0));
        // Series 3 and 4 start at x = 1; their first point keeps what it held.
        QCOMPARE(model.DaySeries[3][0], 7.0);
        QCOMPARE(model.DaySeries[3][1], 0.0);
        QCOMPARE(model.Days_Data[5][1], 0);
        QCOMPARE(model.Days_Data[5][6], 0);
        QCOMPARE(model.Days_Data[5][2], 7);
        QCOMPARE(model.Days_Data[0][1], 7);
        QCOMPARE(model.Month_Data[0][0], 0);
        QCOMPARE(model.Month_Data[13][7], 0);
        QCOMPARE(model.LeftAxisMax, 200.0);
        QCOMPARE(model.Write, TChartWriteContext{});
    }

    // Traces the point mapping for one account. PV point x shows cell x−1, so 0x64 = 100 lands at
    // x = 1 and cell 143 is dropped. OUT points 1..142 show the same-numbered cells; point 0
    // copies cell 1 and point 143 copies cell 142. PV2 and sun are shifted like PV. The
    // day-of-month and month cells land in the rows one above their index.
    void singleAccount()
    {
        TChartSnapshot snap;
        TChartRow &r = snap.Rows[0];
        r = ZeroRow();
        r.PV = Cells(144, {{0, "0064"}, {1, "00C8"}, {142, "0005"}, {143, "0009"}});
        r.OutPower = Cells(144, {{0, "000A"}, {1, "0014"}, {142, "001E"}, {143, "0028"}});
        r.PV2 = Cells(144, {{0, "000A"}});
        r.Sun = Cells(144, {{0, "0x05"}, {143, "0190"}});  // 400
        r.Days1 = Cells(31, {{0, "0001"}, {30, "001F"}});
        r.Days2 = Cells(31, {{0, "0100"}});
        r.Months1 = Cells(12, {{11, "000C"}});
        // "$00A" reads as 10, which lands in Month_Data row 1 column 6 because Series2 is 6.
        r.Months2 = Cells(12, {{0, "$00A"}});
        TChartModel model = Filled();
        QCOMPARE(Get_MYSQL_Chart_Data(snap, Input({true, false, false}, 1), model), crLoaded);
        const auto &s = model.DaySeries;
        QCOMPARE(s[0][0], 0.0);
        QCOMPARE(s[0][1], 100.0);
        QCOMPARE(s[0][2], 200.0);
        QCOMPARE(s[0][143], 5.0);  // the last cell lies beyond the 144 points
        QCOMPARE(s[2][0], 20.0);   // x = 0 repeats cell 1
        QCOMPARE(s[2][1], 20.0);
        QCOMPARE(s[2][142], 30.0);
        QCOMPARE(s[2][143], 30.0);  // cell 143 is not shown
        QCOMPARE(s[3][1], 11.0);    // PV2 above 0 is drawn one higher
        QCOMPARE(s[3][2], 0.0);
        QCOMPARE(s[4][1], 5.0);
        // The sun cell 143 value 0x190 = 400 is not drawn, but it still raises the axis to 400 +
        // 200.
        QCOMPARE(model.LeftAxisMax, 600.0);  // sun 400 + 200
        QCOMPARE(model.Days_Data[1][1], 1);
        QCOMPARE(model.Days_Data[31][1], 31);
        QCOMPARE(model.Days_Data[1][6], 256);
        QCOMPARE(model.Month_Data[12][1], 12);
        QCOMPARE(model.Month_Data[1][6], 10);
        QCOMPARE(model.Month_Data[1][0], 0);
        const TChartWriteContext expected{"E-1", "anna", "session", 1, 2026, 3, 1, 6};
        QCOMPARE(model.Write, expected);
        QCOMPARE(model.No_Power_Counter, 0);
        QCOMPARE(model.ChartDayReference, QDate(2026, 6, 10));
        QVERIFY(!model.DayDatesOmitted && !model.DayDateUnknown);
    }

    // PV cell 4 of both checked accounts is summed at point 5: 0x10 + 0x20 = 16 + 32 = 48.
    // Days_Data[10][1] is expected to be 7, which is both the fill value and 3 + 4. Selected
    // account 0 leaves Write at its default.
    void twoAccountsSum()
    {
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        snap.Rows[1] = ZeroRow();
        snap.Rows[0].PV = Cells(144, {{4, "0010"}});
        snap.Rows[1].PV = Cells(144, {{4, "0020"}});
        snap.Rows[0].Days1 = Cells(31, {{9, "0003"}});
        snap.Rows[1].Days1 = Cells(31, {{9, "0004"}});
        TChartModel model = Filled();
        QCOMPARE(Get_MYSQL_Chart_Data(snap, Input({true, true, false}, 0), model), crLoaded);
        QCOMPARE(model.DaySeries[0][5], 48.0);
        QCOMPARE(model.Days_Data[10][1], 7);
        QCOMPARE(model.Write, TChartWriteContext{});
    }

    // Account 2 has a string count of 1, so its PV2 value 0x10 is not drawn. Its differing PV2
    // date does not set DayDatesOmitted. The login comes from Logins[1] for selected account 2.
    void pv2NeedsTwoStrings()
    {
        TChartSnapshot snap;
        snap.Rows[1] = ZeroRow();
        snap.Rows[1].PV2 = Cells(144, {{0, "0010"}});
        snap.Rows[1].PV2Date = Known(QDate(2026, 1, 1));  // not compared with one string
        TChartModel model;
        QCOMPARE(Get_MYSQL_Chart_Data(snap, Input({false, true, false}, 2), model), crLoaded);
        QCOMPARE(model.DaySeries[3][1], 0.0);
        QVERIFY(!model.DayDatesOmitted);
        QCOMPARE(model.Write.Login, QStringLiteral("bolek"));
    }

    // Records follow the first 572 characters of PV. Each is "N", hour, minute and length as
    // two-digit hex. "N0A1E2D" reads as 10:30 for 0x2D = 45 minutes and starts at point 10 × 6 + 3
    // = 63. The slot counts match length / 10 + 1, so 45 minutes gives 5 slots and 60 minutes
    // gives 7. A trailing four-character piece, a record shorter than seven characters, or one
    // starting with "n" adds no outage. Hour 0x30 = 48 still starts at point 143, the last one.
    void outages_data()
    {
        QTest::addColumn<QString>("pv");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");  // -1: beyond the points
        // Records at 1-based 573 + 7i: "N", hour, minute, length in minutes.
        const QString head = Cells(143);  // 572 characters
        QTest::newRow("576 chars: none") << Cells(144) << 0 << 0 << 0 << 0 << -1 << -1;
        QTest::newRow("10:30 for 45 min") << head + "N0A1E2D" + "0000" << 1 << 10 << 30 << 5 << 63 << 68;
        QTest::newRow("23:50 for 60 min") << head + "N17323C" << 1 << 23 << 50 << 7 << 143 << -1;
        QTest::newRow("zero length") << head + "N010000" << 1 << 1 << 0 << 1 << 6 << 7;
        QTest::newRow("lower-case n skipped") << head + "n0A1E2D" + "N010000" << 1 << 1 << 0 << 1 << 6 << 7;
        QTest::newRow("incomplete record") << head + "N0A1E2" << 0 << 0 << 0 << 0 << -1 << -1;
        QTest::newRow("hour beyond the day") << head + "N300000" << 1 << 48 << 0 << 1 << 143 << -1;
    }
    void outages()
    {
        QFETCH(QString, pv);
        QFETCH(int, count);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, slotCount);
        QFETCH(int, start);
        QFETCH(int, end);
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        snap.Rows[0].PV = pv;
        TChartModel model = Filled();
        // The PV text may exceed 576 characters; the extra part is read as outage records rather
        // than points.
        QCOMPARE(Get_MYSQL_Chart_Data(snap, Input({true, false, false}, 1), model), crLoaded);
        QCOMPARE(model.No_Power_Counter, count);
        const QVector<double> &line = model.DaySeries[1];
        int marked = 0;
        // Series 1 starts at 7, so this count also checks that every point other than the marked
        // ones was cleared to 0.
        for (double y : line) marked += y != 0;
        // Each outage leaves exactly one nonzero point in series 1, at its start, and the point
        // slotCount later is 0 when it exists.
        QCOMPARE(marked, count);
        if (count == 0) return;
        const TOutage expected{hour, minute, slotCount};
        // No_Power holds the recorded outages in order; the last one is compared with the expected
        // hour, minute and slot count.
        QCOMPARE(model.No_Power[size_t(count - 1)], expected);
        QCOMPARE(line[start], 199.0);  // left axis maximum - 1
        if (end >= 0) QCOMPARE(line[end], 0.0);
    }

    void outagesOnlyForAccountOne()
    {
        TChartSnapshot snap;
        snap.Rows[1] = ZeroRow();
        // The same valid record read from account 2's PV adds no outage.
        snap.Rows[1].PV = Cells(143) + "N0A1E2D";
        TChartModel model;
        Get_MYSQL_Chart_Data(snap, Input({false, true, false}, 2), model);
        QCOMPARE(model.No_Power_Counter, 0);
    }

    void damagedOutageRaises()
    {
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        // G is not hex inside an outage record. Unlike a bad point cell, which reads as 0, this
        // throws CodecError. The unchanged 7s below show that the model is not written before the
        // throw.
        snap.Rows[0].PV = Cells(143) + "N0G1E2D";
        TChartModel model = Filled();
        QVERIFY_THROWS_EXCEPTION(CodecError, Get_MYSQL_Chart_Data(snap, Input({true, false, false}, 1), model));
        QCOMPARE(model.Days_Data[1][1], 7);
        QCOMPARE(model.DaySeries[0][0], 7.0);
    }

    void dayDates()
    {
        // No reference from the snapshot: account 1's PV date becomes it.
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        snap.Rows[0].OutPower = Cells(144, {{5, "0011"}});
        snap.Rows[0].OutDate = Known(QDate(2026, 6, 9));
        snap.Rows[0].Sun = Cells(144, {{5, "0022"}});
        snap.Rows[0].SunDate = TChartDate{};
        // A reference before the year 2000 is ignored, so account 1's PV date of 2026-06-10
        // becomes the reference.
        snap.DayReference = QDate(1999, 12, 31);  // before 2000: treated as none
        TChartModel model;
        Get_MYSQL_Chart_Data(snap, Input({true, false, false}, 1), model);
        QCOMPARE(model.ChartDayReference, QDate(2026, 6, 10));
        QVERIFY(model.DayDatesOmitted);
        QVERIFY(model.DayDateUnknown);
        // Without the date mismatch, OUT cell 5 (0x11 = 17) would appear at point 5.
        QCOMPARE(model.DaySeries[2][5], 0.0);   // OUT of another day: zeros
        // Sun cell 5 is 0x22 = 34, shown at point 6 by the one-point shift.
        QCOMPARE(model.DaySeries[4][6], 34.0);  // sun of unknown date: still shown
        QVERIFY(!model.Write.EID.isEmpty());    // day dates do not refuse write-back
    }

    void monthDates()
    {
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        // The month date of 2026-05-01 differs from the snapshot's month reference. That sets
        // MonthDatesOmitted and zeroes the day-of-month column (its cell 0 of 5 is not shown). The
        // month texts still load, and the EID is left empty while the login is recorded.
        snap.Rows[0].MonthDate = Known(QDate(2026, 5, 1));
        snap.Rows[0].Days1 = Cells(31, {{0, "0005"}});
        snap.Rows[0].Months1 = Cells(12, {{0, "0006"}});
        snap.MonthReference = QDate(2026, 6, 1);
        TChartModel model;
        Get_MYSQL_Chart_Data(snap, Input({true, false, false}, 1), model);
        QVERIFY(model.MonthDatesOmitted);
        QCOMPARE(model.Days_Data[1][1], 0);
        QCOMPARE(model.Month_Data[1][1], 6);  // month texts are never zeroed
        QCOMPARE(model.Write.EID, QString());
        QCOMPARE(model.Write.Login, QStringLiteral("anna"));
    }

    void sameSeriesOnBothCombos()
    {
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        snap.Rows[0].Days1 = Cells(31, {{2, "0009"}});
        snap.Rows[0].Days2 = Cells(31, {{2, "0001"}});
        snap.Rows[0].Months1 = Cells(12, {{2, "0008"}});
        TChartDecodeInput in = Input({true, false, false}, 1);
        // With both combos on column 1, the first texts stay: day 3 shows Days1's 9, not Days2's
        // 1. Month 3 keeps Months1's 8 rather than the all-zero Months2.
        in.Series2 = in.Series1;
        TChartModel model;
        Get_MYSQL_Chart_Data(snap, in, model);
        QCOMPARE(model.Days_Data[3][1], 9);
        QCOMPARE(model.Month_Data[3][1], 8);
    }

    // The context is recorded only with one row, a second day-of-month text of exactly 124
    // characters (31 cells) and selected account 1. In every other case the earlier "previous" EID
    // stays as it was.
    void writeBackContextRules_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("days2Length");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("one row, full texts") << 1 << 124 << 1 << true;
        QTest::newRow("two rows") << 2 << 124 << 1 << false;
        QTest::newRow("short day-of-month text") << 1 << 120 << 1 << false;
        QTest::newRow("longer day-of-month text") << 1 << 128 << 1 << false;
        QTest::newRow("no single selected account") << 1 << 124 << 0 << false;
        QTest::newRow("other account selected") << 1 << 124 << 2 << false;
    }
    void writeBackContextRules()
    {
        QFETCH(int, rowCount);
        QFETCH(int, days2Length);
        QFETCH(int, selected);
        QFETCH(bool, recorded);
        TChartSnapshot snap;
        snap.Rows[0] = ZeroRow();
        snap.Rows[0].RowCount = rowCount;
        // Replaces the second day-of-month text with plain zeros of the tested length, so only its
        // length varies.
        snap.Rows[0].Days2 = QString(days2Length, '0');
        TChartModel model;
        model.Write.EID = "previous";
        Get_MYSQL_Chart_Data(snap, Input({true, false, false}, selected), model);
        QCOMPARE(model.Write.EID, recorded ? QStringLiteral("E-1") : QStringLiteral("previous"));
    }

    // Boxes and availability are three-character masks, one per account. The result is the 1-based
    // number of the one checked account, and only in server mode; two or none checked, an
    // unavailable account or direct mode give 0.
    void selectedAccount_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("available");
        QTest::addColumn<int>("account");
        QTest::newRow("second only") << true << "010" << "111" << 2;
        QTest::newRow("two checked") << true << "110" << "111" << 0;
        QTest::newRow("none checked") << true << "000" << "111" << 0;
        QTest::newRow("not available") << true << "001" << "110" << 0;
        QTest::newRow("direct mode") << false << "100" << "111" << 0;
    }
    void selectedAccount()
    {
        QFETCH(bool, server);
        QFETCH(QString, boxes);
        QFETCH(QString, available);
        QFETCH(int, account);
        std::array<bool, 3> b{}, a{};
        for (int i = 0; i < 3; ++i) {
            b[size_t(i)] = boxes[i] == '1';
            a[size_t(i)] = available[i] == '1';
        }
        // Setting the first or the third flag to false always yields 0, whatever the masks.
        QCOMPARE(SelectedChartAccount(true, server, true, b, a), account);
        QCOMPARE(SelectedChartAccount(false, server, true, b, a), 0);
        QCOMPARE(SelectedChartAccount(true, server, false, b, a), 0);
    }

    void padding()
    {
        // PadWithZeros appends '0' up to the length and leaves a longer text unchanged.
        QCOMPARE(PadWithZeros("12", 4), QStringLiteral("1200"));
        QCOMPARE(PadWithZeros("12345", 4), QStringLiteral("12345"));
        TChartModel model;
        model.DaySeries[2] = {1, 2};
        // PadChartSeries extends a short series to 144 points, keeping the existing values and
        // filling the rest with 0.
        PadChartSeries(model);
        QCOMPARE(model.DaySeries[2].size(), 144);
        QCOMPARE(model.DaySeries[2][1], 2.0);
        QCOMPARE(model.DaySeries[2][2], 0.0);
    }
};

// The test runner is built without an application object, so none of these tests needs one.
QTEST_APPLESS_MAIN(TestChartData)
#include "tst_ChartData.moc"
