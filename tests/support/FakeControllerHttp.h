#pragma once
// A controller's HTTP interface on 127.0.0.1 and an ephemeral port: answers every request with
// the status and body it is given and remembers the requests it saw. It can also answer late or
// never, break off in the middle of the body, send a body without end or without a length, send
// slowly, or go away.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

namespace vantorel::test {

// A JSON answer of exactly `size` bytes (at least 17): {"ok":1,"pad":"xx...x"}.
QByteArray JsonAnswerOfSize(qint64 size);

// Rows for a `_data` table with the columns "lengthLines" and "body" (QByteArray, for
// SetLengthLines and SetReply) and "taken" (bool): the ways an answer of {"ok":1} can tell its
// length. Only a length told one plain way is taken; wherever the lengths disagree, some length
// would still give a whole answer, so a reader that picks one of them takes it.
void AddReplyLengthRows();

class FakeControllerHttp : public QObject {
    Q_OBJECT
public:
    explicit FakeControllerHttp(QObject *parent = nullptr);

    bool Listen();
    quint16 Port() const { return server_.serverPort(); }
    // Stops listening: from now on a connection is refused, as by a controller that is off.
    void Close() { server_.close(); }

    // The answer to every following request.
    void SetReply(int status, const QByteArray &body);
    // Answer this long after the request came in; -1: never (the connection stays open).
    void SetDelayMs(int ms);
    // Answers now, with the reply set now, the requests that a delay of -1 held.
    void AnswerHeld();
    // Closes the first request's connection unanswered this long after the request came in, as a
    // controller that dropped it; the client then sends the request again on a new connection,
    // which is answered as set.
    void SetDropFirstAfterMs(int ms);
    // Send the headers and half of the body, then close the connection.
    void SetCloseMidBody(bool on);
    // Answer 200 with a body that never ends and no length, sent as fast as the client takes it.
    void SetEndless(bool on);
    // Send the answer without a Content-Length: its end is the end of the connection.
    void SetLengthAnnounced(bool on);
    // Send these header lines (each ending in CR LF) where the body's Content-Length would go: a
    // length repeated or told otherwise, or another framing. A null text goes back to the length.
    void SetLengthLines(const QByteArray &lines);
    // Send the headers at once and the body one byte at a time, `ms` apart (0: at once).
    void SetTrickleMs(int ms);
    // Bytes the client's side has taken from this controller so far.
    qint64 BytesSent() const;
    // Requests whose connection the client closed while it still waited for the answer.
    int Dropped() const;
    // Request targets ("/api?ping&x"), in arrival order; safe from any thread.
    QStringList Targets() const;
    // Request lines as they came ("GET /api?ping&x HTTP/1.1").
    QStringList RequestLines() const;

private:
    void Serve(QTcpSocket *socket);
    struct TAnswer {
        int status = 200;
        QByteArray body;
        bool closeMidBody = false;
        bool lengthAnnounced = true;
        int trickleMs = 0;
        QByteArray lengthLines;
    };
    void Answer(QTcpSocket *socket, const TAnswer &answer);
    void StartEndless(QTcpSocket *socket);

    QTcpServer server_;
    mutable QMutex mutex_;
    int status_ = 200;
    QByteArray body_;
    int delayMs_ = 0;
    int dropFirstAfterMs_ = -1;  // -1: the first is answered as any
    bool closeMidBody_ = false;
    bool endless_ = false;
    bool lengthAnnounced_ = true;
    int trickleMs_ = 0;
    QByteArray lengthLines_;
    qint64 bytesSent_ = 0;
    int dropped_ = 0;
    QStringList requestLines_;
    QList<QPointer<QTcpSocket>> held_;
};

}  // namespace vantorel::test
