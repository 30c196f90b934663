#include "widgets/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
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

// Sees every event of the application; a wheel turn over a value control goes to the scroll
// area that holds the control. A list whose popup is open gets no turn here: Qt gives it to the
// popup, which scrolls its items.
class TWheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && TakesWheelForValue(watched)) {
            // Wheel focus would hand the control the keys with the very turn it does not take.
            auto *w = static_cast<QWidget *>(watched);
            if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !TakesWheelForValue(watched)) return false;
        for (QWidget *w = static_cast<QWidget *>(watched)->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                QApplication::sendEvent(area->viewport(), event);
                break;
            }
        }
        return true;
    }
};

}  // namespace

void KeepWheelOffValues(QObject *owner)
{
    qApp->installEventFilter(new TWheelGuard(owner));
}

}  // namespace vantorel
