#pragma once
// Turning fuzz bytes into device texts and controller replies. Bytes map one-to-one to Latin-1 characters, so every
// separator, digit and marker character is one byte away; the "wide" form reads UTF-16 units to
// reach characters such as non-ASCII digits that a careless reader might accept.
#include "common/JsonMembers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vantorel::fuzz {

inline QString TextFrom(const uint8_t *data, size_t size, bool wide)
{
    if (!wide) return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    QString s(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2) s[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    return s;
}

// A controller's JSON reply from fuzz bytes. An even first byte: the rest is the reply's text,
// parsed as the direct link parses it (none when it is not an object). An odd one: an object
// built member by member, the names picked from `names` (the decoder's own, so every member is
// reached) or made up, each value a number, fraction, text, truth value, null or array, with
// "ok" 1 first unless the fuzzer overwrites it.
inline std::optional<QJsonObject> JsonReplyFrom(const uint8_t *data, size_t size, const QStringList &names)
{
    if (size == 0) return std::nullopt;
    if (data[0] % 2 == 0)
        return ParseJsonObject(QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).trimmed());
    QJsonObject o{{QStringLiteral("ok"), 1}};
    size_t at = 1;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t pick = next();
        const QString name = pick < 240 && !names.isEmpty() ? names.at(pick % names.size())
                                                            : QStringLiteral("m%1").arg(pick);
        const uint8_t kind = next() % 6;
        QJsonValue value;
        if (kind == 0) {
            qint32 v = 0;
            for (int k = 0; k < 4; ++k) v = qint32(quint32(v) << 8 | next());
            value = v;
        } else if (kind == 1) {
            quint64 bits = 0;
            for (int k = 0; k < 8; ++k) bits = bits << 8 | next();
            double v;
            memcpy(&v, &bits, sizeof v);
            // A reply's text can carry no NaN or infinity.
            value = std::isfinite(v) ? v : 0.0;
        } else if (kind == 2) {
            const size_t length = next() % 48;
            QString text;
            for (size_t k = 0; k < length && at < size; ++k) text += QChar(next());
            value = text;
        } else if (kind == 3) {
            value = (next() & 1) != 0;
        } else if (kind == 4) {
            value = QJsonValue::Null;
        } else {
            value = QJsonArray{next()};
        }
        o.insert(name, value);
    }
    return o;
}

// Stops the run with a message when an invariant of the code under test is broken.
#define FUZZ_CHECK(cond)                                                                      \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
            abort();                                                                          \
        }                                                                                     \
    } while (0)

}  // namespace vantorel::fuzz
