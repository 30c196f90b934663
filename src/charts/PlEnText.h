#pragma once
// A message in both languages of the user interface; the window picks one.
#include <QString>

namespace vantorel {

struct TPlEnText {
    QString pl;
    QString en;

    const QString &pick(bool english) const { return english ? en : pl; }
    bool operator==(const TPlEnText &) const = default;
};

}  // namespace vantorel
