/*
 * Holds the fixed table of settings values (type, whether secret, whether it has a default, and
 * the default) and answers lookups by name without regard to case. The four constexpr helpers
 * build the table's rows, so each row's field order is written in one place. FindSettingsValue
 * scans the table in order, and the other lookups build on it: a name missing from the table keeps
 * its own spelling and never counts as secret.
 */
#include "common/SettingsValues.h"

#include <array>

namespace vantorel {

namespace {

// The row's fields follow TSettingsValue's order: name, type, secret, hasDefault, intDefault,
// textDefault.
constexpr TSettingsValue Str(const char *name, const char *def)
{
    return {name, TValueType::String, false, true, 0, def};
}
// Like Str but marked secret, so the store keeps it in the secret store and never in the settings
// file.
constexpr TSettingsValue Secret(const char *name, const char *def)
{
    return {name, TValueType::String, true, true, 0, def};
}
constexpr TSettingsValue Int(const char *name, int def)
{
    return {name, TValueType::Integer, false, true, def, ""};
}
constexpr TSettingsValue IntNoDefault(const char *name)
{
    return {name, TValueType::Integer, false, false, 0, ""};
}

// The element type and count are deduced from the initializers, so adding a row needs no size
// change. Names must differ without regard to case, since a lookup answers the first match.
constexpr std::array kTable{
    Str("RLogin", ""), Secret("RPassword", ""),
    Str("RLogin2", ""), Secret("RPassword2", ""),
    Str("RLogin3", ""), Secret("RPassword3", ""),
    Str("DirectIP1", ""), Secret("DirectPass1", ""),
    Str("DirectIP2", ""), Secret("DirectPass2", ""),
    Str("DirectIP3", ""), Secret("DirectPass3", ""),
    Int("VANTORE2_EN", 0), Int("VANTORE3_EN", 0),
    Int("DirectPortE1", 80), Int("DirectPortE2", 80), Int("DirectPortE3", 80),
    Int("Server_EN", 1),
    Str("REmail", ""),
    Int("EStyle", 1),
    Str("EStyle_Name", "Dark"),
    Int("Language", 0),
    Str("ROUTER_SSID", "SSID"), Secret("ROUTER_PASSWORD", "********"),
    Str("ROUTER_IP", "192.168.1.100"), Str("ROUTER_GATEWAY", "192.168.1.1"),
    Str("DYNAMIC_IP", "1"),
    Int("CELL_COUNT", 16), Int("CELL_COUNTE2", 16), Int("CELL_COUNTE3", 16),
    Int("Battery_TypeE1", 0), Int("Battery_TypeE2", 0), Int("Battery_TypeE3", 0),
    Str("BMS_CELL_OVERVOLTAGE", "3,55"), Str("BMS_CELL_OVERVOLTAGE_RELEASE", "3,46"),
    Str("BMS_CELL_UNDERVOLTAGE", "2,70"), Str("BMS_CELL_UNDERVOLTAGE_RELEASE", "2,75"),
    Str("BMS_PACK_OVERVOLTAGE", "56,8"), Str("BMS_PACK_OVERVOLTAGE_RELEASE", "56,2"),
    Int("COMBO_CHART1", 1), Int("COMBO_CHART2", 2),
    Int("Inverter_Voltage", 2),
    Int("ChartCheckBoxE1", 1), Int("ChartCheckBoxE2", 0), Int("ChartCheckBoxE3", 0),
    Str("Temp1", "Temp1"), Str("Temp2", "Temp2"), Str("Temp3", "Temp3"), Str("Temp4", "Temp4 BMS"),
    IntNoDefault("STRING_COUNTE1"), IntNoDefault("STRING_COUNTE2"), IntNoDefault("STRING_COUNTE3"),
    IntNoDefault("PHASE_COUNTE1"), IntNoDefault("PHASE_COUNTE2"), IntNoDefault("PHASE_COUNTE3"),
    IntNoDefault("INVERTER_ENABLE"), IntNoDefault("BMS_ENABLE"),
};

}  // namespace

std::span<const TSettingsValue> SettingsValueTable()
{
    return kTable;
}

const TSettingsValue *FindSettingsValue(QStringView name)
{
    // The table's Latin-1 name is compared case-insensitively; for example "remail" finds the
    // "REmail" row.
    for (const TSettingsValue &value : kTable) {
        if (name.compare(QLatin1String(value.name), Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

QString CanonicalValueName(const QString &name)
{
    const TSettingsValue *value = FindSettingsValue(name);
    // For example "rpassword" becomes "RPassword", while an unknown "Foo" comes back unchanged.
    return value ? value->Name() : name;
}

bool IsSecretValue(QStringView name)
{
    const TSettingsValue *value = FindSettingsValue(name);
    // A name the table does not know counts as not secret.
    return value && value->secret;
}

}  // namespace vantorel
