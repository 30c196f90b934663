#pragma once
// The named values of the local settings: their types and the defaults a reader writes when a
// value is missing. Names compare without regard to case ("Remail" and "REmail" are one value).
#include <QString>
#include <QStringView>
#include <span>

namespace vantorel {

enum class TValueType { Integer, String };

struct TSettingsValue {
    const char *name;
    TValueType type;
    bool secret;        // kept in the secret store, never in the settings file
    bool hasDefault;    // a few values are only ever written
    int intDefault;
    const char *textDefault;

    QString Name() const { return QString::fromLatin1(name); }
    QString TextDefault() const { return QString::fromUtf8(textDefault); }
};

std::span<const TSettingsValue> SettingsValueTable();
// nullptr for a name the table does not know.
const TSettingsValue *FindSettingsValue(QStringView name);
// The table's spelling of a known name, the name itself otherwise.
QString CanonicalValueName(const QString &name);
bool IsSecretValue(QStringView name);

}  // namespace vantorel
