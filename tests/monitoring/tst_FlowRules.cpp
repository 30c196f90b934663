// ctest-labels: unit
#include "monitoring/FlowRules.h"

#include <QTest>

using namespace vantorel;

// Registers the enum with the meta-type system so it can serve as a column type in the data-driven
// dots test.
Q_DECLARE_METATYPE(TFlowShape)

namespace {

// Meter expiry is checked against this fixed instant instead of the wall clock.
const QDateTime kNow(QDate(2026, 5, 4), QTime(12, 0, 0));

// Builds a valid reading with only the powers and battery values set. Grid voltages, meter source
// and meter time stay at their defaults.
TBMSData Reading(int pv, int out, float batVolts, float batAmps)
{
    TBMSData r;
    r.IsValid = true;
    r.PVPowerTotal = pv;
    r.OutputPowerTotal = out;
    r.BatteryVoltage = batVolts;
    r.BatteryCurrent = batAmps;
    return r;
}

}  // namespace

class TestFlowRules : public QObject {
    Q_OBJECT
private slots:
    void powersWithoutMeter()
    {
        // 52,0 V x -10,5 A = -546 W; the grid takes what is left: 3000 - 1200 - (-546).
        const TFlowPowers p = GetFlowPowers(Reading(3000, 1200, 52.0f, -10.5f), kNow);
        QCOMPARE(p.pv, 3000);
        QCOMPARE(p.out, 1200);
        // Battery power is volts times amperes and keeps the sign of the current.
        QCOMPARE(p.bat, -546);
        QCOMPARE(p.grid, 2346);
    }

    void powersWithMeter_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("validForSeconds");
        QTest::addColumn<int>("grid");
        // With source 2 or 4, a valid meter value and an expiry after now, the grid takes the
        // reading's total output power, -800. The output becomes the phase sum, 400+300+200=900.
        QTest::newRow("meter 2 fresh") << 2 << true << 30 << -800;
        QTest::newRow("meter 4 fresh") << 4 << true << 1 << -800;
        // An expiry equal to now is already stale, as is an invalid meter value, and the grid then
        // shows 0.
        QTest::newRow("meter expired") << 2 << true << 0 << 0;
        QTest::newRow("meter value invalid") << 2 << false << 30 << 0;
    }
    void powersWithMeter()
    {
        QFETCH(int, source);
        QFETCH(bool, valid);
        QFETCH(int, validForSeconds);
        QFETCH(int, grid);
        TBMSData r = Reading(500, -800, 0, 0);  // the total holds the meter's power
        r.OutputPowerL1 = 400;
        r.OutputPowerL2 = 300;
        r.OutputPowerL3 = 200;
        r.NRGDataFrom = source;
        r.MeterPowerValid = valid;
        r.MeterValidUntil = kNow.addSecs(validForSeconds);
        const TFlowPowers p = GetFlowPowers(r, kNow);
        QCOMPARE(p.out, 900);
        QCOMPARE(p.grid, grid);
    }

    void meterWithoutTimeIsStale()
    {
        TBMSData r = Reading(0, 700, 0, 0);
        r.NRGDataFrom = 2;
        r.MeterPowerValid = true;
        // An expiry never set counts as stale, so the grid stays 0 even though the meter value is
        // marked valid.
        QCOMPARE(GetFlowPowers(r, kNow).grid, 0);
    }

    void step_data()
    {
        QTest::addColumn<int>("power");
        QTest::addColumn<float>("step");
        // Up to 200 W either way the step is 0.2, and from 3000 W it is 1.5. Between, it rises
        // linearly with magnitude: 1600 W is 1400/2800 of the way, so 0.2+0.5*1.3=0.85.
        QTest::newRow("0") << 0 << 0.2f;
        QTest::newRow("200") << 200 << 0.2f;
        QTest::newRow("-200") << -200 << 0.2f;
        QTest::newRow("201") << 201 << 0.2f + 1.0f / 2800.0f * 1.3f;
        QTest::newRow("1600 half way") << 1600 << 0.85f;
        QTest::newRow("2999") << 2999 << 0.2f + 2799.0f / 2800.0f * 1.3f;
        QTest::newRow("3000") << 3000 << 1.5f;
        QTest::newRow("-3000") << -3000 << 1.5f;
        QTest::newRow("20000") << 20000 << 1.5f;
    }
    void step()
    {
        QFETCH(int, power);
        QFETCH(float, step);
        QCOMPARE(GetFlowStep(power), step);
    }

    void thresholds_data()
    {
        QTest::addColumn<int>("pv");
        QTest::addColumn<int>("out");
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("bat");
        QTest::addColumn<bool>("pvOn");
        QTest::addColumn<bool>("outOn");
        QTest::addColumn<bool>("gridOn");
        QTest::addColumn<bool>("gridReversed");
        QTest::addColumn<bool>("batOn");
        QTest::addColumn<bool>("batReversed");
        // The first row sits on every edge. PV flows above 0, the output from 20 W, the grid above
        // 200 or below -100, and the battery beyond 25 W either way.
        QTest::newRow("all at the edge, idle") << 0 << 19 << 200 << 25 << false << false << false << false << false << false;
        QTest::newRow("grid 150 idle") << 1 << 20 << 150 << -25 << true << true << false << false << false << false;
        QTest::newRow("grid -100 idle") << 1 << 20 << -100 << 0 << true << true << false << false << false << false;
        // Grid power above 200 runs forward and below -100 reverses. For the battery, positive
        // power reverses and negative power runs forward.
        QTest::newRow("just past") << 1 << 20 << 201 << 26 << true << true << true << false << true << true;
        QTest::newRow("import, discharge") << 1 << 20 << -101 << -26 << true << true << true << true << true << false;
    }
    void thresholds()
    {
        QFETCH(int, pv);
        QFETCH(int, out);
        QFETCH(int, grid);
        QFETCH(int, bat);
        QFETCH(bool, pvOn);
        QFETCH(bool, outOn);
        QFETCH(bool, gridOn);
        QFETCH(bool, gridReversed);
        QFETCH(bool, batOn);
        QFETCH(bool, batReversed);
        const TFlowPowers p{pv, out, grid, bat};
        QCOMPARE(PVLineState(p, 0).active, pvOn);
        QCOMPARE(OutLineState(p, 0).active, outOn);
        QCOMPARE(GridLineState(p, true, 0).active, gridOn);
        QCOMPARE(GridLineState(p, true, 0).reverse, gridReversed);
        QCOMPARE(BatLineState(p, 0).active, batOn);
        QCOMPARE(BatLineState(p, 0).reverse, batReversed);

        // The tick moves exactly the lines that flow; the output line always moves.
        TFlowOffsets o{10, 10, 10, 10};
        AdvanceFlowOffsets(o, p);
        // A line that does not flow is reset to offset 0 instead of keeping its 10.
        QCOMPARE(o.pv, pvOn ? 10 + GetFlowStep(pv) : 0.0f);
        QCOMPARE(o.out, 10 + GetFlowStep(out));
        QCOMPARE(o.grid, gridOn ? 10 + GetFlowStep(grid) : 0.0f);
        QCOMPARE(o.bat, batOn ? 10 + GetFlowStep(bat) : 0.0f);
    }

    // A grid without voltage and without a meter is not counted: idle, at phase 0.
    void gridNotCounted()
    {
        TBMSData r = Reading(1000, 500, 0, 0);  // grid power 500
        r.GridVoltageL1 = 0;
        QVERIFY(!IsGridCounted(r, 1));
        // With the grid not counted, its line is idle and its offset returns to 0, even though 500
        // W pass: 1000 W of PV less 500 W of output.
        const TFlowLineState s = GridLineState(GetFlowPowers(r, kNow), false, 33.0f);
        QVERIFY(!s.active);
        QCOMPARE(s.offset, 0.0f);
        // Source 4 makes the grid counted even with no voltage on L1.
        r.NRGDataFrom = 4;
        QVERIFY(IsGridCounted(r, 1));
    }

    void gridPresence_data()
    {
        QTest::addColumn<int>("phases");
        QTest::addColumn<float>("l1");
        QTest::addColumn<float>("l2");
        QTest::addColumn<float>("l3");
        QTest::addColumn<bool>("present");
        // Each phase in use needs at least 150 V. One phase checks only L1, so 149.9 V fails even
        // though L2 and L3 carry 230 V, and a phase count of 0 is handled like one phase.
        QTest::newRow("one phase 150") << 1 << 150.0f << 0.0f << 0.0f << true;
        QTest::newRow("one phase 149,9") << 1 << 149.9f << 230.0f << 230.0f << false;
        QTest::newRow("phase count unknown") << 0 << 230.0f << 0.0f << 0.0f << true;
        QTest::newRow("three phases all up") << 3 << 150.0f << 150.0f << 150.0f << true;
        QTest::newRow("three phases, L3 down") << 3 << 230.0f << 230.0f << 149.0f << false;
    }
    void gridPresence()
    {
        QFETCH(int, phases);
        QFETCH(float, l1);
        QFETCH(float, l2);
        QFETCH(float, l3);
        QFETCH(bool, present);
        TBMSData r;
        r.GridVoltageL1 = l1;
        r.GridVoltageL2 = l2;
        r.GridVoltageL3 = l3;
        QCOMPARE(IsGridPresent(r, phases), present);
        // With no meter source set, whether the grid counts comes down to its presence.
        QCOMPARE(IsGridCounted(r, phases), present);
    }

    void wrapAt75()
    {
        TFlowOffsets o{74.5f, 74.5f, 74.5f, 74.5f};
        AdvanceFlowOffsets(o, TFlowPowers{3000, 3000, 3000, 3000});
        // 74.5 plus the 1.5 step of 3000 W is 76, which wraps modulo 75 to 1. In the same way 160
        // wraps twice, to 10.
        QCOMPARE(o.pv, 1.0f);
        QCOMPARE(o.out, 1.0f);
        QCOMPARE(o.grid, 1.0f);
        QCOMPARE(o.bat, 1.0f);
        QCOMPARE(WrapFlowOffset(75.0f), 0.0f);
        QCOMPARE(WrapFlowOffset(160.0f), 10.0f);
    }

    // At 3000 W a line runs its full length in 50 ticks: one second.
    void fullCycleInOneSecond()
    {
        TFlowOffsets o;
        float before = 0;
        int wraps = 0;
        // 50 steps of 1.5 add up to 75, one full length. The end check allows for float rounding
        // on either side of the wrap point.
        for (int tick = 0; tick < 50; ++tick) {
            AdvanceFlowOffsets(o, TFlowPowers{3000, 3000, 3000, 3000});
            if (o.out < before) ++wraps;
            before = o.out;
        }
        QCOMPARE(wraps, 1);
        QVERIFY(o.out < 0.001f || o.out > 74.999f);
    }

    void dots_data()
    {
        QTest::addColumn<TFlowShape>("shape");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<float>("p");
        QTest::addColumn<QPointF>("point");
        // Origins as on the boxes: curve (0, 8), horizontal (0, 35), vertical (10, 45).
        QTest::newRow("curve start") << TFlowShape::CurveDown << false << 0.0f << QPointF(0, 8);
        // The curve runs right along y 8 to x 25 and bends down to (35, 18) by p 40. It then runs
        // down x 35 and, from p 50, bends again toward its end at (54, 38).
        QTest::newRow("curve first bend in") << TFlowShape::CurveDown << false << 25.0f << QPointF(25, 8);
        QTest::newRow("curve first bend out") << TFlowShape::CurveDown << false << 39.9999f << QPointF(35, 18);
        QTest::newRow("curve down") << TFlowShape::CurveDown << false << 45.0f << QPointF(35, 23);
        QTest::newRow("curve second bend in") << TFlowShape::CurveDown << false << 50.0f << QPointF(35, 28);
        QTest::newRow("curve end") << TFlowShape::CurveDown << false << 74.0f << QPointF(54, 38);
        QTest::newRow("horizontal") << TFlowShape::Horizontal << false << 30.0f << QPointF(30, 35);
        // The vertical line rises from y 45 one unit per unit of p. Reversed, the dot at p 30
        // stands at y 0, where the forward dot is at p 45.
        QTest::newRow("vertical up") << TFlowShape::Vertical << false << 30.0f << QPointF(10, 15);
        QTest::newRow("vertical down") << TFlowShape::Vertical << true << 30.0f << QPointF(10, 0);
    }
    void dots()
    {
        QFETCH(TFlowShape, shape);
        QFETCH(bool, reverse);
        QFETCH(float, p);
        QFETCH(QPointF, point);
        // Each shape is reached through the style that uses it: PV for the curve, output for the
        // horizontal line, grid for the vertical one.
        const TFlowLineStyle style = shape == TFlowShape::CurveDown    ? FlowPVStyle
                                     : shape == TFlowShape::Horizontal ? FlowOutStyle
                                                                       : FlowGridStyle;
        const QPointF got = FlowDotPoint(style, reverse, p);
        // Points are compared within 0.01 since the bends are computed in floating point, and a
        // failure prints the point obtained.
        QVERIFY2(qAbs(got.x() - point.x()) < 0.01 && qAbs(got.y() - point.y()) < 0.01,
                 qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
    }

    void dotPositionsWrap()
    {
        // Each dot index adds 15 to the base position, modulo 75. Index 4 from 10 gives 70, and
        // index 1 from 70 gives 85, which wraps to 10.
        QCOMPARE(FlowDotPosition(10, 0), 10.0f);
        QCOMPARE(FlowDotPosition(10, 4), 70.0f);
        QCOMPARE(FlowDotPosition(70, 1), 10.0f);
    }
};

QTEST_APPLESS_MAIN(TestFlowRules)
#include "tst_FlowRules.moc"
