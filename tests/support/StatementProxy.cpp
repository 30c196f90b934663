#include "support/StatementProxy.h"

#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <memory>

namespace vantorel::test {

// Lives on the proxy's thread; the public calls reach it by blocking queued calls or atomics.
class StatementProxyWorker : public QObject {
public:
    explicit StatementProxyWorker(quint16 target) : target_(target) {}

    bool Start()
    {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = server_->nextPendingConnection()) Pair(client);
        });
        if (!server_->listen(QHostAddress::LocalHost, 0)) return false;
        port_ = server_->serverPort();
        return true;
    }

    void Stop()
    {
        if (server_) server_->close();
        for (const QPointer<QTcpSocket> &socket : std::as_const(sockets_)) {
            if (socket) socket->abort();
        }
        sockets_.clear();
    }

    std::atomic<quint16> port_{0};
    std::atomic<int> accepted_{0};
    std::atomic<int> partitioned_{0};
    std::atomic<int> cutAfter_{0};  // for the next connection; 0: none
    std::atomic<bool> cutCountsPrepares_{false};  // for the next connection
    mutable QMutex mutex_;
    QList<quint8> commands_;
    QStringList prepared_;

private:
    // One client's stream: whole packets are handed on, and the cut falls after a packet.
    struct TLink {
        QByteArray pending;  // client bytes not yet a whole packet
        int statements = 0;
        int cutAfter = 0;
        bool countPrepares = false;  // the cut counts statements prepared, not run
        bool cut = false;
    };

    void Pair(QTcpSocket *client)
    {
        ++accepted_;
        auto *server = new QTcpSocket(this);
        client->setParent(this);
        sockets_ << client << server;
        auto link = std::make_shared<TLink>();
        link->cutAfter = cutAfter_.exchange(0);
        link->countPrepares = cutCountsPrepares_.exchange(false);
        auto toServer = std::make_shared<QByteArray>();  // bytes waiting for the server's connect
        auto send = [server, toServer](const QByteArray &bytes) {
            if (server->state() == QAbstractSocket::ConnectedState) server->write(bytes);
            else toServer->append(bytes);
        };
        connect(client, &QTcpSocket::readyRead, server, [this, client, link, send] {
            if (link->cut) {
                client->readAll();
                return;
            }
            link->pending += client->readAll();
            // Packet: 3 bytes of length, 1 of sequence, then the payload. A command starts a
            // new exchange, so its sequence is 0.
            while (link->pending.size() >= 4) {
                const auto *h = reinterpret_cast<const uchar *>(link->pending.constData());
                const qsizetype length = qsizetype(h[0]) | (qsizetype(h[1]) << 8) | (qsizetype(h[2]) << 16);
                if (link->pending.size() < 4 + length) break;
                const int sequence = h[3];
                const QByteArray packet = link->pending.left(4 + length);
                link->pending.remove(0, 4 + length);
                send(packet);
                if (sequence != 0 || length < 1) continue;
                const quint8 command = quint8(packet.at(4));
                {
                    QMutexLocker lock(&mutex_);
                    commands_ << command;
                    if (command == StatementProxy::ComStmtPrepare) prepared_ << QString::fromUtf8(packet.mid(5));
                }
                if (link->countPrepares) {
                    if (command != StatementProxy::ComStmtPrepare) continue;
                    // Qt's driver prepares this while connecting, to learn whether the server
                    // prepares statements at all.
                    if (packet.mid(5) == "SELECT ? + ?") continue;
                } else {
                    if (command != StatementProxy::ComQuery && command != StatementProxy::ComStmtExecute) continue;
                    // The character set the client library asks for right after the handshake
                    // is part of connecting, not a statement of the client's.
                    if (command == StatementProxy::ComQuery && packet.mid(5, 9).toUpper() == "SET NAMES") continue;
                }
                if (link->cutAfter > 0 && ++link->statements == link->cutAfter) {
                    link->cut = true;
                    link->pending.clear();
                    ++partitioned_;
                    return;
                }
            }
        });
        connect(server, &QTcpSocket::connected, server, [server, toServer] {
            server->write(*toServer);
            toServer->clear();
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server, link] {
            const QByteArray data = server->readAll();
            if (!link->cut) client->write(data);
        });
        // Either side going ends both, unless the link is cut: then neither side hears of it.
        for (QTcpSocket *side : {client, server}) {
            QTcpSocket *other = side == client ? server : client;
            connect(side, &QTcpSocket::disconnected, other, [other, link] {
                if (!link->cut) other->disconnectFromHost();
            });
        }
        server->connectToHost(QHostAddress::LocalHost, target_);
    }

    quint16 target_;
    QTcpServer *server_ = nullptr;
    QList<QPointer<QTcpSocket>> sockets_;
};

StatementProxy::StatementProxy(quint16 targetPort) : worker_(new StatementProxyWorker(targetPort))
{
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

StatementProxy::~StatementProxy()
{
    QMetaObject::invokeMethod(worker_, [this] { worker_->Stop(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

bool StatementProxy::Start()
{
    bool ok = false;
    QMetaObject::invokeMethod(worker_, [this, &ok] { ok = worker_->Start(); }, Qt::BlockingQueuedConnection);
    return ok;
}

quint16 StatementProxy::Port() const
{
    return worker_->port_.load();
}

void StatementProxy::PartitionNextAfter(int statements)
{
    worker_->cutCountsPrepares_.store(false);
    worker_->cutAfter_.store(statements);
}

void StatementProxy::PartitionNextAfterPrepare(int prepares)
{
    worker_->cutCountsPrepares_.store(true);
    worker_->cutAfter_.store(prepares);
}

TDatabaseConfig StatementProxy::CutAfter(const TDatabaseConfig &direct, int statements)
{
    PartitionNextAfter(statements);
    return Cut(direct);
}

TDatabaseConfig StatementProxy::CutAfterPrepare(const TDatabaseConfig &direct, int prepares)
{
    PartitionNextAfterPrepare(prepares);
    return Cut(direct);
}

TDatabaseConfig StatementProxy::Cut(const TDatabaseConfig &direct) const
{
    TDatabaseConfig cut = direct;
    cut.port = Port();
    cut.options = QStringLiteral("MYSQL_OPT_READ_TIMEOUT=2;MYSQL_OPT_WRITE_TIMEOUT=2");
    cut.lockSessionIdleSeconds = 1;
    return cut;
}

int StatementProxy::Partitioned() const
{
    return worker_->partitioned_.load();
}

QList<quint8> StatementProxy::Commands() const
{
    QMutexLocker lock(&worker_->mutex_);
    return worker_->commands_;
}

QStringList StatementProxy::Prepared() const
{
    QMutexLocker lock(&worker_->mutex_);
    return worker_->prepared_;
}

int StatementProxy::Accepted() const
{
    return worker_->accepted_.load();
}

qsizetype StatementProxy::RoundTrips(const QList<quint8> &commands)
{
    return commands.size() - commands.count(ComStmtClose) - commands.count(ComQuit);
}

}  // namespace vantorel::test
