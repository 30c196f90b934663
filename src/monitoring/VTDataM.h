#pragma once
// The data module: the program's timers and server connections, alive for the whole run.
#include <QObject>
#include <QTimer>

namespace vantorel {

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);

    QTimer *Timer1 = nullptr;     // poll timer, 2 s
    QTimer *ComTimer = nullptr;   // port timer, 1 s
    QTimer *TimerAnim = nullptr;  // power-flow animation, 20 ms
};

}  // namespace vantorel
