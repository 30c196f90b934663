#pragma once
// A user-facing message in both languages; the page picks one with L(pl, en).
#include <QString>

namespace vantorel {

struct TSettingsMessage {
    QString pl;
    QString en;

    bool IsEmpty() const { return pl.isEmpty() && en.isEmpty(); }
    bool operator==(const TSettingsMessage &) const = default;
};

}  // namespace vantorel
