#pragma once
#include "common/BiText.h"

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <Qt>
#include <functional>
#include <vector>

class QBoxLayout;
class QScrollArea;
class QLabel;
class QWidget;

namespace vantorel {

// Gives a top-level window its object name and design caption.
void SetupWindow(QWidget *window, const QString &objectName, const QString &caption);

// Gives a hidden window its paint buffer at its present size and writes it once, so the first show
// does not wait for that memory: the system hands a fresh buffer over page by page as the first
// paint writes it, some megabytes for a large window. Nothing is shown; a shown window is left alone.
void PrepareFirstPaint(QWidget *window);

// Runs `work` from a zero timer of `owner`: after the events already queued (the paint of a window
// just shown among them) and in a turn of the event loop of its own, so the window's thread comes back
// to its timers and input in between. (A queued call or a zero single shot is a posted event, run in
// the same pass as the others.) Nothing runs once `owner` is gone.
void RunAfterQueuedEvents(QObject *owner, std::function<void()> work);
// Runs the steps one after another, each as RunAfterQueuedEvents does.
void RunInTurns(QObject *owner, std::vector<std::function<void()>> steps);

// For a hidden window, or a hidden page of a window: the first resize and move events of every
// widget in it, which Qt otherwise sends as it shows, are sent now (rendering its corner, a pixel,
// does it).
void SendFirstResizeEvents(QWidget *widget);
// Renders the widget once into a picture that is thrown away, so what its first paint works out
// (its polish, layouts and texts; a chart's axes and legend) is done now and not as it shows.
void PaintOnceOffScreen(QWidget *widget);

// Holds work for a top-level window until the window shows its first picture since it was last
// shown: what the user cannot see yet waits for what the user sees. Work given while the window
// shows a painted picture (or is hidden and was never shown) runs at once; work given between a
// show and its first paint runs in order right after that paint has reached the screen, each piece
// in a turn of its own (see RunAfterQueuedEvents), so input and what was queued meanwhile come
// between them; work given while the held work runs joins the end of it, or runs at once when
// it is given by the last piece.
class TFirstPaintGate : public QObject {
public:
    explicit TFirstPaintGate(QWidget *window);
    void Run(std::function<void()> work);
    // Work is waiting for the window's first paint.
    bool Holding() const { return holding_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RunHeld();

    bool holding_ = false;
    bool painted_ = false;
    std::vector<std::function<void()>> waiting_;
};

// A label carrying its given object name. Like every label of the program it shows its text as
// plain text: what the server, a controller or a web page sends is shown as it is, never laid out
// as markup (a few bytes of nested tables or a huge picture would hold the window's thread for
// minutes or make it tens of thousands of pixels tall).
QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent);

// Wraps a label's text onto as many lines as it needs within the width its window gives it: the
// label never widens its window, and a run of characters longer than a line (a text from outside
// may be one) is cut at its edge.
void WrapWithinWidth(QLabel *label);

// A tool tip that shows text as plain text (a tool tip otherwise lays out whatever looks like
// markup); an empty text removes it.
void SetPlainToolTip(QWidget *widget, const QString &text);

// Keeps a window tall enough for its wrapped texts at its present width: it grows when a text
// gets longer or the window narrower, and cannot be made shorter than they need. (Qt sizes a
// window by its layout's minimum, which leaves out the lines a wrapped text takes.)
void FitHeightToText(QWidget *window);

// A tab page's layout; a page that several features fill gets one when it has none yet.
QBoxLayout *PageLayout(QWidget *page);

// The one scroll area of a page that scrolls as a whole: it fills the page (no margins), keeps
// its content as wide as the page, and scrolls sideways only where asked. The caller sets its
// widget.
QScrollArea *NewPageScroll(QWidget *page, const QString &objectName,
                           Qt::ScrollBarPolicy sideways = Qt::ScrollBarAlwaysOff);
// The same scroll area for a window that lays it out beside other controls itself.
QScrollArea *NewScrollArea(QWidget *parent, const QString &objectName,
                           Qt::ScrollBarPolicy sideways = Qt::ScrollBarAlwaysOff);
// A scroll area whose page grew while it was hidden takes the page's new height at once, and shows
// its scroll bar with it. Qt does it a turn later, so the page would be painted once squeezed to
// the height it had then and once more after.
void SettleScrollArea(QScrollArea *area);

// Lays out now what a change has left to Qt's later passes. A layout request goes up one widget
// per pass of the posted events, and a paint that comes first (the display's expose of a resized
// window, a chart's scene that paints its window at once) shows the old layout and is painted again.
void SettleLayouts();

// Where the program's main window is found: the window a message opens over when nothing
// else is shown or active (the program sets it once).
void SetMainWindowSource(std::function<QWidget *()> source);

// The window that a message box or a secondary window opens over: the window of `preferred`
// while it is shown, else the active window, else the program's main window. Never a dialog:
// a message outlives a box it would otherwise be opened over.
QWidget *OwnerWindow(QWidget *preferred);

// Shows a top-level window centred over its owner's window (see OwnerWindow), kept on the
// owner's screen; a window already shown is only raised.
void ShowOverOwner(QWidget *window, QWidget *owner);
// A top-level window taller than the free area of its screen is made as tall as that area: its
// bottom rows and status line stay on the screen, and its pages scroll to what no longer fits. Its
// frame is moved into the area where it lies above or below it.
void FitHeightToScreen(QWidget *window);
// Shows a window that opens over no owner (the first one), centred on its screen's free area and
// fitted into it that way. This and ShowOverOwner fit a window again once a window manager has
// framed it, which may come after the show.
void ShowOnScreen(QWidget *window);

// A message box that does not wait for the user: nothing behind it (timers, the window being
// shown) is held up. It opens over its owner's window (see OwnerWindow), which it belongs to, and
// frees itself when closed. Its text is shown as plain text, as every message of the program is.
QMessageBox *OpenMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The same with one OK button and the icon of what the message reports.
QMessageBox *OpenMessageBox(QWidget *parent, TMessageKind kind, const QString &title, const QString &text);

}  // namespace vantorel
