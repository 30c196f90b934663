#pragma once
// The inverter settings texts of a controller: the read text the controller reports (a
// positional text around three anchors) and the write text the application sends (a sequence of
// fields, each closed by "_"). The reader works on the state of the inverter controls as a plain
// value and gives back that state as the read leaves it, so the page only applies it; the
// builder turns the collected state into the write text.
#include "common/BiText.h"
#include "settings/ChoiceList.h"

#include <QString>
#include <QStringView>
#include <array>
#include <functional>

namespace vantorel {

// One of the two tariffs. Hours are item indexes of the lists "00".."23" (the item is the hour),
// SOC choices item indexes of "10%".."100%"; -1 means nothing selected.
struct TTariffSettings {
    bool chargeOn = false;     // charge from utility in the charge window
    bool buySocOn = false;     // ... until the buy SOC
    bool buyPriceOn = false;   // ... while the price is below the buy price
    bool sellOn = false;       // discharge to grid in the sell window
    bool sellSocOn = false;    // ... until the sell SOC
    bool sellPriceOn = false;  // ... while the price is above the sell price
    int chargeStart = -1;
    int chargeEnd = -1;
    TChoiceList utilityCurrent;
    int buySoc = -1;
    QString buyPrice;
    int sellFrom = -1;
    int sellTo = -1;
    TChoiceList sellCurrent;
    int sellSoc = -1;
    QString sellPrice;

    bool operator==(const TTariffSettings &) const = default;
};

struct TInverterSettings {
    int protocolIndex = -1;        // item of the protocol list (protocol code table)
    int batteryVoltageIndex = -1;  // 0 "12 V", 1 "24 V", 2 "48 V", 3 "HV"
    TChoiceList mode;
    TChoiceList priority;
    TChoiceList lowReturn;   // battery low, return to charging (items keep their ".")
    TChoiceList fullReturn;  // battery full, return to discharging
    QString cutOffVoltage;
    QString chargeVoltage;
    QString floatVoltage;
    TChoiceList maxChargingCurrent;
    TChoiceList utilityChargingCurrent;
    bool ifbatOn = false;
    QString ifbatValue;
    TChoiceList ifbatCurrent;
    std::array<TTariffSettings, 2> tariff;
    bool socFromInverter = false;
    bool pua = false;
    int phaseCountIndex = -1;   // 0 "1", 1 "3"
    int stringCountIndex = -1;  // 0 "1", 1 "2"
    bool inverterLink = false;
    bool bmsLink = false;
    QString inverterAddress;
    int portIndex = -1;  // 0 RS-232, 1 RS-485
    bool genInput = false;

    // Brand state the common fields depend on.
    bool srneReady = false;
    bool deyeHvReady = false;
    // The brand write block to append, when the brand's save condition holds; empty otherwise
    // (the brand's empty marker is then written). Refusing a save whose required block could not
    // be built is the writer's job, before this builder runs.
    QString brandBlock;

    // The twelve tariff option bits (bits 0..5 tariff 1, 6..11 tariff 2).
    quint16 TariffBits() const;
    void SetTariffBits(quint16 bits);
    // Per-account copies kept by the main window.
    int PhaseCount() const { return phaseCountIndex > 0 ? 3 : 1; }
    int StringCount() const { return stringCountIndex == 1 ? 2 : 1; }

    bool operator==(const TInverterSettings &) const = default;
};

// Brand block checks that decide whether a read text is taken at all (JSD Solar, Felicity).
// A missing check refuses the texts it would have judged.
struct TInverterBrandChecks {
    std::function<bool(QStringView)> jsdDataValid;
    std::function<bool(QStringView)> felicityDataValid;
};

enum class TInverterReadOutcome {
    Rejected,            // not taken: nothing changes
    VoltageBlockUnread,  // low return voltage not a number: brand Ready flags cleared, the
                         // controls of the voltage block show nothing
    VoltageBlockOnly,    // text too short for the protocol block: applied up to the voltages
    Full,                // applied to its end: the options login may be set and remembered
};

struct TInverterReadResult {
    TInverterReadOutcome outcome = TInverterReadOutcome::Rejected;
    TInverterSettings settings;  // state of the controls after the read
    // Anchors (1-based positions; P is -1 when no usable code was found).
    int D = 0, S = 0, V = 0, Q = 0, P = -1;
    QString code;                 // protocol code used for the decisions
    bool listsFilled = false;     // mode and priority lists refilled; the priority list enabled
    bool genBoxDisabled = false;  // the text ends before the generator field
    bool tariffBlock = false;     // a tariff block was applied
};

TInverterReadResult ReadInverterParamText(QStringView text, const TInverterSettings &current,
                                          const TInverterBrandChecks &checks);

// First rule of acceptance: not empty and not beginning with "____".
bool InverterTextPresent(QStringView text);

// The four voltage fields at V+45..V+60 are all numbers above 0 (anchors of `text`).
bool InverterVoltagesPositive(QStringView text);

struct TInverterWriteResult {
    QString text;  // empty when refused
    TBiText error;
};

TInverterWriteResult BuildInverterWriteText(const TInverterSettings &settings);

// Protocols whose common fields 1..9 are the fixed zero body (their settings travel in the
// brand block).
bool InverterWritesZeroBody(const TInverterSettings &settings);

}  // namespace vantorel
