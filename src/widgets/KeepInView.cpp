/*
 * Keeps a widget fully visible in its nearest enclosing scroll area while keeping_ is set. Show
 * sets the flag. A scroll-bar action, the widget hiding, or focus reaching any control of the page
 * clears it. Move and resize events of the widget, of its ancestors below the viewport, and of the
 * viewport itself each ask for one deferred Check.
 */
#include "widgets/KeepInView.h"

#include "widgets/WindowSetup.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

namespace vantorel {

TKeepInView::TKeepInView(QWidget *widget) : QObject(widget), widget_(widget)
{
    // Stops at the first scroll area found; with none, nothing is watched and Check always returns
    // early.
    for (QWidget *w = widget->parentWidget(); w && !area_; w = w->parentWidget())
        area_ = qobject_cast<QScrollArea *>(w);
    if (!area_) return;
    // The widget moves when anything between it and the page is laid out again, and leaves the
    // view when the view gets smaller.
    for (QWidget *w = widget; w && w != area_->viewport(); w = w->parentWidget()) w->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
    for (QScrollBar *bar : {area_->verticalScrollBar(), area_->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, &TKeepInView::LetGo);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (keeping_ && now && area_ && area_->widget() && area_->widget()->isAncestorOf(now)) LetGo();
    });
}

void TKeepInView::Show()
{
    keeping_ = true;
    CheckLater();
}

bool TKeepInView::eventFilter(QObject *watched, QEvent *event)
{
    if (keeping_) {
        if (event->type() == QEvent::Hide && watched == widget_) LetGo();
        else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) CheckLater();
    }
    return false;
}

void TKeepInView::CheckLater()
{
    // exchange returns the old flag, so a burst of moves queues a single Check.
    if (std::exchange(checkQueued_, true)) return;
    RunAfterQueuedEvents(this, [this] {
        checkQueued_ = false;
        Check();
    });
}

void TKeepInView::Check()
{
    if (!keeping_ || !widget_ || !area_ || !widget_->isVisible()) return;
    const QRect shown(widget_->mapTo(area_->viewport(), QPoint(0, 0)), widget_->size());
    // Zero margins scroll only as far as needed; e.g. a 40-px widget at y 580 in a 600-px viewport
    // ends at 620 and is scrolled in.
    if (!area_->viewport()->rect().contains(shown)) area_->ensureWidgetVisible(widget_, 0, 0);
}

void TKeepInView::LetGo()
{
    keeping_ = false;
}

}  // namespace vantorel
