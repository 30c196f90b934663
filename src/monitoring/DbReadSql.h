#pragma once
// A statement that only reads. Sent twice it changes nothing on the server, which makes it the
// only kind a kept connection sends again after the connection was lost under it
// (KeptConnection::Run): a write whose answer was lost may have run, and running it again could
// apply it twice. The check is the compiler's: the retrying run takes a TReadSql, nothing
// converts a text into one, and a TReadSql is made only from a literal that the compiler has
// seen begin with SELECT and neither lock, nor write INTO, nor hold a second statement.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>

namespace vantorel {

// Whether `text` is a single SELECT that neither locks nor writes: it begins with the word SELECT
// and holds no ';' and none of the words INTO, UPDATE (FOR UPDATE), LOCK (LOCK IN SHARE MODE)
// and GET_LOCK, in any case.
constexpr bool OnlyReads(std::string_view text)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const auto wordChar = [&](char c) {
        c = upper(c);
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' || c == '$';
    };
    const auto wordAt = [&](std::size_t at, std::string_view word) {
        if (at + word.size() > text.size() || (at > 0 && wordChar(text[at - 1]))) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (upper(text[at + i]) != word[i]) return false;
        return at + word.size() == text.size() || !wordChar(text[at + word.size()]);
    };
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\n' || text[start] == '\t')) ++start;
    if (!wordAt(start, "SELECT")) return false;
    for (std::size_t at = start; at < text.size(); ++at) {
        if (text[at] == ';') return false;
        for (std::string_view word : {"INTO", "UPDATE", "LOCK", "GET_LOCK"})
            if (wordAt(at, word)) return false;
    }
    return true;
}

// The text of a SELECT written in the code, checked while compiling: one that OnlyReads refuses
// does not compile.
class TSelectText {
public:
    template <std::size_t N>
    consteval TSelectText(const char (&text)[N]) : text_(text, N - 1)
    {
        if (!OnlyReads(text_)) throw "a statement a connection may send again must only read";
    }
    constexpr std::string_view Text() const { return text_; }

private:
    std::string_view text_;
};

class TReadSql {
public:
    TReadSql(TSelectText text);
    // `pattern` with its %1, %2... filled by `names`, in turn: column names from the code's fixed
    // tables, never a value (values are bound).
    TReadSql(TSelectText pattern, const QStringList &names);

    const QString &Text() const { return text_; }

private:
    QString text_;
};

}  // namespace vantorel
