#pragma once
// A TCP proxy on 127.0.0.1 in front of a loopback server, working on a thread of its own so it
// keeps forwarding while the test thread waits. It can stop and start again on the same port
// (a server that goes away and comes back), hand the server's bytes on late (a slow server) and
// the client's as well (a link with latency both ways), and send the connections it accepts from
// some moment on to another server (a balancer in front of two), on a loopback port or a local socket.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <memory>

namespace vantorel::test {

// A loopback port on which nothing listens (free a moment ago), for a server that is not there.
quint16 ClosedLoopbackPort();

class TcpProxyWorker;

class TcpProxy {
public:
    explicit TcpProxy(quint16 targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    // Listens on an ephemeral port, or after a Stop on the port it had.
    bool Start();
    // Closes the port and drops every connection.
    void Stop();
    quint16 Port() const;

    // The connections accepted from now on go to the server at `port`.
    void SetTargetPort(quint16 port);
    // The connections accepted from now on go to the server listening on the local socket `path`
    // (a server in a network of its own).
    void SetTargetSocket(const QString &path);
    // Bytes of the server reach the client this much later (0: at once).
    void SetReplyDelayMs(int ms);
    // Bytes of the client, and the connection to the server itself, reach the server this much
    // later (0: at once).
    void SetRequestDelayMs(int ms);
    // Connections accepted so far.
    int Accepted() const;
    // Every byte the server sent so far, whether handed on yet or not.
    QByteArray ServerBytes() const;
    // When bytes of a client arrived, in order: std::chrono::steady_clock, in nanoseconds.
    QList<qint64> RequestTimesNs() const;

private:
    QThread thread_;
    TcpProxyWorker *worker_ = nullptr;
};

}  // namespace vantorel::test
