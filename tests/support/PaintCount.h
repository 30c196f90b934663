#pragma once
// Paint events of widgets counted as they are delivered, and a wait for Qt's queued work.
#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace vantorel::test {

// Waits until a zero timer started now has fired: a timer waits for the posted events, so the
// work Qt queued, and what that work queued in turn, has run by then.
inline bool RunQueuedWork(int timeoutMs = 10000)
{
    QTimer marker;
    marker.setSingleShot(true);
    marker.setInterval(0);
    bool fired = false;
    QObject::connect(&marker, &QTimer::timeout, [&fired] { fired = true; });
    marker.start();
    return QTest::qWaitFor([&fired] { return fired; }, timeoutMs);
}

// Lets queued work run for `turns` turns: a layout request goes up one widget per turn.
inline bool RunQueuedWorkTurns(int turns)
{
    for (int turn = 0; turn < turns; ++turn) {
        if (!RunQueuedWork()) return false;
    }
    return true;
}

class TPaintCount : public QObject {
public:
    void Watch(QWidget *widget) { widget->installEventFilter(this); }
    int Of(QWidget *widget) const { return paints_.value(widget); }
    // Paints of the widget's whole area.
    int WholeOf(QWidget *widget) const { return wholePaints_.value(widget); }
    QList<int> OfEach(const QList<QWidget *> &widgets) const
    {
        QList<int> counts;
        for (QWidget *widget : widgets) counts << Of(widget);
        return counts;
    }
    void Reset()
    {
        paints_.clear();
        wholePaints_.clear();
    }
    // Waits until two turns of the event loop go by without a paint of the watched widgets, and
    // starts counting from there.
    bool WaitUntilQuiet(int turnsAtMost = 100)
    {
        for (int turn = 0; turn < turnsAtMost; ++turn) {
            Reset();
            if (!RunQueuedWork() || !RunQueuedWork()) return false;
            if (paints_.isEmpty()) return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint) return false;
        ++paints_[watched];
        if (static_cast<QPaintEvent *>(event)->rect() == static_cast<QWidget *>(watched)->rect()) ++wholePaints_[watched];
        return false;
    }

private:
    QHash<QObject *, int> paints_;
    QHash<QObject *, int> wholePaints_;
};


}  // namespace vantorel::test
