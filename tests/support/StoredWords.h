#pragma once
// Words of the settings texts a controller's row stores.
#include <QString>

namespace vantorel::test {

// The 4-character word at 1-based position `pos` of a stored text.
inline QString WordAt(const QString &text, int pos)
{
    return text.mid(pos - 1, 4);
}

}  // namespace vantorel::test
