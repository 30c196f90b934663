#pragma once
// The four painted lines of the power-flow diagram. A line is drawn at whole steps of its phase
// (one drawing unit, a pixel), in three layers kept for its colour and direction: the wide glow,
// which never moves, the dashes, which look the same every 24 steps (one dash and its gap), and
// the dots, the same every 15 (their spacing). A layer is drawn the first time a frame needs it,
// so a line shown for the first time, or standing still, draws nothing it does not show, and a
// line draws at most 24 dash and 15 dot layers however long it runs. On the diagram the lines
// are shown by one opaque surface (TFlowArea) with what lies under them: a frame is the pixels that
// moved (the dashes' thin band, the dots' old and new places), and only when a line moved by a
// whole step. The surface keeps each line's frames as composed there, so a line going round its
// steps again only copies them, and on an X display keeps them on the display too, so such a frame
// sends no pixels at all.
#include "monitoring/FlowRules.h"
#include "widgets/DirectPixels.h"

#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <array>
#include <span>
#include <vector>

class QPainter;

namespace vantorel {

class TFlowPicture;

class TFlowBox : public QWidget {
    Q_OBJECT
public:
    TFlowBox(const QString &objectName, const TFlowLineStyle &style, const QRect &geometry, QWidget *parent);

    // Takes the line's state and answers what it leaves to repaint, in the parent's coordinates:
    // the whole box for a new colour, direction or activity, what a frame changes when only the
    // phase moved by a whole step, nothing otherwise.
    QRegion SetLine(const TFlowLineState &state);
    // Draws the line's current frame at `ratio` device pixels a unit on a painter that draws device
    // pixels as they are, with the box's top left at `at`, only within `within` (device pixels).
    void DrawFrame(QPainter &painter, const QPoint &at, const QRegion &within, qreal ratio);
    // What a frame that moves the line repaints, in the box: the few rectangles around its
    // pieces that hold its dashes and every place of its dots.
    const QRegion &Reach();
    const TFlowLineState &Line() const { return state_; }
    // The whole step of the phase the current frame shows, 0 to 74.
    int FrameStep() const { return Step(state_.offset); }
    // Frames shown so far, drawn or copied as drawn before; the CPU measurement reports them.
    int PaintCount() const { return paints_; }
    // Of those, the frames copied.
    int CopiedCount() const { return copies_; }
    void CountCopiedFrame()
    {
        ++paints_;
        ++copies_;
    }

    // The colours a frame uses, for the line, its glow and its dots.
    static QColor LineColour(const TFlowLineState &state);
    static QColor GlowColour(const TFlowLineState &state);
    static QColor DotColour(const TFlowLineState &state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static int Step(float offset);
    QRegion DotsRegion(int step) const;
    // A transparent picture of the box's size for the current scale.
    QPixmap NewLayer(qreal ratio) const;
    // The current frame's layers at the ratio, bottom first (the dots of an active line only),
    // each drawn when first needed; counts the frame as shown.
    std::array<const QPixmap *, 3> FrameLayers(qreal ratio);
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
    QRegion placedReach_;  // the same in the parent's coordinates, for the box at placedAt_
    QPoint placedAt_;
    int paints_ = 0;
    int copies_ = 0;
};

// The diagram's opaque backdrop, in the style's background colour. A style sheet turns off a
// plain widget's own background fill and has it painted from the window down; this one paints
// its background itself, so what lies under the lines is the diagram, not the window.
class TFlowBackdrop : public QWidget {
    Q_OBJECT
public:
    TFlowBackdrop(const QString &objectName, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Shows the diagram's lines, which stay hidden themselves, over the part of the diagram they
// cross, as one opaque surface: the diagram's backdrop with the pictures under the lines, each at
// its opacity, composed once, and the lines drawn over it. A frame composes only the pixels the
// lines moved, or copies them as composed at the same step before, and puts them on the screen
// directly where it can (TDirectPixels), else repaints them through Qt. Nothing but the backdrop
// and its pictures lies under the lines, and what holds the diagram is never dimmed: only the
// pictures' own opacities are followed.
class TFlowArea : public QWidget {
    Q_OBJECT
public:
    // Covers the lines, children of the diagram as the area is, and the pictures the diagram
    // holds already where they lie under them.
    TFlowArea(const QString &objectName, std::vector<TFlowBox *> lines, QWidget *diagram);
    // Shows what the lines left to repaint (each line's SetLine), in the diagram's coordinates: at
    // once, or with the window's next paint.
    void ShowLines(std::span<const QRegion> left, bool now);
    // Backdrops composed so far: the pictures are read once per change of theirs, not per frame.
    int BackdropCount() const { return backdrops_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The pixels a line's moves change, as the surface showed them at each step. A line's moves
    // change only its own reach, and no other line's moves change that, so its frame there is the
    // same whenever it stands at the step again, until a line or the backdrop looks otherwise.
    // Where no other line's box meets the rectangle around the reach, what lies there beside the
    // reach never changes either: the frame is kept as that one rectangle, shown by one copy on
    // the display rather than one for each of the reach's rectangles.
    struct TLineFrames {
        TFlowLineState look;  // what the frames were composed for; the offset is not kept
        QRegion reach;        // in the surface's device pixels; empty: its frames are composed every time
        QRegion kept;         // what a frame holds: the reach or the rectangle around it
        std::vector<std::vector<QImage>> byStep;  // the kept part's rectangles; none yet: not shown yet
        // The same frames kept on the display (TDirectPixels' store), one step under another.
        quint32 store = 0;
        int storeGeneration = 0;
        std::vector<bool> onDisplay;  // by step
        bool whole = false;  // the last Compose brought its whole reach up to date
        int shownStep = -1;  // the step shown last, as far as the frames' reach goes
    };

    // Brings `region` (device pixels) of the shown surface up to date for the area at `place`: the
    // backdrop there, the lines over it. Answers what it brought up to date: the whole surface when
    // the area's place or backdrop changed. With `keptOnDisplay`, a line's frame copied as composed
    // before is left off the surface for the display to show from its store (ShowKeptFrame): the
    // surface is read only where a call composed it, and a frame put into a store is taken from
    // the frames kept.
    QRegion Compose(QRegion region, const TDevicePlace &place, bool keptOnDisplay = false);
    void LayFrame(const TLineFrames &frames, int step);
    void ComposeBackdrop();
    void BackdropChanged();
    // The device pixels of the surface where Qt paints a widget of the diagram.
    QRect DeviceRect(const QWidget *child) const;
    // Forgets the frames composed for another look of the lines or the backdrop.
    void KeepFramesFresh();
    // Shows the line's frame at its current step, as the surface holds it, by a copy on the
    // display; false where it cannot be kept there.
    bool ShowKeptFrame(TLineFrames &frames, int step);
    // Shows a steady frame by copies on the display alone: every line that moved since it was
    // last shown stands at a step the display keeps, and none looks otherwise than its frames.
    // False, having shown nothing, for any other frame (or none).
    bool ShowKeptSteps();

    std::vector<TFlowBox *> lines_;
    std::vector<TFlowPicture *> pictures_;
    // Both in device pixels, composed for the area at place_.
    QImage backdrop_;  // null: to be composed again
    QImage surface_;   // the backdrop with the lines over it, as shown
    TDevicePlace place_;
    TDirectPixels *direct_ = nullptr;
    int backdrops_ = 0;
    std::vector<TLineFrames> frames_;  // by line
    int framesBackdrop_ = -1;          // the backdrop the frames were composed over, by its count
};

// The paths of a line of length 75 from its origin.
QPainterPath FlowPath(const TFlowLineStyle &style, bool reverse);

}  // namespace vantorel
