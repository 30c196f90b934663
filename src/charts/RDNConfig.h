#pragma once
// The AI planner's configuration payload (packet type "01"): the fields the RDN tab edits, the
// relay-map section, the options section at its end, and the rules of the save that builds a
// new payload from the stored one.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

namespace vantorel {

// Options section "444F01": the last 14 characters of a payload.
struct TOptionsSplit {
    QString Rest;
    QString Tail;  // empty when the payload ends without one
};
TOptionsSplit SplitOptionsTail(const QString &text);
QString AppendOptionsTail(const QString &text, int distribution, int distributionOperator);
struct TOptionsTail {
    int Distribution = 0;          // 0..2
    int DistributionOperator = 1;  // 1..6
};
TOptionsTail ReadOptionsTail(const QString &payload);

// The stored payload from offset 204 on, without its relay and sensor sections.
QString StripRelaySection(const QString &text);

inline constexpr int ConfigMinimumLength = 196;

// Switch bits of the word at offset 64; the others are the planner's and are kept.
enum RDNSwitchBit : quint16 {
    SwitchDontSale = 0x001,
    SwitchSale = 0x002,
    SwitchDontBuyAbove = 0x004,
    SwitchBuyBelow = 0x008,
    SwitchEnableBattery = 0x020,
    SwitchEnableHeater = 0x040,
    SwitchEnablePVExport = 0x080,
    SwitchEnableArbitrage = 0x100,
};
inline constexpr quint16 KeptSwitchMask = 0xFE10;
// The switches checked when the window is created, before any configuration is loaded.
inline constexpr quint16 StartSwitches =
    SwitchEnableBattery | SwitchEnableHeater | SwitchEnablePVExport | SwitchDontSale | SwitchDontBuyAbove;

// Relay codes: 0 none, 1..11 relay n, 12 the 0..10 V output (CW only).
inline constexpr int RelayAnalogue = 12;
struct TRelaySection {
    std::array<int, 8> Codes{};  // CW, KW, KS, MG, PV, BD, SW, SS
    bool InverterControl = true;
    int Sensor = 1;  // hot-water sensor T1..T3

    bool operator==(const TRelaySection &) const = default;
};
// A relay assigned twice stays with the first action.
TRelaySection ApplyRelaySection(const QString &payload);
QString BuildRelaySection(const TRelaySection &relays, int protocol);
// Code of a relay box's selected item text.
int RelayComboCode(const QString &itemText, bool allowAnalogue);
QString RelayItemText(int code, bool allowAnalogue);
QStringList RelayComboItems(bool allowAnalogue);

// The decoded payload, in the units the tab shows.
struct TRDNConfig {
    int PVPower = 0;
    double BatteryCapacity = 0;  // kWh
    double MinSOC = 0;           // %
    int ChargeMin = 0;
    int ChargeMax = 0;
    int SellMin = 0;
    int SellMax = 0;
    int HeaterPower = 0;
    int BufferSize = 0;
    double TargetWaterTemp = 0;
    double MinPrice = 0;
    double SalePrice = 0;
    int Tariff = 0;    // item index, -1..6
    int Strategy = 0;  // item index, -1..4
    quint16 Switches = 0;
    double Latitude = 0;
    double Longitude = 0;
    bool HasBuyPrices = false;  // the payload reaches past offset 203
    double DontBuyAbove = 0;
    double BuyBelow = 0;
    TRelaySection Relays;
    TOptionsTail Options;
};
// Raises CodecError "niekompletny pakiet konfiguracji" below 196 characters.
TRDNConfig ReadConfigPayload(const QString &payload);

// What the tab's controls hold when the configuration is saved.
struct TRDNConfigControls {
    QString PVPower, BatteryCapacity, MinSOC, ChargeMin, ChargeMax, SellMin, SellMax, HeaterPower,
        BufferSize, TargetWaterTemp, MinPrice, SalePrice, DontBuyAbove, BuyBelow;
    int Tariff = 3;
    int Strategy = 0;
    quint16 CheckedSwitches = 0;  // RDNSwitchBit of the checked boxes
    double Latitude = 52.2297;
    double Longitude = 21.0122;
    TRelaySection Relays;
    int Protocol = -1;  // inverter protocol index
    int Distribution = 0;
    int DistributionOperator = 1;  // item index + 1
};
// The controls as a load fills them from a payload (edit texts as shown): what the payload
// carries replaces what they show, the rest (the buy prices of a short payload, the protocol)
// stays as shown.
TRDNConfigControls ControlsFromConfig(const TRDNConfig &config, TRDNConfigControls shown);
// The defaults of a configuration that is absent or unreadable; relays, inverter control and
// sensor keep their state.
void ResetRDNConfigControls(TRDNConfigControls &controls);

// The stored configuration packet's payload (196 zeros for an empty column); raises the
// packet's message for a damaged packet.
QString StoredConfigPayload(const QString &storedText);
// The new payload: the controls' fields, the stored payload's kept spans and further sections,
// a zero plan snapshot and the options section. Raises CodecError below 196 stored characters.
QString BuildConfigPayload(const QString &storedPayload, const TRDNConfigControls &controls);
// The energy price source of the NRG tab's radio buttons.
int PriceSourceNumber(bool rce, bool fixing1, bool fixing2, bool pstryk);

// A number as the tab shows it: at most `decimals` decimals, "," separator, no trailing zeros.
QString FormatUpTo(double value, int decimals);

}  // namespace vantorel
