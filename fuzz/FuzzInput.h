#pragma once
// Turning fuzz bytes into device texts. Bytes map one-to-one to Latin-1 characters, so every
// separator, digit and marker character is one byte away; the "wide" form reads UTF-16 units to
// reach characters such as non-ASCII digits that a careless reader might accept.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vantorel::fuzz {

inline QString TextFrom(const uint8_t *data, size_t size, bool wide)
{
    if (!wide) return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    QString s(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2) s[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    return s;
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
