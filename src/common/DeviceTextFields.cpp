/*
 * Implements the fixed-position field readers: FieldAt cuts the field out, IsEmptyField applies
 * the placeholder rule, and the strict parsers accept only the narrow forms, so each Field* reader
 * returns its default when either step fails. Marker blocks are read and written as runs of four
 * upper-case hex digits closed by "_", and BuildMarkerBlock produces the form ParseMarkerWords
 * accepts.
 */
#include "common/DeviceTextFields.h"

#include <cmath>

namespace vantorel {

namespace {

// Gives the value of a digit in either case, or -1 for any other character, which callers treat as
// a rejection.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

bool IsUpperHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
}

// Leading blanks, then an optional sign; returns the index of the first character after them.
qsizetype SkipBlanksAndSign(QStringView s, bool &negative)
{
    // Only spaces count as blanks, so a tab makes the field fail. The sign must sit directly
    // before the digits, so "- 5" is rejected.
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    return i;
}

}  // namespace

QStringView FieldAt(QStringView text, int pos, int len)
{
    if (pos < 1 || len <= 0) return {};
    const qsizetype start = pos - 1;
    // Example: in "ABCDE", pos 4 with len 5 gives "DE", and pos 6 gives an empty view.
    if (start >= text.size()) return {};
    return text.mid(start, std::min<qsizetype>(len, text.size() - start));
}

bool IsEmptyField(QStringView field)
{
    const QStringView t = field.trimmed();
    // The underscore test runs on the untrimmed field, so one "_" anywhere empties it.
    return t.isEmpty() || t == u"____" || t == u"NAKs" || field.contains(QLatin1Char('_'));
}

bool ParseDecStrict(QStringView field, int &value)
{
    bool negative = false;
    qsizetype i = SkipBlanksAndSign(field, negative);
    if (i >= field.size()) return false;
    qint64 v = 0;
    for (; i < field.size(); ++i) {
        const char16_t u = field[i].unicode();
        if (u < '0' || u > '9') return false;
        v = v * 10 + (u - '0');
        // Stopping once past 2^31 keeps the qint64 from overflowing and still lets "-2147483648"
        // through; "+2147483648" fails the range check after the sign is applied.
        if (v > qint64(INT32_MAX) + 1) return false;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = int(v);
    return true;
}

bool ParseRealStrict(QStringView field, double &value)
{
    bool negative = false;
    qsizetype i = SkipBlanksAndSign(field, negative);
    QString normal;
    normal.reserve(field.size() - i + 1);
    int digits = 0;
    bool mark = false;
    for (; i < field.size(); ++i) {
        const char16_t u = field[i].unicode();
        if (u >= '0' && u <= '9') {
            ++digits;
            normal += QChar(u);
        } else if ((u == '.' || u == ',') && !mark) {
            mark = true;
            normal += QLatin1Char('.');
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    value = negative ? -v : v;
    return true;
}

bool ParseHexStrict(QStringView field, quint32 &value)
{
    // No blanks or sign are allowed here, and at most eight digits always fit in 32 bits.
    if (field.isEmpty() || field.size() > 8) return false;
    quint32 v = 0;
    for (QChar c : field) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | quint32(d);
    }
    value = v;
    return true;
}

int FieldDec(QStringView text, int pos, int len, int def)
{
    const QStringView f = FieldAt(text, pos, len);
    int v = 0;
    if (IsEmptyField(f) || !ParseDecStrict(f, v)) return def;
    return v;
}

quint16 FieldWord(QStringView text, int pos, int len)
{
    const QStringView f = FieldAt(text, pos, len);
    quint32 v = 0;
    if (IsEmptyField(f) || !ParseHexStrict(f, v)) return 0;
    // Example: "1FFFF" parses to 0x1FFFF and is cut to 0xFFFF.
    return quint16(v & 0xFFFF);
}

double FieldReal(QStringView text, int pos, int len, double def)
{
    const QStringView f = FieldAt(text, pos, len);
    double v = 0;
    if (IsEmptyField(f) || !ParseRealStrict(f, v)) return def;
    return v;
}

qint16 FieldHex16(QStringView text, int pos)
{
    const QStringView f = FieldAt(text, pos, 4);
    quint32 v = 0;
    // Without the empty-field rule, "____" still yields 0 because "_" is not a hex digit; "FFFF"
    // yields -1.
    if (!ParseHexStrict(f, v)) return 0;
    return ToSigned16(v);
}

qint16 ToSigned16(qint64 value)
{
    // Example: 0x18000 keeps 0x8000, which reads as -32768.
    return qint16(quint16(quint64(value) & 0xFFFF));
}

bool ParseMarkerWords(QStringView text, QStringView marker, int count, QVector<quint16> &words)
{
    words.clear();
    if (marker.isEmpty() || count < 0) return false;
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return false;
    // Unique in the whole text: an overlapping second occurrence counts too.
    if (text.indexOf(marker, at + 1) >= 0) return false;
    const qsizetype s = at + marker.size();
    const qsizetype end = s + 4 * qsizetype(count);
    // end is the index of the closing "_", so it must lie inside the text; with count 0 the "_"
    // directly follows the marker. Example: marker "M", count 2 and "xM00A1FFFF_" give 0x00A1 and
    // 0xFFFF.
    if (end >= text.size() || text[end] != QLatin1Char('_')) return false;
    words.resize(count);
    for (int i = 0; i < count; ++i) {
        quint16 w = 0;
        for (int k = 0; k < 4; ++k) {
            const QChar c = text[s + 4 * i + k];
            if (!IsUpperHexDigit(c)) return false;
            w = quint16((w << 4) | HexDigit(c));
        }
        words[i] = w;
    }
    return true;
}

QString HexWord(quint16 value)
{
    // arg writes lower-case hexadecimal, hence the toUpper: 161 becomes "00A1".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString BuildMarkerBlock(const QString &marker, const QVector<quint16> &words)
{
    QString out = marker;
    out.reserve(marker.size() + 4 * words.size() + 1);
    for (quint16 w : words) out += HexWord(w);
    out += QLatin1Char('_');
    return out;
}

}  // namespace vantorel
