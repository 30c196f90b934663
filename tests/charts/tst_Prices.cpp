// ctest-labels: unit
#include "charts/Prices.h"
#include "charts/PriceRow.h"

#include <QTest>

using namespace vantorel;

// QTest columns need a registered metatype, hence the declaration for QVector<double>.
Q_DECLARE_METATYPE(QVector<double>)

namespace {

// n hourly values "base", "base+1", ... separated by "R".
QString Hourly(int n, int base)
{
    QStringList parts;
    // For example, Hourly(24, 100) yields 100.5 up to 123.5.
    for (int h = 0; h < n; ++h) parts << QString::number(base + h) + ".5";
    return parts.join('R');
}

}  // namespace

class TestPrices : public QObject {
    Q_OBJECT
private slots:
    void localeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // When both marks appear, the later one is the decimal mark and the earlier one a
        // thousands separator; a lone comma or dot is the decimal mark.
        QTest::newRow("comma thousands") << "1,234.5" << 1234.5;
        QTest::newRow("dot thousands") << "1.234,5" << 1234.5;
        QTest::newRow("dot decimal") << "412.5" << 412.5;
        QTest::newRow("comma decimal") << "398,25" << 398.25;
        // Ordinary and no-break spaces are trimmed only at the ends; a space inside the number,
        // like two commas, makes the text unparsable and gives 0.
        QTest::newRow("no-break spaces trimmed") << QString(QChar(0xA0)) + " 12,5 " + QChar(0xA0) << 12.5;
        QTest::newRow("negative") << "-3.5" << -3.5;
        QTest::newRow("no digits") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("inner space") << "1 234,5" << 0.0;
        QTest::newRow("two commas") << "1,234,5" << 0.0;
    }
    void localeNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(ParseLocaleNumber(text), value);
    }

    void hourlyList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<double>>("values");
        // Values are split on upper-case 'R', and spaces inside a value, no-break ones included,
        // are dropped, so "1 234,5" reads as 1234.5 here while ParseLocaleNumber rejects it.
        QTest::newRow("mixed marks") << "412.5R398,25R1 234,5" << QVector<double>{412.5, 398.25, 1234.5};
        QTest::newRow("no-break space in value") << QString("1") + QChar(0xA0) + "234,5R7"
                                                 << QVector<double>{1234.5, 7};
        // Here "1,234.5" gives 0, although ParseLocaleNumber reads the same text as 1234.5.
        QTest::newRow("comma then dot is two commas") << "1,234.5" << QVector<double>{0};
        QTest::newRow("empty") << "" << QVector<double>{};
        // Each separator keeps its slot: an unreadable value or a trailing empty one counts as 0,
        // and empty text gives no values.
        QTest::newRow("bad value still counts") << "5RxR6" << QVector<double>{5, 0, 6};
        QTest::newRow("trailing separator") << "5R" << QVector<double>{5, 0};
        QTest::newRow("lower-case r does not split") << "5r6" << QVector<double>{0};
    }
    void hourlyList()
    {
        QFETCH(QString, text);
        QFETCH(QVector<double>, values);
        QCOMPARE(ParseHourlyList(text), values);
    }

    void selection_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("fixing1");
        QTest::addColumn<QString>("fixing2");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("hour0");
        QTest::addColumn<double>("hour23");
        const QString avg = Hourly(24, 100), f1 = Hourly(24, 200), f2 = Hourly(24, 300);
        QTest::newRow("never chosen: average") << 0 << avg << f1 << f2 << true << 100.5 << 123.5;
        QTest::newRow("RCE: fixing I") << 1 << avg << f1 << f2 << true << 200.5 << 223.5;
        QTest::newRow("fixing I") << 2 << avg << f1 << f2 << true << 200.5 << 223.5;
        QTest::newRow("fixing II") << 3 << avg << f1 << f2 << true << 300.5 << 323.5;
        QTest::newRow("Pstryk: fixing I + 80") << 4 << avg << f1 << f2 << true << 280.5 << 303.5;
        QTest::newRow("unknown source: average") << 7 << avg << f1 << f2 << true << 100.5 << 123.5;
        // A chosen row with fewer than 24 values falls back to the average, and the +80 of source
        // 4 still applies, as in 100.5 + 80 = 180.5.
        QTest::newRow("fixing II of 23: average")
            << 3 << avg << f1 << Hourly(23, 300) << true << 100.5 << 123.5;
        QTest::newRow("Pstryk fallback still + 80")
            << 4 << avg << "" << f2 << true << 180.5 << 203.5;
        // Values beyond the 24th are ignored.
        QTest::newRow("25 values: first 24") << 0 << Hourly(25, 100) << f1 << f2 << true << 100.5 << 123.5;
        // When neither the chosen row nor the average has 24 values, no prices are returned.
        QTest::newRow("both incomplete") << 2 << Hourly(23, 100) << Hourly(23, 200) << f2 << false
                                         << 0.0 << 0.0;
        QTest::newRow("empty row") << 0 << "" << "" << "" << false << 0.0 << 0.0;
    }
    void selection()
    {
        QFETCH(int, source);
        QFETCH(QString, average);
        QFETCH(QString, fixing1);
        QFETCH(QString, fixing2);
        QFETCH(bool, found);
        QFETCH(double, hour0);
        QFETCH(double, hour23);
        TPriceRow row;
        row.Average = average;
        row.Fixing1 = fixing1;
        row.Fixing2 = fixing2;
        const auto prices = SelectHourlyPrices(row, source);
        QCOMPARE(prices.has_value(), found);
        if (found) {
            QCOMPARE((*prices)[0], hour0);
            QCOMPARE((*prices)[23], hour23);
        }
    }

    void steps()
    {
        THourlyPrices prices{};
        prices[0] = 10;
        prices[23] = 99;
        // Each of the 24 hours gives two points 6 x-units apart, so the axis runs from 0 to 144
        // and hour 23 spans 138 to 144.
        const QVector<QPointF> points = PriceStepPoints(prices);
        QCOMPARE(points.size(), 48);
        QCOMPARE(points[0], QPointF(0, 10));
        QCOMPARE(points[1], QPointF(6, 10));
        QCOMPARE(points[46], QPointF(138, 99));
        QCOMPARE(points[47], QPointF(144, 99));
        // The date is formatted as year-month-day joined by dashes.
        QCOMPARE(PricesLoadedText(QDate(2026, 6, 5)), QStringLiteral("RDN - Załadowano z vt_price dla daty 2026-06-05"));
    }
};

QTEST_APPLESS_MAIN(TestPrices)
#include "tst_Prices.moc"
