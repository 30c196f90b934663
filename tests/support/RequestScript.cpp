/*
 * Matches bytes that reach a fake device against exact requests and fixed-length frames, under one
 * mutex shared by the scripting calls and Consume. Consume repeatedly strips the front of the
 * buffer. It tries an exact request first, then a frame rule, and otherwise moves one byte to the
 * unmatched bytes. It stops when the buffer is empty or when its front may still grow into a
 * request.
 */
#include "support/RequestScript.h"

namespace vantorel::test {

void RequestScript::Answer(const QByteArray &request, const TScriptedReply &reply)
{
    QMutexLocker lock(&mutex_);
    TRule &rule = rules_[request];
    rule.standing = reply;
    rule.hasStanding = true;
}

void RequestScript::AnswerOnce(const QByteArray &request, const TScriptedReply &reply)
{
    QMutexLocker lock(&mutex_);
    rules_[request].once.append(reply);
}

void RequestScript::AnswerFrames(const QByteArray &prefix, int length, const TScriptedReply &reply)
{
    QMutexLocker lock(&mutex_);
    frameRules_.append({prefix, length, reply, {}});
}

QList<QByteArray> RequestScript::Frames(const QByteArray &prefix) const
{
    QMutexLocker lock(&mutex_);
    for (const TFrameRule &rule : frameRules_)
        if (rule.prefix == prefix) return rule.arrived;
    return {};
}

// Called only from Consume with the mutex already held, so it takes no lock. Rules are tried in
// the order they were added: with prefix "AB" and length 4, buffer "ABC" sets waits and takes
// nothing, while "ABCDE" takes "ABCD" and leaves "E".
std::optional<TScriptedReply> RequestScript::TakeFrame(QByteArray &buffer, bool &waits)
{
    for (TFrameRule &rule : frameRules_) {
        if (!buffer.startsWith(rule.prefix)) {
            if (rule.prefix.startsWith(buffer)) waits = true;
            continue;
        }
        if (buffer.size() < rule.length) {
            waits = true;
            continue;
        }
        rule.arrived.append(buffer.left(rule.length));
        buffer.remove(0, rule.length);
        return rule.reply;
    }
    return std::nullopt;
}

int RequestScript::Count(const QByteArray &request) const
{
    QMutexLocker lock(&mutex_);
    return rules_.value(request).count;
}

QByteArray RequestScript::Unmatched() const
{
    QMutexLocker lock(&mutex_);
    return unmatched_;
}

QList<TScriptedReply> RequestScript::Consume(QByteArray &buffer)
{
    QMutexLocker lock(&mutex_);
    QList<TScriptedReply> replies;
    while (!buffer.isEmpty()) {
        bool matched = false;
        bool partial = false;
        // The map is ordered by key, so when one request is a prefix of another the shorter one is
        // tried first and wins.
        for (auto it = rules_.begin(); it != rules_.end(); ++it) {
            const QByteArray &request = it.key();
            if (buffer.startsWith(request)) {
                buffer.remove(0, request.size());
                TRule &rule = it.value();
                ++rule.count;
                // A one-shot reply comes before the standing one; a request with neither is still
                // counted but gets no reply.
                if (!rule.once.isEmpty())
                    replies.append(rule.once.takeFirst());
                else if (rule.hasStanding)
                    replies.append(rule.standing);
                matched = true;
                break;
            }
            if (request.startsWith(buffer)) partial = true;
        }
        if (matched) continue;
        if (std::optional<TScriptedReply> reply = TakeFrame(buffer, partial)) {
            replies.append(*reply);
            continue;
        }
        if (partial) break;  // the rest of a request is still on its way
        // A byte that starts nothing known is moved to unmatched_ one at a time, so matching
        // resumes at the next byte.
        unmatched_ += buffer.front();
        buffer.remove(0, 1);
    }
    return replies;
}

}  // namespace vantorel::test
