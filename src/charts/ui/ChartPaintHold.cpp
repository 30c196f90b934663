/*
 * Holds chart views from painting while Qt lays them out again in queued steps, and lets each one
 * paint once the steps stop. Hold turns off a view's updates, puts this object as an event filter
 * on the view's scene, chart and legend, and starts a zero-interval timer. The filter marks a step
 * for each MetaCall or LayoutRequest it sees. Each timeout runs Turn, which clears that mark and
 * releases every held view when a turn passed without a step or when the turn limit is reached.
 * NewChartView builds a view whose scene never receives window (de)activation events.
 */
#include "charts/ui/ChartPaintHold.h"
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsScene>
#include <QLegend>

namespace vantorel {

namespace {

// Held this many turns at most, so a chart that keeps changing still paints.
constexpr int MostTurnsHeld = 50;

// These three objects are the ones this file watches for layout steps, on hold and on release
// alike.
QList<QObject *> Steppers(QChartView *view)
{
    return {view->scene(), view->chart(), view->chart()->legend()};
}

class TActivationFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows both activation events before the scene sees them. Every other event
    // passes through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
    }
};

}  // namespace

TChartPaintHold::TChartPaintHold(QObject *parent) : QObject(parent)
{
    // A zero timer fires once per turn of the event loop, after that turn's posted events.
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &TChartPaintHold::Turn);
}

void TChartPaintHold::Hold(QChartView *view)
{
    // Hold itself counts as a step, so the turn right after it never releases.
    stepSeen_ = true;
    if (held_.contains(view)) return;
    held_.append(view);
    view->setUpdatesEnabled(false);
    for (QObject *stepper : Steppers(view)) stepper->installEventFilter(this);
    if (!turn_.isActive()) {
        turns_ = 0;
        turn_.start();
    }
}

bool TChartPaintHold::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MetaCall || event->type() == QEvent::LayoutRequest) stepSeen_ = true;
    return false;
}

void TChartPaintHold::Turn()
{
    // The exchange clears the mark for the next turn. If steps go on turn after turn, turns_
    // reaches 50 on the fiftieth such turn and the views are released anyway.
    if (std::exchange(stepSeen_, false) && ++turns_ < MostTurnsHeld) return;
    Release();
}

void TChartPaintHold::Release()
{
    turn_.stop();
    // A view destroyed while held leaves a null QPointer, which is skipped.
    for (const QPointer<QChartView> &view : std::exchange(held_, {})) {
        if (!view) continue;
        for (QObject *stepper : Steppers(view)) stepper->removeEventFilter(this);
        view->setUpdatesEnabled(true);
    }
}

QChartView *NewChartView(QChart *chart, QWidget *parent, const QString &objectName)
{
    auto *view = new QChartView(chart, parent);
    view->setObjectName(objectName);
    view->scene()->installEventFilter(new TActivationFilter(view->scene()));
    return view;
}

}  // namespace vantorel
