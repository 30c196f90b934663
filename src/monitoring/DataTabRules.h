#pragma once
// What the data tab, the energy manager's relay indicators and the RDN gauges show for a live
// reading: texts, colours (ARGB), visibility and angles. The pages only apply these.
#include "monitoring/BMSData.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace vantorel {

inline constexpr quint32 CellLowestColour = 0xFFA52A2A;
inline constexpr quint32 CellHighestColour = 0xFF696969;
inline constexpr quint32 CellPlainColour = 0xFF000000;
inline constexpr quint32 GridNormalColour = 0xFFD3D3D3;
inline constexpr quint32 GridHighColour = 0xFFFFA500;
inline constexpr quint32 GridTooHighColour = 0xFFFF0000;
inline constexpr quint32 RelayOnFill = 0xFFFF0000;
inline constexpr quint32 RelayOffFill = 0xFFFFFFFF;
inline constexpr quint32 RelaySwitchColour = 0xFFFFA500;
inline constexpr quint32 RelayNoSwitchColour = 0xFFD3D3D3;

inline constexpr int DataTabCellCount = 16;

// Range of the cell bars in hundredths of a volt for the battery type chosen on the options tab
// (0 LifePo4, 1 Li-Ion), so that a full and an empty cell of that chemistry fill the bar.
struct TCellBarRange {
    int min = 0;
    int max = 0;
    bool operator==(const TCellBarRange &) const = default;
};
TCellBarRange CellBarRange(int batteryType);
inline constexpr int RelayCount = 11;
// The expansion BMS choices: 0 is the local BMS, 1..4 the modules 2..5.
inline constexpr int ExpanderChoiceCount = 5;
inline constexpr int ExpanderMaxAgeSeconds = 120;

// The expansion board's texts of one account, as the last reading brought them.
struct TExpanderSource {
    bool serverMode = true;  // the modules' texts come only from the server
    std::array<QString, 4> records;  // modules 2..5
    int age = 65535;  // seconds the server's copy was old when read
    bool present = false;  // the expansion board answers the controller
    QDateTime received;  // when the reading arrived
};

// For an expansion BMS (selected 1..4), replaces the BMS part of rec by the module's data. True
// when the local BMS is selected or the module's data are shown; statusText is the group caption
// for a module.
bool ApplyExpanderBMS(TBMSData &rec, int selected, const TExpanderSource &source, const QDateTime &now,
                      QString &statusText);

struct TCellView {
    bool visible = false;
    QString text;
    int bar = 0;
    quint32 colour = CellPlainColour;
    bool balancing = false;
};

struct TBMSGroupView {
    std::array<TCellView, DataTabCellCount> cells;  // cells 1..16 at 0..15
    QString balancing, cellRange, voltageDiff, mainVoltage, current, power, remainingCapacity, cycles,
        maxTemperature;
    int soc = 0;  // the SOC bar
    bool mosCharge = false;
    bool mosDischarge = false;
    bool mosEnabled = false;  // the switches show the local BMS only
    QString caption;
};

struct TInverterView {
    QString ss, ssv;
    int ssvValue = 0;
    std::array<QString, 3> gridVoltage;
    std::array<quint32, 3> gridColour{GridNormalColour, GridNormalColour, GridNormalColour};
    bool gridPresent = false;
    // Without grid voltage the grid picture and its voltages fade.
    double gridImageOpacity = 0.25;
    double gridLabelOpacity = 0.45;
    QString outputVoltage, outputLoad, outputPower;
    std::array<QString, 3> outputPowerL;
    std::array<QString, 2> inputCurrent, inputVoltage;  // strings 1 and 2
    std::array<QString, 3> pvPower;  // total, string 1, string 2
    QString batteryVoltage, invToBMSPower, heatSink, genPower, totalIn, totalOut;
    std::array<QString, 4> nrgTemperature;
    QString firmware;
};

struct TSignalView {
    int percent = 0;
    int icon = 0;  // 0..3, weakest to strongest
    QString text;
};

struct TDataTabView {
    bool valid = false;
    TBMSGroupView bms;
    TInverterView inverter;
    TSignalView signal;
};

// The whole tab for the current account's reading. An invalid reading shows "--" everywhere and
// no cells: keeping the previous values would show another controller's data after an account
// change.
TDataTabView BuildDataTabView(const TBMSData &reading, int selected, const TExpanderSource &source,
                              const QDateTime &now, int phaseCount);

// The parts, for tests and the pages.
TBMSGroupView BuildBMSGroupView(const TBMSData &rec, int selected, bool ok, const QString &statusText);
TInverterView BuildInverterView(const TBMSData &r, int phaseCount);
TSignalView SignalStrength(int rssi);
quint32 GridVoltageColour(float volts);
QString HeatSinkText(const TBMSData &r);
QString ExpanderModuleCaption(int selected);  // "BMS 2".."BMS 5"

// Energy manager indicators of the NRG tab.
struct TNRGTotalsView {
    QString totalIn, totalOut, excess;
};
TNRGTotalsView BuildNRGTotals(const TBMSData &r);
// The relay's inversion as the controller reports it (relay 1..11), and the active balancer's.
bool RelayInvertedInByte(quint16 invertByte, int relay);
bool ActiveBalanceInvertedInByte(quint16 invertByte);
// A relay output is lit when its state differs from its inversion.
quint32 RelayFill(quint16 outState, int relay, bool inverted);
quint32 RelayLabelColour(quint16 sonoffConnected, int relay);
quint32 ActiveBalanceFill(quint16 outState);
// The NRG settings can be saved once the controller's firmware is known.
bool NRGSaveAllowed(int firmwareVersion);

// The RDN tab's two gauges; reading null when the account has no valid reading. sensor 1..3 picks
// the energy manager's temperature; targetText is the target water temperature as typed.
struct TRDNGaugeView {
    QString socText = QStringLiteral("--%");
    double socAngle = 0;
    QString temperatureText = QStringLiteral("--.- C");
    double temperatureAngle = 0;
};
TRDNGaugeView BuildRDNGaugeView(const TBMSData *reading, int sensor, const QString &targetText);

}  // namespace vantorel
