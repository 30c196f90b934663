#include "monitoring/VTDataM.h"

#include "common/NamedTimer.h"

namespace vantorel {

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    Timer1 = NewNamedTimer(this, QStringLiteral("Timer1"), 2000);
    ComTimer = NewNamedTimer(this, QStringLiteral("ComTimer"), 1000);
    TimerAnim = NewNamedTimer(this, QStringLiteral("TimerAnim"), 20);
}

}  // namespace vantorel
