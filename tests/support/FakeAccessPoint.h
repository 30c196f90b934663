#pragma once
// The controller's configuration access point on loopback: a TCP server on 127.0.0.1 and an
// ephemeral port, on its own thread so blocking clients on the test thread can talk to it.
// Each connection's requests are answered from the script.
#include "support/RequestScript.h"

#include <QString>

#include <atomic>

class QThread;
class QTcpServer;

namespace vantorel::test {

class FakeAccessPoint {
public:
    FakeAccessPoint();
    ~FakeAccessPoint();
    FakeAccessPoint(const FakeAccessPoint &) = delete;
    FakeAccessPoint &operator=(const FakeAccessPoint &) = delete;

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    quint16 Port() const { return port_; }

    RequestScript &Script() { return script_; }
    // Answers every `request` with `reply`; `close` ends the connection after it. An empty
    // reply without `close` is silence.
    void Answer(const QByteArray &request, const QByteArray &reply, bool close = false)
    {
        script_.Answer(request, {reply, close});
    }
    void AnswerOnce(const QByteArray &request, const QByteArray &reply, bool close = false)
    {
        script_.AnswerOnce(request, {reply, close});
    }
    int Count(const QByteArray &request) const { return script_.Count(request); }
    int Connections() const { return connections_.load(); }

private:
    QThread *thread_ = nullptr;
    QTcpServer *server_ = nullptr;  // lives on thread_
    quint16 port_ = 0;
    RequestScript script_;
    std::atomic_int connections_{0};
};

}  // namespace vantorel::test
