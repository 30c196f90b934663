/*
 * Builds the bilingual refusal for a typed field whose text holds a lone surrogate, putting the
 * field's Polish and English names into the matching messages.
 */
#include "common/TypedText.h"

namespace vantorel {

std::optional<TBiText> BrokenTextRefusal(QStringView text, const TBiText &field)
{
    if (text.isValidUtf16()) return std::nullopt;
    return TBiText{QStringLiteral("%1: tekst zawiera niepełny znak Unicode. Wpisz go ponownie.").arg(field.pl),
                   QStringLiteral("%1: the text holds an incomplete Unicode character. Please type it again.")
                       .arg(field.en)};
}

}  // namespace vantorel
