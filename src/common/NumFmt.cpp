#include "common/NumFmt.h"

#include "common/DeviceTextFields.h"

#include <cmath>
#include <limits>

namespace vantorel::NumFmt {

namespace {

// Products like 3.65 * 1000 land a hair below the intended half or whole; values within this
// distance of a decimal boundary are taken as lying on it.
constexpr double Tolerance = 1e-9;

}  // namespace

QString Format(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    if (!std::isfinite(value) || std::fabs(value * scale) > 1e15) {
        return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), DecimalSeparator);
    }
    double rounded = double(RoundHalfEven(value * scale)) / scale;
    if (rounded == 0) rounded = 0;  // no "-0,0"
    QString s = QString::number(rounded, 'f', decimals);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s;
}

QString FormatInt(qint64 value)
{
    return QString::number(value);
}

std::optional<double> Parse(QStringView text)
{
    double value = 0;
    if (!ParseRealStrict(text.trimmed(), value)) return std::nullopt;
    return value;
}

std::optional<qint64> ParseInt(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    if (i == t.size()) return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k) {
        if (t[k].unicode() < '0' || t[k].unicode() > '9') return std::nullopt;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

qint64 RoundHalfEven(double value)
{
    // Beyond the range of qint64 the result holds at its ends; not a number gives 0.
    constexpr double Limit = 9.2e18;
    if (std::isnan(value)) return 0;
    if (value >= Limit) return std::numeric_limits<qint64>::max();
    if (value <= -Limit) return std::numeric_limits<qint64>::min();
    const double lower = std::floor(value);
    const double frac = value - lower;
    if (std::fabs(frac - 0.5) <= Tolerance) {
        const qint64 l = qint64(lower);
        return (l % 2 == 0) ? l : l + 1;
    }
    return qint64(std::llround(value));
}

qint64 Scaled(double value, int factor)
{
    return RoundHalfEven(value * factor);
}

}  // namespace vantorel::NumFmt
