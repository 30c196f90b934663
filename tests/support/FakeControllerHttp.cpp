#include "support/FakeControllerHttp.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace vantorel::test {

FakeControllerHttp::FakeControllerHttp(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool FakeControllerHttp::Listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

void FakeControllerHttp::SetReply(int status, const QByteArray &body)
{
    QMutexLocker lock(&mutex_);
    status_ = status;
    body_ = body;
}

QStringList FakeControllerHttp::Targets() const
{
    QMutexLocker lock(&mutex_);
    return targets_;
}

void FakeControllerHttp::Serve(QTcpSocket *socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const int headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    int status;
    QByteArray body;
    {
        QMutexLocker lock(&mutex_);
        targets_ << QString::fromLatin1(requestLine.value(1));
        status = status_;
        body = body_;
    }
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    answer += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
              + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket->write(answer);
    socket->disconnectFromHost();
}

}  // namespace vantorel::test
