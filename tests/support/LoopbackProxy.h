#pragma once
// A TCP relay on 127.0.0.1 in front of a loopback server (the test database). Closing it cuts
// every relayed connection at once, as a database that goes away would. Runs on the thread that
// created it; that thread must keep processing events.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace vantorel::test {

class LoopbackProxy : public QObject {
public:
    LoopbackProxy(const QString &targetHost, quint16 targetPort);
    ~LoopbackProxy() override;

    bool Listen();
    quint16 Port() const { return server_.serverPort(); }
    // Stops listening and aborts every relayed connection.
    void Close();

private:
    void Accept();

    QString targetHost_;
    quint16 targetPort_;
    QTcpServer server_;
    QHash<QTcpSocket *, QPointer<QTcpSocket>> pairs_;  // client -> server side
};

}  // namespace vantorel::test
