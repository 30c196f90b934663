#include "monitoring/ui/FlowWidgets.h"

#include "monitoring/ui/FlowPictures.h"
#include "widgets/DirectPixels.h"
#include "widgets/LiveIndicators.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel {

namespace {

// Dash of 14 on and 10 off; Qt counts dashes in pen widths.
constexpr qreal kLineWidth = 2;
constexpr qreal kGlowWidth = 10;
constexpr qreal kDashOn = 14;
constexpr qreal kDashOff = 10;
// Steps after which the dashes, and the dots, look the same again.
constexpr int kDashPeriod = int(kDashOn + kDashOff);
constexpr int kDotPeriod = int(FlowLineLength) / FlowDotCount;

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

// The pieces of a path: each straight segment and each curve, a curve as its control points'
// bounds, with whether it runs straight across or straight down.
struct TPiece {
    QRectF bounds;
    bool across = false;
    bool down = false;
};

std::vector<TPiece> Pieces(const QPainterPath &path)
{
    std::vector<TPiece> pieces;
    QPointF from;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            from = e;
            continue;
        }
        if (e.isCurveTo()) {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
            pieces.push_back({QPolygonF({from, c1, c2, to}).boundingRect()});
            from = to;
            i += 2;
            continue;
        }
        const QRectF segment = QRectF(from, QPointF(e)).normalized();
        pieces.push_back({segment, segment.width() != 0 && segment.height() == 0,
                          segment.height() != 0 && segment.width() == 0});
        from = e;
    }
    return pieces;
}

// The pixels the dashes can change: the path widened across each straight segment (not beyond
// its ends, so the line's end does not touch the picture it meets) and around each curve.
QRegion LineBand(const QPainterPath &path, const QRect &bounds)
{
    QRegion band;
    for (const TPiece &piece : Pieces(path)) {
        const qreal dx = piece.across ? 0 : kLineMargin, dy = piece.down ? 0 : kLineMargin;
        band += piece.bounds.adjusted(-dx, -dy, dx, dy).toAlignedRect();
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

bool SameLook(const TFlowLineState &one, const TFlowLineState &other)
{
    return one.active == other.active && one.reverse == other.reverse && one.colour == other.colour;
}

// Lays `pixels` on `surface` with their top left at `at`: both of opaque 32-bit pixels.
void LayPixels(QImage &surface, const QImage &pixels, const QPoint &at)
{
    const std::size_t bytes = std::size_t(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(surface.scanLine(at.y() + y) + std::size_t(at.x()) * 4, pixels.constScanLine(y), bytes);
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
    const bool moved = Step(state.offset) != Step(state_.offset);
    state_ = state;
    if (restyled) {
        glow_ = QPixmap();
        reach_ = QRegion();
        placedReach_ = QRegion();
        return geometry();
    }
    if (!moved) return {};
    // Worked out once per look and place, not per frame.
    if (placedReach_.isEmpty() || placedAt_ != pos()) {
        placedAt_ = pos();
        placedReach_ = Reach().translated(placedAt_);
    }
    return placedReach_;
}

const QRegion &TFlowBox::Reach()
{
    if (!reach_.isEmpty()) return reach_;
    // Everything a frame can change: the dashes' band, and the dots at every step.
    QRegion touched = lineBand_;
    for (int step = 0; step < int(FlowLineLength); ++step) touched += DotsRegion(step);
    touched &= rect();
    // Covered by a rectangle around each piece of the path: a region of dozens of small
    // rectangles, the dots' old and new places, costs every frame more in the window and in the
    // display server than the few pixels more this repaints.
    for (const TPiece &piece : Pieces(state_.reverse ? reversed_ : forward_)) {
        const QRect around = piece.bounds.adjusted(-kDotMargin, -kDotMargin, kDotMargin, kDotMargin).toAlignedRect();
        reach_ += (touched & around).boundingRect();
    }
    return reach_;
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

QPixmap TFlowBox::NewLayer(qreal ratio) const
{
    QPixmap layer(size() * ratio);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    return layer;
}

void TFlowBox::DrawGlow(qreal ratio)
{
    glow_ = NewLayer(ratio);
    QPainter painter(&glow_);
    painter.setRenderHint(QPainter::Antialiasing);
    glowPen_.setColor(GlowColour(state_));
    painter.setPen(glowPen_);
    painter.drawPath(state_.reverse ? reversed_ : forward_);
    dashes_.assign(std::size_t(kDashPeriod), QPixmap());
    dots_.assign(std::size_t(kDotPeriod), QPixmap());
}

const QPixmap &TFlowBox::Dashes(int step)
{
    QPixmap &layer = dashes_[std::size_t(step % kDashPeriod)];
    if (!layer.isNull()) return layer;
    layer = NewLayer(glow_.devicePixelRatio());
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    linePen_.setColor(LineColour(state_));
    linePen_.setDashOffset(DashPhase(float(step)) / kLineWidth);
    painter.setPen(linePen_);
    painter.drawPath(state_.reverse ? reversed_ : forward_);
    return layer;
}

const QPixmap &TFlowBox::Dots(int step)
{
    QPixmap &layer = dots_[std::size_t(step % kDotPeriod)];
    if (!layer.isNull()) return layer;
    layer = NewLayer(glow_.devicePixelRatio());
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DotColour(state_));
    for (int i = 0; i < FlowDotCount; ++i) {
        const QPointF centre = FlowDotPoint(style_, state_.reverse, FlowDotPosition(float(step), i));
        painter.drawEllipse(centre, FlowDotRadius, FlowDotRadius);
    }
    return layer;
}

std::array<const QPixmap *, 3> TFlowBox::FrameLayers(qreal ratio)
{
    ++paints_;
    if (glow_.isNull() || glow_.devicePixelRatio() != ratio || glow_.deviceIndependentSize() != QSizeF(size()))
        DrawGlow(ratio);
    const int step = Step(state_.offset);
    return {&glow_, &Dashes(step), state_.active ? &Dots(step) : nullptr};
}

void TFlowBox::DrawFrame(QPainter &painter, const QPoint &at, const QRegion &within, qreal ratio)
{
    const std::array<const QPixmap *, 3> layers = FrameLayers(ratio);
    // Piece by piece, each piece of each layer copied pixel for pixel: nothing to cut away while
    // drawing, and a pixel comes out the same whatever piece it is drawn in.
    for (const QRect &r : within & QRect(at, glow_.size())) {
        for (const QPixmap *layer : layers) {
            if (layer) painter.drawPixmap(r, *layer, r.translated(-at));
        }
    }
}

void TFlowBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const QPixmap *layer : FrameLayers(devicePixelRatioF())) {
        if (layer) painter.drawPixmap(0, 0, *layer);
    }
}

TFlowArea::TFlowArea(const QString &objectName, std::vector<TFlowBox *> lines, QWidget *diagram)
    : QWidget(diagram), lines_(std::move(lines)), direct_(new TDirectPixels(this))
{
    setObjectName(objectName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QRect covered;
    for (TFlowBox *line : lines_) {
        covered |= line->geometry();
        line->hide();
    }
    setGeometry(covered);
    for (TFlowPicture *picture : diagram->findChildren<TFlowPicture *>(Qt::FindDirectChildrenOnly)) {
        if (!picture->geometry().intersects(covered)) continue;
        pictures_.push_back(picture);
        connect(picture, &TFlowPicture::DrawingChanged, this, &TFlowArea::BackdropChanged);
    }
    raise();
}

void TFlowArea::BackdropChanged()
{
    backdrop_ = QImage();
    update();
}

void TFlowArea::changeEvent(QEvent *event)
{
    // The backdrop's colour is the diagram's, which a style or palette change brings here too.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) BackdropChanged();
    QWidget::changeEvent(event);
}

void TFlowArea::ShowLines(std::span<const QRegion> left, bool now)
{
    const bool direct = now && direct_->Ready();
    // A steady frame is a few copies on the display: no region is worked out for it.
    if (direct && ShowKeptSteps()) {
        direct_->Flush();
        return;
    }
    QRegion own;
    for (const QRegion &line : left) own += line.translated(-pos());
    own &= rect();
    if (own.isEmpty()) return;
    if (!now) {
        update(own);
    } else if (direct) {
        const QRegion device = Compose(direct_->Place().ToDevice(own), direct_->Place(), true);
        // A line's frame goes to the display once; its later visits are a copy there.
        QRegion sent = device;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            TLineFrames &frames = frames_[i];
            if (!frames.whole) continue;
            const int step = lines_[i]->FrameStep();
            if (ShowKeptFrame(frames, step)) sent -= frames.kept;
            else LayFrame(frames, step);
        }
        for (const QRect &r : sent) direct_->Put(surface_, r);
        direct_->Flush();
    } else {
        repaint(own);
    }
}

QRect TFlowArea::DeviceRect(const QWidget *child) const
{
    return place_.ToDevice(child->geometry().translated(-pos()));
}

void TFlowArea::ComposeBackdrop()
{
    ++backdrops_;
    backdrop_ = QImage(place_.ToDevice(rect()).size(), QImage::Format_RGB32);
    QWidget *diagram = parentWidget();
    QPainter painter(&backdrop_);
    painter.fillRect(backdrop_.rect(), diagram->palette().brush(diagram->backgroundRole()));
    for (TFlowPicture *picture : pictures_) {
        if (picture->isHidden()) continue;
        picture->Prepare();
        // Pixel for pixel where Qt paints the picture, as far as its place on the window goes.
        const QPixmap &pixmap = picture->Pixmap();
        const QRect at = DeviceRect(picture);
        painter.setClipRect(at);
        painter.setOpacity(PaintOpacity(picture));
        painter.drawPixmap(QRect(at.topLeft(), pixmap.size()), pixmap, pixmap.rect());
    }
}

void TFlowArea::KeepFramesFresh()
{
    const bool sameBackdrop = framesBackdrop_ == backdrops_ && frames_.size() == lines_.size();
    std::vector<bool> restyled(lines_.size());
    bool any = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        restyled[i] = !sameBackdrop || !SameLook(frames_[i].look, lines_[i]->Line());
        any = any || restyled[i];
    }
    if (!any) return;
    framesBackdrop_ = backdrops_;
    frames_.resize(lines_.size());
    const QRect surface = surface_.rect();
    std::vector<QRegion> reaches;
    for (TFlowBox *line : lines_) reaches.push_back(place_.ToDevice(line->Reach().translated(line->pos() - pos())) & surface);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // A line's frames hold every line whose box meets what they keep: they stay while none of
        // those looks otherwise, so one line turning round leaves the others' frames as they are.
        bool fresh = true;
        for (std::size_t other = 0; fresh && other < lines_.size(); ++other)
            fresh = !restyled[other] || (other != i && !frames_[i].kept.intersects(DeviceRect(lines_[other])));
        if (fresh) continue;
        TLineFrames &frames = frames_[i];
        if (frames.store && frames.storeGeneration == direct_->Generation()) direct_->DropStore(frames.store);
        frames = {};
        frames.look = lines_[i]->Line();
        frames.byStep.resize(std::size_t(FlowLineLength));
        bool alone = true;
        for (std::size_t other = 0; alone && other < lines_.size(); ++other)
            alone = other == i || !reaches[i].intersects(reaches[other]);
        if (!alone) continue;
        frames.reach = reaches[i];
        const QRect around = reaches[i].boundingRect();
        bool aroundAlone = true;
        for (std::size_t other = 0; aroundAlone && other < lines_.size(); ++other)
            aroundAlone = other == i || !around.intersects(DeviceRect(lines_[other]));
        frames.kept = aroundAlone ? QRegion(around) : reaches[i];
    }
}

bool TFlowArea::ShowKeptFrame(TLineFrames &frames, int step)
{
    if (frames.storeGeneration != direct_->Generation()) {
        frames.store = 0;
        frames.storeGeneration = direct_->Generation();
    }
    const QRect bounds = frames.kept.boundingRect();
    if (!frames.store) {
        frames.store = direct_->NewStore(QSize(bounds.width(), bounds.height() * int(FlowLineLength)));
        if (!frames.store) return false;
        frames.onDisplay.assign(std::size_t(FlowLineLength), false);
    }
    // The store holds the kept part's bounds at each step, one step under another.
    const QPoint shift = QPoint(0, step * bounds.height()) - bounds.topLeft();
    if (!frames.onDisplay[std::size_t(step)]) {
        auto pixels = frames.byStep[std::size_t(step)].begin();
        for (const QRect &r : frames.kept) {
            direct_->PutInStore(frames.store, *pixels, pixels->rect(), r.topLeft() + shift);
            ++pixels;
        }
        frames.onDisplay[std::size_t(step)] = true;
    }
    for (const QRect &r : frames.kept) direct_->ShowFromStore(frames.store, r.translated(shift), r.topLeft());
    return true;
}

bool TFlowArea::ShowKeptSteps()
{
    const TDevicePlace &place = direct_->Place();
    if (backdrop_.isNull() || !place_.ComposesAlike(place) || backdrop_.size() != place.ToDevice(rect()).size()
        || framesBackdrop_ != backdrops_ || frames_.size() != lines_.size())
        return false;
    bool moved = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const TLineFrames &frames = frames_[i];
        if (!SameLook(frames.look, lines_[i]->Line())) return false;
        const int step = lines_[i]->FrameStep();
        if (step == frames.shownStep) continue;
        if (frames.reach.isEmpty() || !frames.store || frames.storeGeneration != direct_->Generation()
            || !frames.onDisplay[std::size_t(step)])
            return false;
        moved = true;
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        TLineFrames &frames = frames_[i];
        const int step = lines_[i]->FrameStep();
        if (step == frames.shownStep) continue;
        frames.shownStep = step;
        ShowKeptFrame(frames, step);
        lines_[i]->CountCopiedFrame();
    }
    return moved;
}

void TFlowArea::LayFrame(const TLineFrames &frames, int step)
{
    auto pixels = frames.byStep[std::size_t(step)].begin();
    for (const QRect &r : frames.kept) LayPixels(surface_, *pixels++, r.topLeft());
}

QRegion TFlowArea::Compose(QRegion region, const TDevicePlace &place, bool keptOnDisplay)
{
    if (backdrop_.isNull() || !place_.ComposesAlike(place) || backdrop_.size() != place.ToDevice(rect()).size()) {
        place_ = place;
        ComposeBackdrop();
        surface_ = QImage(backdrop_.size(), QImage::Format_RGB32);
        region = surface_.rect();
    }
    const QRegion composed = region;
    KeepFramesFresh();
    // A line back at a step it showed is copied as it was composed; one at a new step is kept.
    std::vector<std::size_t> composedNow;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        TLineFrames &frames = frames_[i];
        frames.whole = !frames.reach.isEmpty() && (frames.reach - region).isEmpty();
        if (!frames.whole) continue;
        const int step = lines_[i]->FrameStep();
        frames.shownStep = step;
        if (frames.byStep[std::size_t(step)].empty()) {
            composedNow.push_back(i);
            continue;
        }
        // One the display shows from its store is laid on the surface only if it must be sent.
        if (!keptOnDisplay) LayFrame(frames, step);
        lines_[i]->CountCopiedFrame();
        region -= frames.kept;
    }
    if (!region.isEmpty()) {
        // Device pixels as they are: every piece lies on whole pixels of the surface.
        QPainter painter(&surface_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : region) painter.drawImage(r.topLeft(), backdrop_, r);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (TFlowBox *line : lines_) {
            const QRect box = DeviceRect(line);
            if (region.intersects(box)) line->DrawFrame(painter, box.topLeft(), region & box, place_.ratio);
        }
    }
    for (std::size_t i : composedNow) {
        TLineFrames &frames = frames_[i];
        std::vector<QImage> &frame = frames.byStep[std::size_t(lines_[i]->FrameStep())];
        for (const QRect &r : frames.kept) frame.push_back(surface_.copy(r));
    }
    return composed;
}

void TFlowArea::paintEvent(QPaintEvent *event)
{
    const TDevicePlace place = DevicePlace(this);
    Compose(place.ToDevice(event->region()), place);
    // The surface's device pixels, each on one of the window's.
    QImage shown(surface_.constBits(), surface_.width(), surface_.height(), surface_.bytesPerLine(), surface_.format());
    shown.setDevicePixelRatio(place.ratio);
    QPainter(this).drawImage(QPoint(0, 0), shown);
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
