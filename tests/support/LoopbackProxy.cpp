/*
 * Each accepted connection gets a new socket to the target. Data read on either side is written to
 * the other, and a disconnect on one side ends the other. pairs_ keeps every pair so that Close
 * can abort both ends.
 */
#include "support/LoopbackProxy.h"

#include <QTcpSocket>

namespace vantorel::test {

LoopbackProxy::LoopbackProxy(const QString &targetHost, quint16 targetPort)
    : targetHost_(targetHost), targetPort_(targetPort)
{
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackProxy::Accept);
}

LoopbackProxy::~LoopbackProxy()
{
    Close();
}

bool LoopbackProxy::Listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

void LoopbackProxy::Close()
{
    server_.close();
    // The hash is emptied before any socket is touched, so a second Close, for instance from the
    // destructor, finds nothing to abort.
    const auto pairs = pairs_;
    pairs_.clear();
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        // The QPointer reads null when the upstream socket was already destroyed; the client key
        // is a raw pointer.
        if (it.value()) it.value()->abort();
        it.key()->abort();
        // deleteLater frees the sockets only when the event loop runs again.
        it.key()->deleteLater();
        if (it.value()) it.value()->deleteLater();
    }
}

void LoopbackProxy::Accept()
{
    while (QTcpSocket *client = server_.nextPendingConnection()) {
        auto *upstream = new QTcpSocket(this);
        // As children of the proxy, sockets still alive are deleted with it.
        client->setParent(this);
        pairs_.insert(client, upstream);
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
            upstream->write(client->readAll());
        });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] {
            client->write(upstream->readAll());
        });
        connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        // Connects only after the relays are wired; bytes the client sends meanwhile are buffered
        // by the upstream socket while it connects.
        upstream->connectToHost(targetHost_, targetPort_);
    }
}

}  // namespace vantorel::test
