// ctest-labels: unit
#include "monitoring/StatusFrame.h"

#include <QTest>

using namespace vantorel;

namespace {

// A complete status text, typed by hand. Field starts (1-based) are given per line; ";" is the
// separator. The line comments name what each field means.
const QString kBase = QStringLiteral(
    // 1 grid V | 7 out V | 13 out W | 18 load | 22 PV A1 | 27 PV V1 | 33 PV W1 | 39 batt V | 44 sink
    "230.5;229.8;1234;045;08.5;350.2;02976;53.1;41.5;"
    // 49 BMS present | 53..80 unused
    "0016;00000000000000000000000000;"
    // 81 86 91 96 101 106 111 116 121 126 131 136 141 146 151 156: cells, mV
    "3312;3308;3315;3301;3320;3310;3309;3311;3305;3318;3312;3307;3314;3306;3313;3310;"
    // 161 fw raw16 (0x072C) | 167 balance | 173 pack V | 178 183 188 193 temps | 198 current
    // | 204 SOC | 209 remaining | 215 cycles | 220 MOS
    "01836;00005;5312;2981;2971;2991;2931;-1050;0875;15000;0123;0;"
    // 222 relays | 227 231 235 NRG temps | 239 meter | 245 PV A2 | 250 PV V2 | 256 PV W2
    // | 262 invert | 267 SS | 272 SSV | 277 batt A (hex) | 282 288 294 grid V L1..L3
    "0803;215;220;198;-0450;07.1;340.0;02414;0004;01F4;0064;FF9C;231.2;229.9;230.1;"
    // 300 305 310 phase W (hex) | 315 sonoff | 320 unused | 323 wifi | 327 RSSI | 331 gen W
    "0190;0191;0192;0003;000123;065;0000");
// Tags after the fixed fields: _FW= carries a firmware version and _WFMB= a flash size, which
// fullText reads as 7300 and 8.
const QString kTail = QStringLiteral("_FW=7.300_WFMB=8_");
const QString kFull = kBase + kTail;

// The text with `value` written over it from 1-based `pos` on.
QString Put(QString text, int pos, const QString &value)
{
    // QString::replace over value.size() characters keeps the length whenever the value fits
    // inside the text; e.g. Put(kFull, 49, "____") overwrites exactly the BMS-present field at
    // 49..52. The text is taken by value, so the caller's string stays as it was.
    return text.replace(pos - 1, value.size(), value);
}

// The ten FoxESS words: valid, 53.3 V, -10.0 C, meter 500, load -500, EPS 100, unused.
const QString kFoxValid = QStringLiteral("_FXD0001" "0215" "FF9C" "0000" "01F4" "FFFF" "FE0C" "0000" "0064" "0000" "_");

// Decodes into a freshly made record, so each check sees defaults wherever the text gives nothing;
// account 1 and the inverter source unless given.
TBMSData Decode(const QString &text, int source = NrgSourceInverter, TStatusFrameSettings s = {},
                int account = 1)
{
    TBMSData rec;
    ParseStatusFrame(text, account, source, s, rec);
    return rec;
}

// Builds account settings in one expression so a data row can carry them.
TStatusFrameSettings Settings(int phases, int strings, bool generator, int cells, bool deyeHV)
{
    TStatusFrameSettings s;
    s.PhaseCount = phases;
    s.StringCount = strings;
    s.GeneratorEnabled = generator;
    s.CellCount = cells;
    s.DeyeHighVoltage = deyeHV;
    return s;
}

}  // namespace

// Needed for the settings column in pvStringsAndDeyeHighVoltage_data.
Q_DECLARE_METATYPE(TStatusFrameSettings)

class TestStatusFrame : public QObject {
    Q_OBJECT
private slots:
    // Guards the hand-typed text every position relies on: 334 characters, with the generator word
    // in the last four, 331..334; a slip in any field would shift all later ones.
    void layoutOfHandMadeText()
    {
        QCOMPARE(kBase.size(), 334);
        QCOMPARE(kBase.mid(330, 4), QStringLiteral("0000"));
    }

    void fullText()
    {
        const TBMSData r = Decode(kFull);
        QVERIFY(r.IsValid);
        QVERIFY(r.IsOnline);
        QCOMPARE(r.ADATA, kFull);
        QVERIFY(r.HasBMSData);
        QVERIFY(r.HasInvData);
        QVERIFY(r.HasNRGData);

        QCOMPARE(r.CellCount, 16);
        // Cells are read in mV from position 81 on and kept 1-based, so index 1 is the first cell:
        // 3312 -> 3.312 V.
        QCOMPARE(r.CellVoltage[1], 3.312f);
        QCOMPARE(r.CellVoltage[16], 3.310f);
        // The lowest cell is 3301 at cell 4, the highest 3320 at cell 5.
        QCOMPARE(r.CellMin, 3.301f);
        QCOMPARE(r.CellMinNr, 4);
        QCOMPARE(r.CellMax, 3.320f);
        QCOMPARE(r.CellMaxNr, 5);
        QCOMPARE(r.BalanceBytes, quint16(5));
        // Pack voltage and current are in hundredths: 5312 -> 53.12 V, -1050 -> -10.5 A; SOC 0875
        // is in tenths, remaining capacity 15000 in hundredths.
        QCOMPARE(r.Voltage, 53.12f);
        QCOMPARE(r.Current, -10.5f);
        QCOMPARE(r.BMSPower, -558);  // 53.12 x -10.5 = -557.76
        QCOMPARE(r.SOC, 87.5);
        QCOMPARE(r.RemainingCapacity, 150.0f);
        QCOMPARE(r.Cycles, 123);
        QVERIFY(r.MOSCharge);
        QVERIFY(r.MOSDisCharge);
        // Temperatures are tenths above 273.1: (2981 - 2731) / 10 = 25.0, 2971 -> 24.0, 2991 ->
        // 26.0, 2931 -> 20.0; the maximum of the four is 26.0.
        QCOMPARE(r.Temperature1, 25.0f);
        QCOMPARE(r.Temperature2, 24.0f);
        QCOMPARE(r.Temperature3, 26.0f);
        QCOMPARE(r.Temperature4, 20.0f);
        QCOMPARE(r.TemperatureMax, 26.0f);

        QCOMPARE(r.NRG_OUT_State, quint16(0x0803));
        QCOMPARE(r.InvertByte, quint16(4));
        QCOMPARE(r.SonoffConnected, quint16(3));
        // The temperatures at 227, 231 and 235 are in tenths, 215 -> 21.5; NRGTemp4 takes the BMS
        // maximum, 26.0.
        QCOMPARE(r.NRGTemp1, 21.5f);
        QCOMPARE(r.NRGTemp2, 22.0f);
        QCOMPARE(r.NRGTemp3, 19.8f);
        QCOMPARE(r.NRGTemp4, 26.0f);
        // The _FW= tag replaces the version from the raw word at 161, whose major 7 matches; the
        // number is the tag's digits without the point.
        QCOMPARE(r.FirmwareVerNum, 7300);
        QCOMPARE(r.FirmwareVerText, QStringLiteral("7.300"));
        QCOMPARE(r.WiFiFlashMB, 8);
        // The three characters at 323..325 are joined with points, 123 -> 1.2.3; RSSI comes from
        // 327.
        QCOMPARE(r.WiFiFirmwareVerText, QStringLiteral("1.2.3"));
        QCOMPARE(r.RSSI, 65);
        // SS and SSV are hex words: 01F4 = 500, 0064 = 100.
        QCOMPARE(r.SSValue, 500);
        QCOMPARE(r.SSVValue, 100);

        QCOMPARE(r.GridVoltageL1, 231.2f);  // the field at 282 overrides the one at 1
        QCOMPARE(r.GridVoltageL2, 229.9f);
        QCOMPARE(r.GridVoltageL3, 230.1f);
        QCOMPARE(r.OutputVoltage, 229.8f);
        // Phase powers are signed hex words at 300, 305 and 310: 0190 = 400, 0191 = 401, 0192 =
        // 402.
        QCOMPARE(r.OutputPowerL1, 400);
        QCOMPARE(r.OutputPowerL2, 401);
        QCOMPARE(r.OutputPowerL3, 402);
        // With default settings the total comes from the decimal field at 13, not from the phase
        // sum 1203.
        QCOMPARE(r.OutputPowerTotal, 1234);
        QCOMPARE(r.OutputLoad, 45);
        QCOMPARE(r.InputCurrentS1, 8.5f);
        QCOMPARE(r.InputCurrentS2, 7.1f);
        QCOMPARE(r.InputVoltageS1, 350.2f);
        QCOMPARE(r.InputVoltageS2, 340.0f);
        // PV powers come from 33 and 256 and add to 5390 with two strings.
        QCOMPARE(r.PVPowerS1, 2976);
        QCOMPARE(r.PVPowerS2, 2414);
        QCOMPARE(r.PVPowerTotal, 5390);
        QCOMPARE(r.BatteryVoltage, 53.1f);
        // Battery current is a signed hex word at 277 in tenths: FF9C = -100 -> -10.0 A.
        QCOMPARE(r.BatteryCurrent, -10.0f);
        QCOMPARE(r.HeatSink, 41.5f);
        QVERIFY(!r.FoxDataValid);
        QCOMPARE(r.GenPower, 0);

        QCOMPARE(r.NRGDataFrom, NrgSourceInverter);
        // For the inverter source IN is the PV total, OUT the output total and the BMS power is
        // copied; the excess subtracts the rounded inverter battery power from IN minus OUT.
        QCOMPARE(r.NRG_Total_IN, 5390);
        QCOMPARE(r.NRG_Total_OUT, 1234);
        QCOMPARE(r.NRG_BMS_Power, -558);
        QCOMPARE(r.NRG_Exced, 5390 - 1234 + 531);  // battery 53.1 V x -10.0 A
        // In excessBySource the meter is marked valid only for sources 2 and 4; here it stays
        // unset and MeterValidUntil invalid.
        QVERIFY(!r.MeterPowerValid);
        QVERIFY(!r.MeterValidUntil.isValid());
    }

    // Empty or blank text and any text beginning with NAKs are rejected, even when a complete
    // frame follows.
    void rejectedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   \t ");
        QTest::newRow("NAKs alone") << QStringLiteral("NAKs");
        QTest::newRow("NAKs then a full text") << QStringLiteral("NAKs") + kFull.mid(4);
    }
    void rejectedText()
    {
        QFETCH(QString, text);
        TBMSData r = Decode(kFull);  // a record full of values must be cleared
        // Source 3 is stored and the raw text kept in ADATA even though the text is rejected.
        ParseStatusFrame(text, 1, 3, {}, r);
        QVERIFY(!r.IsValid);
        QVERIFY(!r.IsOnline);
        QCOMPARE(r.ADATA, text);
        QCOMPARE(r.NRGDataFrom, 3);
        QCOMPARE(r.CellCount, 0);
        QCOMPARE(r.FirmwareVerText, QString());
        QCOMPARE(r.NRG_Exced, 0);
    }

    // Any non-blank text is decoded; what is not there takes its default.
    void shortText()
    {
        // NAK alone does not match the rejected NAKs form, so it is decoded: no block is found,
        // CellCount falls back to 16 and the version text to 0.0; with the BMS source the excess
        // is 0 - 0 - 0 - 100.
        const TBMSData r = Decode(QStringLiteral("NAK"), NrgSourceBms);
        QVERIFY(r.IsValid);
        QVERIFY(!r.HasBMSData);
        QVERIFY(!r.HasInvData);
        QVERIFY(!r.HasNRGData);
        QCOMPARE(r.CellCount, 16);
        QCOMPARE(r.FirmwareVerNum, 0);
        QCOMPARE(r.FirmwareVerText, QStringLiteral("0.0"));
        QCOMPARE(r.WiFiFirmwareVerText, QString());
        QCOMPARE(r.NRG_Exced, -100);
    }

    void noBmsBlock()
    {
        // Four underscores at 49 mark the BMS block as absent: every BMS value, BMS temperature
        // and NRGTemp4 keeps its default, while inverter fields are still decoded.
        const TBMSData r = Decode(Put(kFull, 49, QStringLiteral("____")), NrgSourceBms);
        QVERIFY(r.IsValid);
        QVERIFY(!r.HasBMSData);
        QCOMPARE(r.CellVoltage, TBMSData{}.CellVoltage);
        QCOMPARE(r.CellMin, 0.0f);
        QCOMPARE(r.CellMinNr, 0);
        QCOMPARE(r.Voltage, 0.0f);
        QCOMPARE(r.BMSPower, 0);
        QCOMPARE(r.SOC, 0.0);
        QVERIFY(!r.MOSCharge);
        QCOMPARE(r.TemperatureMax, 0.0f);
        QCOMPARE(r.NRGTemp4, 0.0f);
        QCOMPARE(r.NRG_BMS_Power, 0);
        QVERIFY(r.HasInvData);
        // The BMS-source excess is IN - OUT - BMSPower - 100, here with BMS power 0.
        QCOMPARE(r.NRG_Exced, 5390 - 1234 - 0 - 100);
    }

    void cellCountAndExtremes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("account");
        QTest::addColumn<int>("cellSetting");
        QTest::addColumn<int>("cells");
        QTest::addColumn<float>("min");
        QTest::addColumn<int>("minNr");
        QTest::addColumn<float>("max");
        QTest::addColumn<int>("maxNr");

        // Cells 3 and 7 equally lowest, 2 and 9 equally highest; cells 11 and 12 would be
        // extremes but lie beyond a count of 10.
        //                    81   86   91   96   101  106  111  116  121  126  131  136
        const QString ties = Put(kFull, 81, QStringLiteral(
                                "3300;3340;3290;3310;3300;3320;3290;3300;3340;3310;3000;3500"));
        // Equal extremes keep the first cell found: 3.29 at cells 3 and 7 gives 3, 3.34 at cells 2
        // and 9 gives 2.
        QTest::newRow("10 cells, first lowest and highest") << ties << 1 << 10 << 10 << 3.29f << 3 << 3.34f << 2;
        QTest::newRow("16 cells") << ties << 1 << 16 << 16 << 3.0f << 11 << 3.5f << 12;
        // A setting of 0 or 17 falls back to 16 cells, and account 0 ignores its setting of 10.
        QTest::newRow("cell count 0 means 16") << ties << 2 << 0 << 16 << 3.0f << 11 << 3.5f << 12;
        QTest::newRow("cell count 17 means 16") << ties << 3 << 17 << 16 << 3.0f << 11 << 3.5f << 12;
        QTest::newRow("unknown account uses 16") << ties << 0 << 10 << 16 << 3.0f << 11 << 3.5f << 12;
        // All cells unreadable: 0 V everywhere; the minimum is then cell 1 at 0, the maximum
        // keeps its start value.
        const QString blank = Put(kFull, 81, QStringLiteral("____;").repeated(16));
        QTest::newRow("no cell readable") << blank << 1 << 16 << 16 << 0.0f << 1 << 0.0f << 1;
        // A negative cell field reads as signed.
        QTest::newRow("negative cell") << Put(kFull, 81, QStringLiteral("-005")) << 1 << 4 << 4 << -0.005f << 1 << 3.315f << 3;
    }
    // Only CellCount is set in the settings; in the negative row 4 cells make the signed -005 at
    // cell 1 lowest at -0.005 V and 3315 at cell 3 highest. The loop checks every cell past the
    // count stays at 0 V.
    void cellCountAndExtremes()
    {
        QFETCH(QString, text);
        QFETCH(int, account);
        QFETCH(int, cellSetting);
        QFETCH(int, cells);
        QFETCH(float, min);
        QFETCH(int, minNr);
        QFETCH(float, max);
        QFETCH(int, maxNr);
        TStatusFrameSettings s;
        s.CellCount = cellSetting;
        const TBMSData r = Decode(text, NrgSourceInverter, s, account);
        QCOMPARE(r.CellCount, cells);
        QCOMPARE(r.CellMin, min);
        QCOMPARE(r.CellMinNr, minNr);
        QCOMPARE(r.CellMax, max);
        QCOMPARE(r.CellMaxNr, maxNr);
        for (int i = cells + 1; i <= 16; ++i) QCOMPARE(r.CellVoltage[i], 0.0f);
    }

    void temperatures_data()
    {
        QTest::addColumn<QString>("fields");  // positions 178, 183, 188, 193
        QTest::addColumn<float>("t1");
        QTest::addColumn<float>("t2");
        QTest::addColumn<float>("t3");
        QTest::addColumn<float>("t4");
        QTest::addColumn<float>("tmax");
        // Only the fourth temperature is range checked, kept from -30.0 to 80.0 and zeroed
        // outside; the maximum is taken after that, so 3931 -> 120.0 becomes 0 and the maximum is
        // 20.0.
        QTest::newRow("t4 out of range high") << "2931;2931;2931;3931" << 20.0f << 20.0f << 20.0f << 0.0f << 20.0f;
        QTest::newRow("t4 80 kept") << "2931;2931;2931;3531" << 20.0f << 20.0f << 20.0f << 80.0f << 80.0f;
        QTest::newRow("t4 80.1 dropped") << "2931;2931;2931;3532" << 20.0f << 20.0f << 20.0f << 0.0f << 20.0f;
        QTest::newRow("t4 -30 kept") << "2931;2931;2931;2431" << 20.0f << 20.0f << 20.0f << -30.0f << 20.0f;
        QTest::newRow("t4 -30.1 dropped") << "2931;2931;2931;2430" << 20.0f << 20.0f << 20.0f << 0.0f << 20.0f;
        // Raw 0000 is -273.1 for each field, so the rule of the next row clears all four.
        QTest::newRow("all zero: no sensors") << "0000;0000;0000;0000" << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f;
        // When the first three are all below -40.0 all four are cleared, the fourth as well though
        // 2931 would be 20.0; one of them at -40.0 keeps every value, even the -40.1 ones.
        QTest::newRow("first three below -40") << "2330;2330;2330;2931" << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f;
        QTest::newRow("one at -40 keeps all") << "2331;2330;2330;2931" << -40.0f << -40.1f << -40.1f << 20.0f << 20.0f;
        // The maximum starts from the first temperature, not from 0, so with all four below zero
        // it is -1.1.
        QTest::newRow("all below zero, max is first") << "2700;2690;2720;2680" << -3.1f << -4.1f << -1.1f << -5.1f << -1.1f;
        // An unreadable field counts as raw 0, -273.1, and is kept because the other two of the
        // first three are in range.
        QTest::newRow("unreadable fields count as 0") << "____;2981;2981;2981" << -273.1f << 25.0f << 25.0f << 25.0f << 25.0f;
    }
    void temperatures()
    {
        QFETCH(QString, fields);
        QFETCH(float, t1);
        QFETCH(float, t2);
        QFETCH(float, t3);
        QFETCH(float, t4);
        QFETCH(float, tmax);
        const TBMSData r = Decode(Put(kFull, 178, fields));
        QCOMPARE(r.Temperature1, t1);
        QCOMPARE(r.Temperature2, t2);
        QCOMPARE(r.Temperature3, t3);
        QCOMPARE(r.Temperature4, t4);
        QCOMPARE(r.TemperatureMax, tmax);
        // NRGTemp4 mirrors the BMS maximum in every row.
        QCOMPARE(r.NRGTemp4, tmax);
    }

    void mosSwitches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("charge");
        QTest::addColumn<bool>("discharge");
        // The one character at 220: 1 turns discharge off, 2 turns charge off, and 0, 7 or an
        // unreadable character leave both on.
        QTest::newRow("0 both on") << Put(kFull, 220, "0") << true << true;
        QTest::newRow("1 charge only") << Put(kFull, 220, "1") << true << false;
        QTest::newRow("2 discharge only") << Put(kFull, 220, "2") << false << true;
        QTest::newRow("7 both on") << Put(kFull, 220, "7") << true << true;
        QTest::newRow("unreadable counts as 0") << Put(kFull, 220, "_") << true << true;
        // The switches are read only when the text reaches 220 characters; at 219 both stay at
        // their default false.
        QTest::newRow("text ends at 220") << kFull.left(219) + "1" << true << false;
        QTest::newRow("text of 219 characters") << kFull.left(219) << false << false;
    }
    void mosSwitches()
    {
        QFETCH(QString, text);
        QFETCH(bool, charge);
        QFETCH(bool, discharge);
        const TBMSData r = Decode(text);
        QCOMPARE(r.MOSCharge, charge);
        QCOMPARE(r.MOSDisCharge, discharge);
    }

    void bmsSignedAndUnsignedFields()
    {
        // 173 pack V | 198 current as 16-bit two's complement | 209 remaining as unsigned
        QString t = Put(kFull, 173, QStringLiteral("5200"));
        t = Put(t, 198, QStringLiteral("65526"));  // -10 -> -0.10 A
        t = Put(t, 209, QStringLiteral("70000"));  // 70000 - 65536 = 4464 -> 44.64 Ah
        t = Put(t, 167, QStringLiteral("65537"));  // low 16 bits: 1
        const TBMSData r = Decode(t);
        QCOMPARE(r.Voltage, 52.0f);
        QCOMPARE(r.Current, -0.1f);
        QCOMPARE(r.BMSPower, -5);  // -5.2
        QCOMPARE(r.RemainingCapacity, 44.64f);
        QCOMPARE(r.BalanceBytes, quint16(1));
    }

    void noInverterData_data()
    {
        QTest::addColumn<QString>("grid");  // position 1, five characters
        // Inverter data counts as absent when the first field reads as 9991, with or without a
        // point, or its first four characters hold an underscore or no number.
        QTest::newRow("marker 9991") << "09991";
        QTest::newRow("marker 9991 with point") << "9991.";
        QTest::newRow("first four hold no value") << "____5";
        QTest::newRow("underscore in first four") << "23_.5";
        QTest::newRow("not a number") << "abcde";
    }
    void noInverterData()
    {
        QFETCH(QString, grid);
        // The field at 282 still holds 231.2, yet L1 stays 0 because the whole inverter part is
        // skipped.
        TBMSData r = Decode(Put(kFull, 1, grid), NrgSourceBms);
        QVERIFY(r.IsValid);
        QVERIFY(!r.HasInvData);
        QCOMPARE(r.GridVoltageL1, 0.0f);
        QCOMPARE(r.GridVoltageL2, 0.0f);
        QCOMPARE(r.OutputPowerL1, 0);
        QCOMPARE(r.OutputPowerTotal, 0);
        QCOMPARE(r.PVPowerTotal, 0);
        QCOMPARE(r.BatteryVoltage, 0.0f);
        QCOMPARE(r.OutputLoad, 0);
        // Totals and excess are still worked out, from zeros and the BMS power.
        QCOMPARE(r.NRG_Total_IN, 0);
        QCOMPARE(r.NRG_Total_OUT, 0);
        QCOMPARE(r.NRG_Exced, 0 - 0 + 558 - 100);
        // The rest of the text is decoded as usual.
        QCOMPARE(r.CellMinNr, 4);
        QCOMPARE(r.FirmwareVerNum, 7300);
    }

    void outputPowerTotal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("phases");
        QTest::addColumn<int>("total");
        // One phase takes the decimal field at 13, three phases the sum of the hex phase words,
        // 400 + 401 + 402 = 1203.
        QTest::newRow("one phase: field at 13") << kFull << 1 << 1234;
        QTest::newRow("three phases: sum of words") << kFull << 3 << 1203;
        // 300: 2EE0 = 12000
        const QString big = Put(Put(kFull, 13, "9999"), 300, "2EE0");
        // On one phase a field of exactly 9999 gives way to the phase word at 300 when that word
        // is larger: 12000 > 9999; 400 is not, and 9998 never triggers it.
        QTest::newRow("9999 with larger phase word") << big << 1 << 12000;
        QTest::newRow("9999 with small phase word") << Put(kFull, 13, "9999") << 1 << 9999;
        QTest::newRow("9998 with larger phase word") << Put(big, 13, "9998") << 1 << 9998;
        // FFF6 = -10, lower-case hex reads too
        QTest::newRow("negative phase words") << Put(Put(kFull, 300, "FFF6"), 305, "fff6") << 3 << -10 - 10 + 402;
        // An unreadable word counts 0: 400 + 401 + 0 = 801.
        QTest::newRow("unreadable phase word") << Put(kFull, 310, "01_2") << 3 << 801;
    }
    void outputPowerTotal()
    {
        QFETCH(QString, text);
        QFETCH(int, phases);
        QFETCH(int, total);
        TStatusFrameSettings s;
        s.PhaseCount = phases;
        const TBMSData r = Decode(text, NrgSourceInverter, s);
        QCOMPARE(r.OutputPowerTotal, total);
        // NRG_Total_OUT follows the output total.
        QCOMPARE(r.NRG_Total_OUT, total);
    }

    void outputLoad_data()
    {
        QTest::addColumn<QString>("field");  // position 18, three characters
        QTest::addColumn<int>("load");
        // The three characters at 18: one leading underscore or blank is padding, but a trailing
        // blank, an inner underscore, two leading underscores or letters give 0.
        QTest::newRow("leading underscore") << "_45" << 45;
        QTest::newRow("inner underscore") << "4_5" << 0;
        QTest::newRow("two leading underscores") << "__5" << 0;
        QTest::newRow("leading blank") << " 45" << 45;
        QTest::newRow("trailing blank") << "45 " << 0;
        QTest::newRow("hundred") << "100" << 100;
        QTest::newRow("letters") << "4x5" << 0;
    }
    void outputLoad()
    {
        QFETCH(QString, field);
        QFETCH(int, load);
        QCOMPARE(Decode(Put(kFull, 18, field)).OutputLoad, load);
    }

    void decimalMarks_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("field");
        QTest::addColumn<float>("grid1");
        QTest::addColumn<float>("outV");
        QTest::addColumn<float>("pvV1");
        // Decimal fields take a point or a comma but not both and no exponent; an unreadable PV
        // voltage becomes 0.
        QTest::newRow("grid at 282 with point") << 282 << "230.5" << 230.5f << 229.8f << 350.2f;
        QTest::newRow("grid at 282 with comma") << 282 << "230,5" << 230.5f << 229.8f << 350.2f;
        QTest::newRow("output with comma") << 7 << "228,4" << 231.2f << 228.4f << 350.2f;
        QTest::newRow("PV with comma") << 27 << "351,7" << 231.2f << 229.8f << 351.7f;
        QTest::newRow("two marks unreadable") << 27 << "3.5,1" << 231.2f << 229.8f << 0.0f;
        QTest::newRow("exponent unreadable") << 27 << "35e+1" << 231.2f << 229.8f << 0.0f;
        // 282 holding no value: L1 keeps the value from position 1.
        QTest::newRow("grid at 282 empty") << 282 << "_____" << 230.5f << 229.8f << 350.2f;
        // An unreadable field at 282 is treated like an empty one, so L1 keeps 230.5.
        QTest::newRow("grid at 282 unreadable") << 282 << "23x.5" << 230.5f << 229.8f << 350.2f;
        // Rewrites the first six fields as in kBase but with a comma in the grid value;
        // decimalMarks then blanks 282 for this position, so L1 must come from position 1.
        QTest::newRow("grid at 1 with comma, 282 empty") << 1 << "229,1;229.8;1234;045;08.5;350.2;" << 229.1f << 229.8f << 350.2f;
    }
    void decimalMarks()
    {
        QFETCH(int, pos);
        QFETCH(QString, field);
        QFETCH(float, grid1);
        QFETCH(float, outV);
        QFETCH(float, pvV1);
        QString text = Put(kFull, pos, field);
        if (pos == 1) text = Put(text, 282, "_____");
        const TBMSData r = Decode(text);
        QCOMPARE(r.GridVoltageL1, grid1);
        QCOMPARE(r.OutputVoltage, outV);
        QCOMPARE(r.InputVoltageS1, pvV1);
    }

    void heatSink_data()
    {
        QTest::addColumn<QString>("field");  // position 44, four characters
        QTest::addColumn<float>("value");
        // The four characters at 44: trailing underscores are cut off, but an underscore between
        // digits makes the field unreadable.
        QTest::newRow("trailing underscores") << "35__" << 35.0f;
        QTest::newRow("comma") << "41,5" << 41.5f;
        QTest::newRow("inner underscore") << "3_5_" << 0.0f;
        QTest::newRow("all underscores") << "____" << 0.0f;
        QTest::newRow("negative") << "-5.5" << -5.5f;
    }
    void heatSink()
    {
        QFETCH(QString, field);
        QFETCH(float, value);
        QCOMPARE(Decode(Put(kFull, 44, field)).HeatSink, value);
    }

    void pvStringsAndDeyeHighVoltage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TStatusFrameSettings>("settings");
        QTest::addColumn<int>("pv1");
        QTest::addColumn<int>("pv2");
        QTest::addColumn<int>("pvTotal");
        QTest::addColumn<float>("battV");
        const QString dh1 = kFull + QStringLiteral("DH1=0215_");  // "_DH1=" shares the tail's "_"; 0x215 = 533
        // One string leaves the second PV power at 0 and out of the total.
        QTest::newRow("two strings") << kFull << Settings(1, 2, false, 16, false) << 2976 << 2414 << 5390 << 53.1f;
        QTest::newRow("one string") << kFull << Settings(1, 1, false, 16, false) << 2976 << 0 << 2976 << 53.1f;
        // With the high-voltage flag and no _DH1= tag, PV powers and battery voltage are scaled by
        // 10: 2976 -> 29760, 53.1 -> 531.0.
        QTest::newRow("Deye HV without _DH1= in tens") << kFull << Settings(3, 2, false, 16, true) << 29760 << 24140 << 53900 << 531.0f;
        QTest::newRow("Deye HV one string") << kFull << Settings(3, 1, false, 16, true) << 29760 << 0 << 29760 << 531.0f;
        // A _DH1= tag, with or without the flag, stops the scaling and sets battery voltage to its
        // hex value in tenths: 0x215 = 533 -> 53.3.
        QTest::newRow("Deye HV with _DH1=") << dh1 << Settings(3, 2, false, 16, true) << 2976 << 2414 << 5390 << 53.3f;
        QTest::newRow("_DH1= without Deye HV") << dh1 << Settings(1, 2, false, 16, false) << 2976 << 2414 << 5390 << 53.3f;
        // A tag value that is not hex or is missing still stops the scaling but gives 0 V; a short
        // value reads as far as it goes, 0x1F = 31 -> 3.1.
        QTest::newRow("_DH1= not hexadecimal") << kFull + QStringLiteral("DH1=5X3_") << Settings(3, 2, false, 16, true) << 2976 << 2414 << 5390 << 0.0f;
        QTest::newRow("_DH1= at the end") << kFull + QStringLiteral("DH1=") << Settings(3, 2, false, 16, true) << 2976 << 2414 << 5390 << 0.0f;
        QTest::newRow("_DH1= short value") << kFull + QStringLiteral("DH1=1F") << Settings(3, 2, false, 16, true) << 2976 << 2414 << 5390 << 3.1f;
    }
    void pvStringsAndDeyeHighVoltage()
    {
        QFETCH(QString, text);
        QFETCH(TStatusFrameSettings, settings);
        QFETCH(int, pv1);
        QFETCH(int, pv2);
        QFETCH(int, pvTotal);
        QFETCH(float, battV);
        const TBMSData r = Decode(text, NrgSourceInverter, settings);
        QCOMPARE(r.PVPowerS1, pv1);
        QCOMPARE(r.PVPowerS2, pv2);
        QCOMPARE(r.PVPowerTotal, pvTotal);
        QCOMPARE(r.NRG_Total_IN, pvTotal);
        QCOMPARE(r.BatteryVoltage, battV);
    }

    // Outside accounts 1..3 the account settings give way to one phase, two strings, no
    // generator and 16 cells; the options tab's Deye flag still holds.
    void unknownAccountDefaults()
    {
        const TStatusFrameSettings s = Settings(3, 1, true, 10, true);
        const TBMSData r = Decode(Put(kFull, 331, "0064"), NrgSourceInverter, s, 4);
        QCOMPARE(r.CellCount, 16);
        QCOMPARE(r.OutputPowerTotal, 1234);
        QCOMPARE(r.PVPowerS2, 24140);
        QCOMPARE(r.GenPower, 100);
        // The generator word 0064 is still decoded as 100 but not added, since the generator
        // counts as off.
        QCOMPARE(r.PVPowerTotal, 29760 + 24140);
    }

    void deyeHighVoltageSelection()
    {
        // The flag is set for 5 and 3; 5 with 2 or 4 with 3 leave it clear.
        QVERIFY(IsDeyeHighVoltage(5, 3));
        QVERIFY(!IsDeyeHighVoltage(5, 2));
        QVERIFY(!IsDeyeHighVoltage(4, 3));
    }

    void foxEssBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("hasInv");
        // Counting from its leading underscore, the block's flag word starts at 5 and each later
        // word 4 characters on; a flag other than 1 marks the whole inverter part as missing,
        // while a repeated marker, a missing closing underscore, lower-case hex or a word too few
        // leave the block unused with inverter data kept.
        QTest::newRow("valid block") << kFull + kFoxValid << true << true;
        QTest::newRow("flag 0: inverter data off") << kFull + Put(kFoxValid, 5, "0000") << false << false;
        QTest::newRow("flag 2: inverter data off") << kFull + Put(kFoxValid, 5, "0002") << false << false;
        QTest::newRow("marker twice") << kFull + kFoxValid + kFoxValid << false << true;
        QTest::newRow("no closing underscore") << kFull + kFoxValid.chopped(1) + "0" << false << true;
        QTest::newRow("text ends after the words") << kFull + kFoxValid.chopped(1) << false << true;
        QTest::newRow("lower-case word") << kFull + Put(kFoxValid, 13, "ff9c") << false << true;
        QTest::newRow("nine words") << kFull + kFoxValid.chopped(5) + "_" << false << true;
    }
    void foxEssBlock()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, hasInv);
        TStatusFrameSettings s;
        s.PhaseCount = 1;
        const TBMSData r = Decode(text, NrgSourceInverter, s);
        QCOMPARE(r.FoxDataValid, valid);
        QCOMPARE(r.HasInvData, hasInv);
        if (valid) {
            // Battery voltage is the second word in tenths, 0x215 = 533 -> 53.3, and heat sink the
            // signed third, FF9C = -100 -> -10.0.
            QCOMPARE(r.BatteryVoltage, 53.3f);
            QCOMPARE(r.HeatSink, -10.0f);
            QCOMPARE(r.FoxMeterPower, 500);
            QCOMPARE(r.FoxLoadPower, -500);
            QCOMPARE(r.FoxEPSPower, 100);
            QCOMPARE(r.OutputPowerTotal, 1203);  // phase sum even on a one-phase account
            QCOMPARE(r.NRG_Exced, 5390 - 1203 - int(qRound(53.3 * -10.0)));
        } else {
            // Values decoded before the block stay.
            QCOMPARE(r.BatteryVoltage, 53.1f);
            QCOMPARE(r.HeatSink, 41.5f);
            QCOMPARE(r.FoxMeterPower, 0);
            QCOMPARE(r.OutputPowerTotal, 1234);
            QCOMPARE(r.PVPowerTotal, 5390);
        }
    }

    void solaxBlock_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("hasInv");
        QTest::addColumn<float>("battV");
        QTest::addColumn<int>("l1");
        QTest::addColumn<int>("total");
        // After _SXD come a flag, a battery word in tenths, 0x214 = 532 -> 53.2, and an output-off
        // word: 1 zeroes L1 and the total, 0 keeps them.
        QTest::newRow("valid, output off") << "_SXD" "0001" "0214" "0001" "_" << true << 53.2f << 0 << 0;
        QTest::newRow("valid, output on") << "_SXD" "0001" "0214" "0000" "_" << true << 53.2f << 400 << 1234;
        // Flag 0 marks inverter data as missing but keeps the values decoded from the fixed
        // fields; a repeated marker or a missing word leaves the block unused.
        QTest::newRow("flag 0") << "_SXD" "0000" "0214" "0001" "_" << false << 53.1f << 400 << 1234;
        QTest::newRow("marker twice") << "_SXD" "0001" "0214" "0001" "_SXD" "0001" "0214" "0001" "_" << true << 53.1f << 400 << 1234;
        QTest::newRow("two words") << "_SXD" "0001" "0214" "_" << true << 53.1f << 400 << 1234;
    }
    void solaxBlock()
    {
        QFETCH(QString, block);
        QFETCH(bool, hasInv);
        QFETCH(float, battV);
        QFETCH(int, l1);
        QFETCH(int, total);
        const TBMSData r = Decode(kFull + block);
        QCOMPARE(r.HasInvData, hasInv);
        QCOMPARE(r.BatteryVoltage, battV);
        QCOMPARE(r.OutputPowerL1, l1);
        QCOMPARE(r.OutputPowerTotal, total);
    }

    void generator_data()
    {
        QTest::addColumn<QString>("field");  // position 331, four hex characters
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("gen");
        QTest::addColumn<int>("pvTotal");
        // The hex word at 331 is added to the PV total only when the generator is enabled and the
        // power is positive: 5390 + 100 = 5490; GenPower is decoded either way.
        QTest::newRow("on, positive") << "0064" << true << 100 << 5490;
        QTest::newRow("off, positive") << "0064" << false << 100 << 5390;
        QTest::newRow("on, negative") << "FF9C" << true << -100 << 5390;
        QTest::newRow("on, unreadable") << "00_4" << true << 0 << 5390;
        // A cut-short word is read as far as the text goes: 64 = 100.
        QTest::newRow("on, cut short") << "64" << true << 100 << 5490;
    }
    void generator()
    {
        QFETCH(QString, field);
        QFETCH(bool, enabled);
        QFETCH(int, gen);
        QFETCH(int, pvTotal);
        TStatusFrameSettings s;
        s.GeneratorEnabled = enabled;
        // kBase ends with the generator word, so the text here has no tail and a short field
        // simply ends the text early.
        const QString text = field.size() == 4 ? Put(kBase, 331, field) : kBase.left(330) + field;
        const TBMSData r = Decode(text, NrgSourceInverter, s);
        QCOMPARE(r.GenPower, gen);
        QCOMPARE(r.PVPowerTotal, pvTotal);
    }

    void excessBySource_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("exced");
        QTest::addColumn<bool>("meterValid");
        QTest::addColumn<int>("outTotal");
        // IN 5390, OUT 1234, BMS -558, inverter battery 53.1 V x -10.0 A = -531 W, SS 500
        QTest::newRow("0 inverter") << kFull << 0 << 5390 - 1234 + 531 << false << 1234;
        QTest::newRow("1 BMS") << kFull << 1 << 5390 - 1234 + 558 - 100 << false << 1234;
        // For the meter sources the output total, and so NRG_Total_OUT, is replaced by the meter
        // value, valid or not.
        QTest::newRow("2 meter") << kFull << 2 << -450 << true << -450;
        QTest::newRow("4 meter") << kFull << 4 << -450 << true << -450;
        QTest::newRow("3 SS value") << kFull << 3 << 500 << false << 1234;
        QTest::newRow("7 other") << kFull << 7 << 5390 - 1234 << false << 1234;
        QTest::newRow("-1 other") << kFull << -1 << 5390 - 1234 << false << 1234;
        // The meter field at 239..243.
        QTest::newRow("meter, 242 characters") << kFull.left(242) << 2 << -45 << false << -45;
        QTest::newRow("meter, exactly 243") << kFull.left(243) << 2 << -450 << true << -450;
        // Blanks around a number are trimmed and still valid; otherwise only the leading digits
        // count and the value is not valid, while a short text that is not a whole number gives 0.
        QTest::newRow("meter blanks around") << Put(kFull, 239, " 120 ") << 2 << 120 << true << 120;
        QTest::newRow("meter leading digits only") << Put(kFull, 239, "12a45") << 4 << 12 << false << 12;
        QTest::newRow("meter underscore") << Put(kFull, 239, "12_45") << 2 << 12 << false << 12;
        QTest::newRow("meter negative leading digits") << Put(kFull, 239, "-7x00") << 2 << -7 << false << -7;
        QTest::newRow("meter no value") << Put(kFull, 239, "_____") << 2 << 0 << false << 0;
        QTest::newRow("meter blank") << Put(kFull, 239, "     ") << 2 << 0 << false << 0;
        QTest::newRow("meter, short text unreadable") << Put(kFull, 239, "12a45").left(242) << 2 << 0 << false << 0;
    }
    void excessBySource()
    {
        QFETCH(QString, text);
        QFETCH(int, source);
        QFETCH(int, exced);
        QFETCH(bool, meterValid);
        QFETCH(int, outTotal);
        const TBMSData r = Decode(text, source);
        QCOMPARE(r.NRGDataFrom, source);
        QCOMPARE(r.NRG_Exced, exced);
        QCOMPARE(r.MeterPowerValid, meterValid);
        QCOMPARE(r.OutputPowerTotal, outTotal);
        QCOMPARE(r.NRG_Total_OUT, outTotal);
    }

    void deviceFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fw");
        QTest::addColumn<QString>("fwText");
        QTest::addColumn<int>("flash");
        QTest::addColumn<QString>("wifi");
        QTest::addColumn<int>("rssi");
        // 161: 01836 = 0x072C, major 7 minor 44
        QTest::newRow("no tags: 16-bit value") << kBase << 744 << "7.44" << 0 << "1.2.3" << 65;
        // A _FW= tag is used only when its major matches the raw one and it ends at an underscore
        // or at the end of the text; otherwise the number is major x 100 + minor and the text
        // major.minor.
        QTest::newRow("_FW= with other major") << kBase + "_FW=6.300_" << 744 << "7.44" << 0 << "1.2.3" << 65;
        QTest::newRow("_FW= ending in a letter") << kBase + "_FW=7.300X" << 744 << "7.44" << 0 << "1.2.3" << 65;
        QTest::newRow("_FW= at the end") << kBase + "_FW=7.301" << 7301 << "7.301" << 0 << "1.2.3" << 65;
        // 161: 01541 = 0x0605 -> 6.5
        QTest::newRow("old firmware") << Put(kBase, 161, "01541") << 605 << "6.5" << 0 << "1.2.3" << 65;
        // _WFMB= and _FW= are found in either order.
        QTest::newRow("flash before fw") << kBase + "_WFMB=4_FW=7.300_" << 7300 << "7.300" << 4 << "1.2.3" << 65;
        QTest::newRow("wifi letters as they are") << Put(kBase, 323, "A_c") << 744 << "7.44" << 0 << "A._.c" << 65;
        // RSSI is read only when the text reaches 330 characters, although 329 already hold all of
        // 065.
        QTest::newRow("text of 329: no RSSI") << kBase.left(329) << 744 << "7.44" << 0 << "1.2.3" << 0;
        QTest::newRow("text of 330: RSSI") << kBase.left(330) << 744 << "7.44" << 0 << "1.2.3" << 65;
        // Cut at 324 the WiFi field has one character and its text stays empty.
        QTest::newRow("wifi field cut short") << kBase.left(324) << 744 << "7.44" << 0 << "" << 0;
    }
    void deviceFields()
    {
        QFETCH(QString, text);
        QFETCH(int, fw);
        QFETCH(QString, fwText);
        QFETCH(int, flash);
        QFETCH(QString, wifi);
        QFETCH(int, rssi);
        const TBMSData r = Decode(text);
        QCOMPARE(r.FirmwareVerNum, fw);
        QCOMPARE(r.FirmwareVerText, fwText);
        QCOMPARE(r.WiFiFlashMB, flash);
        QCOMPARE(r.WiFiFirmwareVerText, wifi);
        QCOMPARE(r.RSSI, rssi);
    }

    void relayWords_data()
    {
        QTest::addColumn<QString>("field");  // position 222, four characters
        QTest::addColumn<bool>("hasNrg");
        QTest::addColumn<int>("state");
        // The word at 222 is hex in either case; underscores mean no relay data, while a non-hex
        // word still counts as present with state 0.
        QTest::newRow("hex") << "0A01" << true << 0x0A01;
        QTest::newRow("lower case") << "0a01" << true << 0x0A01;
        QTest::newRow("no value") << "____" << false << 0;
        QTest::newRow("not hexadecimal") << "0G01" << true << 0;
    }
    void relayWords()
    {
        QFETCH(QString, field);
        QFETCH(bool, hasNrg);
        QFETCH(int, state);
        const TBMSData r = Decode(Put(kFull, 222, field));
        QCOMPARE(r.HasNRGData, hasNrg);
        QCOMPARE(int(r.NRG_OUT_State), state);
    }
};

// Builds main without creating an application object.
QTEST_APPLESS_MAIN(TestStatusFrame)
#include "tst_StatusFrame.moc"
