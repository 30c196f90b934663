// ctest-labels: unit
#include "common/JsonMembers.h"
#include "monitoring/DirectLiveJson.h"
#include "monitoring/StatusFrame.h"

#include <QTest>
#include <limits>

using namespace vantorel;

namespace {

// A fixed moment, so that times the decoder derives from it, such as the end of a meter reading's
// validity, compare exactly.
const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 0, 0));

// Parses the bytes as a JSON object; text that is not an object becomes an empty object, which the
// decoder then refuses because it has no "ok".
QJsonObject Reply(const QByteArray &json)
{
    const std::optional<QJsonObject> o = ParseJsonObject(QString::fromUtf8(json));
    return o.value_or(QJsonObject{});
}

// A reply as a controller sends it, with round numbers easy to check by hand.
const QByteArray kFull = R"({"ok":1,
  "sys_fw_ver":1836,"sys_fw_full":"7.300","sys_wifi_v":131589,"sys_wifi_mb":8,
  "grid_volt":229.0,"grid_vlt_f1":230.5,"grid_vlt_f2":"231.5","grid_vlt_f3":229.9,"ac_out_vol":229.8,
  "out_power":1234,"out_pow_f1":400,"out_pow_f2":401,"out_pow_f3":402,"load_perc":45,
  "pv1_volt":350.2,"pv1_curr":8.5,"pv1_power":2976,"pv2_volt":340.0,"pv2_curr":7.1,"pv2_power":2414,
  "bat_volt_i":53.1,"inv_bat_curr_new":-125,"inv_temp_c":41.5,"gen_power":65535,"wifi_rssi":65,
  "solar_sens":500,"analog_010":100,
  "bms_p_volt":5312,"bms_curr_a":65436,"bms_soc_pc":875,"bms_cap_wh":15000,"bms_cycles":123,
  "bms_mosfet":1,"bms_balanc":65541,"bms_temp_1":2981,"bms_temp_2":2971,"bms_temp_3":2991,"bms_temp_4":4000,
  "cellv_0001":3312,"cellv_0002":3301,"cellv_0003":3320,"cellv_0004":3301,"cellv_0005":3400,"cellv_0016":3000,
  "nrg_out_st":2051,"inv_byte_f":4,"sonoff_mask":3,"temp_ds1_10":215,"temp_ds2_10":220,"temp_ds3_10":198,
  "grid_pwr_m":"-450"})";

}  // namespace

class TestDirectLiveJson : public QObject {
    Q_OBJECT
private slots:
    // The decoder takes "ok" as the number 1 or the text "1"; a boolean true, a zero or an absent
    // key gives no record.
    void okMustBeOne_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("number 1") << QByteArray(R"({"ok":1})") << true;
        QTest::newRow("text 1") << QByteArray(R"({"ok":"1"})") << true;
        QTest::newRow("true") << QByteArray(R"({"ok":true})") << false;
        QTest::newRow("missing") << QByteArray(R"({"bms_soc_pc":500})") << false;
        QTest::newRow("zero") << QByteArray(R"({"ok":0})") << false;
    }
    void okMustBeOne()
    {
        QFETCH(QByteArray, json);
        // Empty settings are enough here, since only whether a record comes back is checked.
        QTEST(DecodeDirectLive(Reply(json), {}, kNow).has_value(), "decoded");
    }

    void onlyOkGivesZeroRecord()
    {
        TDirectLiveSettings s;
        s.CellCount = 8;
        // With nothing but "ok", every reading falls to zero, yet the record is still valid and
        // online with all three data groups marked present.
        const std::optional<TBMSData> r = DecodeDirectLive(Reply(R"({"ok":1})"), s, kNow);
        QVERIFY(r);
        TBMSData expected;
        expected.IsValid = expected.IsOnline = true;
        expected.HasBMSData = expected.HasInvData = expected.HasNRGData = true;
        // Both extreme cell numbers rest at 1 when no cell voltage comes; CellCount is taken from
        // the settings, not the reply.
        expected.CellMinNr = expected.CellMaxNr = 1;
        expected.CellCount = 8;
        expected.MOSCharge = expected.MOSDisCharge = true;  // 0 is neither 2 nor 1
        // Every bms_temp is 0, each -273.1 after the offset: no sensor, all four 0.
        expected.FirmwareVerText = QStringLiteral("0.0");
        // The WiFi version text is copied from the result itself, so the comparison leaves it out.
        expected.WiFiFirmwareVerText = r->WiFiFirmwareVerText;
        QCOMPARE(*r, expected);
    }

    void fullReading()
    {
        // Traces kFull through one phase, two PV strings, four cells and the inverter as energy
        // source.
        TDirectLiveSettings s;
        s.PhaseCount = 1;
        s.StringCount = 2;
        s.CellCount = 4;
        s.NrgSource = NrgSourceInverter;
        const TBMSData r = *DecodeDirectLive(Reply(kFull), s, kNow);
        QCOMPARE(r.FirmwareVerNum, 7300);  // the full text, its major agreeing with raw16 7*256+44
        QCOMPARE(r.FirmwareVerText, QStringLiteral("7.300"));
        // sys_wifi_v 131589 is 2*65536 + 2*256 + 5, read byte by byte as "2.2.5".
        QCOMPARE(r.WiFiFirmwareVerText, QStringLiteral("2.2.5"));
        QCOMPARE(r.WiFiFlashMB, 8);
        // The per-phase grid voltages are kept even with one phase, and the text "231.5" reads the
        // same as a number.
        QCOMPARE(r.GridVoltageL1, 230.5f);
        QCOMPARE(r.GridVoltageL2, 231.5f);
        QCOMPARE(r.OutputPowerTotal, 1234);
        QCOMPARE(r.OutputLoad, 45);
        QCOMPARE(r.PVPowerS2, 2414);
        QCOMPARE(r.PVPowerTotal, 2976 + 2414);  // the generator is not switched on
        // inv_bat_curr_new is in tenths: -125 gives -12.5.
        QCOMPARE(r.BatteryCurrent, -12.5f);
        // gen_power 65535 read as signed 16 bits is -1.
        QCOMPARE(r.GenPower, -1);
        // bms_p_volt is in hundredths: 5312 gives 53.12.
        QCOMPARE(r.Voltage, 53.12f);
        QCOMPARE(r.Current, -1.0f);  // 65436 as signed 16 bits
        // 53.12 times -1.0 is -53.12, rounded to -53.
        QCOMPARE(r.BMSPower, -53);
        // bms_soc_pc is in tenths: 875 gives 87.5; bms_cap_wh 15000 divided by 100 gives 150.0.
        QCOMPARE(r.SOC, 87.5);
        QCOMPARE(r.RemainingCapacity, 150.0f);
        // bms_mosfet 1 leaves charging on and discharging off.
        QVERIFY(r.MOSCharge);
        QVERIFY(!r.MOSDisCharge);
        // bms_balanc keeps only its low 16 bits: 65541 - 65536 = 5.
        QCOMPARE(r.BalanceBytes, quint16(5));
        // Temperatures are tenths less 273.1: 2981 gives 298.1 - 273.1 = 25.0.
        QCOMPARE(r.Temperature1, 25.0f);
        QCOMPARE(r.Temperature4, 0.0f);  // 126.9 is outside -30..80: not fitted
        // The warmest fitted sensor, 2991, gives 299.1 - 273.1 = 26.0; sensor 4 is left out, and
        // NRGTemp4 carries the same maximum.
        QCOMPARE(r.TemperatureMax, 26.0f);
        QCOMPARE(r.NRGTemp4, 26.0f);
        // Cells beyond the account's four do not count; among equal cells the first is kept.
        QCOMPARE(r.CellVoltage[5], 3.4f);
        QCOMPARE(r.CellMax, 3.32f);
        // Among cells 1 to 4, 3320 at cell 3 is highest; cells 2 and 4 share the lowest, 3301, and
        // cell 2 is reported.
        QCOMPARE(r.CellMaxNr, 3);
        QCOMPARE(r.CellMin, 3.301f);
        QCOMPARE(r.CellMinNr, 2);
        QCOMPARE(r.CellCount, 4);
        QCOMPARE(r.NRG_OUT_State, quint16(2051));
        // temp_ds1_10 is in tenths: 215 gives 21.5.
        QCOMPARE(r.NRGTemp1, 21.5f);
        QCOMPARE(r.RSSI, 65);
        // NRG_Total_IN is the PV total and NRG_Total_OUT the output total.
        QCOMPARE(r.NRG_Total_IN, 5390);
        QCOMPARE(r.NRG_Total_OUT, 1234);
        // Inverter source: in - out - round(53.1 * -12.5) = 5390 - 1234 + 664.
        QCOMPARE(r.NRG_Exced, 5390 - 1234 + 664);
        // With the inverter as source, the grid_pwr_m in the reply is not taken as a meter
        // reading.
        QVERIFY(!r.MeterPowerValid);
    }

    void accountSettings_data()
    {
        // The counts pick which fields add up: three phases give 400 + 401 + 402 = 1203, one phase
        // takes out_power 1234; one string leaves PV2 out, giving 2976 alone.
        QTest::addColumn<int>("phases");
        QTest::addColumn<int>("strings");
        QTest::addColumn<bool>("generator");
        QTest::addColumn<int>("outputTotal");
        QTest::addColumn<int>("pvTotal");
        QTest::newRow("three phases sum up") << 3 << 2 << false << 1203 << 5390;
        QTest::newRow("one string drops PV2") << 1 << 1 << false << 1234 << 2976;
        // gen_power reads as -1, and a negative generator power is not added.
        QTest::newRow("generator below 0 adds nothing") << 1 << 2 << true << 1234 << 5390;
    }
    void accountSettings()
    {
        TDirectLiveSettings s;
        QFETCH(int, phases);
        QFETCH(int, strings);
        QFETCH(bool, generator);
        s.PhaseCount = phases;
        s.StringCount = strings;
        s.GeneratorEnabled = generator;
        const TBMSData r = *DecodeDirectLive(Reply(kFull), s, kNow);
        QTEST(r.OutputPowerTotal, "outputTotal");
        QTEST(r.PVPowerTotal, "pvTotal");
    }

    void generatorAdds()
    {
        TDirectLiveSettings s;
        s.GeneratorEnabled = true;
        const TBMSData r = *DecodeDirectLive(Reply(R"({"ok":1,"pv1_power":100,"gen_power":300})"), s, kNow);
        // With the generator switched on and a positive reading, it joins the PV total: 100 + 300
        // = 400.
        QCOMPARE(r.PVPowerTotal, 400);
    }

    void excessBySource_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("excess");
        QTest::addColumn<int>("outputTotal");
        QTest::addColumn<bool>("meterValid");
        // The same readings serve every source; only the meter rows add grid_pwr_m. The battery
        // power here is 50.00 times 10.00, 500.
        const QByteArray base = R"({"ok":1,"pv1_power":3000,"out_power":1000,"bms_p_volt":5000,"bms_curr_a":1000,"solar_sens":321)";
        QTest::newRow("BMS") << base + "}" << NrgSourceBms << 3000 - 1000 - 500 - 100 << 1000 << false;
        // With the sunlight sensor as source, the excess is solar_sens itself, 321.
        QTest::newRow("sunlight sensor") << base + "}" << NrgSourceSS << 321 << 1000 << false;
        // An unknown source number gives PV minus output, 3000 - 1000 = 2000.
        QTest::newRow("other source") << base + "}" << 7 << 2000 << 1000 << false;
        // A meter source takes grid_pwr_m, as text or number, as both the excess and the output
        // total, and marks the meter valid.
        QTest::newRow("meter, text") << base + R"(,"grid_pwr_m":"-450"})" << NrgSourceMeter << -450 << -450 << true;
        QTest::newRow("meter 2, number") << base + R"(,"grid_pwr_m":75})" << NrgSourceMeter2 << 75 << 75 << true;
        // Without a whole meter value, both fall to 0 and the meter is not valid.
        QTest::newRow("meter missing") << base + "}" << NrgSourceMeter << 0 << 0 << false;
        QTest::newRow("meter not whole") << base + R"(,"grid_pwr_m":12.5})" << NrgSourceMeter << 0 << 0 << false;
    }
    void excessBySource()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, source);
        TDirectLiveSettings s;
        s.NrgSource = source;
        const TBMSData r = *DecodeDirectLive(Reply(json), s, kNow);
        QTEST(r.NRG_Exced, "excess");
        QTEST(r.OutputPowerTotal, "outputTotal");
        // In every row the output sent out equals the output total.
        QCOMPARE(r.NRG_Total_OUT, r.OutputPowerTotal);
        QTEST(r.MeterPowerValid, "meterValid");
        QCOMPARE(r.NRGDataFrom, source);
        // A meter reading stays valid for 60 seconds from kNow.
        if (source == NrgSourceMeter || source == NrgSourceMeter2) QCOMPARE(r.MeterValidUntil, kNow.addSecs(60));
    }

    // A controller's JSON may carry any 32-bit value: sums and differences of readings hold at
    // the ends of the range instead of wrapping round to the other sign.
    void extremeValuesHoldAtTheEnds()
    {
        TDirectLiveSettings s;
        s.PhaseCount = 3;
        s.NrgSource = NrgSourceInverter;
        const TBMSData r = *DecodeDirectLive(
            Reply(R"({"ok":1,"out_pow_f1":2147483647,"out_pow_f2":2147483647,"out_pow_f3":2147483647,
                      "pv1_power":2147483647,"pv2_power":2147483647,"bat_volt_i":1e30,"inv_bat_curr_new":100,
                      "bms_temp_1":-2147483648,"bms_temp_2":-2147483648,"bms_temp_3":-2147483648})"),
            s, kNow);
        constexpr int kMost = std::numeric_limits<int>::max();
        // Three phases, and two strings, of the largest int each stop at that value instead of
        // wrapping to a negative total.
        QCOMPARE(r.OutputPowerTotal, kMost);
        QCOMPARE(r.PVPowerTotal, kMost);
        QCOMPARE(r.NRG_Exced, -kMost);  // PV and output cancel; the battery's power holds at the end
        QCOMPARE(r.Temperature1, 0.0f);  // far below freezing: no sensor
    }

    // sys_fw_ver 1836 is 7*256 + 44, giving "7.44" and 744; "6.300" is refused because its major 6
    // is not 7.
    void firmwareFallsBackToRaw16()
    {
        // Without the full text, or with one whose major disagrees, the 16-bit number holds.
        for (const QByteArray &json : {QByteArray(R"({"ok":1,"sys_fw_ver":1836})"),
                                       QByteArray(R"({"ok":1,"sys_fw_ver":1836,"sys_fw_full":"6.300"})")}) {
            const TBMSData r = *DecodeDirectLive(Reply(json), {}, kNow);
            QCOMPARE(r.FirmwareVerNum, 744);
            QCOMPARE(r.FirmwareVerText, QStringLiteral("7.44"));
        }
    }

    void coldSensorsGiveZero()
    {
        // Sensors 1 to 3 at 2300 give 230.0 - 273.1 = -43.1, below -30, so none of them is fitted.
        const TBMSData r = *DecodeDirectLive(
            Reply(R"({"ok":1,"bms_temp_1":2300,"bms_temp_2":2300,"bms_temp_3":2300,"bms_temp_4":2981})"), {}, kNow);
        // The fourth sensor's 25.0 is still reported as 0 here, and so is the maximum.
        QCOMPARE(r.Temperature4, 0.0f);
        QCOMPARE(r.TemperatureMax, 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestDirectLiveJson)
#include "tst_DirectLiveJson.moc"
