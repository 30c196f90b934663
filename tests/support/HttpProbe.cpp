/*
 * Sends one hand-written request and polls the socket every 5 ms through QTest::qWait, which runs
 * the event loop in between. It stops once the head and the body are complete, or after 10 s. The
 * body counts as complete when Content-Length bytes arrived, or, without that header, when the
 * server has closed the connection, which "Connection: close" asks for. On timeout the answer
 * keeps status 0.
 */
#include "support/HttpProbe.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace vantorel::test {

THttpAnswer HttpGet(quint16 port, const QByteArray &target, const QList<QPair<QByteArray, QByteArray>> &headers,
                    const QByteArray &method)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\n";
    bool host = false;
    for (const auto &[key, value] : headers) {
        // Compared without case, so a test's "host" header suppresses the default one.
        host = host || key.compare("Host", Qt::CaseInsensitive) == 0;
        request += key + ": " + value + "\r\n";
    }
    if (!host) request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    request += "Connection: close\r\n\r\n";
    socket.write(request);

    THttpAnswer answer;
    QByteArray data;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTest::qWait(5);
        data += socket.readAll();
        const int end = data.indexOf("\r\n\r\n");
        if (end < 0) continue;
        answer.headers = data.left(end);
        qsizetype length = -1;
        for (const QByteArray &line : answer.headers.split('\n')) {
            // 15 is the length of "content-length:"; if the header repeats, the last one wins.
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        const QByteArray body = data.mid(end + 4);
        if (length >= 0 && body.size() < length) continue;
        if (length < 0 && socket.state() != QAbstractSocket::UnconnectedState) continue;
        // In "HTTP/1.1 200 OK" the characters from index 9 to 11 are "200".
        answer.status = answer.headers.mid(9, 3).toInt();
        answer.body = length >= 0 ? body.left(length) : body;
        break;
    }
    return answer;
}

}  // namespace vantorel::test
