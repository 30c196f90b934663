#include "widgets/WindowSetup.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace vantorel {

void SetupWindow(QWidget *window, const QString &objectName, const QString &caption)
{
    window->setObjectName(objectName);
    window->setWindowTitle(caption);
}

void PrepareFirstPaint(QWidget *window)
{
    if (!window || !window->isWindow() || window->isVisible())
        return;
    window->winId();  // the buffer belongs to the platform window
    QBackingStore *store = window->backingStore();
    if (!store)
        return;
    const QRect area(QPoint(), window->size());
    store->resize(area.size());
    store->beginPaint(area);
    {
        QPainter painter(store->paintDevice());
        painter.fillRect(area, window->palette().window());
    }
    store->endPaint();
}

void RunAfterQueuedEvents(QObject *owner, std::function<void()> work)
{
    auto *later = new QTimer(owner);
    later->setSingleShot(true);
    QObject::connect(later, &QTimer::timeout, owner, [later, work = std::move(work)] {
        later->deleteLater();
        work();
    });
    later->start(0);
}

void RunInTurns(QObject *owner, std::vector<std::function<void()>> steps)
{
    if (steps.empty())
        return;
    std::function<void()> first = std::move(steps.front());
    steps.erase(steps.begin());
    RunAfterQueuedEvents(owner, [owner = QPointer<QObject>(owner), first = std::move(first),
                                 rest = std::move(steps)]() mutable {
        first();
        // A step may end its owner.
        if (owner) RunInTurns(owner, std::move(rest));
    });
}

void SendFirstResizeEvents(QWidget *widget)
{
    if (!widget || widget->isVisible())
        return;
    QPixmap corner(1, 1);
    widget->render(&corner, QPoint(), QRegion(0, 0, 1, 1));
}

void PaintOnceOffScreen(QWidget *widget)
{
    if (widget)
        widget->grab();
}

TFirstPaintGate::TFirstPaintGate(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
}

void TFirstPaintGate::Run(std::function<void()> work)
{
    if (!holding_) {
        work();
        return;
    }
    waiting_.push_back(std::move(work));
}

bool TFirstPaintGate::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        holding_ = true;
        painted_ = false;
    } else if (event->type() == QEvent::Paint && holding_ && !painted_) {
        painted_ = true;
        // The paint began: the held work runs after its flush.
        RunAfterQueuedEvents(this, [this] { RunHeld(); });
    }
    return false;
}

void TFirstPaintGate::RunHeld()
{
    if (waiting_.empty()) {
        holding_ = false;
        return;
    }
    std::function<void()> work = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    // The last piece lets go, so what it gives runs at once. Otherwise the next turn is booked
    // after the work, behind the timers that came due while it ran.
    const bool last = waiting_.empty();
    if (last) holding_ = false;
    work();
    if (!last) RunAfterQueuedEvents(this, [this] { RunHeld(); });
}

QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void WrapWithinWidth(QLabel *label)
{
    label->setWordWrap(true);
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
}

void SetPlainToolTip(QWidget *widget, const QString &text)
{
    widget->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

namespace {

std::function<QWidget *()> &MainWindowSource()
{
    static std::function<QWidget *()> source;
    return source;
}

// The window that owns w: dialogs are left for the window they belong to.
QWidget *BaseWindow(QWidget *w)
{
    if (w) w = w->window();
    while (w && qobject_cast<QDialog *>(w) && w->parentWidget()) w = w->parentWidget()->window();
    return w && !qobject_cast<QDialog *>(w) ? w : nullptr;
}

}  // namespace

void SetMainWindowSource(std::function<QWidget *()> source)
{
    MainWindowSource() = std::move(source);
}

QWidget *OwnerWindow(QWidget *preferred)
{
    QWidget *main = MainWindowSource() ? BaseWindow(MainWindowSource()()) : nullptr;
    for (QWidget *candidate : {BaseWindow(preferred), BaseWindow(QApplication::activeWindow()), main}) {
        if (candidate && candidate->isVisible()) return candidate;
    }
    // Nothing is shown: the message still belongs to a window, so it goes with it.
    if (QWidget *hidden = BaseWindow(preferred)) return hidden;
    return main;
}

namespace {

// Moves `window` so that its frame is centred on `centre`, as far as `room` allows (any room when
// it is not valid).
void CentreOn(QWidget *window, const QPoint &centre, const QRect &room)
{
    QRect place(QPoint(0, 0), window->frameGeometry().size());
    place.moveCenter(centre);
    if (room.isValid()) {
        place.moveLeft(qMax(room.left(), qMin(place.left(), room.right() - place.width() + 1)));
        place.moveTop(qMax(room.top(), qMin(place.top(), room.bottom() - place.height() + 1)));
    }
    window->move(place.topLeft());
}

// Moves window so that it is centred over `over`, as far as over's screen allows.
void CentreOver(QWidget *window, const QWidget *over)
{
    const QScreen *screen = over->screen();
    CentreOn(window, over->frameGeometry().center(), screen ? screen->availableGeometry() : QRect());
}

QMargins FrameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// Fits a shown window into its screen again once its frame is known: a window manager frames a
// window after it is shown, and until then Qt takes the frame for none. The window is painted once
// framed and mapped; it is not always moved (a window manager may put the title bar above it).
class TFrameWatch final : public QObject {
public:
    explicit TFrameWatch(QWidget *window) : QObject(window), window_(window), margins_(FrameMargins(window))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Paint) return false;
        const QMargins now = FrameMargins(window_);
        if (now == margins_) return false;
        margins_ = now;
        if (!window_->isMaximized() && !window_->isFullScreen()) FitHeightToScreen(window_);
        return false;
    }

private:
    QWidget *window_;
    QMargins margins_;
};

void WatchFrame(QWidget *window)
{
    const QString name = QStringLiteral("FrameWatch");
    if (!window->findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) (new TFrameWatch(window))->setObjectName(name);
}

}  // namespace

void FitHeightToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const int frame = window->frameGeometry().height() - window->height();
    const int most = room.height() - frame;
    if (most > 0 && window->height() > most) window->resize(window->width(), most);
    // Its frame (a title bar known only once shown) inside the area: moved up or down as far as needed.
    const QRect placed = window->frameGeometry();
    int top = placed.top();
    if (placed.bottom() > room.bottom()) top -= placed.bottom() - room.bottom();
    top = qMax(top, room.top());
    if (top != placed.top()) window->move(window->x(), top);
}

void ShowOnScreen(QWidget *window)
{
    FitHeightToScreen(window);
    if (const QScreen *screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        CentreOn(window, room.center(), room);
    }
    window->show();
    FitHeightToScreen(window);
    WatchFrame(window);
}

void ShowOverOwner(QWidget *window, QWidget *owner)
{
    if (!window->isVisible()) {
        QWidget *over = OwnerWindow(owner);
        if (over == window || (over && !over->isVisible())) over = nullptr;
        if (over && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
        FitHeightToScreen(window);
        if (over) CentreOver(window, over);
        const QSize before = window->frameGeometry().size();
        window->show();
        // A window that fills itself as it is shown may have grown, and its frame is known only
        // now: fitted and centred again.
        if (window->frameGeometry().size() != before) {
            FitHeightToScreen(window);
            if (over) CentreOver(window, over);
        }
        WatchFrame(window);
    }
    window->raise();
    window->activateWindow();
}

QMessageBox *OpenMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons)
{
    // Owned by a window, the box goes with it at the end of the run if nobody closed it.
    QWidget *owner = OwnerWindow(parent);
    auto *box = new QMessageBox(icon, title, QString(), buttons, owner);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!owner) QObject::connect(qApp, &QCoreApplication::aboutToQuit, box, &QObject::deleteLater);
    box->open();
    return box;
}

QMessageBox *OpenMessageBox(QWidget *parent, TMessageKind kind, const QString &title, const QString &text)
{
    return OpenMessageBox(parent, kind == TMessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                          title, text);
}

QBoxLayout *PageLayout(QWidget *page)
{
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout())) return box;
    // The page itself keeps its margins; the tab adds none, so a narrow window loses no width.
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

QScrollArea *NewPageScroll(QWidget *page, const QString &objectName, Qt::ScrollBarPolicy sideways)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = NewScrollArea(page, objectName, sideways);
    outer->addWidget(scroll);
    return scroll;
}

void SettleScrollArea(QScrollArea *area)
{
    // Only a page squeezed below its height waits for it: the rest takes Qt's later turn unseen.
    if (!area || !area->isVisible() || !area->widget()
        || area->widget()->height() >= area->widget()->minimumSizeHint().height())
        return;
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area, &request);
    // The scroll bars follow a new range in a queued call of the area's own.
    QCoreApplication::sendPostedEvents(area, QEvent::MetaCall);
}

namespace {

class TLayoutRequestCount final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
};

}  // namespace

void SettleLayouts()
{
    // Bounded, for a layout that keeps changing itself.
    constexpr int MostPasses = 32;
    TLayoutRequestCount requests;
    qApp->installEventFilter(&requests);
    for (int pass = 0; pass < MostPasses; ++pass) {
        const int before = requests.count;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (requests.count == before) break;
    }
    qApp->removeEventFilter(&requests);
}

QScrollArea *NewScrollArea(QWidget *parent, const QString &objectName, Qt::ScrollBarPolicy sideways)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(sideways);
    return scroll;
}

namespace {

class THeightForText final : public QObject {
public:
    explicit THeightForText(QWidget *window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        QLayout *layout = window_->layout();
        if (!layout || !layout->hasHeightForWidth()) return;
        layout->activate();
        const int needed = layout->totalHeightForWidth(window_->width());
        // A window shorter than that grows to it.
        if (needed != window_->minimumHeight()) window_->setMinimumHeight(needed);
    }

    QWidget *window_;
};

}  // namespace

void FitHeightToText(QWidget *window)
{
    window->installEventFilter(new THeightForText(window));
}

}  // namespace vantorel
