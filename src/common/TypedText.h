#pragma once
// Texts the user types that the program stores or sends. A pasted text, or one typed through some
// input methods, can hold half of a character pair (a lone surrogate); written out as UTF-8 it
// silently becomes "?", so what is stored or sent would differ from what was typed. Such a text
// is refused rather than changed.
#include "common/BiText.h"

#include <QStringView>
#include <optional>

namespace vantorel {

// The refusal of a typed field whose text is not whole Unicode, naming the field in both
// languages; nullopt when every character is whole.
std::optional<TBiText> BrokenTextRefusal(QStringView text, const TBiText &field);

}  // namespace vantorel
