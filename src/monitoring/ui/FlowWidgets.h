#pragma once
// The four painted lines of the power-flow diagram. A line is drawn at whole steps of its phase
// (one drawing unit, a pixel), in three layers kept for its colour and direction: the wide glow,
// which never moves, the dashes, which look the same every 24 steps (one dash and its gap), and
// the dots, the same every 15 (their spacing). A layer is drawn the first time a frame needs it,
// so a line shown for the first time, or standing still, draws nothing it does not show, and a
// line draws at most 24 dash and 15 dot layers however long it runs. A frame copies the layers
// into the pixels that moved (the dashes' thin band, the dots' old and new places), and only
// when the line moved by a whole step.
#include "monitoring/FlowRules.h"

#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <vector>

namespace vantorel {

class TFlowBox : public QWidget {
    Q_OBJECT
public:
    TFlowBox(const QString &objectName, const TFlowLineStyle &style, const QRect &geometry, QWidget *parent);

    // Shows the line's state. A new colour, direction or activity repaints the box. When only
    // the phase moved by a whole step, answers what to repaint in the parent's coordinates: the
    // parent is the diagram's opaque backdrop, which Qt repaints directly (the lines in front of
    // it included), where the transparent line's own update would be painted from the window
    // down. Empty when nothing moved or the box is hidden.
    QRegion SetLine(const TFlowLineState &state);
    // What a frame that moves the line repaints, in the box: the few rectangles around its
    // pieces that hold its dashes and every place of its dots.
    const QRegion &Reach();
    const TFlowLineState &Line() const { return state_; }
    // Frames painted so far; the CPU measurement reports them.
    int PaintCount() const { return paints_; }

    // The colours a frame uses, for the line, its glow and its dots.
    static QColor LineColour(const TFlowLineState &state);
    static QColor GlowColour(const TFlowLineState &state);
    static QColor DotColour(const TFlowLineState &state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The whole step of the phase a frame shows, 0 to 74.
    static int Step(float offset);
    QRegion DotsRegion(int step) const;
    // A transparent picture of the box's size for the current scale.
    QPixmap NewLayer(qreal ratio) const;
    // The layers of the current state, each drawn when it is first needed.
    void DrawGlow(qreal ratio);
    const QPixmap &Dashes(int step);
    const QPixmap &Dots(int step);

    TFlowLineStyle style_;
    TFlowLineState state_;
    QPainterPath forward_;
    QPainterPath reversed_;
    QRegion lineBand_;
    QPen glowPen_;
    QPen linePen_;
    // For the current colour, direction and scale; null: not drawn yet.
    QPixmap glow_;
    std::vector<QPixmap> dashes_;  // by step modulo the dash period
    std::vector<QPixmap> dots_;    // by step modulo the dots' spacing
    QRegion reach_;  // for the current direction and activity; empty: not worked out yet
    int paints_ = 0;
};

// The diagram's opaque backdrop, in the style's background colour. A style sheet turns off a
// plain widget's own background fill and has it painted from the window down; this one paints
// its background itself, so a frame of the lines repaints it and them, not the window.
class TFlowBackdrop : public QWidget {
    Q_OBJECT
public:
    TFlowBackdrop(const QString &objectName, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The paths of a line of length 75 from its origin.
QPainterPath FlowPath(const TFlowLineStyle &style, bool reverse);

}  // namespace vantorel
