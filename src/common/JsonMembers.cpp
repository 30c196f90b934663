/*
 * Reads single members of a JSON object leniently, turning numbers, booleans and texts into ints,
 * doubles, hex values or text, and falls back to the caller's default when a member is missing or
 * does not convert. JsonValueText is the shared first step of the decimal, hex and text readers,
 * so these treat the number 25 and the text "25" alike. JsonInt and JsonFloat check the JSON type
 * directly.
 */
#include "common/JsonMembers.h"

#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <cmath>
#include <limits>

namespace vantorel {

namespace {

// Accepts only finite values with no fraction that fit in int: 7.0 gives 7, while 2.5, NaN,
// infinity or 3e9 give none.
std::optional<int> WholeNumber(double v)
{
    if (!std::isfinite(v) || v != std::trunc(v) || v < std::numeric_limits<int>::min()
        || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

std::optional<int> DecimalText(QStringView text)
{
    const std::optional<qint64> v = NumFmt::ParseInt(text);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(*v);
}

// Removes every double quote, not only the outer ones, and then trims, so the text "\"12\" "
// becomes "12".
QString Unquoted(QString text)
{
    return text.remove(QLatin1Char('"')).trimmed();
}

}  // namespace

std::optional<QJsonObject> ParseJsonObject(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

int JsonInt(const QJsonObject &o, const QString &name, int def)
{
    const QJsonValue v = o.value(name);
    std::optional<int> n;
    if (v.isDouble()) n = WholeNumber(v.toDouble());
    else if (v.isString()) n = DecimalText(v.toString());
    return n.value_or(def);
}

double JsonFloat(const QJsonObject &o, const QString &name, double def)
{
    const QJsonValue v = o.value(name);
    if (v.isDouble()) return v.toDouble();
    // A text with a comma is refused before parsing, so "1,5" yields the default and is never read
    // in some other locale's way.
    if (!v.isString() || v.toString().contains(QLatin1Char(','))) return def;
    return NumFmt::Parse(v.toString()).value_or(def);
}

std::optional<QString> JsonValueText(const QJsonObject &o, const QString &name)
{
    const QJsonValue v = o.value(name);
    switch (v.type()) {
    case QJsonValue::String: return v.toString().trimmed();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // A whole value below 1e15 in magnitude prints with no exponent or fraction, so 25.0 gives
        // "25". Any other value uses the shortest round-trip form, so 2.5 gives "2.5".
        if (d == std::trunc(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return std::nullopt;
    }
}

std::optional<int> JsonDecimal(const QJsonObject &o, const QString &name)
{
    const std::optional<QString> text = JsonValueText(o, name);
    return text ? DecimalText(Unquoted(*text)) : std::nullopt;
}

int JsonIntText(const QJsonObject &o, const QString &name, int def)
{
    return JsonDecimal(o, name).value_or(def);
}

std::optional<int> JsonHexValue(const QJsonObject &o, const QString &name)
{
    const std::optional<QString> text = JsonValueText(o, name);
    if (!text) return std::nullopt;
    quint32 v = 0;
    const QString digits = Unquoted(*text);
    // The number 25 arrives as the text "25" and is read as 0x25, giving 37. Empty text and values
    // above the int maximum give none.
    if (digits.isEmpty() || !ParseHexStrict(digits, v) || v > quint32(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(v);
}

int JsonHex(const QJsonObject &o, const QString &name, int def)
{
    return JsonHexValue(o, name).value_or(def);
}

QString JsonTextValue(const QJsonObject &o, const QString &name, const QString &def)
{
    return JsonValueText(o, name).value_or(def);
}

}  // namespace vantorel
