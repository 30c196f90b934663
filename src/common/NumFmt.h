#pragma once
// Numbers as the user sees and types them: "," is the decimal separator everywhere, whatever
// the system locale says; a typed "." is taken as ",". Rounding to whole numbers goes to the
// nearest, halves to even.
#include <QString>
#include <QStringView>
#include <optional>

namespace vantorel::NumFmt {

inline constexpr QChar DecimalSeparator = u',';

// Fixed number of decimals, "," as separator ("-0" never appears).
QString Format(double value, int decimals);
// Whole number without separators.
QString FormatInt(qint64 value);

// Surrounding blanks, then an optional sign, digits and at most one "." or ","; nothing else.
std::optional<double> Parse(QStringView text);
// Surrounding blanks, an optional sign and digits only.
std::optional<qint64> ParseInt(QStringView text);

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); held at the ends of
// qint64 beyond them, 0 for not a number.
qint64 RoundHalfEven(double value);
// value x factor rounded as above: 3,65 V x 1000 is 3650.
qint64 Scaled(double value, int factor);

}  // namespace vantorel::NumFmt
