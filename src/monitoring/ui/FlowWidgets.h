#pragma once
// The four painted lines of the power-flow diagram. Each box keeps its paths and pens from its
// construction, so a frame only moves the dash phase and the dots: nothing is allocated per
// frame beyond what QPainter itself needs.
#include "monitoring/FlowRules.h"

#include <QPainterPath>
#include <QPen>
#include <QWidget>

namespace vantorel {

class TFlowBox : public QWidget {
    Q_OBJECT
public:
    TFlowBox(const QString &objectName, const TFlowLineStyle &style, const QRect &geometry, QWidget *parent);

    // Shows the line's state; repaints only when something changed and the box is visible.
    void SetLine(const TFlowLineState &state);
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
    TFlowLineStyle style_;
    TFlowLineState state_;
    QPainterPath forward_;
    QPainterPath reversed_;
    QPen glowPen_;
    QPen linePen_;
    int paints_ = 0;
};

// The paths of a line of length 75 from its origin.
QPainterPath FlowPath(const TFlowLineStyle &style, bool reverse);

}  // namespace vantorel
