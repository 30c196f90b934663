/*
 * Decodes one controller status text into a TBMSData record. ParseStatusFrame resets the record
 * and stores the raw text and source. For a non-empty text that does not start with "NAKs", it
 * runs the decoders in a fixed order: BMS fields when present, device fields, inverter fields,
 * then excess power. The order matters because later steps read what earlier ones wrote. The
 * device step copies TemperatureMax from the BMS step, and the excess step uses totals taken from
 * the inverter step. Fields are read by position and width with a fallback value. Tagged blocks
 * such as _DH1=, _FXD and _SXD override positional values when present.
 */
#include "monitoring/StatusFrame.h"

#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "monitoring/WiFiModuleInfo.h"

#include <QVector>
#include <algorithm>
#include <limits>

namespace vantorel {

namespace {

// The controller puts this in the grid-voltage field when it has no inverter data.
constexpr double NoInverterMark = 9991;

int Round(double value)
{
    return int(NumFmt::RoundHalfEven(value));
}

// Tenths of a kelvin to degrees Celsius.
float KelvinTenthsToCelsius(int tenths)
{
    // Example: 2981 tenths gives (2981 - 2731) / 10 = 25.0 degrees, and 0 gives -273.1.
    return float((tenths - 2731.0) / 10.0);
}

// The meter field converted as a whole number. On failure its leading sign and digits still
// give the value, but it does not count as a valid meter reading.
bool ParseMeterPower(QStringView field, int &value)
{
    const QStringView t = field.trimmed();
    // A strict parse of the trimmed text wins. Otherwise an optional sign and the leading digits
    // are taken: "-120x" sets -120 and returns false, and "abc" sets 0.
    if (ParseDecStrict(t, value)) return true;
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    int v = 0;
    for (; i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9'; ++i)
        v = v * 10 + (t[i].unicode() - '0');
    value = negative ? -v : v;
    return false;
}

void DecodeBms(QStringView t, int cells, TBMSData &rec)
{
    rec.BalanceBytes = quint16(FieldDec(t, 167, 5, 0) & 0xFFFF);

    // Sentinels start at 999 above and 0 below any cell voltage, both pointing at cell 1. With no
    // cells the record therefore reports minimum 999 at cell 1.
    rec.CellMin = 999.0f;
    rec.CellMinNr = 1;
    rec.CellMax = 0;
    rec.CellMaxNr = 1;
    for (int i = 1; i <= cells; ++i) {
        // Cell fields are four characters wide, five apart from position 81, and read as signed
        // 16-bit values divided by 1000. Cell 3 starts at 91, and "3312" gives 3.312.
        const float v = float(ToSigned16(FieldDec(t, 81 + 5 * (i - 1), 4, 0)) / 1000.0);
        rec.CellVoltage[i] = v;
        // Strict comparisons: among equal cells the first one is reported.
        if (v < rec.CellMin) {
            rec.CellMin = v;
            rec.CellMinNr = i;
        }
        if (v > rec.CellMax) {
            rec.CellMax = v;
            rec.CellMaxNr = i;
        }
    }

    rec.Voltage = float(ToSigned16(FieldDec(t, 173, 4, 0)) / 100.0);
    rec.Current = float(ToSigned16(FieldDec(t, 198, 5, 0)) / 100.0);
    // Power is voltage times current, rounded: 5200 and -1050 give 52.00 x -10.50 = -546.
    rec.BMSPower = Round(double(rec.Voltage) * double(rec.Current));
    rec.NRG_BMS_Power = rec.BMSPower;
    // SOC arrives in tenths, e.g. 875 gives 87.5.
    rec.SOC = FieldDec(t, 204, 4, 0) / 10.0;
    rec.RemainingCapacity = float(quint16(FieldDec(t, 209, 5, 0) & 0xFFFF) / 100.0);
    rec.Cycles = FieldDec(t, 215, 4, 0);
    // The switch field is read only when the text reaches 220 characters. Shorter texts leave both
    // flags as reset.
    if (t.size() >= 220) {
        // 0 both switches on, 1 charge only, 2 discharge only.
        const int m = FieldDec(t, 220, 1, 0);
        rec.MOSCharge = m != 2;
        rec.MOSDisCharge = m != 1;
    }

    std::array<int, 4> tenths;
    const int positions[4] = {178, 183, 188, 193};
    // The four temperature fields lie five apart from 178. They are passed as signed tenths of a
    // kelvin.
    for (int k = 0; k < 4; ++k) tenths[std::size_t(k)] = ToSigned16(FieldDec(t, positions[k], 4, 0));
    SetBmsTemperatures(tenths, rec);
}

void DecodeDevice(QStringView t, TBMSData &rec)
{
    rec.NRG_OUT_State = FieldWord(t, 222, 4);
    rec.InvertByte = FieldWord(t, 262, 4);
    rec.SonoffConnected = FieldWord(t, 315, 4);
    rec.HasNRGData = !IsEmptyField(FieldAt(t, 222, 4));
    rec.NRGTemp1 = float(FieldDec(t, 227, 3, 0) / 10.0);
    rec.NRGTemp2 = float(FieldDec(t, 231, 3, 0) / 10.0);
    rec.NRGTemp3 = float(FieldDec(t, 235, 3, 0) / 10.0);
    // This holds the BMS maximum only when DecodeBms ran first. Without a BMS block it is the
    // reset value.
    rec.NRGTemp4 = rec.TemperatureMax;

    rec.FirmwareVerNum = VersionFromDeviceText(t, quint16(FieldDec(t, 161, 5, 0) & 0xFFFF));
    rec.FirmwareVerText = VersionText(rec.FirmwareVerNum);
    rec.WiFiFlashMB = ParseFlashMB(t);
    const QStringView wifi = FieldAt(t, 323, 3);
    // All three characters are needed: "123" becomes "1.2.3". Anything shorter leaves the text as
    // reset.
    if (wifi.size() == 3) {
        rec.WiFiFirmwareVerText = QString(wifi[0]) + QLatin1Char('.') + QString(wifi[1])
            + QLatin1Char('.') + QString(wifi[2]);
    }
    if (t.size() >= 330) rec.RSSI = FieldDec(t, 327, 3, 0);
    rec.SSValue = FieldWord(t, 267, 4);
    rec.SSVValue = FieldWord(t, 272, 4);
}

void DecodeInverter(QStringView t, const TStatusFrameSettings &s, TBMSData &rec)
{
    // The fallback passed is the mark itself, so an unreadable grid field also counts as no
    // inverter data. In that case every inverter field keeps its reset value.
    rec.HasInvData = !IsEmptyField(FieldAt(t, 1, 4))
        && FieldReal(t, 1, 5, NoInverterMark) != NoInverterMark;
    if (!rec.HasInvData) return;

    rec.GridVoltageL1 = float(FieldReal(t, 1, 5, 0));
    rec.OutputVoltage = float(FieldReal(t, 7, 5, 0));
    rec.OutputPowerL1 = ToSigned16(FieldWord(t, 300, 4));
    rec.OutputPowerL2 = ToSigned16(FieldWord(t, 305, 4));
    rec.OutputPowerL3 = ToSigned16(FieldWord(t, 310, 4));
    const int phaseSum = rec.OutputPowerL1 + rec.OutputPowerL2 + rec.OutputPowerL3;
    // Three-phase totals sum the signed phase words. Other phase counts use the four-digit field
    // at 13.
    if (s.PhaseCount == 3) {
        rec.OutputPowerTotal = phaseSum;
    } else {
        rec.OutputPowerTotal = FieldDec(t, 13, 4, 0);
        // The four-digit total saturates at 9999; the phase word carries the real value.
        if (rec.OutputPowerTotal == 9999 && rec.OutputPowerL1 > 9999) rec.OutputPowerTotal = rec.OutputPowerL1;
    }

    QString load = FieldAt(t, 18, 3).toString();
    // A leading underscore is read as 0: "_85" becomes "085", which gives 85.
    if (load.startsWith(QLatin1Char('_'))) load[0] = QLatin1Char('0');
    rec.OutputLoad = FieldDec(load, 1, load.size(), 0);

    rec.InputCurrentS1 = float(FieldReal(t, 22, 4, 0));
    rec.InputCurrentS2 = float(FieldReal(t, 245, 4, 0));
    rec.InputVoltageS1 = float(FieldReal(t, 27, 5, 0));
    rec.InputVoltageS2 = float(FieldReal(t, 250, 5, 0));
    rec.PVPowerS1 = FieldDec(t, 33, 5, 0);
    rec.PVPowerS2 = s.StringCount == 1 ? 0 : FieldDec(t, 256, 5, 0);

    // Without "_DH1=" a Deye high-voltage inverter's PV power and battery voltage come in tens.
    const qsizetype dh1 = t.indexOf(u"_DH1=");
    // Tens apply only with the setting on and no _DH1= tag. A PV field of 350 then becomes 3500.
    const bool deyeTens = s.DeyeHighVoltage && dh1 < 0;
    if (deyeTens) {
        rec.PVPowerS1 *= 10;
        rec.PVPowerS2 *= 10;
    }
    rec.PVPowerTotal = rec.PVPowerS1 + rec.PVPowerS2;

    rec.BatteryVoltage = float(FieldReal(t, 39, 4, 0));
    if (deyeTens) rec.BatteryVoltage *= 10;
    if (dh1 >= 0) {
        quint32 raw = 0;
        // dh1 is a 0-based index, so + 1 gives the field position and + 5 skips the tag. The four
        // hex digits are tenths: "0208" gives 520 / 10 = 52.0. Unreadable digits give 0.
        if (!ParseHexStrict(FieldAt(t, int(dh1) + 1 + 5, 4), raw)) raw = 0;
        rec.BatteryVoltage = float(raw / 10.0);
    }
    rec.BatteryCurrent = float(FieldHex16(t, 277) / 10.0);

    QStringView heatSink = FieldAt(t, 44, 4);
    while (heatSink.endsWith(QLatin1Char('_'))) heatSink.chop(1);
    rec.HeatSink = float(FieldReal(heatSink, 1, int(heatSink.size()), 0));

    // The field at 282 replaces the early L1 reading only when readable, since that reading is its
    // fallback.
    rec.GridVoltageL1 = float(FieldReal(t, 282, 5, rec.GridVoltageL1));
    rec.GridVoltageL2 = float(FieldReal(t, 288, 5, 0));
    rec.GridVoltageL3 = float(FieldReal(t, 294, 5, 0));

    QVector<quint16> w;
    // In a ten-word _FXD block, word 0 equal to 1 marks valid data. Words 3-4, 5-6 and 7-8 form
    // signed 32-bit values, high word first: 0xFFFF, 0xFF38 gives -200. Any other word 0 drops all
    // inverter data.
    if (ParseMarkerWords(t, u"_FXD", 10, w)) {
        rec.FoxDataValid = w[0] == 1;
        if (rec.FoxDataValid) {
            auto long32 = [&w](int hi) { return qint32(quint32(w[hi]) << 16 | w[hi + 1]); };
            rec.BatteryVoltage = float(w[1] / 10.0);
            rec.HeatSink = float(ToSigned16(w[2]) / 10.0);
            rec.FoxMeterPower = long32(3);
            rec.FoxLoadPower = long32(5);
            rec.FoxEPSPower = long32(7);
            rec.OutputPowerTotal = phaseSum;
        } else {
            rec.HasInvData = false;
        }
    }
    // _SXD is checked after _FXD, so its battery voltage wins when both are present. Word 2 equal
    // to 1 zeroes L1 and total output.
    if (ParseMarkerWords(t, u"_SXD", 3, w)) {
        if (w[0] == 1) {
            rec.BatteryVoltage = float(w[1] / 10.0);
            if (w[2] == 1) {
                rec.OutputPowerL1 = 0;
                rec.OutputPowerTotal = 0;
            }
        } else {
            rec.HasInvData = false;
        }
    }

    rec.GenPower = FieldHex16(t, 331);
    // Generator power is always stored. It is added to the PV total only when the generator is
    // enabled and the power is positive.
    if (s.GeneratorEnabled && rec.GenPower > 0) rec.PVPowerTotal += rec.GenPower;
}

void DecodeExcess(QStringView t, int source, TBMSData &rec)
{
    // Non-meter sources derive the excess from the totals ParseStatusFrame set just before this
    // call.
    if (source != NrgSourceMeter && source != NrgSourceMeter2) {
        rec.NRG_Exced = ComputedExcess(rec, source);
        return;
    }
    rec.NRG_Exced = FieldDec(t, 239, 5, 0);
    // With at least 243 characters the field is parsed again, and that parse also decides
    // MeterPowerValid. Shorter texts keep MeterPowerValid as reset.
    if (t.size() >= 243) rec.MeterPowerValid = ParseMeterPower(FieldAt(t, 239, 5), rec.NRG_Exced);
    // The meter reading becomes both output totals, while NRG_Total_IN keeps the PV total.
    rec.OutputPowerTotal = rec.NRG_Exced;
    rec.NRG_Total_OUT = rec.NRG_Exced;
}

}  // namespace

void SetBmsTemperatures(const std::array<int, 4> &kelvinTenths, TBMSData &rec)
{
    float temps[4];
    for (int k = 0; k < 4; ++k) temps[k] = KelvinTenthsToCelsius(kelvinTenths[std::size_t(k)]);
    // The fourth sensor is often not fitted and then reads nonsense; with the first three all
    // far below freezing no sensor is connected at all.
    if (temps[3] > 80 || temps[3] < -30) temps[3] = 0;
    if (temps[0] < -40 && temps[1] < -40 && temps[2] < -40)
        temps[0] = temps[1] = temps[2] = temps[3] = 0;
    rec.Temperature1 = temps[0];
    rec.Temperature2 = temps[1];
    rec.Temperature3 = temps[2];
    rec.Temperature4 = temps[3];
    rec.TemperatureMax = temps[0];
    for (int k = 1; k < 4; ++k)
        if (temps[k] > rec.TemperatureMax) rec.TemperatureMax = temps[k];
}

int SaturatedInt(qint64 value)
{
    // Example: 3000000000 becomes 2147483647.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int ComputedExcess(const TBMSData &rec, int source)
{
    // The difference is taken in 64 bits, so two int totals cannot overflow before clamping.
    const qint64 balance = qint64(rec.NRG_Total_IN) - rec.NRG_Total_OUT;
    switch (source) {
    case NrgSourceInverter: {
        // Example: in 3000, out 1200, 52.0 V x 10.0 A gives 1800 - 520 = 1280.
        const int batteryPower = SaturatedInt(NumFmt::RoundHalfEven(double(rec.BatteryVoltage) * double(rec.BatteryCurrent)));
        return SaturatedInt(balance - batteryPower);
    }
    case NrgSourceBms:
        // The BMS source also subtracts a further 100.
        return SaturatedInt(balance - rec.NRG_BMS_Power - 100);
    case NrgSourceSS:
        // SSValue is returned unchanged, and any other source gives the plain balance.
        return rec.SSValue;
    default:
        return SaturatedInt(balance);
    }
}

bool IsDeyeHighVoltage(int protocolItem, int voltageItem)
{
    return protocolItem == 5 && voltageItem == 3;
}

void ParseStatusFrame(QStringView text, int account, int source,
                      const TStatusFrameSettings &settings, TBMSData &rec)
{
    // The reset means every field not written below holds its TBMSData default, including for an
    // empty or NAKs text.
    rec = TBMSData{};
    rec.ADATA = text.toString();
    rec.NRGDataFrom = source;
    if (text.trimmed().isEmpty() || text.startsWith(u"NAKs")) return;

    TStatusFrameSettings s = settings;
    // Only the account fields are replaced. DeyeHighVoltage keeps the caller's value.
    if (account < 1 || account > 3) {
        const TStatusFrameSettings defaults;
        s.PhaseCount = defaults.PhaseCount;
        s.StringCount = defaults.StringCount;
        s.GeneratorEnabled = defaults.GeneratorEnabled;
        s.CellCount = defaults.CellCount;
    }

    rec.IsValid = true;
    rec.IsOnline = true;
    // A cell count outside 1..16 falls back to 16.
    const int cells = s.CellCount >= 1 && s.CellCount <= 16 ? s.CellCount : 16;
    rec.CellCount = cells;

    rec.HasBMSData = !IsEmptyField(FieldAt(text, 49, 4));
    if (rec.HasBMSData) DecodeBms(text, cells, rec);
    DecodeDevice(text, rec);
    DecodeInverter(text, s, rec);

    // These totals must be set before DecodeExcess, since ComputedExcess reads them.
    rec.NRG_Total_IN = rec.PVPowerTotal;
    rec.NRG_Total_OUT = rec.OutputPowerTotal;
    rec.NRG_BMS_Power = rec.BMSPower;
    DecodeExcess(text, source, rec);
}

}  // namespace vantorel
