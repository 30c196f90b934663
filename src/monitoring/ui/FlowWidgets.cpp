#include "monitoring/ui/FlowWidgets.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Dash of 14 on and 10 off; Qt counts dashes in pen widths.
constexpr qreal kLineWidth = 2;
constexpr qreal kGlowWidth = 10;
constexpr qreal kDashOn = 14;
constexpr qreal kDashOff = 10;

QPen StrokePen(qreal width)
{
    QPen pen;
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// How far from the line's centre its dashes reach, in pixels: half its width and one for the
// antialiased edge. The dots reach their radius and one.
constexpr int kLineMargin = 2;
constexpr qreal kDotMargin = FlowDotRadius + 1;

// The pixels the dashes can change: the path widened across each straight segment (not beyond
// its ends, so the line's end does not touch the picture it meets) and around each curve. A
// curve counts as its control points' bounds: one rectangle instead of one per flattened piece
// keeps the region a frame repaints to a few rectangles.
QRegion LineBand(const QPainterPath &path, const QRect &bounds)
{
    QRegion band;
    QPointF from;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            from = e;
            continue;
        }
        QRectF segment;
        qreal dx = kLineMargin, dy = kLineMargin;
        if (e.isCurveTo()) {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
            segment = QPolygonF({from, c1, c2, to}).boundingRect();
            from = to;
            i += 2;
        } else {
            segment = QRectF(from, QPointF(e)).normalized();
            from = e;
            if (segment.width() != 0 && segment.height() == 0) dx = 0;
            if (segment.height() != 0 && segment.width() == 0) dy = 0;
        }
        band += segment.adjusted(-dx, -dy, dx, dy).toAlignedRect();
    }
    return band & bounds;
}

// The dash starts at 2 - offset along the pattern, so the dashes travel as the offset grows.
qreal DashPhase(float offset)
{
    qreal phase = std::fmod(2.0 - qreal(offset), kDashOn + kDashOff);
    if (phase < 0) phase += kDashOn + kDashOff;
    return phase;
}

}  // namespace

QPainterPath FlowPath(const TFlowLineStyle &s, bool reverse)
{
    const qreal x = s.x, y = s.y;
    QPainterPath path;
    switch (s.shape) {
    case TFlowShape::Vertical:
        if (reverse) {
            path.moveTo(x, y - 75);
            path.lineTo(x, y);
        } else {
            path.moveTo(x, y);
            path.lineTo(x, y - 75);
        }
        return path;
    case TFlowShape::Horizontal:
        path.moveTo(x, y);
        path.lineTo(x + 75, y);
        break;
    case TFlowShape::CurveDown:
        path.moveTo(x, y);
        path.lineTo(x + 25, y);
        path.cubicTo(x + 35, y, x + 35, y + 10, x + 35, y + 10);
        path.lineTo(x + 35, y + 20);
        path.cubicTo(x + 35, y + 30, x + 45, y + 30, x + 45, y + 30);
        path.lineTo(x + 60, y + 30);
        break;
    }
    return reverse ? path.toReversed() : path;
}

TFlowBox::TFlowBox(const QString &objectName, const TFlowLineStyle &style, const QRect &geometry, QWidget *parent)
    : QWidget(parent), style_(style), forward_(FlowPath(style, false)), reversed_(FlowPath(style, true)),
      lineBand_(LineBand(forward_, QRect(QPoint(0, 0), geometry.size()))), glowPen_(StrokePen(kGlowWidth)),
      linePen_(StrokePen(kLineWidth))
{
    setObjectName(objectName);
    setGeometry(geometry);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    linePen_.setDashPattern({kDashOn / kLineWidth, kDashOff / kLineWidth});
    linePen_.setDashOffset(DashPhase(0) / kLineWidth);
    raise();
}

QColor TFlowBox::LineColour(const TFlowLineState &s)
{
    return QColor::fromRgba(s.active ? s.colour : FlowIdleLineColour);
}

QColor TFlowBox::GlowColour(const TFlowLineState &s)
{
    return QColor::fromRgba(s.active ? (s.colour & 0x00FFFFFFu) | (FlowGlowAlpha << 24) : FlowIdleGlowColour);
}

QColor TFlowBox::DotColour(const TFlowLineState &s)
{
    return QColor::fromRgba(s.active ? s.colour : FlowIdleDotColour);
}

int TFlowBox::Step(float offset)
{
    return std::clamp(int(offset), 0, int(FlowLineLength) - 1);
}

QRegion TFlowBox::SetLine(const TFlowLineState &state)
{
    const bool restyled = state.active != state_.active || state.reverse != state_.reverse || state.colour != state_.colour;
    const int oldStep = Step(state_.offset);
    const bool moved = Step(state.offset) != oldStep;
    state_ = state;
    if (restyled) {
        glow_ = QPixmap();
        moves_.clear();
    }
    if (!isVisible()) return {};
    if (restyled) {
        update();
        return {};
    }
    if (!moved) return {};
    if (!parentWidget()) {
        update(MovingRegion(oldStep, Step(state.offset)));
        return {};
    }
    return Move(oldStep, Step(state.offset));
}

const QRegion &TFlowBox::Move(int fromStep, int toStep)
{
    const int key = fromStep * int(FlowLineLength) + toStep;
    auto found = moves_.constFind(key);
    if (found == moves_.cend()) found = moves_.insert(key, MovingRegion(fromStep, toStep).translated(pos()));
    return *found;
}

void TFlowBox::moveEvent(QMoveEvent *)
{
    moves_.clear();
}

QRegion TFlowBox::DotsRegion(int step) const
{
    QRegion dots;
    if (!state_.active) return dots;
    for (int i = 0; i < FlowDotCount; ++i) {
        const QPointF centre = FlowDotPoint(style_, state_.reverse, FlowDotPosition(float(step), i));
        dots += QRectF(centre.x() - kDotMargin, centre.y() - kDotMargin, 2 * kDotMargin, 2 * kDotMargin).toAlignedRect();
    }
    return dots;
}

QRegion TFlowBox::MovingRegion(int fromStep, int toStep) const
{
    return (lineBand_ | DotsRegion(fromStep) | DotsRegion(toStep)) & rect();
}

const QPixmap &TFlowBox::Frame(int step)
{
    const qreal ratio = devicePixelRatioF();
    if (glow_.isNull() || glow_.devicePixelRatio() != ratio || glow_.deviceIndependentSize() != QSizeF(size()))
        DrawGlow(ratio);
    QPixmap &frame = frames_[std::size_t(step)];
    if (frame.isNull()) frame = DrawFrame(step);
    return frame;
}

void TFlowBox::DrawGlow(qreal ratio)
{
    // The wide glow is stroked once and copied under each step's dashes and dots.
    glow_ = QPixmap(size() * ratio);
    glow_.setDevicePixelRatio(ratio);
    glow_.fill(Qt::transparent);
    QPainter painter(&glow_);
    painter.setRenderHint(QPainter::Antialiasing);
    glowPen_.setColor(GlowColour(state_));
    painter.setPen(glowPen_);
    painter.drawPath(state_.reverse ? reversed_ : forward_);
    frames_.assign(std::size_t(FlowLineLength), QPixmap());
}

QPixmap TFlowBox::DrawFrame(int step) const
{
    QPixmap frame = glow_.copy();
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen line = linePen_;
    line.setColor(LineColour(state_));
    line.setDashOffset(DashPhase(float(step)) / kLineWidth);
    painter.setPen(line);
    painter.drawPath(state_.reverse ? reversed_ : forward_);
    if (!state_.active) return frame;
    painter.setPen(Qt::NoPen);
    painter.setBrush(DotColour(state_));
    for (int i = 0; i < FlowDotCount; ++i) {
        const QPointF centre = FlowDotPoint(style_, state_.reverse, FlowDotPosition(float(step), i));
        painter.drawEllipse(centre, FlowDotRadius, FlowDotRadius);
    }
    painter.end();
    return frame;
}

void TFlowBox::paintEvent(QPaintEvent *)
{
    ++paints_;
    const QPixmap &frame = Frame(Step(state_.offset));
    QPainter painter(this);
    painter.drawPixmap(0, 0, frame);
}

TFlowBackdrop::TFlowBackdrop(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFlowBackdrop::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(backgroundRole()));
}

}  // namespace vantorel
