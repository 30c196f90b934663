#pragma once
// The power-flow diagram's rules: which way and how fast each of its four lines moves, as plain
// functions of a live reading, so the painted boxes only draw what these say.
#include "monitoring/BMSData.h"

#include <QDateTime>
#include <QPointF>
#include <cstdint>

namespace vantorel {

struct TFlowPowers {
    int pv = 0;
    int out = 0;
    int grid = 0;
    int bat = 0;
};

// Every line is 75 drawing units long; an offset is the phase along it, 0 to below 75.
inline constexpr float FlowLineLength = 75.0f;

// PV, output, grid and battery powers of a reading, W. `now` decides whether a meter value is
// still fresh.
TFlowPowers GetFlowPowers(const TBMSData &r, const QDateTime &now);
// Offset advance per 20 ms step for a power: 0.2 up to 200 W, rising linearly to 1.5 at 3000 W.
float GetFlowStep(int power);
// The grid has voltage: all three phases on a three-phase account, else phase 1, at 150 V or more.
bool IsGridPresent(const TBMSData &r, int phaseCount);
// The grid line takes part: an energy meter is the source, or the grid has voltage.
bool IsGridCounted(const TBMSData &r, int phaseCount);

// Thresholds of the lines.
bool IsPVFlowing(int pv);
bool IsOutFlowing(int out);
bool IsGridFlowing(int grid);
bool IsBatFlowing(int bat);

struct TFlowOffsets {
    float pv = 0;
    float out = 0;
    float grid = 0;
    float bat = 0;
};
// One step of the lines, as a 20 ms tick moves them: idle PV, grid and battery lines go back to
// phase 0, the output line always moves; every offset wraps below 75.
void AdvanceFlowOffsets(TFlowOffsets &offsets, const TFlowPowers &powers);
// The animation timer ticks every 40 ms and moves the lines two steps: the lines' speed and the
// 25 frames a second they are painted at, for half the wake-ups of a 20 ms timer.
inline constexpr int FlowTickMs = 40;
inline constexpr int FlowStepsPerTick = 2;
// Brings an offset below 75 (and not below 0).
float WrapFlowOffset(float offset);

enum class TFlowShape { Vertical, Horizontal, CurveDown };

struct TFlowLineStyle {
    float x = 0;
    float y = 0;
    TFlowShape shape = TFlowShape::Horizontal;
};
inline constexpr TFlowLineStyle FlowPVStyle{0, 8, TFlowShape::CurveDown};
inline constexpr TFlowLineStyle FlowOutStyle{0, 35, TFlowShape::Horizontal};
inline constexpr TFlowLineStyle FlowGridStyle{10, 45, TFlowShape::Vertical};
inline constexpr TFlowLineStyle FlowBatStyle{10, 45, TFlowShape::Vertical};

inline constexpr quint32 FlowPVColour = 0xFF76FF03;
inline constexpr quint32 FlowOutColour = 0xFFFF4040;
inline constexpr quint32 FlowGridColour = 0xFFD4A000;
inline constexpr quint32 FlowBatColour = 0xFF42A5F5;
inline constexpr quint32 FlowIdleLineColour = 0xFF5A5A5A;
inline constexpr quint32 FlowIdleGlowColour = 0x225A5A5A;
inline constexpr quint32 FlowIdleDotColour = 0xFF777777;
inline constexpr quint32 FlowGlowAlpha = 0x44;

// What one line shows in a frame.
struct TFlowLineState {
    bool active = false;
    bool reverse = false;
    float offset = 0;
    quint32 colour = 0;  // the line's own colour; idle lines are drawn grey whatever it is
};
TFlowLineState PVLineState(const TFlowPowers &p, float offset);
TFlowLineState OutLineState(const TFlowPowers &p, float offset);
// A grid that is not counted is idle and drawn at phase 0.
TFlowLineState GridLineState(const TFlowPowers &p, bool gridCounted, float offset);
TFlowLineState BatLineState(const TFlowPowers &p, float offset);

// The centre of the dot at position p (0 to below 75) along a line.
QPointF FlowDotPoint(const TFlowLineStyle &style, bool reverse, float p);
// The five dots of a line at `offset`, 15 units apart.
inline constexpr int FlowDotCount = 5;
inline constexpr float FlowDotRadius = 4.0f;
float FlowDotPosition(float offset, int index);

}  // namespace vantorel
