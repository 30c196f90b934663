#pragma once
// A user-facing message in both languages; the interface shows one with L(text). Where the
// device only has one text (the brand refusals), both members hold it.
#include <QString>

namespace vantorel {

struct TBiText {
    QString pl;
    QString en;

    // One text for both languages.
    static TBiText Same(const QString &text) { return {text, text}; }
    bool IsEmpty() const { return pl.isEmpty() && en.isEmpty(); }
    bool operator==(const TBiText &) const = default;
};

// What a message box reports: news, with the information icon, or a failure or a refusal, with
// the warning icon.
enum class TMessageKind { Information, Warning };

}  // namespace vantorel
