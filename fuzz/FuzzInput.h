#pragma once
// Turning fuzz bytes into device texts and controller replies. Bytes map one-to-one to Latin-1 characters, so every
// separator, digit and marker character is one byte away; the "wide" form reads UTF-16 units to
// reach characters such as non-ASCII digits that a careless reader might accept.
#include "common/JsonMembers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

namespace detail {

// One value made from the fuzz bytes at `at`: a number, fraction, text, truth value, null,
// array, one of `names` as a text or a (nested) object with a member named from `names`.
inline QJsonValue MadeValue(const uint8_t *data, size_t size, size_t &at, const QStringList &names)
{
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    switch (next() % 8) {
    case 0: {
        qint32 v = 0;
        for (int k = 0; k < 4; ++k) v = qint32(quint32(v) << 8 | next());
        return v;
    }
    case 1: return double(qint8(next())) / 4;
    case 2: {
        const size_t length = next() % 48;
        QString text;
        for (size_t k = 0; k < length && at < size; ++k) text += QChar(next());
        return text;
    }
    case 3: return (next() & 1) != 0;
    case 4: return QJsonValue::Null;
    case 5: return QJsonArray{next()};
    case 6: {
        // A name as a text: a control named as another of another kind.
        const uint8_t pick = next();
        return names.isEmpty() ? QString() : names.at(pick % names.size());
    }
    default: {
        const uint8_t pick = next();
        return QJsonObject{{names.isEmpty() ? QStringLiteral("m") : names.at(pick % names.size()), next()}};
    }
    }
}

// Applies `op` to the `target`-th value of `v` in document order (0 is `v` itself); counts down.
inline void EditValue(QJsonValue &v, long &target, const std::function<void(QJsonValue &)> &op)
{
    if (target-- == 0) {
        op(v);
        return;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (const QString &key : o.keys()) {
            if (target < 0) break;
            QJsonValue child = o.value(key);
            EditValue(child, target, op);
            if (child.isUndefined()) o.remove(key);
            else o.insert(key, child);
        }
        v = o;
    } else if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size() && target >= 0; ++i) {
            QJsonValue child = a.at(i);
            EditValue(child, target, op);
            a.replace(i, child.isUndefined() ? QJsonValue(QJsonValue::Null) : child);
        }
        v = a;
    }
}

}  // namespace detail

// A document such as the program writes, from fuzz bytes. An even first byte: the rest as it
// is. An odd one: `written` (a document the program wrote, so its members and nesting are the
// decoder's own) changed value by value: each change picks a value in document order and
// replaces it with a made-up one (`names` for the members of a made-up object), removes it,
// or doubles an array's first element.
inline QByteArray EditedDocumentFrom(const uint8_t *data, size_t size, const QByteArray &written,
                                     const QStringList &names)
{
    if (size == 0) return {};
    if (data[0] % 2 == 0) return QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QJsonValue doc = QJsonDocument::fromJson(written).object();
    size_t at = 1;
    while (at + 2 < size) {
        long target = long(data[at] << 8 | data[at + 1]);
        const uint8_t op = data[at + 2];
        at += 3;
        detail::EditValue(doc, target, [&](QJsonValue &v) {
            if (op % 4 == 0) {
                v = QJsonValue(QJsonValue::Undefined);
            } else if (op % 4 == 1 && v.isArray() && !v.toArray().isEmpty()) {
                QJsonArray a = v.toArray();
                a.append(a.first());
                v = a;
            } else {
                v = detail::MadeValue(data, size, at, names);
            }
        });
    }
    return QJsonDocument(doc.toObject()).toJson(QJsonDocument::Compact);
}

// An INI file from fuzz bytes. An even first byte: the rest as it is. An odd one: lines made
// one by one: a section (one of `sections` or made up) or "name=value" with the name picked from
// `names` (the reader's own) or made up, and a value of raw bytes, so the quotes, commas,
// escapes and "@" forms the format gives meaning to are one byte away.
inline QByteArray IniFrom(const uint8_t *data, size_t size, const QStringList &names, const QStringList &sections)
{
    if (size == 0) return {};
    if (data[0] % 2 == 0) return QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray ini;
    size_t at = 1;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t pick = next();
        if (pick >= 240) {
            const int s = next();
            ini += '[' + (s < sections.size() ? sections.at(s) : QStringLiteral("s%1").arg(s)).toLatin1() + "]\n";
            continue;
        }
        ini += (pick < 200 && !names.isEmpty() ? names.at(pick % names.size()) : QStringLiteral("k%1").arg(pick)).toLatin1();
        ini += '=';
        const size_t length = next() % 40;
        for (size_t k = 0; k < length && at < size; ++k) {
            const char c = char(next());
            if (c == '\n') break;
            ini += c;
        }
        ini += '\n';
    }
    return ini;
}

// The folder of this run for the files the code under test reads: in memory where the system
// has such a file system, as every run writes its file. It goes when the run ends.
inline QString ScratchFolder()
{
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/vantorel-fuzz-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/vantorel-fuzz-XXXXXX"));
    return folder.path();
}

// `bytes` as the file `name` in the scratch folder; its path.
inline QString ScratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(ScratchFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) abort();
    return path;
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
