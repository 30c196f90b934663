/*
 * Checks the typed registration fields in a fixed order and stops at the first rule that fails,
 * filling a Polish and an English message. Broken-text refusals come first, then the length of
 * each field, the password repeat, control characters in the email, and last the Polish-letter and
 * whitespace rules for login and password. Email and model fields are trimmed before they are
 * measured, while login and password are measured as typed, so a leading blank counts toward their
 * length and is refused afterwards.
 */
#include "setup/RegistrationRules.h"

#include "common/TypedText.h"

namespace vantorel {

bool LengthInRange(const QString &text, int minimum, int maximum)
{
    // Length counts UTF-16 code units, so a combining mark counts as a character of its own; eight
    // spaces pass 8..20 on length but fail the trim test.
    return text.size() >= minimum && text.size() <= maximum && !text.trimmed().isEmpty();
}

bool CheckFieldLength(const QString &text, const QString &namePl, const QString &nameEn,
                      int minimum, int maximum, TBiText &message)
{
    if (LengthInRange(text, minimum, maximum)) return true;
    // Both texts are set only on failure; on success `message` keeps whatever it held before.
    message = {QStringLiteral("%1: wymagana dlugosc %2-%3 znakow.")
                    .arg(namePl).arg(minimum).arg(maximum),
               QStringLiteral("%1: required length is %2-%3 characters.")
                    .arg(nameEn).arg(minimum).arg(maximum)};
    return false;
}

bool ContainsPolishLetter(const QString &text, QString *found)
{
    // The letter ł has no combining form, so it is found only here.
    static const QString precomposed = QStringLiteral("ąćęłńóśżźĄĆĘŁŃÓŚŻŹ");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (precomposed.contains(c)) {
            if (found) *found = QString(c);
            return true;
        }
        if (i == 0) continue;
        const QChar base = text.at(i - 1);
        bool letter = false;
        switch (c.unicode()) {
        case 0x0301: letter = QStringLiteral("cnoszCNOSZ").contains(base); break;  // acute
        case 0x0328: letter = QStringLiteral("aeAE").contains(base); break;        // ogonek
        case 0x0307: letter = QStringLiteral("zZ").contains(base); break;          // dot above
        default: break;
        }
        if (letter) {
            if (found) *found = text.mid(i - 1, 2);
            return true;
        }
    }
    return false;
}

bool ContainsWhitespace(const QString &text, QChar *found)
{
    for (QChar c : text) {
        // Codes 0..32 take the space and every C0 control; isSpace adds the Unicode separators
        // above that range, such as the no-break space.
        if (c.unicode() <= 32 || c.isSpace()) {
            if (found) *found = c;
            return true;
        }
    }
    return false;
}

bool ContainsControlCharacter(const QString &text)
{
    // Other_Control is the Unicode Cc class; tabs and line breaks are among them.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

bool ValidateRegistrationInput(const QString &login, const QString &password,
                               const QString &repeatPassword, const QString &email,
                               const QString &inverterModel, const QString &bmsModel,
                               TBiText &message)
{
    // First: a broken text's length and letters say nothing about what was typed.
    const std::pair<QString, TBiText> typed[] = {
        {login, {QStringLiteral("Login"), QStringLiteral("Login")}},
        {password, {QStringLiteral("Haslo"), QStringLiteral("Password")}},
        {email, {QStringLiteral("E-mail"), QStringLiteral("Email")}},
        {inverterModel, {QStringLiteral("Model falownika"), QStringLiteral("Inverter model")}},
        {bmsModel, {QStringLiteral("Model BMS"), QStringLiteral("BMS model")}},
    };
    // The array order is the refusal order: a broken login is reported before a broken password.
    for (const auto &[text, field] : typed) {
        if (const std::optional<TBiText> refusal = BrokenTextRefusal(text, field)) {
            message = *refusal;
            return false;
        }
    }
    if (!CheckFieldLength(login, QStringLiteral("Login"), QStringLiteral("Login"), 8, 20,
                          message))
        return false;
    if (!CheckFieldLength(password, QStringLiteral("Haslo"), QStringLiteral("Password"), 8, 20,
                          message))
        return false;
    if (password != repeatPassword) {
        message = {QStringLiteral("Hasla nie sa takie same."),
                   QStringLiteral("Passwords do not match.")};
        return false;
    }
    // The email is measured after trimming, 6..20 characters, so surrounding blanks neither help
    // nor hurt its length.
    if (!CheckFieldLength(email.trimmed(), QStringLiteral("E-mail"), QStringLiteral("Email"), 6,
                          20, message))
        return false;
    // No address holds a control character; a line break inside one would add lines of its own
    // wherever the stored address is written out. Blanks around it are trimmed away before saving.
    if (ContainsControlCharacter(email.trimmed())) {
        message = {QStringLiteral("E-mail nie moze zawierac znakow sterujacych (np. konca linii)."),
                   QStringLiteral("Email cannot contain control characters (such as line breaks).")};
        return false;
    }
    if (!CheckFieldLength(inverterModel.trimmed(), QStringLiteral("Model falownika"),
                          QStringLiteral("Inverter model"), 1, 30, message))
        return false;
    if (!CheckFieldLength(bmsModel.trimmed(), QStringLiteral("Model BMS"),
                          QStringLiteral("BMS model"), 1, 30, message))
        return false;
    // This runs after the length rules, so a seven-character login with a space gets the length
    // message, not this one.
    if (ContainsPolishLetter(login) || ContainsWhitespace(login)) {
        message = {QStringLiteral("Login nie moze zawierac polskich znakow ani spacji (takze na "
                                  "poczatku i koncu)."),
                   QStringLiteral("Login cannot contain Polish characters or whitespace, "
                                  "including at the beginning or end.")};
        return false;
    }
    if (ContainsPolishLetter(password) || ContainsWhitespace(password)) {
        message = {QStringLiteral("Haslo nie moze zawierac polskich znakow ani spacji (takze na "
                                  "poczatku i koncu)."),
                   QStringLiteral("Password cannot contain Polish characters or whitespace, "
                                  "including at the beginning or end.")};
        return false;
    }
    return true;
}

}  // namespace vantorel
