/*
 * Computes the four powers of the power-flow diagram from a reading, turns each into a per-step
 * advance of an animation phase, and maps phases to dot positions. A caller takes GetFlowPowers,
 * advances a TFlowOffsets with AdvanceFlowOffsets each step, builds each line's state from the
 * powers and offsets, and then places FlowDotCount dots with FlowDotPosition and FlowDotPoint.
 */
#include "monitoring/FlowRules.h"

#include "common/NumFmt.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vantorel {

TFlowPowers GetFlowPowers(const TBMSData &r, const QDateTime &now)
{
    TFlowPowers p;
    p.pv = r.PVPowerTotal;
    p.out = r.OutputPowerTotal;
    // Voltage times current, rounded to whole watts: 52.1 V times -10 A gives -521.
    p.bat = int(NumFmt::RoundHalfEven(double(r.BatteryVoltage) * double(r.BatteryCurrent)));
    if (r.NRGDataFrom == 2 || r.NRGDataFrom == 4) {
        // In meter mode the total holds the meter's power; the house load is the phase sum.
        p.out = r.OutputPowerL1 + r.OutputPowerL2 + r.OutputPowerL3;
        const bool fresh = r.MeterPowerValid && r.MeterValidUntil.isValid() && now < r.MeterValidUntil;
        // An invalid or stale meter value counts as zero grid power.
        p.grid = fresh ? r.OutputPowerTotal : 0;
    } else {
        // The grid makes up the balance: PV 3000, output 1200, battery 1000 gives 800.
        p.grid = p.pv - p.out - p.bat;
    }
    return p;
}

float GetFlowStep(int power)
{
    const int p = std::abs(power);
    if (p <= 200) return 0.2f;
    if (p >= 3000) return 1.5f;
    // 1600 W gives 0.2 + 1400 / 2800 x 1.3 = 0.85.
    return 0.2f + float(p - 200) / 2800.0f * 1.3f;
}

bool IsGridPresent(const TBMSData &r, int phaseCount)
{
    if (phaseCount == 3)
        return r.GridVoltageL1 >= 150 && r.GridVoltageL2 >= 150 && r.GridVoltageL3 >= 150;
    return r.GridVoltageL1 >= 150;
}

bool IsGridCounted(const TBMSData &r, int phaseCount)
{
    return r.NRGDataFrom == 2 || r.NRGDataFrom == 4 || IsGridPresent(r, phaseCount);
}

bool IsPVFlowing(int pv) { return pv > 0; }
bool IsOutFlowing(int out) { return out >= 20; }
// Powers from -100 to 200 count as idle.
bool IsGridFlowing(int grid) { return grid > 200 || grid < -100; }
bool IsBatFlowing(int bat) { return bat < -25 || bat > 25; }

float WrapFlowOffset(float offset)
{
    // Negatives and NaN both fail the test and reset to 0.
    if (!(offset >= 0)) return 0;  // also NaN
    while (offset >= FlowLineLength) offset -= FlowLineLength;
    return offset;
}

void AdvanceFlowOffsets(TFlowOffsets &o, const TFlowPowers &p)
{
    o.pv = IsPVFlowing(p.pv) ? o.pv + GetFlowStep(p.pv) : 0;
    // The output line has no threshold here, so it advances even when OutLineState shows it idle.
    o.out += GetFlowStep(p.out);
    o.grid = IsGridFlowing(p.grid) ? o.grid + GetFlowStep(p.grid) : 0;
    o.bat = IsBatFlowing(p.bat) ? o.bat + GetFlowStep(p.bat) : 0;
    o.pv = WrapFlowOffset(o.pv);
    o.out = WrapFlowOffset(o.out);
    o.grid = WrapFlowOffset(o.grid);
    o.bat = WrapFlowOffset(o.bat);
}

TFlowLineState PVLineState(const TFlowPowers &p, float offset)
{
    return {IsPVFlowing(p.pv), false, offset, FlowPVColour};
}

TFlowLineState OutLineState(const TFlowPowers &p, float offset)
{
    return {IsOutFlowing(p.out), false, offset, FlowOutColour};
}

TFlowLineState GridLineState(const TFlowPowers &p, bool gridCounted, float offset)
{
    if (!gridCounted) return {false, false, 0, FlowGridColour};
    // The line runs reversed below -100 W.
    return {IsGridFlowing(p.grid), p.grid < -100, offset, FlowGridColour};
}

TFlowLineState BatLineState(const TFlowPowers &p, float offset)
{
    return {IsBatFlowing(p.bat), p.bat > 25, offset, FlowBatColour};
}

float FlowDotPosition(float offset, int index)
{
    // Offset 70 with index 1 gives 85, wrapped to 10.
    float p = offset + 15.0f * float(index);
    while (p >= FlowLineLength) p -= FlowLineLength;
    return p;
}

QPointF FlowDotPoint(const TFlowLineStyle &s, bool reverse, float p)
{
    const double x = s.x, y = s.y, q = p;
    switch (s.shape) {
    case TFlowShape::Vertical:
        // Forward runs upward from y; reverse runs downward from y - 75.
        return reverse ? QPointF(x, y - 75 + q) : QPointF(x, y - q);
    case TFlowShape::Horizontal:
        return {x + q, y};
    case TFlowShape::CurveDown:
        break;
    }
    constexpr double quarter = std::numbers::pi / 2;
    // 25 across, a quarter arc of radius 10 over 25..40, 10 down to 50, a second quarter arc to
    // 65, then across; the pieces meet, e.g. q = 40 gives (x + 35, y + 10) on both sides.
    if (q < 25) return {x + q, y};
    if (q < 40) {
        const double t = (q - 25) / 15 * quarter;
        return {x + 25 + 10 * std::sin(t), y + 10 * (1 - std::cos(t))};
    }
    if (q < 50) return {x + 35, y + q - 30};
    if (q < 65) {
        const double t = (q - 50) / 15 * quarter;
        return {x + 35 + 10 * (1 - std::cos(t)), y + 20 + 10 * std::sin(t)};
    }
    return {x + 45 + (q - 65), y + 30};
}

}  // namespace vantorel
