#pragma once
// The energy-management (NRG) settings text: 28 words, the data source digit, 12 more words and
// the optional time-window block, each word four hex digits followed by "_". The reader turns a
// stored text into the NRG tab's values as stored (defaults when the text is not valid); the
// builder turns the tab's values into the text and refuses, naming the field, a value outside
// the range of its word.
#include "common/BiText.h"
#include "settings/NrgTimeCodec.h"

#include <QString>
#include <QStringView>
#include <array>

namespace vantorel {

struct TNrgSettings {
    // Options 1..15 of relay r (r = 1..12) as bits 0..14 of relayOptions[r - 1].
    std::array<quint16, 12> relayOptions{};
    std::array<bool, 3> tempAbove{};  // direction buttons of temperatures 1..3 show ">"
    QString ifOption1;                // EditIFOPTION1, excess power threshold, W
    QString ifOption2;
    QString ifOption3;  // battery voltage, V with one decimal
    QString ifOption4;  // PV power threshold, W
    QString temp1;      // degrees or "T2"/"T3"
    QString temp2;      // degrees or "T1"/"T3"
    QString temp3;      // degrees or "T1"/"T2"
    QString temp4;      // BMS temperature threshold
    QString sens010From;
    QString sens010To;
    QString mwhPrice;
    QString ifOption11;  // grid voltage threshold, V
    int dataFrom = 3;    // 0 Inverter, 1 Inverter and BMS, 2 Energy Meter LF, 3 Sunlight Sensor,
                         // 4 Energy Meter DTSU
    QString ifOption12;  // sun sensor threshold
    quint16 invertMask = 0;  // bits 0..10 relays 1..11 inverted, bit 11 active balancer output
    QString ifOption13;      // SOC above, %
    QString ifOption14;      // SOC below, %
    QString ifOption15;      // second battery voltage, V with one decimal
    bool out010MaxCurrent = false;
    bool out010MinVoltage = false;
    bool out010MaxGridVoltage = false;
    int out010DataFrom = 0;  // 0 Inverter, 1 BMS, another source by its code; -1 nothing selected
    QString out010MaxCurrentValue;
    QString out010MinVoltageValue;
    QString out010MaxGridVoltageValue;
    int ssvMin = 1500;  // minimum of the 0..10 V output; the save takes 100..2800
    QString meterAddress;
    int priceSource = 2;  // 1 RCE, 2 RDN Fixing I, 3 RDN Fixing II, 4 Pstryk, 0 none
    QString timeFrom1;
    QString timeTo1;
    QString timeFrom2;
    QString timeTo2;
    quint16 windowRelays1 = 0;  // bit r-1: relay r switched in window 1 (option 16)
    quint16 windowRelays2 = 0;  // option 17

    bool operator==(const TNrgSettings &) const = default;
};

// The NRG tab's defaults.
TNrgSettings DefaultNrgSettings();

struct TNrgReadResult {
    bool applied = false;  // false: the defaults are shown with `message`
    TNrgSettings settings;
    TBiText message;
};

TNrgReadResult ReadNrgParamText(const QString &login, QStringView text, int priceSource);

// The time-window block for the save: empty with success when the firmware lacks the feature
// and no window relay is chosen.
struct TNrgTimeBlock {
    bool ok = false;
    QString block;
    TBiText message;
};
TNrgTimeBlock BuildNrgTimeWindows(const TNrgSettings &settings, int firmwareMajor, int firmwareMinor);
// Why time windows are refused on this firmware: what they need, then the controller's version
// with its major and minor part and the part that fails (or that no version was read yet).
TBiText NrgTimeFirmwareRefusal(int major, int minor);

struct TNrgWriteResult {
    QString text;  // empty when refused
    TBiText error;
    TNrgSettings settings;  // the values as the save leaves them ("," for ".")
};

TNrgWriteResult BuildNrgWriteText(const TNrgSettings &settings, int firmwareMajor, int firmwareMinor);

}  // namespace vantorel
