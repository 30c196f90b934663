#pragma once
// Brand option blocks of the inverter settings: some inverter families carry settings that the
// common inverter fields cannot hold, so the controller adds a tagged block of words to the
// inverter read text and accepts a tagged write block appended to the inverter write text.
//
// Readers take the text in which the block is sought, update the brand state and return what the
// options tab should show (a TBrandView); builders take the tab's values and the brand state and
// return the write block, or an empty text when any check fails, with the field that failed named
// in `refusal` where there is one (the save then shows that and the brand's message and writes
// nothing).
#include "common/BiText.h"
#include "settings/ChoiceList.h"
#include "settings/InverterProtocols.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

namespace vantorel {

// Inverter protocol indexes that have brand blocks.
namespace BrandProtocol {
inline constexpr int DeyeHv = InverterProtocol::DEYE;
inline constexpr int Srne = InverterProtocol::SRNE;
inline constexpr int Hoymiles = InverterProtocol::HOYM;
inline constexpr int FoxH3 = InverterProtocol::FOXH;
inline constexpr int SolaxX3 = InverterProtocol::SOLX;
inline constexpr int Jsd = InverterProtocol::JSDS;
inline constexpr int Felicity = InverterProtocol::FELI;
inline constexpr int SolaxX1 = InverterProtocol::SLX1;
}  // namespace BrandProtocol

// What the main window remembers per brand between a read and a save. Logins are kept trimmed,
// so a login typed with blanks still matches a restored state.
struct TBrandState {
    bool FJsdReady = false;
    std::array<quint16, 15> FJsdConfig{};
    QString FJsdLogin;

    bool FDeyeHvReady = false;
    std::array<quint16, 12> FDeyeHvConfig{};
    QString FDeyeHvLogin;

    bool FFelicityReady = false;
    std::array<quint16, 13> FFelicityConfig{};
    QString FFelicityLogin;

    bool FFoxConfigReady = false;
    std::array<quint16, 10> FFoxConfig{};
    QString FFoxConfigLogin;

    bool FNeoReady = false;
    int FNeoProtocol = -1;
    std::array<int, 13> FNeoConfig{};
    QString FNeoLogin;

    bool FHoymConfigReady = false;
    // The Hoymiles block is written only for the account it was read for.
    QString FHoymLogin;

    bool FSrneReady = false;

    void ClearAllReady();
    bool operator==(const TBrandState &) const = default;
};

// Tenths of a volt or ampere from a typed text ("54,5" -> 545); -1 when it is not a number in
// 0..1000 with at most one decimal.
int TenthsFromText(QStringView text);

// The tab's state that a reader needs besides the text.
struct TBrandReadContext {
    int protocolIndex = -1;
    QString optionsLogin;        // login of the account chosen on the options tab, as typed
    QString invAddrText;         // Edit_Inv_Addr
    int portIndex = -1;          // ComboINV0_232_1_485: 0 RS-232, 1 RS-485
    QString ifbatCurrentText;    // ComboMaxChargingCurrentIFBAT, current text
    QString tariff1CurrentText;  // ComboMaxUtilityChargingCurrentTaryfa1, current text
    QString tariff2CurrentText;  // ComboMaxUtilityChargingCurrentTaryfa2, current text
};

// What a reader asks the tab to show. Unset members leave their control as it is.
struct TBrandView {
    // Lists replaced as a whole (items and selection).
    std::optional<TChoiceList> mode;             // ComboMode
    std::optional<TChoiceList> priority;         // ComboPriority
    std::optional<TChoiceList> chargingCurrent;  // ComboMaxChargingCurrent
    std::optional<TChoiceList> utilityCurrent;   // ComboMaxUtilityChargingCurrent
    std::optional<TChoiceList> lowReturn;        // ComboLowReturn
    std::optional<TChoiceList> fullReturn;       // ComboFullReturn
    std::optional<TChoiceList> ifbatCurrent;     // ComboMaxChargingCurrentIFBAT
    std::optional<TChoiceList> tariff1Current;   // ComboMaxUtilityChargingCurrentTaryfa1
    std::optional<TChoiceList> tariff2Current;   // ComboMaxUtilityChargingCurrentTaryfa2

    // Deye HV: Combo_INV_Voltage takes this item with its change handler detached, then the
    // current lists are rebuilt for the protocol and voltage (UpdateInverterCurrentCombos).
    std::optional<int> invVoltageItem;
    bool rebuildCurrentLists = false;
    // Select-or-add in the current lists as the tab holds them (after any rebuild).
    std::optional<QString> chargingCurrentPick;
    std::optional<QString> utilityCurrentPick;

    std::optional<QString> chargeVoltage;  // EditChargeVoltage
    std::optional<QString> floatVoltage;   // EditFloatVoltage
    std::optional<QString> cutOff;         // EditCutOFF

    std::optional<QStringList> memo;  // MemoFox lines (FoxESS H3)

    bool IsEmpty() const;
};

// The options tab's values that the builders check and write.
struct TBrandTabValues {
    int protocolIndex = -1;
    QString optionsLogin;
    QString invAddrText;
    int portIndex = -1;
    bool inverterChecked = false;  // CheckBoxInverter
    int invVoltageItem = -1;       // Combo_INV_Voltage
    int firmwareMajor = 0;         // major firmware version of the current account

    int modeIndex = -1;      // ComboMode
    int modeCode = -1;       // ComboMode.SelectedItemCode()
    int priorityIndex = -1;  // ComboPriority
    QString priorityText;    // ComboPriority, selected text
    QString chargingCurrentText;  // ComboMaxChargingCurrent
    QString utilityCurrentText;   // ComboMaxUtilityChargingCurrent
    QString chargeVoltageText;    // EditChargeVoltage
    QString floatVoltageText;     // EditFloatVoltage
    QString cutOffText;           // EditCutOFF
    QString lowReturnText;        // ComboLowReturn
    QString fullReturnText;       // ComboFullReturn

    bool ifbatChecked = false;  // CheckBoxIFBAT
    QString ifbatText;          // EditIFBAT
    QString ifbatCurrentText;   // ComboMaxChargingCurrentIFBAT

    bool tariff1Checked = false;  // CheckBoxTaryfa1
    QString tariff1CurrentText;   // ComboMaxUtilityChargingCurrentTaryfa1
    bool tariff2Checked = false;  // CheckBoxTaryfa2
    QString tariff2CurrentText;   // ComboMaxUtilityChargingCurrentTaryfa2
};

// --- JSD Solar ("_JS3" read, "_JS4" write)
bool JsdDataValid(QStringView data);
TBrandView ReadJsdOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state);
QString BuildJsdOptions(const TBrandState &state, const TBrandTabValues &values, TBiText *refusal = nullptr);
TBiText JsdSaveMessage();

// --- Deye HV ("_DH1_" read, "_DHW1_" write)
TBrandView ReadDeyeHvOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state);
QString BuildDeyeHvOptions(const TBrandState &state, const TBrandTabValues &values, TBiText *refusal = nullptr);
TBiText DeyeHvSaveMessage();

// --- Felicity ("_FL1" read, "_FL2" write)
bool FelicityDataValid(QStringView data);
TBrandView ReadFelicityOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state);
QString BuildFelicityOptions(const TBrandState &state, const TBrandTabValues &values, TBiText *refusal = nullptr);
// The Felicity block needs firmware 7 or later; the save refuses older firmware with the message
// below whether or not a block was read.
bool FelicityFirmwareSupported(int firmwareMajor);
// The firmware named with the version it needs, for the refusal of an older one.
TBiText FelicityFirmwareRefusal(int firmwareMajor);
TBiText FelicitySaveMessage();

// --- FoxESS H3 ("_FX1" and "_FXR" read, "_FX2" write)
TBrandView ReadFoxOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state);
// ComboMode may be changed only on the full model with a known work mode.
bool FoxModeEnabled(const TBrandState &state, bool inverterChecked);
QString BuildFoxOptions(const TBrandState &state, const TBrandTabValues &values, TBiText *refusal = nullptr);
TBiText FoxSaveMessage();

// --- SRNE ("_SR2_" read; written through the common fields as the selected codes)
TBrandView ReadSrneOptions(QStringView data, TBrandState &state);
void FillSrneCodeLists(TChoiceList &mode, TChoiceList &priority, int modeCode, int priorityCode);

// --- SOLAX X1 ("_SX1" / "_SX2") and X3 ("_SN1" / "_SN2")
TBrandView ReadNeoOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state);
QString BuildNeoOptions(const TBrandState &state, const TBrandTabValues &values, TBiText *refusal = nullptr);
TBiText NeoSaveMessage();

// --- Hoymiles ("_HB1" and "_HY1" read, "_HY2" write)
TBrandView ReadHoymOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state);
QString BuildHoymOptions(const TBrandState &state, const TBrandTabValues &values, TBiText *refusal = nullptr);
TBiText HoymSaveMessage();

// --- What the save appends after the common fields
// True when the save must append the brand's write block (and refuse when its builder gives the
// empty text); false when it appends BrandEmptyMarker instead.
bool BrandBlockRequired(const TBrandState &state, const TBrandTabValues &values);
// The marker written when no block is required; empty for protocols without one.
QString BrandEmptyMarker(int protocolIndex);
// The protocol's brand block was read and its values stand in the tab; false for a protocol
// without a brand block.
bool BrandBlockReady(const TBrandState &state, int protocolIndex);

}  // namespace vantorel
