#pragma once
// Members of the controller's JSON replies, each read on its own with its default: a member that
// is missing or does not convert never spoils the others.
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace vantorel {

// The reply as a JSON object; none for an empty text or one that is not an object.
std::optional<QJsonObject> ParseJsonObject(QStringView text);

// A JSON number that is a whole number in range, or a text holding a decimal integer.
int JsonInt(const QJsonObject &o, const QString &name, int def);
// A JSON number, or a text holding a number with "." as the decimal mark.
double JsonFloat(const QJsonObject &o, const QString &name, double def);

// The member's value as text, trimmed ("25" for the number 25, "true" for true); none when the
// member is missing, null, an array or an object.
std::optional<QString> JsonValueText(const QJsonObject &o, const QString &name);
// The value text, without double quotes, as a decimal integer.
std::optional<int> JsonDecimal(const QJsonObject &o, const QString &name);
int JsonIntText(const QJsonObject &o, const QString &name, int def);
// The same text read as hexadecimal: the number 25 is read as 0x25.
std::optional<int> JsonHexValue(const QJsonObject &o, const QString &name);
int JsonHex(const QJsonObject &o, const QString &name, int def);
QString JsonTextValue(const QJsonObject &o, const QString &name, const QString &def);

}  // namespace vantorel
