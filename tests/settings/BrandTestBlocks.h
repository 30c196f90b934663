#pragma once
// Hand-made brand blocks for the tests: the marker, each word as four upper-case hexadecimal
// digits, then the tail (normally "_").
#include <QString>
#include <QVector>

namespace vantorel::test {

inline QString HexWords(const QVector<int> &words)
{
    QString out;
    for (int w : words) out += QString::asprintf("%04X", unsigned(w) & 0xFFFFu);
    return out;
}

inline QString Block(const QString &marker, const QVector<int> &words,
                     const QString &tail = QStringLiteral("_"))
{
    return marker + HexWords(words) + tail;
}

// The four characters of write word `index` in a block that starts with `marker`.
inline QString WordAt(const QString &block, const QString &marker, int index)
{
    return block.mid(marker.size() + 4 * index, 4);
}

}  // namespace vantorel::test
