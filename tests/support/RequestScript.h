#pragma once
// Scripted replies of a fake device: each known request is answered by its next one-shot
// reply, else by its standing reply. Thread-safe: the test scripts it while the fake's own
// thread consumes requests.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>

#include <optional>

namespace vantorel::test {

struct TScriptedReply {
    QByteArray bytes;    // empty: no answer
    bool close = false;  // the connection is closed after the bytes (access point only)
    int trickleMs = 0;   // the bytes go one at a time this far apart (access point only)
};

class RequestScript {
public:
    // Answers every `request` with `reply` (empty: stays silent).
    void Answer(const QByteArray &request, const TScriptedReply &reply);
    // Answers the next `request` with `reply`, before the standing answer; queued in order.
    void AnswerOnce(const QByteArray &request, const TScriptedReply &reply);
    // Answers every frame of `length` bytes that begins with `prefix` with `reply`, and keeps the
    // frames as they arrived. Exact requests are matched first.
    void AnswerFrames(const QByteArray &prefix, int length, const TScriptedReply &reply);
    // The frames that arrived for `prefix`, in order.
    QList<QByteArray> Frames(const QByteArray &prefix) const;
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
    struct TFrameRule {
        QByteArray prefix;
        int length = 0;
        TScriptedReply reply;
        QList<QByteArray> arrived;
    };
    // The reply to a whole frame at the front of `buffer`, taken from it; `waits` tells that the
    // front may still become one.
    std::optional<TScriptedReply> TakeFrame(QByteArray &buffer, bool &waits);

    mutable QMutex mutex_;
    QMap<QByteArray, TRule> rules_;
    QList<TFrameRule> frameRules_;
    QByteArray unmatched_;
};

}  // namespace vantorel::test
