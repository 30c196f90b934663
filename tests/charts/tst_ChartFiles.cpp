// ctest-labels: unit
#include "charts/ChartFiles.h"
#include "charts/CodecError.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstring>

using namespace vantorel;

namespace {

// Little-endian byte builders for hand-made files.
QByteArray I32(qint32 v)
{
    // The four zero bytes are allocated first so qToLittleEndian can write into them, which keeps
    // the result the same on any host byte order.
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray F64(double v)
{
    quint64 bits;
    // The double's bit pattern is copied into an integer, so the eight bytes written are the IEEE
    // value in little-endian order, which is how the reader decodes F64 fields.
    std::memcpy(&bits, &v, 8);
    QByteArray b(8, '\0');
    qToLittleEndian(bits, b.data());
    return b;
}

// "VTRL", version, year, codes, then 33 + 14 rows of 8 int32 (row r col c holds 100r + c).
QByteArray VtrlFile(char version, qint32 series1, qint32 series2)
{
    // The header is 4 + 1 + 3×4 = 17 bytes, and the 33×8 and 14×8 int32 cells add 1056 + 448,
    // which gives 1521 bytes, the size the layout and file tests expect.
    QByteArray b = QByteArray("VTRL") + version + I32(2026) + I32(series1) + I32(series2);
    for (int r = 0; r < 33; ++r)
        for (int c = 0; c < 8; ++c) b += I32(100 * r + c);
    // Month cells are negated so they cannot be confused with day cells, e.g. month row 12 column
    // 4 reads back as -1204.
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 8; ++c) b += I32(-(100 * r + c));
    return b;
}

// "ODCH", version, year, weekday, left max, bottom max, n, then 5 series of n doubles.
QByteArray VtdayFile(char version, qint32 weekDay, qint32 n)
{
    // The header is 4 + 1 + 4 + 4 + 8 + 8 + 4 = 33 bytes, and with n = 144 the five series add
    // 5×144×8 = 5760, which gives 5793. n is written as given, so refused counts such as 143 or -1
    // can be built too.
    QByteArray b = QByteArray("ODCH") + version + I32(2025) + I32(weekDay) + F64(1250.0)
                   + F64(144.0) + I32(n);
    // Series s, point j holds s×1000 + j + 0.5, so series 4, point 143 is 4143.5.
    for (int s = 0; s < 5; ++s)
        for (int j = 0; j < n; ++j) b += F64(s * 1000 + j + 0.5);
    return b;
}

// Runs the chosen reader and returns its CodecError message, or an empty string when nothing is
// thrown, so each refused row compares plain text.
QString ReadError(const QByteArray &bytes, bool oneDay)
{
    try {
        if (oneDay) {
            ReadOneDayChart(bytes);
        } else {
            ReadChartData(bytes);
        }
    } catch (const CodecError &e) {
        return e.message();
    }
    return QString();
}

}  // namespace

class TestChartFiles : public QObject {
    Q_OBJECT
private slots:
    void chartDataLayout()
    {
        const QByteArray bytes = VtrlFile(1, 3, 7);
        // The hand-built 1521 bytes must equal ChartDataFileSize, so a change to the reader's
        // layout shows here first.
        QCOMPARE(bytes.size(), ChartDataFileSize);
        const TChartDataFile data = ReadChartData(bytes);
        QCOMPARE(data.Year, 2026);
        QCOMPARE(data.Series1, 3);
        QCOMPARE(data.Series2, 7);
        QCOMPARE(data.Days[0][0], 0);
        // Days has 33 rows, indexes 0 to 32, and row 31 column 7 holds 100×31 + 7 = 3107.
        QCOMPARE(data.Days[31][7], 3107);
        QCOMPARE(data.Days[32][0], 3200);
        QCOMPARE(data.Months[12][4], -1204);
        QCOMPARE(data.Months[13][7], -1307);
        // Writing the decoded data must reproduce the input byte for byte, rows 0 and 32 included.
        QCOMPARE(WriteChartData(data), bytes);
    }

    void oneDayLayout()
    {
        const QByteArray bytes = VtdayFile(1, 3, 144);
        QCOMPARE(bytes.size(), 5793);
        const TOneDayChartFile chart = ReadOneDayChart(bytes);
        QCOMPARE(chart.Year, 2025);
        QCOMPARE(chart.WeekDay, 3);
        QCOMPARE(chart.LeftMax, 1250.0);
        QCOMPARE(chart.BottomMax, 144.0);
        QCOMPARE(chart.Series[0].size(), 144);
        QCOMPARE(chart.Series[0][0], 0.5);
        QCOMPARE(chart.Series[4][143], 4143.5);
        QCOMPARE(WriteOneDayChart(chart), bytes);
    }

    void oneDayShortSeriesWrittenWithZeros()
    {
        TOneDayChartFile chart;
        // Only series 0 and 3 are filled, and series 3 with just 10 values, so the writer must pad
        // it to 144 with zeros, and the untouched series come back as 144 zeros.
        chart.Series[0] = QVector<double>(144, 1.0);
        chart.Series[3] = QVector<double>(10, 2.0);
        const TOneDayChartFile back = ReadOneDayChart(WriteOneDayChart(chart));
        QCOMPARE(back.Series[3].size(), 144);
        QCOMPARE(back.Series[3][9], 2.0);
        QCOMPARE(back.Series[3][10], 0.0);
        QCOMPARE(back.Series[1], QVector<double>(144, 0.0));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("oneDay");
        QTest::addColumn<QString>("message");
        QByteArray wrongSig = VtrlFile(1, 0, 0);
        // Only the last signature byte changes, giving VTRX, which the reader must still refuse.
        wrongSig[3] = 'X';
        QTest::newRow("vtrl signature") << wrongSig << false << "Invalid VTRL file (wrong signature)";
        QTest::newRow("vtrl version 2") << VtrlFile(2, 0, 0) << false << "Unsupported VTRL file version";
        // Codes 3 and 7 are accepted in chartDataLayout, while 8 and -1 fail the series-code check
        // with the same message.
        QTest::newRow("vtrl code 8") << VtrlFile(1, 0, 8) << false << "Invalid VTRL file (wrong series code)";
        QTest::newRow("vtrl code -1") << VtrlFile(1, -1, 0) << false << "Invalid VTRL file (wrong series code)";
        // 1520 bytes is one short of a full file, so the last cell cannot be read, and empty input
        // fails the same way rather than with a signature error.
        QTest::newRow("vtrl truncated") << VtrlFile(1, 0, 1).left(1520) << false << "Stream read error";
        QTest::newRow("vtrl empty") << QByteArray() << false << "Stream read error";
        // A VTRL file given to the one-day reader fails on its signature. One-day messages end
        // with a period and VTRL messages do not.
        QTest::newRow("vtday signature") << VtrlFile(1, 0, 0) << true
                                         << "Invalid One-Day-Chart file (wrong signature).";
        QTest::newRow("vtday version 0") << VtdayFile(0, 1, 144) << true
                                         << "Unsupported One-Day-Chart file version.";
        QTest::newRow("vtday weekday 0") << VtdayFile(1, 0, 144) << true
                                         << "Invalid One-Day-Chart file (wrong weekday).";
        QTest::newRow("vtday weekday 8") << VtdayFile(1, 8, 144) << true
                                         << "Invalid One-Day-Chart file (wrong weekday).";
        // The point count must be exactly 144, so one fewer is refused, and so is -1.
        QTest::newRow("vtday 143 points") << VtdayFile(1, 7, 143) << true
                                          << "Invalid One-Day-Chart file (wrong point count).";
        QTest::newRow("vtday negative count") << VtdayFile(1, 7, -1) << true
                                              << "Invalid One-Day-Chart file (wrong point count).";
        // 5792 is one byte short of 5793, which cuts the last double.
        QTest::newRow("vtday truncated") << VtdayFile(1, 7, 144).left(5792) << true << "Stream read error";
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, oneDay);
        QFETCH(QString, message);
        QCOMPARE(ReadError(bytes, oneDay), message);
    }

    void filesRoundTrip()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TChartDataFile data = ReadChartData(VtrlFile(1, 2, 2));
        // One cell is changed after decoding, so the comparison after loading checks what was
        // saved and not only the generated pattern.
        data.Days[5][2] = -7;
        const QString dataPath = dir.filePath("ChartData_2026.vtrl");
        SaveChartDataToFile(dataPath, data);
        QCOMPARE(QFileInfo(dataPath).size(), qint64(1521));
        QCOMPARE(LoadChartDataFromFile(dataPath), data);

        const TOneDayChartFile chart = ReadOneDayChart(VtdayFile(1, 6, 144));
        const QString dayPath = dir.filePath("OneDay_2025_Day6.vtday");
        Save_OneDay_Chart_ToFile(dayPath, chart);
        QCOMPARE(QFileInfo(dayPath).size(), qint64(5793));
        QCOMPARE(Load_OneDay_Chart_FromFile(dayPath), chart);

        // A missing file and a save into a folder that does not exist both surface as CodecError,
        // not as a return value.
        QVERIFY_THROWS_EXCEPTION(CodecError, LoadChartDataFromFile(dir.filePath("missing.vtrl")));
        QVERIFY_THROWS_EXCEPTION(CodecError,
                                 SaveChartDataToFile(dir.filePath("no/such/folder/x.vtrl"), data));
    }

    void names_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        // Only a trailing .vtrl, in any letter case, counts as the extension, and a dot elsewhere
        // in the name or in a folder still gets .vtrl appended.
        QTest::newRow("no extension") << "/tmp/charts/mine" << "/tmp/charts/mine.vtrl";
        // The load dialog lists only the extension: any other ending is a part of the name.
        QTest::newRow("another ending") << "/tmp/charts/mine.bin" << "/tmp/charts/mine.bin.vtrl";
        QTest::newRow("a dot in the name") << "/tmp/charts/Wykres 14.12" << "/tmp/charts/Wykres 14.12.vtrl";
        QTest::newRow("vtrl kept") << "/tmp/charts/mine.vtrl" << "/tmp/charts/mine.vtrl";
        QTest::newRow("VTRL kept") << "/tmp/charts/MINE.VTRL" << "/tmp/charts/MINE.VTRL";
        QTest::newRow("the letters without their dot") << "/tmp/charts/minevtrl" << "/tmp/charts/minevtrl.vtrl";
        QTest::newRow("dot in folder") << "/tmp/a.b/mine" << "/tmp/a.b/mine.vtrl";
    }
    void names()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(WithDefaultExtension(chosen, "vtrl"), saved);
        // The proposed names do not depend on the row data: the year for chart data, and the ISO
        // date for one-day charts.
        QCOMPARE(ProposedChartDataName(2026), QStringLiteral("ChartData_2026.vtrl"));
        QCOMPARE(ProposedOneDayName(QDate(2026, 7, 14)), QStringLiteral("OneDay_2026-07-14.vtday"));
    }
};

// No application object is created, since these tests use only byte arrays, files and strings.
QTEST_APPLESS_MAIN(TestChartFiles)
#include "tst_ChartFiles.moc"
