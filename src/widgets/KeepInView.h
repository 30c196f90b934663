#pragma once
// Keeps a widget of a scrolled page in view while the page is laid out again: an answer shown
// where the user looks (under the button they pressed) stays on the screen when a text above it
// takes another line a moment later and pushes it down. The user's own scrolling, or the focus
// moving to another control of the page, lets it go.
#include <QObject>
#include <QPointer>

class QScrollArea;
class QWidget;

namespace vantorel {

class TKeepInView : public QObject {
public:
    // The widget lies on the page of a scroll area (its nearest one); it is watched from now on.
    explicit TKeepInView(QWidget *widget);

    // The user looks at the widget now: it is brought into view and kept there.
    void Show();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // After the events that move the widget, once the scroll area took the page's new size.
    void CheckLater();
    void Check();
    void LetGo();

    QPointer<QWidget> widget_;
    QPointer<QScrollArea> area_;
    bool keeping_ = false;
    bool checkQueued_ = false;
};

}  // namespace vantorel
