/*
 * Relays loopback TCP connections on a worker thread to a loopback port or to a local socket path.
 * It can delay each request chunk and each reply chunk, and it records every byte the target sent
 * and the time of each client read. Public TcpProxy calls set atomics or mutex-guarded fields, or
 * run Start and Stop on the worker thread through blocking queued calls. The target is read once
 * per accepted connection, so changing it affects only later connections. Start can follow Stop
 * and listens again on the same port.
 */
#include "support/TcpProxy.h"

#include <QList>
#include <QLocalSocket>
#include <atomic>
#include <chrono>
#include <type_traits>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vantorel::test {

// The probe stops listening when it goes out of scope on return, so nothing of this process
// listens on the port afterwards; finding no port ends the test run.
quint16 ClosedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) qFatal("no loopback port free");
    return probe.serverPort();
}

// Lives on the proxy's thread; the public calls reach it by blocking queued calls.
class TcpProxyWorker : public QObject {
public:
    explicit TcpProxyWorker(quint16 target) : target_(target) {}

    bool Start()
    {
        // The listener is created once; later Start calls reuse it.
        if (!server_) {
            server_ = new QTcpServer(this);
            connect(server_, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *client = server_->nextPendingConnection()) Pair(client);
            });
        }
        if (server_->isListening()) return true;
        // The first time port_ is 0 and the system picks a port; after Stop, the same port is
        // listened on again so clients keep their address.
        if (!server_->listen(QHostAddress::LocalHost, port_)) return false;
        port_ = server_->serverPort();
        return true;
    }

    void Stop()
    {
        if (server_) server_->close();
        // sockets_ holds both TCP and local sockets as QObject, so qobject_cast picks the abort
        // that applies before the socket is deleted.
        for (const QPointer<QObject> &socket : std::as_const(sockets_)) {
            if (auto *tcp = qobject_cast<QTcpSocket *>(socket)) tcp->abort();
            if (auto *local = qobject_cast<QLocalSocket *>(socket)) local->abort();
            if (socket) socket->deleteLater();
        }
        sockets_.clear();
    }

    std::atomic<quint16> port_{0};
    std::atomic<int> delayMs_{0};
    std::atomic<int> requestDelayMs_{0};
    std::atomic<int> accepted_{0};
    mutable QMutex mutex_;
    QByteArray serverBytes_;
    QList<qint64> requestTimesNs_;
    QString targetSocket_;  // under mutex_; empty: the loopback port target_

private:
    void Pair(QTcpSocket *client)
    {
        ++accepted_;
        client->setParent(this);
        // The path is copied under the mutex, since the test thread may change it at any time.
        const QString socketPath = [this] {
            QMutexLocker lock(&mutex_);
            return targetSocket_;
        }();
        if (socketPath.isEmpty()) {
            auto *server = new QTcpSocket(this);
            Relay(client, server,
                  [server, target = target_.load()] { server->connectToHost(QHostAddress::LocalHost, target); });
        } else {
            auto *server = new QLocalSocket(this);
            Relay(client, server, [server, socketPath] { server->connectToServer(socketPath); });
        }
    }

    // Hands the bytes of `client` to `server` and back, once `connectToServer` has connected it.
    template <typename Server, typename Connect>
    void Relay(QTcpSocket *client, Server *server, Connect connectToServer)
    {
        sockets_ << client << server;
        auto pending = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, server, [this, client, server, pending] {
            const QByteArray data = client->readAll();
            {
                QMutexLocker lock(&mutex_);
                // Stamped when the chunk is read, before any request delay.
                requestTimesNs_ << std::chrono::steady_clock::now().time_since_epoch().count();
            }
            Later(requestDelayMs_.load(), server, [server, pending, data] {
                // A chunk that comes before the connection is made waits in pending; connecting is
                // delayed by the same request delay, so the order holds.
                if (server->state() == Server::ConnectedState) server->write(data);
                else pending->append(data);
            });
        });
        connect(server, &Server::connected, server, [server, pending] {
            server->write(*pending);
            pending->clear();
        });
        connect(server, &Server::readyRead, client, [this, client, server] {
            const QByteArray data = server->readAll();
            {
                QMutexLocker lock(&mutex_);
                // Recorded as read, before the reply delay.
                serverBytes_ += data;
            }
            // With a 100 ms reply delay, a chunk read at time t is written to the client at t+100.
            Later(delayMs_.load(), client, [client, data] { client->write(data); });
        });
        // Either side going ends both.
        const auto endServer = [server] {
            // QLocalSocket has disconnectFromServer and QTcpSocket has disconnectFromHost, so the
            // call is picked at compile time.
            if constexpr (std::is_same_v<Server, QLocalSocket>) server->disconnectFromServer();
            else server->disconnectFromHost();
        };
        connect(client, &QTcpSocket::disconnected, server, endServer);
        // An error on either side ends the other as well, not only a clean disconnect.
        connect(client, &QTcpSocket::errorOccurred, server, endServer);
        connect(server, &Server::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(server, &Server::errorOccurred, client, [client] { client->disconnectFromHost(); });
        // Even the connect waits for the request delay, so opening a connection costs the same as
        // a request.
        Later(requestDelayMs_.load(), server, connectToServer);
    }

    // Runs `work` after `ms`, or at once without a delay. Equal delays run in the order they were
    // set, so a stream keeps its order.
    template <typename Work>
    static void Later(int ms, QObject *context, Work work)
    {
        // A timer with a context runs on the context's thread, and not at all if the context is
        // deleted first.
        if (ms > 0) QTimer::singleShot(ms, context, std::move(work));
        else work();
    }

public:
    // Atomic because SetTargetPort stores it from the test thread.
    std::atomic<quint16> target_;

private:
    QTcpServer *server_ = nullptr;
    QList<QPointer<QObject>> sockets_;
};

TcpProxy::TcpProxy(quint16 targetPort) : worker_(new TcpProxyWorker(targetPort))
{
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

TcpProxy::~TcpProxy()
{
    // Sockets are aborted on the worker's thread before that thread ends.
    Stop();
    thread_.quit();
    thread_.wait();
}

bool TcpProxy::Start()
{
    bool ok = false;
    QMetaObject::invokeMethod(worker_, [this, &ok] { ok = worker_->Start(); }, Qt::BlockingQueuedConnection);
    return ok;
}

void TcpProxy::Stop()
{
    QMetaObject::invokeMethod(worker_, [this] { worker_->Stop(); }, Qt::BlockingQueuedConnection);
}

quint16 TcpProxy::Port() const
{
    return worker_->port_.load();
}

void TcpProxy::SetTargetPort(quint16 port)
{
    worker_->target_.store(port);
    // Clearing the path makes later connections use the port.
    SetTargetSocket({});
}

void TcpProxy::SetTargetSocket(const QString &path)
{
    QMutexLocker lock(&worker_->mutex_);
    worker_->targetSocket_ = path;
}

void TcpProxy::SetReplyDelayMs(int ms)
{
    worker_->delayMs_.store(ms);
}

void TcpProxy::SetRequestDelayMs(int ms)
{
    worker_->requestDelayMs_.store(ms);
}

int TcpProxy::Accepted() const
{
    return worker_->accepted_.load();
}

QByteArray TcpProxy::ServerBytes() const
{
    QMutexLocker lock(&worker_->mutex_);
    return worker_->serverBytes_;
}

QList<qint64> TcpProxy::RequestTimesNs() const
{
    QMutexLocker lock(&worker_->mutex_);
    return worker_->requestTimesNs_;
}

}  // namespace vantorel::test
