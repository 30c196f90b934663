#pragma once
// A listener on loopback that takes connections and never says a word: a stalled server.
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantorel::test {

class StalledServer : public QTcpServer {
public:
    QList<QTcpSocket *> held;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        held << socket;
    }
};

}  // namespace vantorel::test
