/*
 * Decodes the controller's "live" JSON reply into a live reading record. Each member is read with
 * a default of 0 when missing or unreadable, and scaled where the controller sends tenths,
 * hundredths or thousandths. The BMS part is filled through the cell and temperature helpers, then
 * totals are derived from fields already decoded. DecodeExcess runs last because, for a meter
 * source, it overwrites the output totals set before it.
 */
#include "monitoring/DirectLiveJson.h"

#include "common/DeviceTextFields.h"
#include "common/JsonMembers.h"
#include "common/NumFmt.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "monitoring/StatusFrame.h"
#include "monitoring/WiFiModuleInfo.h"


namespace vantorel {

namespace {

int Int(const QJsonObject &o, const char *name)
{
    return JsonInt(o, QLatin1String(name), 0);
}

// `def` applies only when the member is missing or unreadable; the first grid voltage uses it to
// fall back to "grid_volt".
float Real(const QJsonObject &o, const char *name, double def = 0)
{
    return float(JsonFloat(o, QLatin1String(name), def));
}

// Only the low 16 bits are kept: 0x1FFFF gives 0xFFFF.
quint16 Low16(const QJsonObject &o, const char *name)
{
    return quint16(Int(o, name) & 0xFFFF);
}

int Round(double value)
{
    return SaturatedInt(NumFmt::RoundHalfEven(value));
}

void DecodeTemperatures(const QJsonObject &o, TBMSData &rec)
{
    SetBmsTemperatures({Int(o, "bms_temp_1"), Int(o, "bms_temp_2"), Int(o, "bms_temp_3"), Int(o, "bms_temp_4")}, rec);
    rec.NRGTemp4 = rec.TemperatureMax;
}

void DecodeCells(const QJsonObject &o, int cells, TBMSData &rec)
{
    rec.CellCount = cells;
    // The starting minimum is above any real cell and the starting maximum below any positive one,
    // so the first counted cell sets both.
    rec.CellMin = 999.0f;
    rec.CellMax = 0;
    rec.CellMinNr = 1;
    rec.CellMaxNr = 1;
    bool counted = false;
    // All 16 voltages are stored, keyed "cellv_0001" to "cellv_0016", but only cells up to `cells`
    // with a positive reading are compared. For example, 3312 mV is stored as 3.312 V.
    for (int i = 1; i <= 16; ++i) {
        const int mv = JsonInt(o, QStringLiteral("cellv_%1").arg(i, 4, 10, QLatin1Char('0')), 0);
        const float v = float(mv / 1000.0);
        rec.CellVoltage[i] = v;
        if (i > cells || mv <= 0) continue;
        counted = true;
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
    // Without any counted cell, the minimum reads 0 instead of the 999 sentinel.
    if (!counted) rec.CellMin = 0;
}

void DecodeExcess(const QJsonObject &o, int source, const QDateTime &now, TBMSData &rec)
{
    if (source != NrgSourceMeter && source != NrgSourceMeter2) {
        rec.NRG_Exced = ComputedExcess(rec, source);
        return;
    }
    // A missing meter value gives an excess of 0 with MeterPowerValid false. The value then stands
    // for 60 seconds from `now`.
    const std::optional<int> meter = JsonDecimal(o, QStringLiteral("grid_pwr_m"));
    rec.MeterPowerValid = meter.has_value();
    rec.NRG_Exced = meter.value_or(0);
    rec.OutputPowerTotal = rec.NRG_Exced;
    rec.NRG_Total_OUT = rec.NRG_Exced;
    rec.MeterValidUntil = now.addSecs(60);
}

}  // namespace

std::optional<TBMSData> DecodeDirectLive(const QJsonObject &o, const TDirectLiveSettings &s, const QDateTime &now)
{
    if (JsonInt(o, QStringLiteral("ok"), 0) != 1) return std::nullopt;
    TBMSData rec;
    rec.IsValid = rec.IsOnline = true;
    rec.HasBMSData = rec.HasInvData = rec.HasNRGData = true;
    rec.NRGDataFrom = s.NrgSource;

    const QString fullText = JsonTextValue(o, QStringLiteral("sys_fw_full"), QString());
    rec.FirmwareVerNum = VersionFromDeviceText(QStringLiteral("_FW=") + fullText, Low16(o, "sys_fw_ver"));
    rec.FirmwareVerText = VersionText(rec.FirmwareVerNum);
    rec.WiFiFirmwareVerText = WiFiVersionText(quint32(Int(o, "sys_wifi_v")));
    rec.WiFiFlashMB = ValidFlashMB(Int(o, "sys_wifi_mb"));

    rec.GridVoltageL1 = Real(o, "grid_vlt_f1", JsonFloat(o, QStringLiteral("grid_volt"), 0));
    rec.GridVoltageL2 = Real(o, "grid_vlt_f2");
    rec.GridVoltageL3 = Real(o, "grid_vlt_f3");
    rec.OutputVoltage = Real(o, "ac_out_vol");
    rec.OutputPowerL1 = Int(o, "out_pow_f1");
    rec.OutputPowerL2 = Int(o, "out_pow_f2");
    rec.OutputPowerL3 = Int(o, "out_pow_f3");
    // The three phases are summed in 64 bits and then saturated, so large phase values cannot
    // overflow an int.
    rec.OutputPowerTotal = s.PhaseCount == 3
                               ? SaturatedInt(qint64(rec.OutputPowerL1) + rec.OutputPowerL2 + rec.OutputPowerL3)
                               : Int(o, "out_power");
    rec.OutputLoad = Int(o, "load_perc");
    rec.InputVoltageS1 = Real(o, "pv1_volt");
    rec.InputCurrentS1 = Real(o, "pv1_curr");
    rec.PVPowerS1 = Int(o, "pv1_power");
    rec.InputVoltageS2 = Real(o, "pv2_volt");
    rec.InputCurrentS2 = Real(o, "pv2_curr");
    // With a single string, the second string's power is forced to 0 whatever the reply says.
    rec.PVPowerS2 = s.StringCount == 1 ? 0 : Int(o, "pv2_power");
    rec.BatteryVoltage = Real(o, "bat_volt_i");
    // The current is in tenths of an amp: -125 gives -12.5 A.
    rec.BatteryCurrent = float(Int(o, "inv_bat_curr_new") / 10.0);
    rec.HeatSink = Real(o, "inv_temp_c");
    rec.GenPower = ToSigned16(Int(o, "gen_power"));
    rec.RSSI = Int(o, "wifi_rssi");
    rec.SSValue = Int(o, "solar_sens");
    rec.SSVValue = Int(o, "analog_010");

    // The voltage is in hundredths: 5320 gives 53.2 V.
    rec.Voltage = float(JsonFloat(o, QStringLiteral("bms_p_volt"), 0) / 100.0);
    // The current is read as signed 16 bits in hundredths: 65436 gives -100, so -1.00 A.
    rec.Current = float(ToSigned16(Int(o, "bms_curr_a")) / 100.0);
    // The SOC is in tenths of a percent: 875 gives 87.5.
    rec.SOC = Int(o, "bms_soc_pc") / 10.0;
    rec.RemainingCapacity = float(JsonFloat(o, QStringLiteral("bms_cap_wh"), 0) / 100.0);
    rec.Cycles = Int(o, "bms_cycles");
    const int mos = Int(o, "bms_mosfet");
    // A value of 2 turns charging off and 1 turns discharging off; any other value leaves both on.
    rec.MOSCharge = mos != 2;
    rec.MOSDisCharge = mos != 1;
    rec.BalanceBytes = Low16(o, "bms_balanc");
    DecodeTemperatures(o, rec);
    DecodeCells(o, s.CellCount >= 1 && s.CellCount <= 16 ? s.CellCount : 16, rec);

    rec.NRG_OUT_State = Low16(o, "nrg_out_st");
    rec.InvertByte = Low16(o, "inv_byte_f");
    rec.SonoffConnected = Low16(o, "sonoff_mask");
    rec.NRGTemp1 = float(Int(o, "temp_ds1_10") / 10.0);
    rec.NRGTemp2 = float(Int(o, "temp_ds2_10") / 10.0);
    rec.NRGTemp3 = float(Int(o, "temp_ds3_10") / 10.0);

    // For example, 53.2 V times -1.00 A rounds to -53 W.
    rec.BMSPower = Round(double(rec.Voltage) * double(rec.Current));
    rec.NRG_BMS_Power = rec.BMSPower;
    // The generator adds to the total only when it is enabled and its power is positive.
    rec.PVPowerTotal = SaturatedInt(qint64(rec.PVPowerS1) + rec.PVPowerS2
                                    + (s.GeneratorEnabled && rec.GenPower > 0 ? rec.GenPower : 0));
    rec.NRG_Total_IN = rec.PVPowerTotal;
    rec.NRG_Total_OUT = rec.OutputPowerTotal;
    DecodeExcess(o, s.NrgSource, now, rec);
    return rec;
}

}  // namespace vantorel
