#include "widgets/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QWheelEvent>
#include <QWidget>

namespace vantorel {

namespace {

bool TakesWheelForValue(const QObject *o)
{
    // Scroll bars are what scrolls the page: they keep the wheel.
    return qobject_cast<const QComboBox *>(o) || qobject_cast<const QAbstractSpinBox *>(o)
           || (qobject_cast<const QAbstractSlider *>(o) && !o->inherits("QScrollBar"));
}

class TWheelGuard : public QObject {
public:
    explicit TWheelGuard(QObject *parent) : QObject(parent) {}

    void Guard(QWidget *w)
    {
        if (TakesWheelForValue(w)) {
            // Wheel focus would hand the control focus with the very turn we want to pass on.
            if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
            w->removeEventFilter(this);
            w->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            // Pages built or filled later are guarded too, once complete (polished before shown).
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child())) GuardTree(w);
            return false;
        }
        if (event->type() != QEvent::Wheel || !TakesWheelForValue(watched)) return false;
        auto *control = static_cast<QWidget *>(watched);
        if (control->hasFocus()) return false;
        // The turn goes to the scroll area that holds the page.
        for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                QApplication::sendEvent(area->viewport(), event);
                break;
            }
        }
        return true;
    }

public:
    void GuardTree(QWidget *root)
    {
        root->removeEventFilter(this);
        root->installEventFilter(this);
        Guard(root);
        for (QWidget *w : root->findChildren<QWidget *>()) {
            w->removeEventFilter(this);
            w->installEventFilter(this);
            Guard(w);
        }
    }
};

}  // namespace

void TakeWheelOnlyWithFocus(QWidget *page)
{
    auto *guard = new TWheelGuard(page);
    guard->GuardTree(page);
}

}  // namespace vantorel
