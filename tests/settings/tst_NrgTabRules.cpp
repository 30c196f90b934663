// ctest-labels: unit
#include "charts/PriceRow.h"
#include "settings/NrgTabRules.h"

#include <QTest>
#include <QTimeZone>

using namespace vantorel;

namespace {

// 24 hourly values h*10 + 100 (100, 110, .. 330), with "," and "." marks mixed.
QString Hourly(int count, int base = 100)
{
    QStringList parts;
    for (int h = 0; h < count; ++h) parts << QString::number(base + 10 * h) + (h % 2 ? ",0" : ".25");
    return parts.join(QLatin1Char('R'));
}

double HourValue(int h, int base = 100)
{
    return base + 10 * h + (h % 2 ? 0.0 : 0.25);
}

QString PriceText(double perMWh)
{
    return QString::number(perMWh / 1000.0, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" zł/kWh");
}

}  // namespace

class TestNrgTabRules : public QObject {
    Q_OBJECT
private slots:
    void marketPrice_data()
    {
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("eprice");
        QTest::addColumn<QString>("fixing1");
        QTest::addColumn<QString>("fixing2");
        QTest::addColumn<QString>("average");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("colour");  // -1: the label keeps its colour
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("log");

        const QString f1 = Hourly(24), f2 = Hourly(24, 500), avg = Hourly(24, 20);
        QTest::newRow("RCE part") << int(prLoaded) << "452,30_448.10" << f1 << f2 << avg << 1 << 7 << PriceText(452.3)
                                  << qint64(PriceHighColour) << int(prLoaded) << "";
        QTest::newRow("Fixing I hour value") << int(prLoaded) << "452.3_448.1" << f1 << f2 << avg << 2 << 7
                                             << PriceText(HourValue(7)) << qint64(PriceHighColour) << int(prLoaded) << "";
        QTest::newRow("Fixing II hour value") << int(prLoaded) << "452.3_448.1" << f1 << f2 << avg << 3 << 13
                                              << PriceText(HourValue(13, 500)) << qint64(PriceHighColour) << int(prLoaded) << "";
        QTest::newRow("Pstryk Fixing I + 80") << int(prLoaded) << "452.3_448.1" << f1 << f2 << avg << 4 << 0
                                              << PriceText(HourValue(0) + 80) << qint64(PriceHighColour) << int(prLoaded) << "";
        QTest::newRow("none checked: average, orange") << int(prLoaded) << "452.3_448.1" << f1 << f2 << avg << 0 << 5
                                                       << PriceText(HourValue(5, 20)) << qint64(PriceLowColour)
                                                       << int(prLoaded) << "";
        QTest::newRow("23 values: fallback part") << int(prLoaded) << "452.3_48,6" << Hourly(23) << f2 << avg << 2 << 7
                                                  << PriceText(48.6) << qint64(PriceLowColour) << int(prLoaded) << "";
        QTest::newRow("Pstryk, 23 values: fallback + 80") << int(prLoaded) << "452.3_-100" << Hourly(23) << f2 << avg << 4
                                                          << 7 << PriceText(-20) << qint64(PriceNegativeColour)
                                                          << int(prLoaded) << "";
        QTest::newRow("zero is red") << int(prLoaded) << "0_0" << f1 << f2 << avg << 1 << 7 << PriceText(0)
                                     << qint64(PriceNegativeColour) << int(prLoaded) << "";
        QTest::newRow("no _") << int(prLoaded) << "452.3" << f1 << f2 << avg << 2 << 7 << "--" << qint64(-1)
                              << int(prNoData) << "invalid Eprice format";
        QTest::newRow("no row") << int(prNoData) << "" << "" << "" << "" << 2 << 7 << "--" << qint64(-1) << int(prNoData)
                                << "";
        QTest::newRow("read failed") << int(prFailed) << "" << "" << "" << "" << 1 << 7 << "--" << qint64(-1)
                                     << int(prFailed) << "";
    }
    void marketPrice()
    {
        QFETCH(int, read);
        QFETCH(QString, eprice);
        QFETCH(QString, fixing1);
        QFETCH(QString, fixing2);
        QFETCH(QString, average);
        QFETCH(int, source);
        QFETCH(int, hour);
        QFETCH(QString, text);
        QFETCH(qint64, colour);
        QFETCH(int, result);
        QFETCH(QString, log);
        TPriceRow row;
        row.EPrice = eprice;
        row.Fixing1 = fixing1;
        row.Fixing2 = fixing2;
        row.Average = average;
        const TMarketPriceView v = MarketPriceView(TPriceReadResult(read), row, source, hour);
        QCOMPARE(v.text, text);
        QCOMPARE(v.colour.has_value(), colour >= 0);
        if (colour >= 0) QCOMPARE(qint64(*v.colour), colour);
        QCOMPARE(int(v.result), result);
        QCOMPARE(v.logLine, log);
    }

    void marketHour_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("index");
        const QTimeZone warsaw(QByteArrayLiteral("Europe/Warsaw"));
        QTest::newRow("ordinary day 05:30") << QDateTime(QDate(2026, 6, 15), QTime(5, 30), warsaw) << 5;
        QTest::newRow("ordinary day 23:59") << QDateTime(QDate(2026, 6, 15), QTime(23, 59), warsaw) << 23;
        QTest::newRow("midnight") << QDateTime(QDate(2026, 6, 15), QTime(0, 0), warsaw) << 0;
        // 25 October 2026: the clock goes back from 03:00 to 02:00.
        QTest::newRow("autumn day 05:30") << QDateTime(QDate(2026, 10, 25), QTime(5, 30), warsaw) << 6;
        QTest::newRow("autumn day 23:30") << QDateTime(QDate(2026, 10, 25), QTime(23, 30), warsaw) << 24;
        // 29 March 2026: from 02:00 straight to 03:00.
        QTest::newRow("spring day 05:30") << QDateTime(QDate(2026, 3, 29), QTime(5, 30), warsaw) << 4;
        QTest::newRow("same instant given in UTC")
            << QDateTime(QDate(2026, 6, 15), QTime(3, 30), QTimeZone::utc()) << 5;
    }
    void marketHour()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, index);
        QCOMPARE(MarketHourIndex(now), index);
    }

    void autumnDayReadsTheHourElapsed()
    {
        // 25 values on the autumn day: at 05:30 the seventh value is the price.
        TPriceRow row;
        row.EPrice = QStringLiteral("1_2");
        row.Fixing1 = Hourly(25);
        const QDateTime now(QDate(2026, 10, 25), QTime(5, 30), QTimeZone(QByteArrayLiteral("Europe/Warsaw")));
        QCOMPARE(MarketPriceView(prLoaded, row, 2, MarketHourIndex(now)).text, PriceText(HourValue(6)));
    }

    void out010Enabling_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("limitPairs");
        QTest::addColumn<bool>("gridPair");
        QTest::addColumn<bool>("clear");
        QTest::newRow("Inverter") << 0 << false << false << true;
        QTest::newRow("Energy Meter LF") << 2 << false << false << true;
        QTest::newRow("Sunlight Sensor") << 3 << true << false << false;
        QTest::newRow("Energy Meter DTSU") << 4 << false << false << true;
    }
    void out010Enabling()
    {
        QFETCH(int, item);
        const TOut010Enabling e = Out010EnablingFor(item);
        QTEST(e.limitPairs, "limitPairs");
        QTEST(e.gridPair, "gridPair");
        QTEST(e.clearChecks, "clear");
    }

    void smallRules()
    {
        QCOMPARE(LimitSsvMin(50), 100);
        QCOMPARE(LimitSsvMin(2900), 2800);
        QCOMPARE(LimitSsvMin(1500), 1500);
        QCOMPARE(SsvMinText(100), QStringLiteral("SSV Min: 100"));
        QCOMPARE(ToggledDirection(">"), QStringLiteral("<"));
        QCOMPARE(ToggledDirection("<"), QStringLiteral(">"));
        QCOMPARE(ToggledDirection("="), QStringLiteral("="));
    }
};

QTEST_GUILESS_MAIN(TestNrgTabRules)
#include "tst_NrgTabRules.moc"
