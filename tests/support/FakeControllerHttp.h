#pragma once
// A controller's HTTP interface on 127.0.0.1 and an ephemeral port: answers every request with
// the status and body it is given and remembers the request lines it saw.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace vantorel::test {

class FakeControllerHttp : public QObject {
    Q_OBJECT
public:
    explicit FakeControllerHttp(QObject *parent = nullptr);

    bool Listen();
    quint16 Port() const { return server_.serverPort(); }

    // The answer to every following request.
    void SetReply(int status, const QByteArray &body);
    // Request targets ("/api?ping&x"), in arrival order; safe from any thread.
    QStringList Targets() const;

private:
    void Serve(QTcpSocket *socket);

    QTcpServer server_;
    mutable QMutex mutex_;
    int status_ = 200;
    QByteArray body_;
    QStringList targets_;
};

}  // namespace vantorel::test
