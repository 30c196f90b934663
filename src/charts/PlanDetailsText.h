#pragma once
// What the plan details window shows for one day: the texts of its labels and the points of
// its battery chart, from a snapshot and the hourly reserve the window keeps with it.
#include "charts/HourlyReserve.h"
#include "charts/RDNPlanSnapshot.h"

#include <QDate>
#include <QPointF>
#include <QString>
#include <QVector>

namespace vantorel {

struct TPlanDayView {
    bool TodayEnabled = false;  // the button of the shown day is disabled
    bool TomorrowEnabled = false;
    QString Scope, Amount, Components, Decision, Balance, Battery, Warning, Monthly, Updated;
    bool WarningVisible = false;
    QVector<QPointF> SOC;      // (2i, level) from the plan's start on
    QVector<QPointF> Reserve;  // steps per hour: the reserve goal, or the reserve level
};

// The warning of a day's bits 0..3; may begin with a space.
QString PlanWarningText(int warningBits);
// "14:30"; "--" for a minute past the day's end.
QString PlanStartText(int startMinute);
TPlanDayView PlanDayView(const TPlanSnapshot &snapshot, const THourlyReserve &reserve, int day,
                         const QDate &today);

}  // namespace vantorel
