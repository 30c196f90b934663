/*
 * Writes a byte string to a socket one byte per timer tick. The timer is a child of the socket,
 * and the lambda uses the socket as its context, so the trickle ends when the socket is destroyed.
 */
#include "support/Trickle.h"

#include <QTcpSocket>
#include <QTimer>

namespace vantorel::test {

void Trickle(QTcpSocket *socket, const QByteArray &bytes, int gapMs, bool closeAfter)
{
    auto *timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, left = bytes, closeAfter]() mutable {
        // An empty `bytes` ends at the first tick, and closes the connection then if asked to.
        if (left.isEmpty()) {
            timer->stop();
            if (closeAfter) socket->disconnectFromHost();
            return;
        }
        socket->write(left.left(1));
        left.remove(0, 1);
    });
    timer->start(gapMs);
}

}  // namespace vantorel::test
