#include "monitoring/VTDataM.h"

namespace vantorel {

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    ComTimer = new QTimer(this);
    ComTimer->setObjectName(QStringLiteral("ComTimer"));
    ComTimer->setInterval(1000);
    TimerAnim = new QTimer(this);
    TimerAnim->setObjectName(QStringLiteral("TimerAnim"));
    TimerAnim->setInterval(20);
}

}  // namespace vantorel
