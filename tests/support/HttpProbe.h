#pragma once
// One HTTP/1.1 request over a raw loopback socket, with the headers the test chooses (Host and
// Origin included), answered while the event loop runs, so a server on the test's thread can
// reply.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace vantorel::test {

struct THttpAnswer {
    int status = 0;  // 0: no answer
    QByteArray headers;
    QByteArray body;
};

// Host defaults to "127.0.0.1:<port>" unless the headers name one.
THttpAnswer HttpGet(quint16 port, const QByteArray &target, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                    const QByteArray &method = "GET");

}  // namespace vantorel::test
