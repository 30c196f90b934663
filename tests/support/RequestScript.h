#pragma once
// Scripted replies of a fake device: each known request is answered by its next one-shot
// reply, else by its standing reply. Thread-safe: the test scripts it while the fake's own
// thread consumes requests.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>

namespace vantorel::test {

struct TScriptedReply {
    QByteArray bytes;    // empty: no answer
    bool close = false;  // the connection is closed after the bytes (access point only)
};

class RequestScript {
public:
    // Answers every `request` with `reply` (empty: stays silent).
    void Answer(const QByteArray &request, const TScriptedReply &reply);
    // Answers the next `request` with `reply`, before the standing answer; queued in order.
    void AnswerOnce(const QByteArray &request, const TScriptedReply &reply);
    // How many times `request` arrived.
    int Count(const QByteArray &request) const;
    // Bytes that matched no request.
    QByteArray Unmatched() const;

    // Takes the complete requests from the front of `buffer` and returns their replies.
    QList<TScriptedReply> Consume(QByteArray &buffer);

private:
    struct TRule {
        TScriptedReply standing;
        bool hasStanding = false;
        QList<TScriptedReply> once;
        int count = 0;
    };
    mutable QMutex mutex_;
    QMap<QByteArray, TRule> rules_;
    QByteArray unmatched_;
};

}  // namespace vantorel::test
