#pragma once
// The plan details window: one planned day at a time, with its savings, energy balance, battery
// levels and reserve. Each window keeps its own copy of the snapshot and the reserve it was
// opened with, is not modal, and frees itself when closed.
#include "charts/HourlyReserve.h"
#include "charts/RDNPlanSnapshot.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QLineSeries;
class QPushButton;

namespace vantorel {

class TMobilePlanDetails : public QWidget {
    Q_OBJECT
public:
    // A new window the size of the host's client area, showing today.
    static TMobilePlanDetails *Execute(QWidget *host, const TPlanSnapshot &snapshot,
                                       const THourlyReserve &reserve, const QDate &today);

    void ShowDay(int day);
    void TodayClick() { ShowDay(0); }
    void TomorrowClick() { ShowDay(1); }
    void CloseClick() { close(); }

    QPushButton *TodayButton = nullptr;
    QPushButton *TomorrowButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *Scope = nullptr;
    QLabel *Amount = nullptr;
    QLabel *Components = nullptr;
    QLabel *Decision = nullptr;
    QLabel *Balance = nullptr;
    QLabel *Battery = nullptr;
    QLabel *Warning = nullptr;
    QLabel *Monthly = nullptr;
    QLabel *Updated = nullptr;
    QLineSeries *SOCSeries = nullptr;
    QLineSeries *ReserveSeries = nullptr;

private:
    TMobilePlanDetails(const TPlanSnapshot &snapshot, const THourlyReserve &reserve, const QDate &today);
    void BuildWindow();

    TPlanSnapshot FSnapshot;
    THourlyReserve FReserve;
    QDate FToday;
};

}  // namespace vantorel
