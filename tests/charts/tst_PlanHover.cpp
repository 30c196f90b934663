// ctest-labels: unit
#include "charts/PlanHover.h"

#include <QTest>

using namespace vantorel;

namespace {

// Points (h, price) and (h + 1, price); hour h costs 500 + h + 0,1.
QVector<QPointF> Prices()
{
    // Two points per hour give 48 entries in all, with hour h's pair at indices 2h and 2h+1; the
    // tests below trim or patch the vector by those indices.
    QVector<QPointF> points;
    for (int h = 0; h < 24; ++h) {
        // Hour 7, for example, costs 500 + 7 + 0.1 = 507.1, and hour 23 costs 523.1.
        points << QPointF(h, 500 + h + 0.1) << QPointF(h + 1, 500 + h + 0.1);
    }
    return points;
}

}  // namespace

class TestPlanHover : public QObject {
    Q_OBJECT
private slots:
    void labelHover_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // Each row gives a label's object name and code text, how many price points exist, and the
        // expected hover; the caption joins fields with " | ", and the hint puts a description
        // first with the hour line after a CRLF.
        QTest::newRow("KW at 14") << "AIPlanTodayCode14" << "KW" << 48 << true
                                  << "KW | 14:00–15:00 | 523,10 PLN/MWh"
                                  << "Wolne ładowanie z sieci\r\nGodzina znacznika: 14:00–15:00 | 523,10 PLN/MWh";
        // With 47 points only hour 23 loses its second point, yet hour 9's caption and hint carry
        // no price, so the price part is expected only for a full 48-point series.
        QTest::newRow("without prices") << "AIPlanTomorrowRow3Code09" << "SS" << 47 << true
                                        << "SS | 09:00–10:00"
                                        << "Szybka sprzedaż z baterii\r\nGodzina znacznika: 09:00–10:00";
        // Codes "NI" and "--" and an empty text give an inactive hover with empty caption and
        // hint, whatever the label name.
        QTest::newRow("NI") << "AIPlanTodayCode14" << "NI" << 48 << false << "" << "";
        QTest::newRow("--") << "AIPlanTodayRow2Code03" << "--" << 48 << false << "" << "";
        QTest::newRow("empty") << "AIPlanTodayCode03" << "" << 48 << false << "" << "";
    }
    void labelHover()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, points);
        QFETCH(bool, active);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QVector<QPointF> prices = Prices();
        prices.resize(points);
        // Index 28 is the first point of hour 14, moved from 514.1 to 523.1 while index 29 stays
        // at 514.1; the expected "523,10" therefore shows the price is read from point 2h.
        if (points == 48) prices[28].setY(523.1);
        const TPlanLabelHover h = PlanLabelHover(name, text, prices);
        QCOMPARE(h.Active, active);
        QCOMPARE(h.Caption, caption);
        QCOMPARE(h.Hint, hint);
        // The tomorrow flag is expected only for an active hover whose label name contains
        // "Tomorrow".
        QCOMPARE(h.Tomorrow, active && name.contains("Tomorrow"));
    }

    void hourFromAxis_data()
    {
        QTest::addColumn<double>("axis");
        QTest::addColumn<int>("hour");  // -1: none
        QTest::newRow("inside") << 14.7 << 14;
        // Axis values are floored to an hour, and 24.0 and 24.5 still map to hour 23; 25.0,
        // negative values and NaN give no hour.
        QTest::newRow("right edge") << 24.0 << 23;
        QTest::newRow("just past the edge") << 24.5 << 23;
        QTest::newRow("start") << 0.0 << 0;
        QTest::newRow("beyond") << 25.0 << -1;
        QTest::newRow("negative") << -1.2 << -1;
        QTest::newRow("not a number") << qQNaN() << -1;
    }
    void hourFromAxis()
    {
        QFETCH(double, axis);
        QFETCH(int, hour);
        QCOMPARE(PlanHourFromAxis(axis).value_or(-1), hour);
    }

    void chartCaption()
    {
        // The price is shown with a comma decimal and two decimals, and a non-empty extra text is
        // appended as a third field.
        QCOMPARE(PlanChartHoverCaption(23, Prices(), ""), QStringLiteral("23:00–24:00 | 523,10 PLN/MWh"));
        QCOMPARE(PlanChartHoverCaption(7, Prices(), "Rezerwa 40%"),
                 QStringLiteral("07:00–08:00 | 507,10 PLN/MWh | Rezerwa 40%"));
        // Keeping 46 points drops only hour 23's pair, yet hour 7 then gets an empty caption, so a
        // series shorter than 48 points gives no caption at all.
        QCOMPARE(PlanChartHoverCaption(7, Prices().mid(0, 46), ""), QString());
    }

    void namesAndMarks()
    {
        // Names pad the hour to two digits; the today name for row 1 has no row part, while
        // tomorrow's rows 2 and 3 carry "RowN".
        QCOMPARE(PlanCodeLabelName(false, 1, 5), QStringLiteral("AIPlanTodayCode05"));
        QCOMPARE(PlanCodeLabelName(true, 2, 23), QStringLiteral("AIPlanTomorrowRow2Code23"));
        QCOMPARE(PlanCodeLabelName(true, 3, 0), QStringLiteral("AIPlanTomorrowRow3Code00"));
        QVERIFY(IsHighlightedPlanCode("KW"));
        QVERIFY(!IsHighlightedPlanCode("NI"));
        QVERIFY(!IsHighlightedPlanCode("--"));
        QVERIFY(!IsHighlightedPlanCode(""));
        // The line spans hour 3 from x 3 to 4 at its price of 503.1; an empty series gives no
        // line.
        QCOMPARE(PlanHoverPriceLine(3, Prices()), std::optional<QLineF>(QLineF(3, 503.1, 4, 503.1)));
        QVERIFY(!PlanHoverPriceLine(3, {}));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestPlanHover)
#include "tst_PlanHover.moc"
