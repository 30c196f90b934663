/*
 * Builds the bilingual refusal texts for settings fields, and writes a text's fields through
 * TTextFieldWriter. The writer appends every field followed by "_" and keeps only the first
 * refusal.
 */
#include "settings/SettingsTextFields.h"

#include "common/NumFmt.h"

namespace vantorel {

TBiText FieldRefusal(const TTextFieldSpec &spec, std::optional<double> value)
{
    // A field's own not-a-number text is used only when the value is absent; otherwise the range
    // or width message follows.
    if (!value && !spec.notANumber.IsEmpty()) return spec.notANumber;
    // Fields without a range are described by their minimum width alone.
    if (!spec.range) {
        return {QStringLiteral("%1: pole tekstu ustawien ma %2 znak(i)").arg(spec.pl).arg(spec.minWidth),
                QStringLiteral("%1: the settings text's field has %2 character(s)").arg(spec.en).arg(spec.minWidth)};
    }
    return RangeRefusal({spec.pl, spec.en}, *spec.range, spec.unit);
}

TBiText RangeRefusal(const TBiText &field, const TFieldRange &r, const QString &unit)
{
    const QString range =
        QStringLiteral("%1 - %2%3").arg(NumFmt::Format(r.min, r.decimals), NumFmt::Format(r.max, r.decimals), unit);
    return {QStringLiteral("%1 musi byc z zakresu %2").arg(field.pl, range),
            QStringLiteral("%1 Must be Between %2").arg(field.en, range)};
}

TBiText ChoiceRefusal(const TBiText &field)
{
    return {QStringLiteral("Wybierz wartosc: %1").arg(field.pl), QStringLiteral("Choose a value: %1").arg(field.en)};
}

void TTextFieldWriter::Put(const TTextFieldSpec &spec, const QString &text, std::optional<double> value)
{
    const bool fits = text.size() >= spec.minWidth && text.size() <= spec.maxWidth;
    // A field without a range always counts as in range; one with a range needs a parsed value
    // inside it.
    const bool inRange = !spec.range || (value && spec.range->Holds(*value));
    // The first field that does not fit is the one named.
    if ((!fits || !inRange) && refusal_.IsEmpty()) refusal_ = FieldRefusal(spec, value);
    // The text is appended even after a refusal, so Text grows regardless, and the caller must
    // check Refused before sending it.
    out_ += text + QLatin1Char('_');
}

}  // namespace vantorel
