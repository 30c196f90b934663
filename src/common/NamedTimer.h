#pragma once
#include <QString>
#include <QTimer>

namespace vantorel {

// A stopped timer with its given object name, so tests and shutdown code find it by name.
inline QTimer *NewNamedTimer(QObject *parent, const QString &name, int intervalMs)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    return timer;
}

}  // namespace vantorel
