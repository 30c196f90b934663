#pragma once
// Rules every registration form applies to the typed fields. Messages come as a Polish and an
// English text; the caller picks one.
#include "common/BiText.h"

#include <QString>

namespace vantorel {

// True when `text` has `minimum`..`maximum` characters and is not blank after trimming.
bool LengthInRange(const QString &text, int minimum, int maximum);
// One length rule; on failure sets both messages and gives false.
bool CheckFieldLength(const QString &text, const QString &namePl, const QString &nameEn,
                      int minimum, int maximum, TBiText &message);
// A precomposed Polish letter, or a base letter followed by the combining mark that makes it
// one. `found` gets the letter (with its mark).
bool ContainsPolishLetter(const QString &text, QString *found = nullptr);
// A character with code 0..32 or any Unicode white space.
bool ContainsWhitespace(const QString &text, QChar *found = nullptr);
// A character of the Unicode control class (C0, DEL and C1), line breaks among them.
bool ContainsControlCharacter(const QString &text);

bool ValidateRegistrationInput(const QString &login, const QString &password,
                               const QString &repeatPassword, const QString &email,
                               const QString &inverterModel, const QString &bmsModel,
                               TBiText &message);

}  // namespace vantorel
