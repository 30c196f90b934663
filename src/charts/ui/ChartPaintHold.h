#pragma once
// Chart views painted once per data change instead of once per step of Qt's work on it.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QChart;
class QChartView;
class QString;
class QWidget;

namespace vantorel {

// A data change lays a chart out again in steps, queued one after another, and at each step the
// chart's scene has the whole window painted at once: one paint after another, per chart. A held
// view does not paint until a turn of the event loop goes by without a step for any held chart;
// then it paints once.
class TChartPaintHold : public QObject {
public:
    explicit TChartPaintHold(QObject *parent);
    void Hold(QChartView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Turn();
    void Release();

    QTimer turn_;
    QList<QPointer<QChartView>> held_;
    bool stepSeen_ = false;
    int turns_ = 0;
};

// A chart view whose scene leaves the window's activation alone. A chart looks the same in an
// active window as in an inactive one, but its scene repaints it for every (de)activation, the one
// a tab change sends to a view it hides among them, and a scene's repaint has the window's pending
// paint done at once: after a tab change, before the layouts that follow it, so the window is
// painted twice.
QChartView *NewChartView(QChart *chart, QWidget *parent, const QString &objectName);

}  // namespace vantorel
