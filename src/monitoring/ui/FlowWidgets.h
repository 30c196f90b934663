#pragma once
// The four painted lines of the power-flow diagram. Each box keeps its paths, pens and the band
// its line and dots can touch from its construction. A frame repaints that band only, and the
// wide glow under the line is drawn once per colour into a picture that the frames copy.
#include "monitoring/FlowRules.h"

#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

namespace vantorel {

class TFlowBox : public QWidget {
    Q_OBJECT
public:
    TFlowBox(const QString &objectName, const TFlowLineStyle &style, const QRect &geometry, QWidget *parent);

    // Shows the line's state; repaints only when something changed and the box is visible, and
    // when only the phase moved, only the band of the line.
    void SetLine(const TFlowLineState &state);
    // What a frame that only moves the phase repaints.
    const QRegion &MovingRegion() const { return band_; }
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
    // The glow of the current state, drawn when its colour, direction or scale changed.
    const QPixmap &Glow();

    TFlowLineStyle style_;
    TFlowLineState state_;
    QPainterPath forward_;
    QPainterPath reversed_;
    QRegion band_;
    QPen glowPen_;
    QPen linePen_;
    QPixmap glow_;
    bool glowStale_ = true;
    int paints_ = 0;
};

// The paths of a line of length 75 from its origin.
QPainterPath FlowPath(const TFlowLineStyle &style, bool reverse);

}  // namespace vantorel
