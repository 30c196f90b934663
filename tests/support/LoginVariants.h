#pragma once
// A stored login and the logins that differ from it only where a server's collation may not tell
// them apart: letter case, a Polish letter's base letter, a trailing blank.
#include <QString>
#include <array>

namespace vantorel::test {

struct TLoginVariant {
    const char *name;
    QString login;
    bool exact;
};

inline const QString kStoredLogin = QStringLiteral("Anią");

inline std::array<TLoginVariant, 4> LoginVariants()
{
    return {{{"exact", kStoredLogin, true},
             {"upper case", QStringLiteral("ANIĄ"), false},
             {"base letter", QStringLiteral("Ania"), false},
             {"trailing blank", kStoredLogin + QLatin1Char(' '), false}}};
}

}  // namespace vantorel::test
