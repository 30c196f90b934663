// The controller's "live" reply in direct mode, decoded into the live reading record with the
// account's own settings taken from the input as well.
#include "monitoring/DirectLiveJson.h"
#include "FuzzInput.h"

using namespace vantorel;
using namespace vantorel::fuzz;

namespace {

// 39 fixed names, then bms_temp_1..4, temp_ds1_10..temp_ds3_10 and cellv_0001..cellv_0016, padded
// to four digits.
QStringList LiveMembers()
{
    QStringList names{"ok",         "sys_fw_ver", "sys_fw_full", "sys_wifi_v",  "sys_wifi_mb",      "grid_volt",
                      "grid_vlt_f1", "grid_vlt_f2", "grid_vlt_f3", "ac_out_vol", "out_power",        "out_pow_f1",
                      "out_pow_f2", "out_pow_f3", "load_perc",   "pv1_volt",    "pv1_curr",         "pv1_power",
                      "pv2_volt",   "pv2_curr",   "pv2_power",   "bat_volt_i",  "inv_bat_curr_new", "inv_temp_c",
                      "gen_power",  "wifi_rssi",  "solar_sens",  "analog_010",  "bms_p_volt",       "bms_curr_a",
                      "bms_soc_pc", "bms_cap_wh", "bms_cycles",  "bms_mosfet",  "bms_balanc",       "nrg_out_st",
                      "inv_byte_f", "sonoff_mask", "grid_pwr_m"};
    for (int k = 1; k <= 4; ++k) names << QStringLiteral("bms_temp_%1").arg(k);
    for (int k = 1; k <= 3; ++k) names << QStringLiteral("temp_ds%1_10").arg(k);
    for (int k = 1; k <= 16; ++k) names << QStringLiteral("cellv_%1").arg(k, 4, 10, QLatin1Char('0'));
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names = LiveMembers();
    const std::optional<QJsonObject> reply = JsonReplyFrom(data, size, names);
    if (!reply) return 0;
    TDirectLiveSettings settings;
    // Byte 0 sets three phases (bit 1), two strings (bit 2), the generator (bit 3) and a source
    // 0..5 from the upper bits.
    const uint8_t pick = data[0];
    settings.PhaseCount = (pick & 2) ? 3 : 1;
    settings.StringCount = (pick & 4) ? 2 : 1;
    settings.GeneratorEnabled = (pick & 8) != 0;
    settings.NrgSource = (pick >> 4) % 6;
    // Size modulo 20 less 2 gives cell counts -2..17, past both ends of 1..16.
    settings.CellCount = int(size % 20) - 2;
    // A fixed time, so each input decodes the same way.
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0));

    const std::optional<TBMSData> r = DecodeDirectLive(*reply, settings, now);
    // A record comes back only when "ok" is 1.
    FUZZ_CHECK(r.has_value() == (JsonInt(*reply, QStringLiteral("ok"), 0) == 1));
    if (!r) return 0;
    FUZZ_CHECK(r->IsValid && r->IsOnline && r->HasBMSData && r->HasInvData && r->HasNRGData);
    // The cell numbers stay within 1..16 whatever cell count is set.
    FUZZ_CHECK(r->CellMinNr >= 1 && r->CellMinNr <= 16 && r->CellMaxNr >= 1 && r->CellMaxNr <= 16);
    FUZZ_CHECK(r->CellMin == 0 || r->CellMin <= r->CellMax);
    // Meter power can be valid only with source 2 or 4.
    FUZZ_CHECK(r->MeterPowerValid == false || settings.NrgSource == 2 || settings.NrgSource == 4);
    FUZZ_CHECK(r->WiFiFlashMB >= 0 && r->WiFiFlashMB <= 65535);
    FUZZ_CHECK(r->NRGDataFrom == settings.NrgSource);
    return 0;
}
