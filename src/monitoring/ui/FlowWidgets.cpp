#include "monitoring/ui/FlowWidgets.h"

#include <QPainter>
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

// How far from the line its glow and dots reach, in pixels (the glow's half width, the dots'
// radius, and one for the antialiased edge).
constexpr int kBandMargin = 6;

// Every pixel a frame can change: the line's path widened by the band margin.
QRegion Band(const QPainterPath &path, const QRect &bounds)
{
    QRegion band;
    for (const QPolygonF &polygon : path.toSubpathPolygons()) {
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QRectF segment = QRectF(polygon[i - 1], polygon[i]).normalized();
            band += segment.adjusted(-kBandMargin, -kBandMargin, kBandMargin, kBandMargin).toAlignedRect();
        }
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
      band_(Band(forward_, QRect(QPoint(0, 0), geometry.size()))), glowPen_(StrokePen(kGlowWidth)),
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

void TFlowBox::SetLine(const TFlowLineState &state)
{
    const bool restyled = state.active != state_.active || state.reverse != state_.reverse || state.colour != state_.colour;
    const bool moved = state.offset != state_.offset;
    state_ = state;
    glowStale_ = glowStale_ || restyled;
    if (!isVisible()) return;
    if (restyled) update();
    else if (moved) update(band_);
}

const QPixmap &TFlowBox::Glow()
{
    const qreal ratio = devicePixelRatioF();
    if (!glowStale_ && glow_.devicePixelRatio() == ratio && glow_.deviceIndependentSize() == QSizeF(size()))
        return glow_;
    glow_ = QPixmap(size() * ratio);
    glow_.setDevicePixelRatio(ratio);
    glow_.fill(Qt::transparent);
    QPainter painter(&glow_);
    painter.setRenderHint(QPainter::Antialiasing);
    glowPen_.setColor(GlowColour(state_));
    painter.setPen(glowPen_);
    painter.drawPath(state_.reverse ? reversed_ : forward_);
    glowStale_ = false;
    return glow_;
}

void TFlowBox::paintEvent(QPaintEvent *)
{
    ++paints_;
    const QPixmap &glow = Glow();
    QPainter painter(this);
    painter.drawPixmap(0, 0, glow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QPainterPath &path = state_.reverse ? reversed_ : forward_;

    linePen_.setColor(LineColour(state_));
    linePen_.setDashOffset(DashPhase(state_.offset) / kLineWidth);
    painter.setPen(linePen_);
    painter.drawPath(path);

    if (!state_.active) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(DotColour(state_));
    for (int i = 0; i < FlowDotCount; ++i) {
        const QPointF centre = FlowDotPoint(style_, state_.reverse, FlowDotPosition(state_.offset, i));
        painter.drawEllipse(centre, FlowDotRadius, FlowDotRadius);
    }
}

}  // namespace vantorel
