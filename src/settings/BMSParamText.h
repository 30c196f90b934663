#pragma once
// The BMS settings texts: the read text the controller reports (fixed positions, with an
// optional block of the four expansion BMS ports, "X4") and the write text the application
// sends (fields closed by "_", the expansion part appended for the server login it belongs to).
#include "common/BiText.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace vantorel {

struct TBmsSettings {
    QString nominalCapacity;  // Ah, whole number
    QString cellOvervoltage;  // V, "0,00"
    QString cellOvRelease;
    QString cellUndervoltage;
    QString cellUvRelease;
    QString packOvervoltage;  // V, "0,0"
    QString packOvRelease;
    QString activeOff;      // active balancer off, %
    QString activeMaxCell;  // active balancer maximum cell voltage, V "0,00"
    bool activeSoc = false;
    bool activeMaxVolt = false;
    bool bmsLink = false;
    QString bmsAddress;  // decimal
    int bmsType = 0;
    QString cellCount;          // written, never read
    bool inverterLink = false;  // written here, read with the inverter text

    // Expansion ports 1..4 and their switch.
    std::array<QString, 4> expansionAddress;
    bool expansionEditsEnabled = false;
    bool expanderEnabled = false;  // the switch can be used
    bool expanderChecked = false;

    bool operator==(const TBmsSettings &) const = default;
};

struct TBmsReadResult {
    TBmsSettings settings;
    bool expansionValid = false;
    QString x4OptionsLogin;  // the login when the expansion block is valid, else empty
    bool applied = false;    // the fields were read: the BMS settings count as loaded for the login
    std::optional<QString> groupCaption;  // caption of the BMS group for a known type
    bool hideCellLabel = false;           // types whose cell label is hidden (JK, BASENGREEN)
};

TBmsReadResult ReadBmsParamText(QStringView text, const QString &login,
                                const TBmsSettings &current);

// Caption of the BMS group for a BMS type; none for types without one.
std::optional<QString> BmsTypeCaption(int type);

struct TBmsWriteContext {
    QString login;           // the login being written
    bool serverMode = true;  // direct mode never writes the expansion part
    QString x4OptionsLogin;  // login whose read text held a valid expansion block
};

struct TBmsWriteResult {
    QString text;  // empty when refused
    TBiText error;
};

TBmsWriteResult BuildBmsWriteText(const TBmsSettings &settings, const TBmsWriteContext &context);

}  // namespace vantorel
