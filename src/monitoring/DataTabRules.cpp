/*
 * Turns one TBMSData reading into display texts, colours, bar values and gauge angles for the data
 * tab. BuildDataTabView is the entry point. An invalid reading gives placeholder views. Otherwise
 * a copy of the reading has its BMS part replaced by the selected expander module, and the BMS
 * group, inverter and signal views are built from that copy. The remaining functions derive relay
 * fills, NRG totals and the RDN gauge from bit fields and values of the same record.
 */
#include "monitoring/DataTabRules.h"

#include "common/NumFmt.h"
#include "monitoring/ExpBMSCodec.h"
#include "monitoring/FlowRules.h"

#include <algorithm>

namespace vantorel {

namespace {

// Placeholder for any value that cannot be shown.
const QString kNone = QStringLiteral("--");

QString Fixed(double value, int decimals)
{
    return NumFmt::Format(value, decimals);
}

QString Int(qint64 value)
{
    return QString::number(value);
}

bool SocInRange(double soc)
{
    return soc >= 0 && soc <= 100;
}

// CellVoltage and the min/max cell numbers are left as read; with CellCount 0, BuildBMSGroupView
// shows no cells.
void ClearBMSPart(TBMSData &r)
{
    r.CellCount = 0;
    r.CellMin = r.CellMax = 0;
    r.BalanceBytes = 0;
    r.Voltage = r.Current = 0;
    r.BMSPower = 0;
    r.SOC = 0;
    r.RemainingCapacity = 0;
    r.Cycles = 0;
    r.MOSCharge = r.MOSDisCharge = false;
    r.Temperature1 = r.Temperature2 = r.Temperature3 = r.Temperature4 = 0;
    r.TemperatureMax = 0;
}

TBMSGroupView InvalidBMSGroupView(int selected)
{
    TBMSGroupView v;
    for (QString *text : {&v.balancing, &v.cellRange, &v.voltageDiff, &v.mainVoltage, &v.current, &v.power,
                          &v.remainingCapacity, &v.cycles, &v.maxTemperature})
        *text = kNone;
    // MOS controls are enabled only for the local BMS, selection 0.
    v.mosEnabled = selected == 0;
    v.caption = selected == 0 ? QStringLiteral("BMS 1 (-- %)")
                              : ExpanderModuleCaption(selected) + QStringLiteral(": brak danych");
    return v;
}

TInverterView InvalidInverterView()
{
    TInverterView v;
    v.ss = QStringLiteral("SS: --");
    v.ssv = QStringLiteral("SSV: --");
    for (auto *list : {&v.gridVoltage, &v.outputPowerL, &v.pvPower})
        list->fill(kNone);
    v.inputCurrent.fill(kNone);
    v.inputVoltage.fill(kNone);
    for (QString *text : {&v.outputVoltage, &v.outputLoad, &v.outputPower, &v.batteryVoltage, &v.invToBMSPower,
                          &v.heatSink, &v.genPower, &v.totalIn, &v.totalOut, &v.firmware})
        *text = kNone;
    for (int i = 0; i < 4; ++i)
        v.nrgTemperature[i] = QStringLiteral("T%1: --").arg(i + 1);
    return v;
}

}  // namespace

QString ExpanderModuleCaption(int selected)
{
    return QStringLiteral("BMS ") + Int(selected + 1);
}

bool ApplyExpanderBMS(TBMSData &rec, int selected, const TExpanderSource &source, const QDateTime &now,
                      QString &statusText)
{
    statusText.clear();
    // Selection 0 is the local BMS: the reading is used unchanged and statusText stays empty.
    if (selected == 0) return true;
    ClearBMSPart(rec);
    // From here the local BMS values are gone even when reading the module fails.
    if (selected < 1 || selected > 4) return false;
    // The module number is one more than the selection, e.g. selection 2 gives caption 'BMS 3' and
    // module 3.
    const int module = selected + 1;
    const QString prefix = ExpanderModuleCaption(selected);
    statusText = prefix + QStringLiteral(": brak danych");
    if (!source.serverMode) {
        statusText = prefix + QStringLiteral(": tryb serwera");
        return false;
    }
    TExpBMSFrame frame;
    if (!DecodeExpBMSFrame(source.records[std::size_t(selected - 1)], module, frame)) return false;
    // Age is the seconds since the source was received plus the age it already had; an invalid
    // receive time counts as 0 s.
    const qint64 age = (source.received.isValid() ? source.received.secsTo(now) : 0) + source.age;
    if (age >= ExpanderMaxAgeSeconds) {
        statusText = prefix + QStringLiteral(": dane nieaktualne");
        return false;
    }
    if (!source.present) {
        statusText = QStringLiteral("Expander: brak komunikacji");
        return false;
    }
    // Frame states other than these four go on to the data.
    switch (frame.State) {
    case ExpStateDetecting: statusText = prefix + QStringLiteral(": wykrywanie"); return false;
    case ExpStateAbsent: statusText = prefix + QStringLiteral(": nieobecny"); return false;
    case ExpStateNoAnswer: statusText = prefix + QStringLiteral(": brak odpowiedzi"); return false;
    case ExpStateBadFrame: statusText = prefix + QStringLiteral(": bledna ramka"); return false;
    default: break;
    }
    // The frame's own data age adds to it, e.g. 20 s since receipt plus a DataAge of 15 gives 35,
    // which is then compared with ExpanderMaxAgeSeconds.
    if (age + frame.DataAge >= ExpanderMaxAgeSeconds) {
        statusText = prefix + QStringLiteral(": dane nieaktualne");
        return false;
    }
    rec.CellCount = frame.CellCount;
    // Min and max start at cell 1, and only cells up to CellCount compete. Example: 3.30, 3.25 and
    // 3.35 V with CellCount 3 give min 3.25 (nr 2) and max 3.35 (nr 3).
    rec.CellMin = rec.CellMax = frame.Cells[1];
    rec.CellMinNr = rec.CellMaxNr = 1;
    for (int i = 1; i <= 16; ++i) {
        rec.CellVoltage[i] = frame.Cells[i];
        if (i > rec.CellCount) continue;
        if (frame.Cells[i] < rec.CellMin) {
            rec.CellMin = frame.Cells[i];
            rec.CellMinNr = i;
        } else if (frame.Cells[i] > rec.CellMax) {
            rec.CellMax = frame.Cells[i];
            rec.CellMaxNr = i;
        }
    }
    rec.BalanceBytes = frame.BalanceBits;
    rec.Voltage = frame.PackVoltage;
    rec.Current = frame.Current;
    rec.SOC = frame.SOC;
    rec.RemainingCapacity = frame.RemainingCapacity;
    rec.Cycles = frame.Cycles;
    rec.MOSCharge = frame.ChargeOn;
    rec.MOSDisCharge = frame.DischargeOn;
    rec.Temperature1 = frame.Temperatures[1];
    rec.Temperature2 = frame.Temperatures[2];
    rec.Temperature3 = frame.Temperatures[3];
    rec.Temperature4 = frame.Temperatures[4];
    // Example: 52.0 V × -10.0 A gives -520 W.
    rec.BMSPower = int(NumFmt::RoundHalfEven(double(rec.Voltage) * double(rec.Current)));
    // For type 9 both switches show on, whatever the frame reported.
    if (frame.BmsType == 9) rec.MOSCharge = rec.MOSDisCharge = true;
    rec.TemperatureMax = std::max({rec.Temperature1, rec.Temperature2, rec.Temperature3, rec.Temperature4});
    statusText = prefix + QStringLiteral(" (") + Fixed(rec.SOC, 1) + QStringLiteral(" %)");
    return true;
}

TCellBarRange CellBarRange(int batteryType)
{
    // Bar range in the cell bar's units, volts × 100, e.g. a 3.30 V cell gives a bar value of 330.
    return batteryType == 1 ? TCellBarRange{300, 410} : TCellBarRange{260, 360};
}

TBMSGroupView BuildBMSGroupView(const TBMSData &r, int selected, bool ok, const QString &statusText)
{
    TBMSGroupView v;
    for (int i = 1; i <= DataTabCellCount; ++i) {
        TCellView &c = v.cells[std::size_t(i - 1)];
        if (i > r.CellCount) continue;
        const float volts = r.CellVoltage[i];
        c.visible = true;
        c.text = Fixed(volts, 3);
        // From the whole millivolts: a float of 3.300 V is a hair below 3.3.
        c.bar = int(NumFmt::Scaled(volts, 1000) / 10);
        // When CellMinNr and CellMaxNr coincide, the lowest colour wins.
        c.colour = i == r.CellMinNr ? CellLowestColour : i == r.CellMaxNr ? CellHighestColour : CellPlainColour;
        c.balancing = (r.BalanceBytes >> (i - 1)) & 1u;
    }
    const bool local = selected == 0;
    v.mosCharge = r.MOSCharge;
    v.mosDischarge = r.MOSDisCharge;
    v.mosEnabled = local;
    // A module that failed shows placeholders with its status text as the caption; the local BMS
    // is always shown from its values.
    if (!local && !ok) {
        for (QString *text : {&v.balancing, &v.cellRange, &v.voltageDiff, &v.mainVoltage, &v.current, &v.power,
                              &v.remainingCapacity, &v.cycles, &v.maxTemperature})
            *text = kNone;
        v.soc = 0;
        v.caption = statusText;
        return v;
    }
    v.balancing = r.BalanceBytes != 0 ? QStringLiteral(" OPEN") : QStringLiteral("CLOSED");
    v.cellRange = Fixed(r.CellMin, 3) + QStringLiteral("v-") + Fixed(r.CellMax, 3) + QStringLiteral("v");
    v.voltageDiff = Fixed(double(r.CellMax) - double(r.CellMin), 3) + QStringLiteral("v");
    v.mainVoltage = Fixed(r.Voltage, 2) + QStringLiteral("V");
    v.current = Fixed(r.Current, 2) + QStringLiteral("A");
    v.power = Int(r.BMSPower) + QStringLiteral("W");
    v.remainingCapacity = Fixed(r.RemainingCapacity, 2) + QStringLiteral("AH");
    v.cycles = Int(r.Cycles);
    // SOC outside 0..100 shows as 0. Rounding is half-even, e.g. 99.5 gives 100.
    v.soc = SocInRange(r.SOC) ? int(NumFmt::RoundHalfEven(r.SOC)) : 0;
    // A module without any temperature sensor reports -273.1 on all four.
    v.maxTemperature = !local && r.TemperatureMax < -200 ? kNone : Fixed(r.TemperatureMax, 1) + QStringLiteral("C");
    if (local) {
        v.caption = SocInRange(r.SOC) ? QStringLiteral("BMS 1 (") + Fixed(r.SOC, 1) + QStringLiteral(" %)")
                                      : QStringLiteral("BMS 1 (-- %)");
    } else {
        v.caption = statusText;
    }
    return v;
}

quint32 GridVoltageColour(float volts)
{
    // Example: 249.9 V is normal, 251 V is high, and 253 V or more is too high.
    if (volts < 250) return GridNormalColour;
    if (volts < 253) return GridHighColour;
    return GridTooHighColour;
}

QString HeatSinkText(const TBMSData &r)
{
    if (r.FoxDataValid) return Fixed(r.HeatSink, 1) + QStringLiteral(" C");
    // Below 120 the inverter reports whole degrees, above it tenths.
    if (r.HeatSink < 120) return Int(NumFmt::RoundHalfEven(r.HeatSink)) + QStringLiteral(" `C");
    // Example: 350 reads as 35.0 C.
    return Fixed(double(r.HeatSink) / 10, 1) + QStringLiteral(" C");
}

TInverterView BuildInverterView(const TBMSData &r, int phaseCount)
{
    TInverterView v;
    v.ss = QStringLiteral("SS: ") + Int(r.SSValue);
    v.ssv = QStringLiteral("SSV: ") + Int(r.SSVValue);
    v.ssvValue = r.SSVValue;
    const std::array<float, 3> grid{r.GridVoltageL1, r.GridVoltageL2, r.GridVoltageL3};
    for (std::size_t i = 0; i < 3; ++i) {
        v.gridVoltage[i] = Fixed(grid[i], 1) + QStringLiteral(" V");
        v.gridColour[i] = GridVoltageColour(grid[i]);
    }
    v.gridPresent = IsGridPresent(r, phaseCount);
    // The grid image and its labels are dimmed when IsGridPresent finds no grid for the phase
    // count.
    v.gridImageOpacity = v.gridPresent ? 1.0 : 0.25;
    v.gridLabelOpacity = v.gridPresent ? 1.0 : 0.45;
    v.outputVoltage = Fixed(r.OutputVoltage, 1) + QStringLiteral(" V");
    v.outputLoad = r.OutputLoad < 0 ? QStringLiteral("-- %") : Int(r.OutputLoad) + QStringLiteral(" %");
    v.outputPower = Int(r.OutputPowerTotal) + QStringLiteral(" W");
    v.outputPowerL = {Int(r.OutputPowerL1) + QStringLiteral(" W"), Int(r.OutputPowerL2) + QStringLiteral(" W"),
                      Int(r.OutputPowerL3) + QStringLiteral(" W")};
    v.inputCurrent = {Fixed(r.InputCurrentS1, 1) + QStringLiteral(" A"), Fixed(r.InputCurrentS2, 1) + QStringLiteral(" A")};
    v.inputVoltage = {Fixed(r.InputVoltageS1, 1) + QStringLiteral(" V"), Fixed(r.InputVoltageS2, 1) + QStringLiteral(" V")};
    v.pvPower = {Int(r.PVPowerTotal) + QStringLiteral(" W"), Int(r.PVPowerS1) + QStringLiteral(" W"),
                 Int(r.PVPowerS2) + QStringLiteral(" W")};
    v.batteryVoltage = Fixed(r.BatteryVoltage, 1) + QStringLiteral("V  ") + Fixed(r.BatteryCurrent, 1) + QStringLiteral("A");
    v.invToBMSPower = Int(NumFmt::RoundHalfEven(double(r.BatteryVoltage) * double(r.BatteryCurrent))) + QStringLiteral("W");
    v.heatSink = HeatSinkText(r);
    v.genPower = Int(r.GenPower) + QStringLiteral(" W");
    v.totalIn = Int(r.NRG_Total_IN) + QStringLiteral(" W");
    v.totalOut = Int(r.NRG_Total_OUT) + QStringLiteral(" W");
    const std::array<float, 4> temps{r.NRGTemp1, r.NRGTemp2, r.NRGTemp3, r.NRGTemp4};
    for (std::size_t i = 0; i < 4; ++i)
        v.nrgTemperature[i] = QStringLiteral("T%1: ").arg(i + 1) + Fixed(temps[i], 1) + QStringLiteral("C");
    v.firmware = r.FirmwareVerText;
    return v;
}

TSignalView SignalStrength(int rssi)
{
    // RSSI arrives positive; its negative is clamped to -90..-30 dBm and mapped linearly onto
    // 0..100 %. Example: RSSI 65 gives -65 dBm, 25 × 100 / 60 = 41.67, which rounds to 42 % with
    // icon 1.
    const int dbm = std::clamp(-rssi, -90, -30);
    TSignalView v;
    v.percent = int(NumFmt::RoundHalfEven(double(dbm + 90) * 100.0 / 60.0));
    v.icon = v.percent >= 75 ? 3 : v.percent >= 50 ? 2 : v.percent >= 25 ? 1 : 0;
    v.text = Int(v.percent) + QStringLiteral("%");
    return v;
}

TDataTabView BuildDataTabView(const TBMSData &reading, int selected, const TExpanderSource &source,
                              const QDateTime &now, int phaseCount)
{
    TDataTabView v;
    if (!reading.IsValid) {
        v.bms = InvalidBMSGroupView(selected);
        v.inverter = InvalidInverterView();
        v.signal.text = QStringLiteral("--%");
        return v;
    }
    v.valid = true;
    TBMSData copy = reading;
    QString status;
    const bool ok = ApplyExpanderBMS(copy, selected, source, now, status);
    v.bms = BuildBMSGroupView(copy, selected, ok, status);
    v.inverter = BuildInverterView(copy, phaseCount);
    v.signal = SignalStrength(copy.RSSI);
    return v;
}

TNRGTotalsView BuildNRGTotals(const TBMSData &r)
{
    TNRGTotalsView v;
    v.totalIn = Int(r.NRG_Total_IN) + QStringLiteral(" W");
    v.totalOut = Int(r.NRG_Total_OUT) + QStringLiteral(" W");
    // Source 3 gets the ' VTR' unit instead of ' W'.
    v.excess = Int(r.NRG_Exced) + (r.NRGDataFrom == 3 ? QStringLiteral(" VTR") : QStringLiteral(" W"));
    return v;
}

bool RelayInvertedInByte(quint16 invertByte, int relay)
{
    // Relay n is bit n-1; numbers outside 1..16 read as off.
    return relay >= 1 && relay <= 16 && ((invertByte >> (relay - 1)) & 1u);
}

bool ActiveBalanceInvertedInByte(quint16 invertByte)
{
    return (invertByte >> 11) & 1u;
}

quint32 RelayFill(quint16 outState, int relay, bool inverted)
{
    // The fill is on when the state bit differs from the inversion, e.g. a set bit on an inverted
    // relay gives the off fill.
    const bool on = RelayInvertedInByte(outState, relay);
    return on != inverted ? RelayOnFill : RelayOffFill;
}

quint32 RelayLabelColour(quint16 sonoffConnected, int relay)
{
    return RelayInvertedInByte(sonoffConnected, relay) ? RelaySwitchColour : RelayNoSwitchColour;
}

quint32 ActiveBalanceFill(quint16 outState)
{
    // Bit 11 of the output state is the active balancer.
    return (outState >> 11) & 1u ? RelayOnFill : RelayOffFill;
}

bool NRGSaveAllowed(int firmwareVersion)
{
    // A firmware version of 0 blocks saving.
    return firmwareVersion != 0;
}

TRDNGaugeView BuildRDNGaugeView(const TBMSData *reading, int sensor, const QString &targetText)
{
    TRDNGaugeView v;
    // A missing or invalid reading leaves the view at its defaults.
    if (!reading || !reading->IsValid) return v;
    const TBMSData &r = *reading;
    if (r.HasBMSData && SocInRange(r.SOC)) {
        v.socText = Fixed(r.SOC, 1) + QStringLiteral("%");
        // 100 % maps to an angle of 270.
        v.socAngle = r.SOC * 2.7;
    }
    if (r.HasNRGData) {
        // Sensors 2 and 3 pick NRGTemp2 and NRGTemp3; any other value uses NRGTemp1.
        const double t = sensor == 2 ? r.NRGTemp2 : sensor == 3 ? r.NRGTemp3 : r.NRGTemp1;
        v.temperatureText = Fixed(t, 1) + QStringLiteral(" C");
        // A target that does not parse counts as 100. The temperature is clamped to 0..limit and
        // scaled to 0..270, e.g. 50 with a limit of 100 gives 135; a limit of 0 or below gives an
        // angle of 0.
        const double limit = NumFmt::Parse(targetText).value_or(100.0);
        v.temperatureAngle = limit > 0 ? std::clamp(t, 0.0, limit) * 270.0 / limit : 0;
    }
    return v;
}

}  // namespace vantorel
