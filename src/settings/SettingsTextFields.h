#pragma once
// Small field helpers shared by the settings text readers and builders, and the one guard through
// which the builders write their fields: no field leaves wider or narrower than its slot, or with
// a number outside what its slot carries.
#include "common/BiText.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>

namespace vantorel::settings_text {

// The character at 1-based `pos`; no character outside the text.
inline QChar CharAt(QStringView t, qsizetype pos)
{
    return (pos >= 1 && pos <= t.size()) ? t[pos - 1] : QChar();
}

// Every "." turned into "," (the decimal separator the editors show).
inline QString Commas(QStringView s)
{
    QString r = s.toString();
    r.replace(QLatin1Char('.'), QLatin1Char(','));
    return r;
}

// "0" put in front until the text has at least n characters.
inline QString PadZeros(QString s, int n)
{
    while (s.size() < n) s.prepend(QLatin1Char('0'));
    return s;
}

inline QString Bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace vantorel::settings_text

namespace vantorel {

// The values a field may carry: from `min` to `max`, shown with `decimals` decimals.
struct TFieldRange {
    double min = 0;
    double max = 0;
    int decimals = 0;

    bool Holds(double v) const { return v >= min && v <= max; }
};

// A field of a write text: its width in characters, the range of its number where it carries
// one, and the name (with the unit of its range) a refusal gives it.
struct TTextFieldSpec {
    int minWidth = 0;
    int maxWidth = 0;
    std::optional<TFieldRange> range;
    QString pl;
    QString en;
    QString unit;  // " V", " A" or none
    // Said instead of the range when the field's text holds no number, where a text of its own
    // is given for that.
    TBiText notANumber;
};

// The field named, with its range (or, for a field without one, its width), in both languages;
// `value` none: the field's text holds no number.
TBiText FieldRefusal(const TTextFieldSpec &spec, std::optional<double> value);
// The same words for any field of the settings pages: `field` with what it may hold (`unit` after
// the range), or with nothing chosen in its list.
TBiText RangeRefusal(const TBiText &field, const TFieldRange &range, const QString &unit);
TBiText ChoiceRefusal(const TBiText &field);

// Writes the fields of a text, each closed by "_". The first field that does not fit its spec is
// the refusal, and the text is not to be sent then.
class TTextFieldWriter {
public:
    // `value` is the field's number where its spec has a range; none when the text holds none.
    void Put(const TTextFieldSpec &spec, const QString &text, std::optional<double> value = std::nullopt);

    const QString &Text() const { return out_; }
    const TBiText &Refusal() const { return refusal_; }
    bool Refused() const { return !refusal_.IsEmpty(); }

private:
    QString out_;
    TBiText refusal_;
};

}  // namespace vantorel
