// ctest-labels: unit
#include "common/NumFmt.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace vantorel;

class TestNumFmt : public QObject {
    Q_OBJECT
private slots:
    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // The rows expect a comma as decimal separator and rounding half to even: 2.5 gives 2, 3.5
        // gives 4, and -2.5 gives -2.
        QTest::newRow("comma separator") << 3.5 << 2 << "3,50";
        QTest::newRow("whole") << 12.0 << 0 << "12";
        QTest::newRow("half to even down") << 2.5 << 0 << "2";
        QTest::newRow("half to even up") << 3.5 << 0 << "4";
        QTest::newRow("negative half") << -2.5 << 0 << "-2";
        // -0.04 rounds to a negative zero at one decimal. The row expects the sign dropped, giving
        // "0,0" rather than "-0,0".
        QTest::newRow("no minus zero") << -0.04 << 1 << "0,0";
        QTest::newRow("one decimal") << 57.6 << 1 << "57,6";
        QTest::newRow("percent") << 55.5 << 1 << "55,5";
    }
    void format()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(NumFmt::Format(value, decimals), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // Parse accepts either comma or dot, one leading sign, blanks around the number and a
        // missing integer part (",5" is 0.5). It refuses a second separator, mixed separators,
        // exponents, letters, grouping blanks and input without digits.
        QTest::newRow("comma") << "3,65" << true << 3.65;
        QTest::newRow("dot typed") << "3.65" << true << 3.65;
        QTest::newRow("sign") << "-12,5" << true << -12.5;
        QTest::newRow("plus") << "+7" << true << 7.0;
        QTest::newRow("blanks around") << " 4,2 " << true << 4.2;
        QTest::newRow("leading separator") << ",5" << true << 0.5;
        QTest::newRow("two separators") << "1,2,3" << false << 0.0;
        QTest::newRow("mixed separators") << "1.2,3" << false << 0.0;
        QTest::newRow("exponent") << "1e3" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("separator only") << "," << false << 0.0;
        QTest::newRow("thousands blank") << "1 000" << false << 0.0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto parsed = NumFmt::Parse(text);
        QCOMPARE(parsed.has_value(), ok);
        // The value is compared only when parsing is expected to succeed, because a failed parse
        // has no value to read.
        if (ok) QCOMPARE(*parsed, value);
    }

    void parseInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        // ParseInt takes an optional sign and decimal digits only. A trailing letter, a decimal
        // separator or a 0x prefix makes it return an empty optional.
        QTest::newRow("plain") << "80" << true << qint64(80);
        QTest::newRow("negative") << "-200" << true << qint64(-200);
        QTest::newRow("trailing letter") << "80a" << false << qint64(0);
        QTest::newRow("decimal") << "8,0" << false << qint64(0);
        QTest::newRow("hex") << "0x1F" << false << qint64(0);
    }
    void parseInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto parsed = NumFmt::ParseInt(text);
        QCOMPARE(parsed.has_value(), ok);
        if (ok) QCOMPARE(*parsed, value);
    }

    void scaled_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("factor");
        QTest::addColumn<qint64>("expected");
        // Scaled multiplies by factor and rounds to a whole qint64. 3.65 is not exact in binary,
        // yet 3.65 × 1000 still gives 3650.
        QTest::newRow("3,65 V in mV") << 3.65 << 1000 << qint64(3650);
        QTest::newRow("57,6 V x10") << 57.6 << 10 << qint64(576);
        QTest::newRow("50,5 A x10") << 50.5 << 10 << qint64(505);
        // Rounding here is half to even too: 0.125 × 100 = 12.5 goes to the even 12, while 0.135 ×
        // 100 = 13.5 goes to the even 14.
        QTest::newRow("0,125 x100 half even") << 0.125 << 100 << qint64(12);
        QTest::newRow("0,135 x100 half even") << 0.135 << 100 << qint64(14);
        QTest::newRow("negative") << -1.5 << 100 << qint64(-150);
        // Results beyond the qint64 range stick at the nearest end of the range, and NaN gives 0
        // rather than an undefined conversion.
        QTest::newRow("beyond the range holds at its end") << 1e300 << 1 << std::numeric_limits<qint64>::max();
        QTest::newRow("beyond the range, negative") << -1e300 << 10 << std::numeric_limits<qint64>::min();
        QTest::newRow("not a number") << std::nan("") << 1 << qint64(0);
    }
    void scaled()
    {
        QFETCH(double, value);
        QFETCH(int, factor);
        QFETCH(qint64, expected);
        QCOMPARE(NumFmt::Scaled(value, factor), expected);
    }
};

// No application object is created, since the NumFmt calls need no event loop.
QTEST_APPLESS_MAIN(TestNumFmt)
#include "tst_NumFmt.moc"
