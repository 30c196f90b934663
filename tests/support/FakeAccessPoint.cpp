/*
 * Runs a scripted TCP server on a private thread so blocking clients on the test thread get
 * answers. The constructor builds the server on that thread and waits until it listens, which
 * makes Port valid at once. Each connection gathers what it receives and answers from the shared
 * script. The destructor tears the server down on its own thread before stopping it.
 */
#include "support/FakeAccessPoint.h"

#include "support/Trickle.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace vantorel::test {

FakeAccessPoint::FakeAccessPoint()
{
    thread_ = new QThread;
    thread_->start();
    // The anchor parents the server and is the one object the destructor deletes; it is moved to
    // the thread so the server and its sockets live there.
    auto *anchor = new QObject;
    anchor->moveToThread(thread_);
    QMetaObject::invokeMethod(
        anchor,
        [this, anchor] {
            server_ = new QTcpServer(anchor);
            QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
                while (QTcpSocket *socket = server_->nextPendingConnection()) {
                    ++connections_;
                    // Each connection has its own buffer, kept alive by the handler, so a request
                    // split over several reads is still matched.
                    auto buffer = std::make_shared<QByteArray>();
                    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                     &QObject::deleteLater);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                        *buffer += socket->readAll();
                        // Replies are sent in order; a trickled reply hands the socket to Trickle
                        // and a closing reply disconnects, and either way later replies are not
                        // sent.
                        for (const TScriptedReply &reply : script_.Consume(*buffer)) {
                            if (reply.trickleMs > 0) {
                                Trickle(socket, reply.bytes, reply.trickleMs, reply.close);
                                return;
                            }
                            if (!reply.bytes.isEmpty()) socket->write(reply.bytes);
                            if (reply.close) {
                                socket->disconnectFromHost();
                                return;
                            }
                        }
                    });
                }
            });
            // Port 0 takes an ephemeral port; port_ is set before the blocking call returns to the
            // constructor.
            server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FakeAccessPoint::~FakeAccessPoint()
{
    // The server's parent is the anchor; deleting it on the worker thread removes the server with
    // it before the thread stops.
    QObject *anchor = server_ ? server_->parent() : nullptr;
    if (anchor) QMetaObject::invokeMethod(anchor, [anchor] { delete anchor; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
}

}  // namespace vantorel::test
