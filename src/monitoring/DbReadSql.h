#pragma once
// A statement that only reads. Sent twice it changes nothing on the server, which makes it the
// only kind a kept connection sends again after the connection was lost under it
// (KeptConnection::Run): a write whose answer was lost may have run, and running it again could
// apply it twice. The check is the compiler's: the retrying run takes a TReadSql, nothing
// converts a text into one, and a TReadSql is made only from a literal that the compiler has
// seen to be one SELECT that calls no function but a few that only compute, and neither locks,
// nor writes INTO, nor moves a sequence. The names a pattern is filled with are checked when it
// is made: a name that is not one makes a statement that is never sent.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>

namespace vantorel {

namespace read_sql {

constexpr char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

constexpr bool IsWordChar(char c)
{
    c = Upper(c);
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' || c == '$';
}

constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

constexpr bool SameWord(std::string_view word, std::string_view upper)
{
    if (word.size() != upper.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Upper(word[i]) != upper[i]) return false;
    return true;
}

template <std::size_t N>
constexpr bool OneOf(std::string_view word, const std::string_view (&list)[N])
{
    for (std::string_view w : list)
        if (SameWord(word, w)) return true;
    return false;
}

// Words that lock rows (FOR UPDATE, FOR SHARE, LOCK IN SHARE MODE), write (INTO a variable or a
// file), move a sequence (NEXT VALUE FOR) or run a procedure on the result.
constexpr std::string_view kRefusedWords[] = {"FOR", "INTO", "LOCK", "NEXT", "PROCEDURE", "UPDATE"};
// What may stand before "(": the functions that only compute a value from their arguments, and
// the words after which a parenthesis opens a list or a query. Anything else called is refused:
// a function that writes or locks (NEXTVAL, SETVAL, GET_LOCK, RELEASE_LOCK), one that waits, or a
// stored function that may do anything.
constexpr std::string_view kBeforeParenthesis[] = {
    "CAST", "COALESCE", "CONNECTION_ID", "CONVERT", "CONVERT_TZ", "COUNT", "NOW", "TIMESTAMPDIFF",
    "AND", "EXISTS", "FROM", "IN", "JOIN", "NOT", "ON", "OR", "SELECT", "WHERE"};

}  // namespace read_sql

// Whether `text` is a single SELECT that neither locks nor writes: it begins with the word SELECT;
// outside its quoted texts it holds no ';', no comment and no assignment (":="), none of the
// refused words and no call but of the allowed functions, in any case and spacing; a quoted name
// is never called.
constexpr bool OnlyReads(std::string_view text)
{
    using namespace read_sql;
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    if (!SameWord(text.substr(at, end - at), "SELECT")) return false;
    // What a "(" would call: the last word, or a quoted name (empty).
    bool callable = false;
    std::string_view callee;
    while (at < text.size()) {
        const char c = text[at];
        if (IsBlank(c)) {
            ++at;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            end = at + 1;
            for (; end < text.size(); ++end) {
                if (text[end] == '\\' && c != '`') {
                    ++end;
                    continue;
                }
                if (text[end] != c) continue;
                if (end + 1 < text.size() && text[end + 1] == c) {
                    ++end;  // a doubled quote stands for itself
                    continue;
                }
                break;
            }
            if (end >= text.size()) return false;
            // A quoted name may name a stored function (`f`(x)): nothing quoted is called.
            callable = true;
            callee = {};
            at = end + 1;
            continue;
        }
        if (IsWordChar(c)) {
            end = at;
            while (end < text.size() && IsWordChar(text[end])) ++end;
            callee = text.substr(at, end - at);
            if (OneOf(callee, kRefusedWords)) return false;
            callable = true;
            at = end;
            continue;
        }
        if (c == ';' || c == '#') return false;
        if ((c == '-' || c == '/') && at + 1 < text.size() && text[at + 1] == (c == '-' ? '-' : '*')) return false;
        if (c == ':' && at + 1 < text.size() && text[at + 1] == '=') return false;
        if (c == '(' && callable && (callee.empty() || !OneOf(callee, kBeforeParenthesis))) return false;
        callable = false;
        ++at;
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
    // `pattern` with its %1, %2... filled by `names` in turn, one name each: column names from
    // the code's fixed tables, never a value (values are bound).
    TReadSql(TSelectText pattern, const QStringList &names);
    // `pattern` with its %1 filled by `columns`, separated by ", ".
    static TReadSql WithColumns(TSelectText pattern, const QStringList &columns);

    // Empty when a name it was filled with is none: such a statement is never sent.
    const QString &Text() const { return text_; }
    bool IsValid() const { return !text_.isEmpty(); }

private:
    QString text_;
};

// Whether `name` is a column's name, or a table's name, ".", and a column's name: letters, digits
// and "_", not beginning with a digit.
bool IsColumnName(const QString &name);

}  // namespace vantorel
