/*
 * Relays each accepted loopback connection to the database port on a worker thread and parses the
 * client's stream into MySQL packets as it passes, noting each packet's offsets, command and text.
 * The public StatementProxy calls set one-shot atomics, and the next Pair() swaps them back to
 * zero into that connection's TLink, so a cut setting applies to exactly one connection. The test
 * thread reads the recorded packets under the worker's mutex, while calls that touch links or
 * sockets run on the worker thread through blocking queued invocations. Once a link is cut, bytes
 * from either side are dropped and disconnects are no longer forwarded, so the server session
 * stays open.
 */
#include "support/StatementProxy.h"

#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <memory>

namespace vantorel::test {

// Lives on the proxy's thread; the public calls reach it by blocking queued calls or atomics.
class StatementProxyWorker : public QObject {
public:
    explicit StatementProxyWorker(quint16 target) : target_(target) {}

    bool Start()
    {
        // Start runs on the worker thread through a blocking queued call, so the listener and its
        // signals live on the proxy's thread, parented to the worker.
        server_ = new QTcpServer(this);
        // One newConnection signal can stand for several accepted clients, so the handler drains
        // every pending one.
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = server_->nextPendingConnection()) Pair(client);
        });
        // Port 0 lets the system pick a free loopback port; port_ is read back so Port() can
        // report it from the test thread.
        if (!server_->listen(QHostAddress::LocalHost, 0)) return false;
        port_ = server_->serverPort();
        return true;
    }

    void Stop()
    {
        if (server_) server_->close();
        // Abort drops each side at once without a graceful close; QPointer skips sockets that are
        // already gone.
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
    std::atomic<qint64> cutAtByte_{0};  // for the next connection; 0: none
    std::atomic<qint64> cutAtServerByte_{0};  // for the next connection; 0: none
    std::atomic<bool> holdRest_{false};  // for the next connection
    // Counts down by one per refused connection, but only once some link has been cut.
    std::atomic<int> refuseAfterCut_{0};
    // Guards commands_, prepared_ and packets_, which the worker appends to while the test thread
    // copies them.
    mutable QMutex mutex_;
    QList<quint8> commands_;
    QStringList prepared_;
    // One list per connection that was not refused, in the order accepted, indexed by
    // TLink::index.
    QList<QList<StatementProxy::TClientPacket>> packets_;

private:
    // One client's stream: whole packets are handed on and the cut falls after a packet, unless
    // the cut falls at a byte: then the bytes are handed on as they come.
    struct TLink {
        qsizetype index = 0;  // in packets_
        QByteArray pending;   // client bytes not yet a whole packet
        qint64 parsed = 0;    // client bytes in whole packets so far
        qint64 passed = 0;    // client bytes handed on so far
        qint64 served = 0;    // server bytes handed on so far
        int statements = 0;
        int cutAfter = 0;
        bool countPrepares = false;  // the cut counts statements prepared, not run
        qint64 cutAtByte = 0;
        qint64 cutAtServerByte = 0;
        bool holdRest = false;  // what the client sent beyond the cut waits to be released
        QByteArray held;
        bool cut = false;
        QTcpSocket *server = nullptr;
        QPointer<QTcpSocket> client;
        QSemaphore *answered = nullptr;  // released once the server answers the held bytes or goes
    };

    void Answered(TLink &link)
    {
        // The pointer is cleared before the release, so a server that answers and then disconnects
        // releases the semaphore only once.
        if (QSemaphore *s = std::exchange(link.answered, nullptr)) s->release();
    }

    void Cut(TLink &link)
    {
        link.cut = true;
        // Dropping the partial packet keeps bytes that never reached the server from being noted
        // later; partitioned_ also arms the refusal check in Pair.
        link.pending.clear();
        ++partitioned_;
    }

    // Splits the client's bytes into packets and notes them; `each` gets every whole packet and
    // says whether to go on. Packet: 3 bytes of length, 1 of sequence, then the payload. A
    // command starts a new exchange, so its sequence is 0.
    template <typename Each>
    void Packets(TLink &link, const QByteArray &data, Each each)
    {
        link.pending += data;
        while (link.pending.size() >= 4) {
            const auto *h = reinterpret_cast<const uchar *>(link.pending.constData());
            // The length is 24-bit little-endian, so a header of 05 00 00 00 makes a 9-byte
            // packet: 4 header bytes, a command byte and 4 bytes of text.
            const qsizetype length = qsizetype(h[0]) | (qsizetype(h[1]) << 8) | (qsizetype(h[2]) << 16);
            // An incomplete packet stays in pending until more bytes arrive.
            if (link.pending.size() < 4 + length) break;
            const QByteArray packet = link.pending.left(4 + length);
            link.pending.remove(0, 4 + length);
            StatementProxy::TClientPacket noted;
            // Offsets count only bytes in whole packets: a 9-byte packet after 20 parsed bytes
            // gets start 20 and end 29.
            noted.start = link.parsed;
            link.parsed += packet.size();
            noted.end = link.parsed;
            noted.served = link.served;
            // Packets with a nonzero sequence, such as replies within an exchange, keep command 0
            // and are not added to commands_.
            if (h[3] == 0 && length >= 1) noted.command = quint8(packet.at(4));
            if (noted.command == StatementProxy::ComQuery || noted.command == StatementProxy::ComStmtPrepare)
                noted.text = QString::fromUtf8(packet.mid(5));
            {
                // The lock is scoped so that `each`, which writes to the server socket, runs
                // without holding the mutex.
                QMutexLocker lock(&mutex_);
                packets_[link.index] << noted;
                if (noted.command != 0) commands_ << noted.command;
                if (noted.command == StatementProxy::ComStmtPrepare) prepared_ << noted.text;
            }
            // Returning false leaves the rest of the data unparsed; on this path Cut has just
            // cleared pending.
            if (!each(packet, noted.command)) return;
        }
    }

    // Whether a whole packet counts towards a cut after statements.
    static bool Counts(const TLink &link, const QByteArray &packet, quint8 command)
    {
        // In prepare mode only COM_STMT_PREPARE counts, whatever its text.
        if (link.countPrepares) return command == StatementProxy::ComStmtPrepare;
        if (command != StatementProxy::ComQuery && command != StatementProxy::ComStmtExecute) return false;
        // What a save's connection asks right after the handshake is part of connecting, not a
        // statement of the client's.
        return command != StatementProxy::ComQuery || !packet.mid(5).startsWith("SET SESSION wait_timeout");
    }

    void Pair(QTcpSocket *client)
    {
        // Refused connections are counted too.
        ++accepted_;
        client->setParent(this);
        // Refusal starts only after at least one cut on any connection; each refusal uses up one
        // of refuseAfterCut_.
        if (partitioned_.load() > 0 && refuseAfterCut_.load() > 0) {
            --refuseAfterCut_;
            client->abort();
            client->deleteLater();
            return;
        }
        auto *server = new QTcpSocket(this);
        sockets_ << client << server;
        auto link = std::make_shared<TLink>();
        // Each exchange makes the setting one-shot: PartitionNextAfter(3) leaves 3 in cutAfter_,
        // this connection takes it, and later connections see 0 and pass untouched.
        link->cutAfter = cutAfter_.exchange(0);
        link->countPrepares = cutCountsPrepares_.exchange(false);
        link->cutAtByte = cutAtByte_.exchange(0);
        link->cutAtServerByte = cutAtServerByte_.exchange(0);
        link->holdRest = holdRest_.exchange(false);
        link->server = server;
        link->client = client;
        // links_ keeps every TLink alive for ReleaseHeld and EndPartitioned, even after its
        // sockets have gone.
        links_ << link;
        {
            QMutexLocker lock(&mutex_);
            link->index = packets_.size();
            packets_.append(QList<StatementProxy::TClientPacket>());
        }
        auto toServer = std::make_shared<QByteArray>();  // bytes waiting for the server's connect
        // Bytes the client sends before the server socket connects are queued and then written on
        // connected.
        auto send = [server, toServer](const QByteArray &bytes) {
            if (server->state() == QAbstractSocket::ConnectedState) server->write(bytes);
            else toServer->append(bytes);
        };
        // The server socket is the context, so this handler goes with it.
        connect(client, &QTcpSocket::readyRead, server, [this, client, link, send] {
            if (link->cut) {
                // A cut link still reads and discards the client's bytes, so the client notices
                // nothing.
                client->readAll();
                return;
            }
            QByteArray data = client->readAll();
            // In byte mode raw chunks are passed on as they come instead of whole packets, so the
            // cut can fall inside a packet.
            if (link->cutAtByte > 0) {
                const bool reached = link->passed + data.size() >= link->cutAtByte;
                if (reached) {
                    // With cutAtByte 100 and 90 already passed, a 30-byte read keeps 10 bytes to
                    // send; with holdRest the other 20 wait in held.
                    if (link->holdRest) link->held = data.mid(link->cutAtByte - link->passed);
                    data.truncate(link->cutAtByte - link->passed);
                }
                link->passed += data.size();
                send(data);
                // Only the truncated bytes are parsed, so the notes cover exactly what reached the
                // server; every packet is accepted here.
                Packets(*link, data, [](const QByteArray &, quint8) { return true; });
                if (!reached) return;
                Cut(*link);
                // Aborting shows the client a reset at once, while the server socket stays open
                // and hears nothing.
                client->abort();
                return;
            }
            Packets(*link, data, [&](const QByteArray &packet, quint8 command) {
                send(packet);
                if (!Counts(*link, packet, command)) return true;
                // Only counting packets advance the count: with cutAfter 2, the second counting
                // packet is sent and then the link is cut, so nothing after it passes.
                if (link->cutAfter > 0 && ++link->statements == link->cutAfter) {
                    Cut(*link);
                    return false;
                }
                return true;
            });
        });
        connect(server, &QTcpSocket::connected, server, [server, toServer] {
            server->write(*toServer);
            toServer->clear();
        });
        connect(server, &QTcpSocket::readyRead, this, [this, client, server, link] {
            QByteArray data = server->readAll();
            // After a cut, server bytes are dropped, but any reply still counts as the answer that
            // ReleaseHeld waits for.
            if (link->cut) {
                Answered(*link);
                return;
            }
            // With cutAtServerByte 50 and 40 already served, a 30-byte read is truncated to 10
            // before the cut.
            const bool reached = link->cutAtServerByte > 0 && link->served + data.size() >= link->cutAtServerByte;
            if (reached) data.truncate(link->cutAtServerByte - link->served);
            link->served += data.size();
            client->write(data);
            if (!reached) return;
            // What was handed on reaches the client before its link goes.
            client->flush();
            Cut(*link);
            client->disconnectFromHost();
        });
        // The server ending the session also counts as an answer for ReleaseHeld.
        connect(server, &QTcpSocket::disconnected, this, [this, link] { Answered(*link); });
        // Either side going ends both, unless the link is cut: then neither side hears of it.
        for (QTcpSocket *side : {client, server}) {
            QTcpSocket *other = side == client ? server : client;
            connect(side, &QTcpSocket::disconnected, other, [other, link] {
                // The other socket is the context, so nothing runs once it is gone.
                if (!link->cut) other->disconnectFromHost();
            });
        }
        // Connecting starts only after every handler is in place; client bytes that come earlier
        // wait in toServer.
        server->connectToHost(QHostAddress::LocalHost, target_);
    }

public:
    // Hands every link's held bytes on; each link whose server is still there releases
    // `answered` once. How many do.
    int ReleaseHeld(QSemaphore *answered)
    {
        int waiting = 0;
        for (const std::shared_ptr<TLink> &link : std::as_const(links_)) {
            const QByteArray held = std::exchange(link->held, QByteArray());
            // Only links with held bytes and a connected server are counted, so the caller waits
            // for exactly that many releases.
            if (held.isEmpty() || link->server->state() != QAbstractSocket::ConnectedState) continue;
            // This runs on the worker thread, so the pointer is set before any reply to this write
            // can be handled.
            link->answered = answered;
            link->server->write(held);
            ++waiting;
        }
        return waiting;
    }
    void EndPartitioned()
    {
        for (const std::shared_ptr<TLink> &link : std::as_const(links_)) {
            // Only the client side is aborted; the server socket is left open.
            if (link->cut && link->client) link->client->abort();
        }
    }
    void ForgetAnswered()
    {
        // The semaphore lives on the caller's stack in StatementProxy::ReleaseHeld, so every
        // pointer is cleared before it is destroyed.
        for (const std::shared_ptr<TLink> &link : std::as_const(links_)) link->answered = nullptr;
    }

private:
    quint16 target_;
    QTcpServer *server_ = nullptr;
    QList<QPointer<QTcpSocket>> sockets_;
    QList<std::shared_ptr<TLink>> links_;
};

// The worker has no parent, so it can be moved to the thread; deleteLater on finished deletes it
// on that thread.
StatementProxy::StatementProxy(quint16 targetPort) : worker_(new StatementProxyWorker(targetPort))
{
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

StatementProxy::~StatementProxy()
{
    // Stop runs on the worker thread because the sockets belong to it.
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
    // Read atomically without a thread hop; 0 until Start succeeded.
    return worker_->port_.load();
}

void StatementProxy::PartitionNextAfter(int statements)
{
    // Both values are one-shot; the next accepted connection swaps them back.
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

void StatementProxy::CutNextAtByte(qint64 bytes)
{
    // Clearing holdRest_ makes this plain cut drop whatever the client sent beyond the byte.
    worker_->holdRest_.store(false);
    worker_->cutAtByte_.store(bytes);
}

void StatementProxy::CutNextAtServerByte(qint64 bytes)
{
    worker_->cutAtServerByte_.store(bytes);
}

void StatementProxy::CutNextAtByteHoldingTheRest(qint64 bytes)
{
    worker_->holdRest_.store(true);
    worker_->cutAtByte_.store(bytes);
}

void StatementProxy::BreakNextUnsure(qint64 byte, bool restArrivesLate)
{
    // Late rest: the extra bytes are held for ReleaseHeld. Otherwise the next connection after the
    // cut is refused and the extra bytes are dropped.
    if (restArrivesLate) {
        CutNextAtByteHoldingTheRest(byte);
        return;
    }
    RefuseAfterCut();
    CutNextAtByte(byte);
}

void StatementProxy::AddUnsureBreakRows(const char *what)
{
    QTest::addColumn<bool>("restArrivesLate");
    // Two data rows for a data-driven test: one names `what` in its title, and both set the
    // restArrivesLate column.
    QTest::addRow("the rest of the %s arrives late", what) << true;
    QTest::newRow("the server cannot be asked afterwards") << false;
}

bool StatementProxy::ReleaseHeld()
{
    QSemaphore answered;
    int waiting = 0;
    QMetaObject::invokeMethod(worker_, [&] { waiting = worker_->ReleaseHeld(&answered); },
                              Qt::BlockingQueuedConnection);
    // Waits up to 10 s for one release per link that got bytes; with 0 waiting it succeeds at
    // once.
    const bool all = answered.tryAcquire(waiting, 10000);
    // Runs before `answered` leaves scope, whether or not every answer came.
    QMetaObject::invokeMethod(worker_, [this] { worker_->ForgetAnswered(); }, Qt::BlockingQueuedConnection);
    return all;
}

void StatementProxy::EndPartitioned()
{
    QMetaObject::invokeMethod(worker_, [this] { worker_->EndPartitioned(); }, Qt::BlockingQueuedConnection);
}

void StatementProxy::RefuseAfterCut(int connections)
{
    worker_->refuseAfterCut_.store(connections);
}

QList<QList<StatementProxy::TClientPacket>> StatementProxy::ClientPackets() const
{
    QMutexLocker lock(&worker_->mutex_);
    return worker_->packets_;
}

qsizetype StatementProxy::PacketRunning(const QList<TClientPacket> &packets, const QString &statement)
{
    for (qsizetype i = 0; i < packets.size(); ++i) {
        // Prefix match ignoring case; only query and prepare packets carry text.
        if (!packets[i].text.startsWith(statement, Qt::CaseInsensitive)) continue;
        if (packets[i].command == ComQuery) return i;
        for (qsizetype j = i + 1; j < packets.size(); ++j) {
            // For a prepared statement, the first COM_STMT_EXECUTE after its preparation is
            // returned; with none after it, the search moves on to later matches.
            if (packets[j].command == ComStmtExecute) return j;
        }
    }
    return -1;
}

QList<qint64> StatementProxy::CutPositions(const QList<TClientPacket> &packets, qsizetype writing, qsizetype after)
{
    QList<qint64> at;
    for (qsizetype i = 0; i < writing; ++i) at << packets[i].end;
    const TClientPacket &w = packets[writing];
    // For a write packet spanning 40..60 this adds 41, 43, 44, 45, 50 and 59; a 5-byte packet at
    // 40..45 keeps only 41, 43, 44 and 42, since 45 is its end and a repeated 44 is skipped.
    for (qint64 p : {w.start + 1, w.start + 3, w.start + 4, w.start + 5, (w.start + w.end) / 2, w.end - 1}) {
        if (p > w.start && p < w.end && !at.contains(p)) at << p;
    }
    // The loop starts at the write packet itself, so its end comes first, followed by the ends of
    // up to `after` later packets that exist.
    for (qsizetype i = writing; i <= writing + after && i < packets.size(); ++i) at << packets[i].end;
    return at;
}

TDatabaseConfig StatementProxy::Cut(const TDatabaseConfig &direct) const
{
    TDatabaseConfig cut = direct;
    cut.port = Port();
    // The MySQL client read and write timeouts of 2 s make the client give up on a partitioned
    // link instead of waiting.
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

QStringList StatementProxy::Writes() const
{
    // Anchored at the start after optional whitespace, with a word boundary, so a longer word such
    // as UPDATED does not match.
    static const QRegularExpression write(QStringLiteral("^\\s*(UPDATE|INSERT|REPLACE|DELETE)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList writes;
    for (const QList<TClientPacket> &packets : ClientPackets()) {
        for (const TClientPacket &packet : packets) {
            if (write.match(packet.text).hasMatch()) writes << packet.text;
        }
    }
    return writes;
}

int StatementProxy::Accepted() const
{
    return worker_->accepted_.load();
}

qsizetype StatementProxy::RoundTrips(const QList<quint8> &commands)
{
    // COM_STMT_CLOSE and COM_QUIT get no reply: PREPARE, EXECUTE, CLOSE costs 2 round trips.
    return commands.size() - commands.count(ComStmtClose) - commands.count(ComQuit);
}

}  // namespace vantorel::test
