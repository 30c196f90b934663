#pragma once
// One description of the inverter settings texts' fields. For each field of the write text: the
// place where the read text carries the same setting (an anchor, an offset and a width), the
// width the write text gives it, the range of its value under the protocol in use, the control
// that shows it and the name a refusal gives it. The reader takes its places from here, the
// builder writes every field through one guard that holds it to its width and range, and the
// save's checks take their ranges and names from here: a field cannot leave in another shape than
// it is read.
#include "common/BiText.h"
#include "settings/SettingsTextFields.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace vantorel {

// The fields of the write text in their order (field 1 is Mode, field 49 SocFromInverter).
enum class TInverterField : int {
    Mode,
    Priority,
    MaxChargingCurrent,
    UtilityCurrent,
    ChargeVoltage,
    FloatVoltage,
    CutOffVoltage,
    LowReturn,
    FullReturn,
    IfbatOn,
    IfbatValue,
    IfbatCurrent,
    Window1On,
    Window1Start,
    Window1End,
    Window1CurrentText,
    Window2On,
    Window2Start,
    Window2End,
    Window2CurrentText,
    ProtocolShort,
    Reserved,
    StringCount,
    Pua,
    PhaseCount,
    InverterLink,
    BmsLink,
    Address,
    Port,
    GenInput,
    ProtocolLong,
    TariffBits,
    Charge1Window,
    Charge1Current,
    Buy1Soc,
    Buy1Price,
    Sell1Window,
    Sell1Current,
    Sell1Soc,
    Sell1Price,
    Charge2Window,
    Charge2Current,
    Buy2Soc,
    Buy2Price,
    Sell2Window,
    Sell2Current,
    Sell2Soc,
    Sell2Price,
    SocFromInverter,
};
inline constexpr int InverterWriteFieldCount = 49;

// The field of tariff `tariff` (0 or 1) that corresponds to tariff 1's `field`.
TInverterField TariffField(TInverterField tariff1Field, int tariff);

// The anchors of the read text: V the voltage block, Q the mode block, P the protocol code.
// None: the read text carries the setting elsewhere (found by a search) or not at all.
enum class TReadAnchor { None, V, Q, P };

struct TInverterFieldShape {
    int number;  // 1..49 in the write text
    TReadAnchor anchor;
    int offset;
    int readWidth;
    int minWidth;  // characters of the field in the write text
    int maxWidth;
    const char *control;  // object name of the control that shows it ("" none)
    const char *pl;       // its name in a refusal
    const char *en;
    const char *unit;  // after the range in a refusal, "" none
};

const TInverterFieldShape &InverterFieldShape(TInverterField field);

// The field as the write text holds it under a protocol (SRNE's utility current depends on its
// block): its width, the range of its number where it carries one, and its name.
TTextFieldSpec InverterFieldSpec(TInverterField field, int protocolIndex, bool srneReady);

// The name a field has in a refusal.
TBiText InverterFieldName(TInverterField field);

// The read text's characters of a field (shortened at the end of the text); empty for a field
// without a place of its own. `V`, `Q` and `P` are the text's anchors.
QStringView InverterReadSlot(QStringView text, TInverterField field, int V, int Q, int P);

}  // namespace vantorel
