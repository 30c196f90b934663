// ctest-labels: unit
#include "monitoring/DataTabRules.h"

#include <QTest>

using namespace vantorel;

namespace {

// Fixed reference time for every age and receive time below, so the results never depend on the
// clock of the machine running the tests.
const QDateTime kNow(QDate(2026, 5, 4), QTime(12, 0, 0));

// A data frame of module 2, typed by hand; byte offsets on the left.
const QString kModule2Data = QStringLiteral(
    "02" "02" "05" "08"  // 0 address 2 | 1 state 2 | 2 BMS type 5 | 3 eight cells
    "0009" "35"          // 4 age 9 s | 6 53 bytes follow
    // 7..37 cells, mV: 3300 3310 3290 3320 3300 3300 3300 3300, then eight unused
    "0CE4" "0CEE" "0CDA" "0CF8" "0CE4" "0CE4" "0CE4" "0CE4"
    "0000" "0000" "0000" "0000" "0000" "0000" "0000" "0000"
    "0005" "14C0"                // 39 balancing cells 1 and 3 | 41 pack 53.12 V
    "0000" "0000" "0000" "0000"  // 43 47 49 temps: no sensor on all four
    "FBE6" "036B" "3A98" "007B"  // 51 -10.50 A | 53 87.5 % | 55 150.00 Ah | 57 123 cycles
    "01");                       // 59 charge switch on only

// The same with two temperatures: 2981 (25.0 C) and 3081 (35.0 C), and BMS type 9.
QString Module2WithSensors()
{
    QString t = kModule2Data;
    // Frames are hex text with two characters per byte, so byte offset n starts at character 2 *
    // n; this swaps the one-byte BMS type at byte 2.
    t.replace(2 * 2, 2, QStringLiteral("09"));
    // Eight characters are four bytes, the first two 16-bit temperature slots at bytes 43 and 45;
    // the other two stay 0000, which reads as no sensor. The comment above gives 2981 as 25.0 C,
    // so a value appears to be tenths of a kelvin less 273.1, and 0 gives -273.1.
    t.replace(2 * 43, 8, QStringLiteral("0BA5" "0C09"));
    return t;
}

// A status frame of module 2 in `state`: BMS type 3, sixteen cells, age 5 s, nothing follows.
QString Module2Status(const char *state)
{
    // Seven bytes in all: address, state, BMS type, cell count 0x10, two age bytes and a zero
    // length byte. The length byte says no cell data follows, so only the state can drive the
    // caption.
    return QStringLiteral("02") + QLatin1String(state) + QStringLiteral("03" "10" "0005" "00");
}

// Module 2's frame goes in records[0]; the BMS at view index i reads records[i - 1], as
// otherModulesUseTheirSlot shows with index 4 and records[3]. The defaults of age 100 and 10 s
// since receipt, plus the frame's own 9 s, give 119 s, just under the limit that expansionStatus
// probes.
TExpanderSource Source(const QString &module2Text, int age = 100, int receivedSecondsAgo = 10)
{
    TExpanderSource s;
    s.serverMode = true;
    s.records[0] = module2Text;
    s.age = age;
    s.present = true;
    s.received = kNow.addSecs(-receivedSecondsAgo);
    return s;
}

// A local reading of eight cells: lowest cell 6, highest cell 2, cells 1 and 8 balancing.
TBMSData EightCells()
{
    // CellVoltage is indexed from 1 to CellCount, while the view's cells array is indexed from 0.
    // CellMin, CellMax and their numbers are set by hand and not derived from the voltages, so
    // tests can change them independently.
    TBMSData r;
    r.IsValid = true;
    r.HasBMSData = true;
    r.CellCount = 8;
    const float cells[] = {3.301f, 3.345f, 3.300f, 3.300f, 3.320f, 3.250f, 3.300f, 3.310f};
    for (int i = 1; i <= 8; ++i) r.CellVoltage[i] = cells[i - 1];
    r.CellMin = 3.250f;
    r.CellMinNr = 6;
    r.CellMax = 3.345f;
    r.CellMaxNr = 2;
    // Bit n - 1 marks cell n as balancing: 0x0081 sets bits 0 and 7, which are cells 1 and 8.
    r.BalanceBytes = 0x0081;
    r.Voltage = 26.43f;
    r.Current = 12.5f;
    r.BMSPower = 330;
    r.SOC = 64.5;
    r.RemainingCapacity = 98.76f;
    r.Cycles = 42;
    r.MOSCharge = true;
    r.MOSDisCharge = true;
    r.TemperatureMax = 24.5f;
    return r;
}

}  // namespace

class TestDataTabRules : public QObject {
    Q_OBJECT
private slots:
    void handMadeFrames()
    {
        // 60 bytes, 7 of header plus the 53 announced, make 120 hex characters; a miscounted
        // hand-typed field would shift every offset after it.
        QCOMPARE(kModule2Data.size(), 120);
        QCOMPARE(Module2WithSensors().size(), 120);
        // A status frame is the 7 header bytes with nothing after them, so 14 characters.
        QCOMPARE(Module2Status("01").size(), 14);
    }

    void cellsOfALocalReading()
    {
        // Index 0 is the local reading, so the empty source is never consulted.
        const TDataTabView v = BuildDataTabView(EightCells(), 0, {}, kNow, 1);
        QVERIFY(v.valid);
        // Slots past CellCount are hidden, and their text and bar are blanked rather than left
        // over from an earlier reading.
        for (int i = 9; i <= 16; ++i) {
            QVERIFY(!v.bms.cells[i - 1].visible);
            QCOMPARE(v.bms.cells[i - 1].text, QString());
            QCOMPARE(v.bms.cells[i - 1].bar, 0);
        }
        QVERIFY(v.bms.cells[0].visible);
        // Cell text uses a decimal comma and three decimals; the bar is in hundredths of a volt,
        // so 3.301 V gives 330.
        QCOMPARE(v.bms.cells[0].text, QStringLiteral("3,301"));
        QCOMPARE(v.bms.cells[0].bar, 330);
        QCOMPARE(v.bms.cells[2].bar, 330);  // 3,300 V stored as a float a hair below
        // cells[5] is cell 6, the one CellMinNr names; colours follow the stored numbers, not a
        // search of the voltages.
        QCOMPARE(v.bms.cells[5].colour, CellLowestColour);
        QCOMPARE(v.bms.cells[1].colour, CellHighestColour);
        QCOMPARE(v.bms.cells[0].colour, CellPlainColour);
        QVERIFY(v.bms.cells[0].balancing);
        QVERIFY(v.bms.cells[7].balancing);
        QVERIFY(!v.bms.cells[1].balancing);
    }

    void bmsTextsOfALocalReading()
    {
        const TBMSGroupView b = BuildDataTabView(EightCells(), 0, {}, kNow, 1).bms;
        // Any balancing bit set gives " OPEN" with a leading space, and no bits set gives
        // "CLOSED", as the next test checks.
        QCOMPARE(b.balancing, QStringLiteral(" OPEN"));
        QCOMPARE(b.cellRange, QStringLiteral("3,250v-3,345v"));
        // The difference is CellMax - CellMin: 3.345 - 3.250 = 0.095.
        QCOMPARE(b.voltageDiff, QStringLiteral("0,095v"));
        QCOMPARE(b.mainVoltage, QStringLiteral("26,43V"));
        QCOMPARE(b.current, QStringLiteral("12,50A"));
        QCOMPARE(b.power, QStringLiteral("330W"));
        QCOMPARE(b.remainingCapacity, QStringLiteral("98,76AH"));
        QCOMPARE(b.cycles, QStringLiteral("42"));
        QCOMPARE(b.maxTemperature, QStringLiteral("24,5C"));
        QCOMPARE(b.soc, 64);  // halves go to even
        // The caption keeps one decimal of SOC, while the gauge value is the rounded integer.
        QCOMPARE(b.caption, QStringLiteral("BMS 1 (64,5 %)"));
        QVERIFY(b.mosCharge);
        QVERIFY(b.mosDischarge);
        // mosEnabled needs both switches on; the expansion case with only charge on shows it
        // false.
        QVERIFY(b.mosEnabled);
    }

    void allCellsEqualTakeTheLowestColour()
    {
        TBMSData r = EightCells();
        for (int i = 1; i <= 8; ++i) r.CellVoltage[i] = 3.3f;
        // When the lowest and highest are the same cell, it takes the lowest colour.
        r.CellMinNr = r.CellMaxNr = 1;
        r.BalanceBytes = 0;
        const TBMSGroupView b = BuildDataTabView(r, 0, {}, kNow, 1).bms;
        QCOMPARE(b.cells[0].colour, CellLowestColour);
        QCOMPARE(b.cells[1].colour, CellPlainColour);
        QCOMPARE(b.balancing, QStringLiteral("CLOSED"));
    }

    void cellBarRange_data()
    {
        QTest::addColumn<int>("batteryType");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::newRow("LifePo4") << 0 << 260 << 360;
        QTest::newRow("Li-Ion") << 1 << 300 << 410;
        // An unknown battery type falls back to the first type's range of 260 to 360.
        QTest::newRow("nothing chosen") << -1 << 260 << 360;
    }
    void cellBarRange()
    {
        QFETCH(int, batteryType);
        QFETCH(int, min);
        QFETCH(int, max);
        // The braced value is wrapped in parentheses because QCOMPARE is a macro and would
        // otherwise split its arguments at the comma.
        QCOMPARE(CellBarRange(batteryType), (TCellBarRange{min, max}));
    }

    void socOutsideRange_data()
    {
        QTest::addColumn<double>("soc");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("bar");
        QTest::newRow("0") << 0.0 << QStringLiteral("BMS 1 (0,0 %)") << 0;
        QTest::newRow("100") << 100.0 << QStringLiteral("BMS 1 (100,0 %)") << 100;
        // SOC is shown only from 0 to 100 inclusive; anything outside shows "--" with a bar of 0.
        QTest::newRow("100,1") << 100.1 << QStringLiteral("BMS 1 (-- %)") << 0;
        QTest::newRow("-0,1") << -0.1 << QStringLiteral("BMS 1 (-- %)") << 0;
    }
    void socOutsideRange()
    {
        QFETCH(double, soc);
        QFETCH(QString, caption);
        QFETCH(int, bar);
        TBMSData r = EightCells();
        r.SOC = soc;
        const TBMSGroupView b = BuildDataTabView(r, 0, {}, kNow, 1).bms;
        QCOMPARE(b.caption, caption);
        QCOMPARE(b.soc, bar);
    }

    void expansionModuleShown()
    {
        const TDataTabView v = BuildDataTabView(EightCells(), 1, Source(kModule2Data), kNow, 1);
        const TBMSGroupView &b = v.bms;
        QCOMPARE(b.caption, QStringLiteral("BMS 2 (87,5 %)"));
        QVERIFY(b.cells[7].visible);
        QVERIFY(!b.cells[8].visible);
        // The frame's cells are in millivolts: cell 3 at 3290 is the lowest and cell 4 at 3320 the
        // highest, so cells[2] and cells[3].
        QCOMPARE(b.cells[2].colour, CellLowestColour);
        QCOMPARE(b.cells[3].colour, CellHighestColour);
        QVERIFY(b.cells[0].balancing && b.cells[2].balancing && !b.cells[1].balancing);
        QCOMPARE(b.cellRange, QStringLiteral("3,290v-3,320v"));
        QCOMPARE(b.voltageDiff, QStringLiteral("0,030v"));
        QCOMPARE(b.mainVoltage, QStringLiteral("53,12V"));
        QCOMPARE(b.current, QStringLiteral("-10,50A"));
        QCOMPARE(b.power, QStringLiteral("-558W"));  // 53,12 x -10,5 = -557,76
        QCOMPARE(b.remainingCapacity, QStringLiteral("150,00AH"));
        QCOMPARE(b.cycles, QStringLiteral("123"));
        // 87.5 rounds half to even, which gives 88.
        QCOMPARE(b.soc, 88);
        QVERIFY(b.mosCharge);
        QVERIFY(!b.mosDischarge);
        // The switch byte has only the charge bit, so discharge is off, and with it mosEnabled.
        QVERIFY(!b.mosEnabled);
        // No sensor on the module: -273,1 on all four.
        QCOMPARE(b.maxTemperature, QStringLiteral("--"));
    }

    void expansionSensorsAndType9()
    {
        // Type 9 changes how the switches read: discharge shows on here even though the switch
        // byte still has only the charge bit.
        const TBMSGroupView b = BuildDataTabView(EightCells(), 1, Source(Module2WithSensors()), kNow, 1).bms;
        // The largest temperature of the sensors that are fitted is shown: 35.0 beats 25.0.
        QCOMPARE(b.maxTemperature, QStringLiteral("35,0C"));
        QVERIFY(b.mosCharge);
        QVERIFY(b.mosDischarge);
    }

    void expansionStatus_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("shown");
        // Total age = server age + 10 s since the reading arrived (+ the frame's own 9 s).
        QTest::newRow("119 s in total") << kModule2Data << true << true << 100 << "BMS 2 (87,5 %)" << true;
        // Server age 101 plus 10 s since receipt plus the frame's 9 s is 120, so reaching 120 s
        // already counts as stale.
        QTest::newRow("120 s in total") << kModule2Data << true << true << 101 << "BMS 2: dane nieaktualne" << false;
        // With the board not present, the copy's own age is still checked first: 110 + 10 reaches
        // 120, so the caption is stale rather than the board-silent caption of the later row.
        QTest::newRow("copy itself 120 s old") << kModule2Data << true << false << 110 << "BMS 2: dane nieaktualne" << false;
        // Expansion modules are shown only in server mode; direct mode names that instead of
        // reading the record.
        QTest::newRow("direct mode") << kModule2Data << false << true << 0 << "BMS 2: tryb serwera" << false;
        QTest::newRow("no text") << QString() << true << true << 0 << "BMS 2: brak danych" << false;
        // The address byte has to match the module asked for; a frame of another module in the
        // slot counts as no data.
        QTest::newRow("frame of module 3") << QString(kModule2Data).replace(0, 2, "03") << true << true << 0
                                           << "BMS 2: brak danych" << false;
        QTest::newRow("board silent") << kModule2Data << true << false << 0 << "Expander: brak komunikacji" << false;
        // The state byte after the address selects the caption: 00, 01, 03 and 04 each name a
        // status, and 02 is a data frame.
        QTest::newRow("detecting") << Module2Status("00") << true << true << 0 << "BMS 2: wykrywanie" << false;
        QTest::newRow("absent") << Module2Status("01") << true << true << 0 << "BMS 2: nieobecny" << false;
        QTest::newRow("no answer") << Module2Status("03") << true << true << 0 << "BMS 2: brak odpowiedzi" << false;
        QTest::newRow("bad frame") << Module2Status("04") << true << true << 0 << "BMS 2: bledna ramka" << false;
    }
    void expansionStatus()
    {
        QFETCH(QString, record);
        QFETCH(bool, serverMode);
        QFETCH(bool, present);
        QFETCH(int, age);
        QFETCH(QString, caption);
        QFETCH(bool, shown);
        // The row's record and age go through Source, then mode and presence are overridden per
        // row.
        TExpanderSource s = Source(record, age);
        s.serverMode = serverMode;
        s.present = present;
        const TBMSGroupView b = BuildDataTabView(EightCells(), 1, s, kNow, 1).bms;
        QCOMPARE(b.caption, caption);
        QCOMPARE(b.cells[0].visible, shown);
        // A shown module was checked in full by expansionModuleShown; only the hidden cases need
        // the blanking checks.
        if (shown) return;
        // Every text field of a hidden module becomes "--", not the local reading's values, even
        // though EightCells is valid.
        for (const QString &text : {b.balancing, b.cellRange, b.voltageDiff, b.mainVoltage, b.current, b.power,
                                    b.remainingCapacity, b.cycles, b.maxTemperature})
            QCOMPARE(text, QStringLiteral("--"));
        QCOMPARE(b.soc, 0);
        for (const TCellView &c : b.cells) QVERIFY(!c.visible);
        QVERIFY(!b.mosCharge && !b.mosEnabled);
    }

    void otherModulesUseTheirSlot()
    {
        TBMSData r = EightCells();
        QString status;
        TExpanderSource s = Source(QString());
        s.records[3] = QString(kModule2Data).replace(0, 2, "05");
        // Index 4 reads records[3], whose address byte was changed to 05; ApplyExpanderBMS returns
        // the caption through its out parameter.
        QVERIFY(ApplyExpanderBMS(r, 4, s, kNow, status));
        QCOMPARE(status, QStringLiteral("BMS 5 (87,5 %)"));
        QString local;
        TBMSData untouched = EightCells();
        // Index 0 still returns true, but it leaves the reading exactly as it was and sets no
        // status, so the local data passes through untouched.
        QVERIFY(ApplyExpanderBMS(untouched, 0, s, kNow, local));
        QVERIFY(local.isEmpty());
        QCOMPARE(untouched, EightCells());
    }

    void invalidReadingShowsNoValues()
    {
        TBMSData r = EightCells();
        r.IsValid = false;
        // A grid voltage set on an invalid reading must still show "--": validity gates every
        // field.
        r.GridVoltageL1 = 230;
        const TDataTabView v = BuildDataTabView(r, 0, {}, kNow, 1);
        QVERIFY(!v.valid);
        for (const TCellView &c : v.bms.cells) QVERIFY(!c.visible);
        QCOMPARE(v.bms.caption, QStringLiteral("BMS 1 (-- %)"));
        QCOMPARE(v.bms.cellRange, QStringLiteral("--"));
        QCOMPARE(v.bms.soc, 0);
        QCOMPARE(v.inverter.gridVoltage[0], QStringLiteral("--"));
        QCOMPARE(v.inverter.outputPower, QStringLiteral("--"));
        QCOMPARE(v.inverter.heatSink, QStringLiteral("--"));
        QCOMPARE(v.inverter.nrgTemperature[2], QStringLiteral("T3: --"));
        QVERIFY(!v.inverter.gridPresent);
        QCOMPARE(v.signal.text, QStringLiteral("--%"));
        // Index 2 with an empty source cannot find a frame for module 3 and reports no data.
        QCOMPARE(BuildDataTabView(r, 2, {}, kNow, 1).bms.caption, QStringLiteral("BMS 3: brak danych"));
    }

    void inverterTexts()
    {
        TBMSData r;
        r.IsValid = true;
        r.SSValue = 12;
        r.SSVValue = 340;
        r.GridVoltageL1 = 230.5f;
        r.OutputVoltage = 229.96f;
        r.OutputLoad = 37;
        r.OutputPowerTotal = 2450;
        r.OutputPowerL1 = -15;
        r.InputCurrentS1 = 8.25f;
        r.InputVoltageS2 = 310.04f;
        r.PVPowerTotal = 4100;
        r.PVPowerS1 = 2600;
        r.PVPowerS2 = 1500;
        r.BatteryVoltage = 52.3f;
        r.BatteryCurrent = -4.5f;
        r.GenPower = -3;
        r.NRG_Total_IN = 4100;
        r.NRG_Total_OUT = 2450;
        r.NRGTemp1 = 45.25f;
        r.FirmwareVerText = QStringLiteral("7.300");
        const TInverterView v = BuildInverterView(r, 1);
        QCOMPARE(v.ss, QStringLiteral("SS: 12"));
        QCOMPARE(v.ssv, QStringLiteral("SSV: 340"));
        QCOMPARE(v.ssvValue, 340);
        QCOMPARE(v.gridVoltage[0], QStringLiteral("230,5 V"));
        QCOMPARE(v.gridVoltage[1], QStringLiteral("0,0 V"));
        QVERIFY(v.gridPresent);
        // Voltages get one decimal, so 229.96 rounds up to 230,0.
        QCOMPARE(v.outputVoltage, QStringLiteral("230,0 V"));
        QCOMPARE(v.outputLoad, QStringLiteral("37 %"));
        QCOMPARE(v.outputPower, QStringLiteral("2450 W"));
        QCOMPARE(v.outputPowerL[0], QStringLiteral("-15 W"));
        QCOMPARE(v.inputCurrent[0], QStringLiteral("8,2 A"));  // halves go to even
        QCOMPARE(v.inputVoltage[1], QStringLiteral("310,0 V"));
        QCOMPARE(v.pvPower, (std::array<QString, 3>{"4100 W", "2600 W", "1500 W"}));
        QCOMPARE(v.batteryVoltage, QStringLiteral("52,3V  -4,5A"));
        // The battery-to-BMS power is battery voltage times battery current, rounded to whole
        // watts.
        QCOMPARE(v.invToBMSPower, QStringLiteral("-235W"));  // 52,3 x -4,5 = -235,35
        QCOMPARE(v.genPower, QStringLiteral("-3 W"));
        QCOMPARE(v.totalIn, QStringLiteral("4100 W"));
        QCOMPARE(v.totalOut, QStringLiteral("2450 W"));
        QCOMPARE(v.nrgTemperature[0], QStringLiteral("T1: 45,2C"));
        // Unset values show as zero rather than "--" once the reading is valid.
        QCOMPARE(v.nrgTemperature[3], QStringLiteral("T4: 0,0C"));
        QCOMPARE(v.firmware, QStringLiteral("7.300"));
        r.OutputLoad = -1;
        // A negative load is shown as unknown.
        QCOMPARE(BuildInverterView(r, 1).outputLoad, QStringLiteral("-- %"));
    }

    void gridVoltageColours_data()
    {
        QTest::addColumn<float>("volts");
        QTest::addColumn<quint32>("colour");
        // The bounds are 250 and 253: below 250 is normal, 250 up to but not including 253 is
        // high, and 253 or more is too high.
        QTest::newRow("249,9") << 249.9f << GridNormalColour;
        QTest::newRow("250") << 250.0f << GridHighColour;
        QTest::newRow("252,9") << 252.9f << GridHighColour;
        QTest::newRow("253") << 253.0f << GridTooHighColour;
    }
    void gridVoltageColours()
    {
        QFETCH(float, volts);
        QFETCH(quint32, colour);
        QCOMPARE(GridVoltageColour(volts), colour);
    }

    void gridOpacityByPhases()
    {
        TBMSData r;
        r.IsValid = true;
        r.GridVoltageL1 = 231;
        const TInverterView present = BuildInverterView(r, 1);
        QVERIFY(present.gridPresent);
        QCOMPARE(present.gridImageOpacity, 1.0);
        QCOMPARE(present.gridLabelOpacity, 1.0);
        // With three phases the grid counts as present only if L2 and L3 also have voltage;
        // otherwise the image and label are dimmed to different opacities.
        const TInverterView absent = BuildInverterView(r, 3);  // L2 and L3 have no voltage
        QVERIFY(!absent.gridPresent);
        QCOMPARE(absent.gridImageOpacity, 0.25);
        QCOMPARE(absent.gridLabelOpacity, 0.45);
    }

    void heatSink_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("fox");
        QTest::addColumn<QString>("text");
        // Without FoxESS data, a value below 120 is read as whole degrees and shown with "`C"; 120
        // or more is read as tenths.
        QTest::newRow("119 whole degrees") << 119.0f << false << QStringLiteral("119 `C");
        QTest::newRow("350 tenths") << 350.0f << false << QStringLiteral("35,0 C");
        QTest::newRow("120 tenths") << 120.0f << false << QStringLiteral("12,0 C");
        // FoxESS values are shown as they are, with one decimal.
        QTest::newRow("FoxESS") << 41.5f << true << QStringLiteral("41,5 C");
    }
    void heatSink()
    {
        QFETCH(float, value);
        QFETCH(bool, fox);
        QFETCH(QString, text);
        TBMSData r;
        r.HeatSink = value;
        r.FoxDataValid = fox;
        QCOMPARE(HeatSinkText(r), text);
    }

    void signal_data()
    {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("icon");
        // An RSSI of 90 or more gives 0 %; each 15 lower adds 25 %, capped at 100 %, so 25 and 0
        // both give 100. The icon follows in steps and stops at 3.
        QTest::newRow("95") << 95 << 0 << 0;
        QTest::newRow("90") << 90 << 0 << 0;
        QTest::newRow("75") << 75 << 25 << 1;
        QTest::newRow("60") << 60 << 50 << 2;
        QTest::newRow("45") << 45 << 75 << 3;
        QTest::newRow("25") << 25 << 100 << 3;
        QTest::newRow("0") << 0 << 100 << 3;
    }
    void signal()
    {
        QFETCH(int, rssi);
        QFETCH(int, percent);
        QFETCH(int, icon);
        const TSignalView s = SignalStrength(rssi);
        QCOMPARE(s.percent, percent);
        QCOMPARE(s.icon, icon);
        QCOMPARE(s.text, QString::number(percent) + "%");
    }

    void relays_data()
    {
        QTest::addColumn<quint16>("outState");
        QTest::addColumn<int>("relay");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<quint32>("fill");
        QTest::newRow("relay 1 on") << quint16(0x0001) << 1 << false << RelayOnFill;
        // The inverted flag flips the fill in both directions.
        QTest::newRow("relay 1 on, inverted") << quint16(0x0001) << 1 << true << RelayOffFill;
        QTest::newRow("relay 1 off, inverted") << quint16(0x0000) << 1 << true << RelayOnFill;
        // Relay n is bit n - 1 of outState: relay 11 is 0x0400, while 0x0200 is relay 10 and
        // leaves relay 11 off.
        QTest::newRow("relay 11 on") << quint16(0x0400) << 11 << false << RelayOnFill;
        QTest::newRow("relay 11 off") << quint16(0x0200) << 11 << false << RelayOffFill;
    }
    void relays()
    {
        QFETCH(quint16, outState);
        QFETCH(int, relay);
        QFETCH(bool, inverted);
        QFETCH(quint32, fill);
        QCOMPARE(RelayFill(outState, relay, inverted), fill);
    }

    void relayLabelsAndActiveBalance()
    {
        // The label colour reads the same bit layout: 0x0004 is bit 2, so relay 3 switches and
        // relay 2 does not.
        QCOMPARE(RelayLabelColour(0x0004, 3), RelaySwitchColour);
        QCOMPARE(RelayLabelColour(0x0004, 2), RelayNoSwitchColour);
        QVERIFY(RelayInvertedInByte(0x0001, 1));
        QVERIFY(!RelayInvertedInByte(0x0001, 2));
        // Active balance uses bit 11 (0x0800) alone; 0x07FF sets every lower bit and still counts
        // as off.
        QVERIFY(ActiveBalanceInvertedInByte(0x0800));
        QVERIFY(!ActiveBalanceInvertedInByte(0x0400));
        QCOMPARE(ActiveBalanceFill(0x0800), RelayOnFill);
        QCOMPARE(ActiveBalanceFill(0x07FF), RelayOffFill);
        // Zero is refused and 7300 allowed.
        QVERIFY(!NRGSaveAllowed(0));
        QVERIFY(NRGSaveAllowed(7300));
    }

    void nrgTotals()
    {
        TBMSData r;
        r.NRG_Total_IN = 3200;
        r.NRG_Total_OUT = 1100;
        r.NRG_Exced = 1500;
        QCOMPARE(BuildNRGTotals(r).excess, QStringLiteral("1500 W"));
        r.NRGDataFrom = 3;
        // NRGDataFrom 3 changes only the unit of the excess; the totals keep "W".
        QCOMPARE(BuildNRGTotals(r).excess, QStringLiteral("1500 VTR"));
        QCOMPARE(BuildNRGTotals(r).totalIn, QStringLiteral("3200 W"));
        QCOMPARE(BuildNRGTotals(r).totalOut, QStringLiteral("1100 W"));
    }

    void rdnGauges_data()
    {
        QTest::addColumn<double>("soc");
        QTest::addColumn<bool>("hasBMS");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<bool>("hasNRG");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("socText");
        QTest::addColumn<double>("socAngle");
        QTest::addColumn<QString>("tempText");
        QTest::addColumn<double>("tempAngle");
        // Temperatures: T1 40, T2 45, T3 70.
        QTest::newRow("T1, target 60") << 55.5 << true << 1 << true << "60" << "55,5%" << 149.85 << "40,0 C" << 180.0;
        // A target typed with a decimal comma is parsed, giving 45 / 60 * 270 = 202.5.
        QTest::newRow("T2, target typed 60,0") << 100.0 << true << 2 << true << "60,0" << "100,0%" << 270.0 << "45,0 C" << 202.5;
        QTest::newRow("T3 above target") << 0.0 << true << 3 << true << "60" << "0,0%" << 0.0 << "70,0 C" << 270.0;
        // A target that does not parse acts as 100, so 40 gives 108; a target of 0 gives angle 0
        // instead of dividing by zero.
        QTest::newRow("target not a number") << 50.0 << true << 1 << true << "abc" << "50,0%" << 135.0 << "40,0 C" << 108.0;
        QTest::newRow("target 0") << 50.0 << true << 1 << true << "0" << "50,0%" << 135.0 << "40,0 C" << 0.0;
        // Without NRG data the temperature blanks, and SOC above 100 blanks its own gauge.
        QTest::newRow("SOC out of range") << 100.5 << true << 1 << false << "60" << "--%" << 0.0 << "--.- C" << 0.0;
        // Without a BMS block only the SOC gauge blanks; the temperature still comes from NRG.
        QTest::newRow("no BMS block") << 50.0 << false << 1 << true << "60" << "--%" << 0.0 << "40,0 C" << 180.0;
    }
    void rdnGauges()
    {
        QFETCH(double, soc);
        QFETCH(bool, hasBMS);
        QFETCH(int, sensor);
        QFETCH(bool, hasNRG);
        QFETCH(QString, target);
        QFETCH(QString, socText);
        QFETCH(double, socAngle);
        QFETCH(QString, tempText);
        QFETCH(double, tempAngle);
        TBMSData r;
        r.IsValid = true;
        r.SOC = soc;
        r.HasBMSData = hasBMS;
        r.HasNRGData = hasNRG;
        r.NRGTemp1 = 40;
        r.NRGTemp2 = 45;
        r.NRGTemp3 = 70;
        // The reading is passed by pointer, so a null pointer is allowed and tested below.
        const TRDNGaugeView g = BuildRDNGaugeView(&r, sensor, target);
        QCOMPARE(g.socText, socText);
        // Angles come from floating-point arithmetic, so they are compared within a tolerance
        // rather than exactly.
        QVERIFY(qAbs(g.socAngle - socAngle) < 1e-9);
        QCOMPARE(g.temperatureText, tempText);
        QVERIFY(qAbs(g.temperatureAngle - tempAngle) < 1e-9);
    }

    void rdnGaugesWithoutReading()
    {
        TBMSData invalid;
        invalid.SOC = 50;
        invalid.HasBMSData = true;
        // A null pointer and an invalid reading go through the same checks and must both give
        // blank gauges.
        for (const TBMSData *r : std::initializer_list<const TBMSData *>{nullptr, &invalid}) {
            const TRDNGaugeView g = BuildRDNGaugeView(r, 1, QStringLiteral("60"));
            QCOMPARE(g.socText, QStringLiteral("--%"));
            QCOMPARE(g.socAngle, 0.0);
            QCOMPARE(g.temperatureText, QStringLiteral("--.- C"));
            QCOMPARE(g.temperatureAngle, 0.0);
        }
    }
};

// Builds a main that runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestDataTabRules)
#include "tst_DataTabRules.moc"
