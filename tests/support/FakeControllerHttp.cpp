/*
 * Serves one HTTP request per connection on the thread that owns this object. readyRead gathers
 * the request until its blank line, then Serve records the request line and snapshots the reply
 * settings under the mutex before it drops, holds, delays or answers. Answer and StartEndless
 * write the reply. The setters and counters share state with Serve through the mutex, so another
 * thread can change the reply or read what was seen. Socket properties carry each connection's
 * state from Serve to the disconnect handler, which counts dropped requests.
 */
#include "support/FakeControllerHttp.h"

#include "support/Trickle.h"

#include <QHostAddress>
#include <QPointer>
#include <QTest>
#include <QTcpSocket>
#include <QTimer>

namespace vantorel::test {

QByteArray JsonAnswerOfSize(qint64 size)
{
    // The head is 15 bytes and the tail 2, so size 20 gives three x's and 17 gives an empty pad.
    const QByteArray head = R"({"ok":1,"pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

void AddReplyLengthRows()
{
    QTest::addColumn<QByteArray>("lengthLines");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("taken");
    // Trailing blanks: a JSON object whether cut at 8 bytes or read to its 11th.
    const QByteArray body = R"({"ok":1}   )";
    // The 11 covers all of body, so the whole object including the blanks is read.
    QTest::newRow("one length") << QByteArray("Content-Length: 11\r\n") << body << true;
    QTest::newRow("no length, ended by closing") << QByteArray("") << body << true;
    QTest::newRow("the same length twice") << QByteArray("Content-Length: 11\r\nContent-Length: 11\r\n") << body
                                           << true;
    // Both values in the list are 11 once leading zeros are ignored, so they agree.
    QTest::newRow("the same length twice in one field") << QByteArray("Content-Length: 11, 011\r\n") << body << true;
    QTest::newRow("two lengths, the shorter first") << QByteArray("Content-Length: 8\r\nContent-Length: 11\r\n")
                                                    << body << false;
    QTest::newRow("two lengths, the longer first") << QByteArray("Content-Length: 11\r\nContent-Length: 8\r\n")
                                                   << body << false;
    QTest::newRow("two lengths in one field") << QByteArray("Content-Length: 11, 8\r\n") << body << false;
    QTest::newRow("a length and an empty one") << QByteArray("Content-Length: 11\r\nContent-Length:\r\n") << body
                                               << false;
    QTest::newRow("a word for a length") << QByteArray("Content-Length: eleven\r\n") << body << false;
    QTest::newRow("a negative length") << QByteArray("Content-Length: -1\r\n") << body << false;
    QTest::newRow("a length with a sign") << QByteArray("Content-Length: +11\r\n") << body << false;
    QTest::newRow("a length past the body") << QByteArray("Content-Length: 20\r\n") << body << false;
    // The chunk size b is hex for 11, so the chunked body also carries the whole object, yet two
    // framings together are refused.
    QTest::newRow("a length beside chunks") << QByteArray("Content-Length: 11\r\nTransfer-Encoding: chunked\r\n")
                                            << QByteArray("b\r\n" + body + "\r\n0\r\n\r\n") << false;
}

FakeControllerHttp::FakeControllerHttp(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            // Each socket is a child of server_ and its handlers run on this object's thread, as
            // Serve and Answer expect.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 n) {
                QMutexLocker lock(&mutex_);
                bytesSent_ += n;
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // A request is counted as dropped only when it was complete, no reply was started
                // and the fake did not close it on purpose; that leaves the client going away
                // while it waits.
                if (socket->property("answered").toBool() && !socket->property("replied").toBool()
                    && !socket->property("dropped").toBool()) {
                    QMutexLocker lock(&mutex_);
                    ++dropped_;
                }
                socket->deleteLater();
            });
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

void FakeControllerHttp::SetDelayMs(int ms)
{
    QMutexLocker lock(&mutex_);
    delayMs_ = ms;
}

void FakeControllerHttp::SetDropFirstAfterMs(int ms)
{
    QMutexLocker lock(&mutex_);
    dropFirstAfterMs_ = ms;
}

void FakeControllerHttp::SetCloseMidBody(bool on)
{
    QMutexLocker lock(&mutex_);
    closeMidBody_ = on;
}

void FakeControllerHttp::SetEndless(bool on)
{
    QMutexLocker lock(&mutex_);
    endless_ = on;
}

void FakeControllerHttp::SetLengthAnnounced(bool on)
{
    QMutexLocker lock(&mutex_);
    lengthAnnounced_ = on;
}

void FakeControllerHttp::SetLengthLines(const QByteArray &lines)
{
    QMutexLocker lock(&mutex_);
    lengthLines_ = lines;
}

void FakeControllerHttp::SetTrickleMs(int ms)
{
    QMutexLocker lock(&mutex_);
    trickleMs_ = ms;
}

void FakeControllerHttp::AnswerHeld()
{
    TAnswer answer;
    {
        QMutexLocker lock(&mutex_);
        // Held answers never break off mid-body, whatever SetCloseMidBody says.
        answer = {status_, body_, false, lengthAnnounced_, trickleMs_, lengthLines_};
    }
    // std::exchange empties held_ first, so a second call answers nothing; a socket already gone
    // reads as null and is skipped.
    for (const QPointer<QTcpSocket> &socket : std::exchange(held_, {}))
        if (socket) Answer(socket, answer);
}

qint64 FakeControllerHttp::BytesSent() const
{
    QMutexLocker lock(&mutex_);
    return bytesSent_;
}

int FakeControllerHttp::Dropped() const
{
    QMutexLocker lock(&mutex_);
    return dropped_;
}

QStringList FakeControllerHttp::RequestLines() const
{
    QMutexLocker lock(&mutex_);
    return requestLines_;
}

QStringList FakeControllerHttp::Targets() const
{
    QStringList targets;
    // The second space-separated field of the request line, the target.
    for (const QString &line : RequestLines()) targets << line.section(QLatin1Char(' '), 1, 1);
    return targets;
}

void FakeControllerHttp::Serve(QTcpSocket *socket)
{
    // The request is gathered in a socket property across reads until the header's blank line has
    // come.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // Only the first complete request on a connection is served; bytes after it are still gathered
    // but get no answer.
    if (socket->property("answered").toBool() || request.indexOf("\r\n\r\n") < 0) return;
    socket->setProperty("answered", true);
    TAnswer answer;
    int delay;
    bool endless;
    int dropAfter;
    {
        QMutexLocker lock(&mutex_);
        requestLines_ << QString::fromLatin1(request.left(request.indexOf("\r\n")));
        // The settings are copied now, so a later SetReply changes only requests that come after
        // it.
        answer = {status_, body_, closeMidBody_, lengthAnnounced_, trickleMs_, lengthLines_};
        delay = delayMs_;
        endless = endless_;
        // Exchanging with -1 makes only one request dropped, whichever comes first after the call.
        dropAfter = std::exchange(dropFirstAfterMs_, -1);
    }
    QPointer<QTcpSocket> guarded(socket);
    if (dropAfter >= 0) {
        // Marked so the disconnect handler does not count this deliberate close as a client drop.
        socket->setProperty("dropped", true);
        QTimer::singleShot(dropAfter, this, [guarded] {
            if (guarded) guarded->disconnectFromHost();
        });
        return;
    }
    if (delay < 0) {
        held_ << guarded;
        return;
    }
    // A delay of 0 still answers from the event loop, never inside the readyRead handler.
    QTimer::singleShot(delay, this, [this, guarded, answer, endless] {
        if (!guarded) return;
        if (endless) StartEndless(guarded);
        else Answer(guarded, answer);
    });
}

void FakeControllerHttp::Answer(QTcpSocket *socket, const TAnswer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    // A non-null lengthLines replaces the length, even when empty: QByteArray("") sends no length
    // line, and the body then ends when the connection closes.
    if (!answer.lengthLines.isNull()) head += answer.lengthLines;
    else if (answer.lengthAnnounced) head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "\r\n";
    // The header still announces the full size, so an 11-byte body sends 5 bytes under a length of
    // 11.
    const QByteArray body = answer.closeMidBody ? answer.body.left(answer.body.size() / 2) : answer.body;
    // Set before writing so the disconnect handler no longer counts this request as dropped.
    socket->setProperty("replied", true);
    socket->write(head);
    if (answer.trickleMs > 0) {
        // Passes true for close, as FakeAccessPoint does for a closing reply.
        Trickle(socket, body, answer.trickleMs, true);
        return;
    }
    socket->write(body);
    socket->disconnectFromHost();
}

void FakeControllerHttp::StartEndless(QTcpSocket *socket)
{
    socket->setProperty("replied", true);
    // No Content-Length and a string left open, so no length or closing brace ever tells the
    // client where the answer ends.
    socket->write("HTTP/1.1 200 X\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"ok\":1,\"pad\":\"");
    // Topped up whenever the client has taken most of what waits, so the fake holds little.
    const QByteArray chunk(64 * 1024, 'x');
    auto topUp = [socket, chunk] {
        // Keeps at most four chunks (256 KiB) waiting, and stops once the client disconnects.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    };
    // Each write the client takes refills the queue, so the body lasts as long as the connection.
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

}  // namespace vantorel::test
