#pragma once
// The four painted lines of the power-flow diagram. A line is drawn at whole steps of its phase
// (one drawing unit, a pixel): the picture of a step (glow, dashes and dots) is drawn the first
// time a frame shows it and kept for the line's colour and direction, so a frame copies one
// picture into the pixels that moved (the dashes' thin band, the dots' old and new places), and
// only when the line moved by a whole step. A line that stands still, or is shown for the first
// time, draws no step it does not show. The wide glow never moves: it is stroked only when the
// line changes colour.
#include "monitoring/FlowRules.h"

#include <QHash>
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
    // What a frame that moves the phase from one step to another repaints: the dashes' band and
    // the dots where they were and where they go.
    QRegion MovingRegion(int fromStep, int toStep) const;
    const TFlowLineState &Line() const { return state_; }
    // Frames painted so far; the CPU measurement reports them.
    int PaintCount() const { return paints_; }

    // The colours a frame uses, for the line, its glow and its dots.
    static QColor LineColour(const TFlowLineState &state);
    static QColor GlowColour(const TFlowLineState &state);
    static QColor DotColour(const TFlowLineState &state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // The whole step of the phase a frame shows, 0 to 74.
    static int Step(float offset);
    QRegion DotsRegion(int step) const;
    // MovingRegion in the parent's coordinates, kept for the current state.
    const QRegion &Move(int fromStep, int toStep);
    // The picture of the current state at a step, drawn when it is first needed.
    const QPixmap &Frame(int step);
    void DrawGlow(qreal ratio);
    QPixmap DrawFrame(int step) const;

    TFlowLineStyle style_;
    TFlowLineState state_;
    QPainterPath forward_;
    QPainterPath reversed_;
    QRegion lineBand_;
    QPen glowPen_;
    QPen linePen_;
    QPixmap glow_;                 // for the current colour, direction and scale; null: none yet
    std::vector<QPixmap> frames_;  // by step, each null until a frame shows it
    QHash<int, QRegion> moves_;  // by step moved from and to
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
