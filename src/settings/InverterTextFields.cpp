/*
 * Describes each of the 49 inverter write fields: its number in the write text, the read-text
 * anchor and offset it is read from, its widths, the control it belongs to and its Polish and
 * English names. From that shape the functions derive a field's spec (widths, allowed range by
 * protocol, unit, not-a-number words), its names, its read slot, and the tariff 2 counterpart of a
 * tariff 1 field. Shapes is indexed by the TInverterField value, so its rows must follow the enum
 * order, with row 0 holding write field 1.
 */
#include "settings/InverterTextFields.h"

#include "common/DeviceTextFields.h"
#include "settings/InverterProtocols.h"

#include <array>

namespace vantorel {

namespace {

using A = TReadAnchor;

// In the order of the write text. The read places are those of the read text's three anchors;
// the two charging currents are found by a search after the voltage block, the window switches,
// hours and decimal currents of fields 13..20 stand in the tariff block's words.
constexpr std::array<TInverterFieldShape, InverterWriteFieldCount> Shapes{{
    {1, A::Q, -12, 1, 1, 1, "ComboMode", "Tryb Pracy", "Mode", ""},
    {2, A::Q, -10, 1, 1, 1, "ComboPriority", "Priorytet Ładowania", "Charge Priority", ""},
    {3, A::None, 0, 3, 3, 3, "ComboMaxChargingCurrent", "Max łaczny prąd ładowania", "Max Total Charging Current", ""},
    {4, A::None, 0, 3, 3, 3, "ComboMaxUtilityChargingCurrent", "Max prąd ładowania z sieci",
     "Max Utility Charging Current", ""},
    {5, A::V, 55, 4, 4, 4, "EditChargeVoltage", "Napiecie ladowania", "Charge Voltage", " V"},
    {6, A::V, 60, 4, 4, 4, "EditFloatVoltage", "Napiecie utrzymania", "Float Voltage", " V"},
    {7, A::V, 50, 4, 4, 4, "EditCutOFF", "Napiecie odciecia baterii", "Battery Cut Off Voltage", " V"},
    {8, A::V, 45, 4, 4, 4, "ComboLowReturn", "Bateria Slaba Powrot ladowania", "Battery Low return Charging", " V"},
    {9, A::Q, 1, 4, 4, 4, "ComboFullReturn", "Bateria Powrot Rozladowywania", "Battery Full return discharge", " V"},
    {10, A::P, 5, 1, 1, 1, "CheckBoxIFBAT", "Przelacznik IFBAT", "IFBAT Switch", ""},
    {11, A::P, 7, 3, 3, 3, "EditIFBAT", "Wartosc IFBAT", "IFBAT Value", ""},
    {12, A::P, 11, 3, 2, 3, "ComboMaxChargingCurrentIFBAT", "Prąd IFBAT", "IFBAT Current", ""},
    {13, A::None, 0, 0, 1, 1, "CheckBoxTaryfa1", "Ładowanie z sieci T1", "T1 Charge from Grid", ""},
    {14, A::None, 0, 0, 2, 2, "ComboCharge1ON", "Ładowanie z sieci T1 od", "T1 Charge from Grid from", ""},
    {15, A::None, 0, 0, 2, 2, "ComboCharge1OFF", "Ładowanie z sieci T1 do", "T1 Charge from Grid to", ""},
    {16, A::None, 0, 0, 2, 3, "ComboMaxUtilityChargingCurrentTaryfa1", "Prąd ładowania T1", "T1 Charge Current", ""},
    {17, A::None, 0, 0, 1, 1, "CheckBoxTaryfa2", "Ładowanie z sieci T2", "T2 Charge from Grid", ""},
    {18, A::None, 0, 0, 2, 2, "ComboCharge2ON", "Ładowanie z sieci T2 od", "T2 Charge from Grid from", ""},
    {19, A::None, 0, 0, 2, 2, "ComboCharge2OFF", "Ładowanie z sieci T2 do", "T2 Charge from Grid to", ""},
    {20, A::None, 0, 0, 2, 3, "ComboMaxUtilityChargingCurrentTaryfa2", "Prąd ładowania T2", "T2 Charge Current", ""},
    {21, A::P, 41, 1, 1, 1, "ComboINVProtocol", "Protokół falownika", "Inverter Protocol", ""},
    {22, A::None, 0, 0, 1, 1, "", "Pole zarezerwowane", "Reserved field", ""},
    {23, A::P, 54, 1, 1, 1, "ComboStringCount", "Liczba stringów PV", "PV strings", ""},
    {24, A::P, 50, 1, 1, 1, "CheckBoxPUA", "PUA", "PUA", ""},
    {25, A::P, 52, 1, 1, 1, "ComboPhaseCount", "Liczba faz", "Phases", ""},
    {26, A::P, 56, 1, 1, 1, "CheckBoxInverter", "Falownik wlaczony", "Inverter ENABLE", ""},
    {27, A::P, 58, 1, 1, 1, "CheckBoxBMS", "BMS wlaczony", "BMS Enable", ""},
    {28, A::P, 60, 2, 2, 2, "Edit_Inv_Addr", "Adres falownika", "Inverter Address", ""},
    {29, A::P, 63, 1, 1, 1, "ComboINV0_232_1_485", "Port falownika", "Inverter Port", ""},
    {30, A::P, 65, 1, 1, 1, "CheckBoxGenEnabled", "Wejscie generatora", "Generator Input", ""},
    {31, A::P, 67, 2, 2, 2, "ComboINVProtocol", "Protokół falownika", "Inverter Protocol", ""},
    {32, A::P, 72, 4, 5, 5, "", "Opcje taryf", "Tariff Options", ""},
    {33, A::P, 77, 4, 4, 4, "ComboCharge1ON", "Okno ładowania T1", "T1 Charge Window", ""},
    {34, A::P, 82, 2, 2, 2, "ComboMaxUtilityChargingCurrentTaryfa1", "Prąd ładowania T1", "T1 Charge Current", ""},
    {35, A::P, 85, 2, 1, 1, "ComboT1BuySOC", "SOC zakupu T1", "T1 Buy SOC", ""},
    {36, A::P, 88, 4, 4, 4, "EditT1BuyPrice", "Cena zakupu T1", "T1 Buy Price", ""},
    {37, A::P, 93, 4, 4, 4, "ComboT1SellFrom", "Okno sprzedazy T1", "T1 Sell Window", ""},
    {38, A::P, 98, 2, 2, 2, "ComboT1SellCurrent", "Prąd rozładowania T1", "T1 Discharge Current", ""},
    {39, A::P, 101, 2, 1, 1, "ComboT1SellSOC", "SOC sprzedazy T1", "T1 Sell SOC", ""},
    {40, A::P, 104, 4, 4, 4, "EditT1SellPrice", "Cena sprzedazy T1", "T1 Sell Price", ""},
    {41, A::P, 109, 4, 4, 4, "ComboCharge2ON", "Okno ładowania T2", "T2 Charge Window", ""},
    {42, A::P, 114, 2, 2, 2, "ComboMaxUtilityChargingCurrentTaryfa2", "Prąd ładowania T2", "T2 Charge Current", ""},
    {43, A::P, 117, 2, 1, 1, "ComboT2BuySOC", "SOC zakupu T2", "T2 Buy SOC", ""},
    {44, A::P, 120, 4, 4, 4, "EditT2BuyPrice", "Cena zakupu T2", "T2 Buy Price", ""},
    {45, A::P, 125, 4, 4, 4, "ComboT2SellFrom", "Okno sprzedazy T2", "T2 Sell Window", ""},
    {46, A::P, 130, 2, 2, 2, "ComboT2SellCurrent", "Prąd rozładowania T2", "T2 Discharge Current", ""},
    {47, A::P, 133, 2, 1, 1, "ComboT2SellSOC", "SOC sprzedazy T2", "T2 Sell SOC", ""},
    {48, A::P, 136, 4, 4, 4, "EditT2SellPrice", "Cena sprzedazy T2", "T2 Sell Price", ""},
    {49, A::P, 141, 1, 1, 1, "CheckBoxSOCfromInv", "SOC z falownika", "SOC from Inverter", ""},
}};

using F = TInverterField;
namespace IP = InverterProtocol;

// A voltage of the common fields goes out as volts x 100 in four digits (99,99 V at most), on
// GoodWE as tenths in four hexadecimal digits; the save's own bounds (12 V, 8 V for the cut-off,
// 900 V) hold within that.
TFieldRange VoltageRange(double least, int protocolIndex)
{
    // The third range value is the number of decimals the value carries: hundredths normally,
    // tenths on GoodWE, where the upper bound rises to 900.
    if (protocolIndex == IP::GOOD) return {least, 900, 1};
    return {least, 99.99, 2};
}

// Ranges depend on the protocol only for the mode and priority digits, the voltages, and the
// utility current on SRNE; any field without a case here gets no range.
std::optional<TFieldRange> FieldRange(TInverterField field, int protocolIndex, bool srneReady)
{
    switch (field) {
    case F::Mode:
    case F::Priority:
        // One digit; GoodWE writes it in hexadecimal.
        return TFieldRange{0, protocolIndex == IP::GOOD ? 15.0 : 9.0, 0};
    case F::MaxChargingCurrent:
    case F::IfbatValue:
    case F::IfbatCurrent: return TFieldRange{0, 999, 0};
    // The higher 360 bound holds only when the protocol is SRNE and srneReady is set; SRNE without
    // srneReady keeps 250.
    case F::UtilityCurrent: return TFieldRange{0, protocolIndex == IP::SRNE && srneReady ? 360.0 : 250.0, 0};
    case F::ChargeVoltage:
    case F::FloatVoltage: return VoltageRange(12, protocolIndex);
    case F::CutOffVoltage: return VoltageRange(8, protocolIndex);
    case F::LowReturn:
    // The two return voltages keep 0..99.9 with one decimal on every protocol, unlike the other
    // voltages.
    case F::FullReturn: return TFieldRange{0, 99.9, 1};
    case F::Window1Start:
    case F::Window1End:
    case F::Window2Start:
    case F::Window2End: return TFieldRange{0, 23, 0};
    case F::Window1CurrentText:
    case F::Window2CurrentText:
    case F::Charge1Current:
    case F::Sell1Current:
    case F::Charge2Current:
    case F::Sell2Current: return TFieldRange{0, 255, 0};
    // The one-character protocol field 21 takes 0..15, while the two-character field 31 takes
    // 0..26.
    case F::ProtocolShort: return TFieldRange{0, 15, 0};
    case F::StringCount: return TFieldRange{0, 2, 0};
    case F::PhaseCount: return TFieldRange{1, 3, 0};
    case F::Address: return TFieldRange{0, 254, 0};
    case F::Port: return TFieldRange{0, 1, 0};
    case F::ProtocolLong: return TFieldRange{0, 26, 0};
    case F::Buy1Soc:
    case F::Sell1Soc:
    case F::Buy2Soc:
    case F::Sell2Soc: return TFieldRange{0, 10, 0};
    case F::Buy1Price:
    case F::Sell1Price:
    case F::Buy2Price:
    // Prices span the signed 16-bit range.
    case F::Sell2Price: return TFieldRange{-32768, 32767, 0};
    default: return std::nullopt;
    }
}

}  // namespace

// Example: the tariff 1 charge start, field 14, becomes field 18; the T1 buy price, field 36,
// becomes field 44. Fields before ProtocolShort shift by 4 and later ones by 8, so only fields
// 13..16 and 33..40 give a tariff 2 field.
TInverterField TariffField(TInverterField tariff1Field, int tariff)
{
    if (tariff == 0) return tariff1Field;
    // Fields 13..16 and 33..40 of tariff 1 stand 4 and 8 places before their tariff 2 fields.
    const int n = int(tariff1Field);
    return TInverterField(n + (n < int(F::ProtocolShort) ? 4 : 8));
}

// The field is not checked against the table, so it must be a real TInverterField value.
const TInverterFieldShape &InverterFieldShape(TInverterField field)
{
    return Shapes[size_t(field)];
}

// The spec takes the shape's two write widths, the protocol-dependent range, the names and the
// unit; its last member starts empty and is set only for the charge, float and cut-off voltages.
TTextFieldSpec InverterFieldSpec(TInverterField field, int protocolIndex, bool srneReady)
{
    const TInverterFieldShape &s = InverterFieldShape(field);
    const TBiText name = InverterFieldName(field);
    TTextFieldSpec spec{s.minWidth, s.maxWidth, FieldRange(field, protocolIndex, srneReady), name.pl, name.en,
                        QString::fromUtf8(s.unit), {}};
    // The save's own words for a voltage that is no number.
    switch (field) {
    case F::ChargeVoltage:
        spec.notANumber = {QStringLiteral("Bład Napięcia Ładowania."), QStringLiteral("Charge Voltage Value ERROR")};
        break;
    case F::FloatVoltage:
        spec.notANumber = {QStringLiteral("Bład Napięcia Utrzymania."), QStringLiteral("Float Voltage Value ERROR")};
        break;
    case F::CutOffVoltage:
        spec.notANumber = {QStringLiteral("Błąd Napiecia Odciecia Baterii"), QStringLiteral("Cut-OFF Voltage Value ERROR")};
        break;
    default: break;
    }
    return spec;
}

// Both names are converted from the UTF-8 texts of the shape, Polish first.
TBiText InverterFieldName(TInverterField field)
{
    const TInverterFieldShape &s = InverterFieldShape(field);
    return {QString::fromUtf8(s.pl), QString::fromUtf8(s.en)};
}

// The slot starts at the anchor plus the field's offset, with the shape's read width. Example: the
// charge voltage reads four characters at V+55, so with V = 10 FieldAt gets 65 and 4. Q offsets
// may be negative (the mode sits at Q-12). Fields anchored to None, such as the two charging
// currents, the tariff words of fields 13..20 and the reserved field 22, give an empty view and
// must be found some other way.
QStringView InverterReadSlot(QStringView text, TInverterField field, int V, int Q, int P)
{
    const TInverterFieldShape &s = InverterFieldShape(field);
    switch (s.anchor) {
    case A::V: return FieldAt(text, V + s.offset, s.readWidth);
    case A::Q: return FieldAt(text, Q + s.offset, s.readWidth);
    case A::P: return FieldAt(text, P + s.offset, s.readWidth);
    case A::None: break;
    }
    return {};
}

}  // namespace vantorel
