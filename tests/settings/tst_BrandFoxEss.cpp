// ctest-labels: unit
#include "settings/BrandOptionBlocks.h"

#include "BrandTestBlocks.h"

#include <QTest>

using namespace vantorel;
using vantorel::test::Block;
using vantorel::test::WordAt;

namespace {

// flags, protocol, model, work mode, battery control, manual power W, SOC limit %, minutes,
// address, port
const QVector<int> BaseWords{7, 3, 2, 1, 1, 1000, 50, 30, 1, 1};

// more is inserted after the settings block and before the tail. Tests use it to add a second _FX1
// block or a _FXR snapshot block.
QString FoxText(const QVector<int> &words, const QString &more = QString())
{
    return "000_.45.6_FOXH_1_" + Block("_FX1", words) + more + "T_0000";
}

// Protocol 18 selects FoxESS. Address "1" and port 1 match words 8 and 9 of BaseWords.
TBrandReadContext Context()
{
    TBrandReadContext ctx;
    ctx.protocolIndex = 18;
    ctx.optionsLogin = "user";
    ctx.invAddrText = "1";
    ctx.portIndex = 1;
    return ctx;
}

// The Fox tab reuses generic fields: chargingCurrentText holds the manual power in W,
// utilityCurrentText the SOC limit in % and chargeVoltageText the duration in minutes. modeIndex 1
// and priorityIndex 1 mirror work-mode word 3 and control word 4.
TBrandTabValues AsRead()
{
    TBrandTabValues v;
    v.protocolIndex = 18;
    v.optionsLogin = "user";
    v.invAddrText = "1";
    v.portIndex = 1;
    v.inverterChecked = true;
    v.modeIndex = 1;
    v.priorityIndex = 1;
    v.chargingCurrentText = "1000";
    v.utilityCurrentText = "50";
    v.chargeVoltageText = "30";
    return v;
}

// Reads the given words; build tests pass altered words to see how the read state steers the
// build.
TBrandState ReadState(const QVector<int> &words = BaseWords)
{
    TBrandState s;
    ReadFoxOptions(FoxText(words), Context(), s);
    return s;
}

// A read block puts these four lines at the top of the memo. Model notes and snapshot lines follow
// them.
const QStringList IntroLines{
    "FoxESS AIO-H3 | protocol 3",
    "Manual control only. Auto returns control to the inverter.",
    "Charge stops at SOC >= limit; discharge at SOC <= limit.",
    "Native timeout: 30 s; manual duration: 1..60 min.",
};

}  // namespace

class TestBrandFoxEss : public QObject {
    Q_OBJECT
private slots:
    void readFillsTheTab()
    {
        TBrandState s;
        const TBrandView view = ReadFoxOptions(FoxText(BaseWords), Context(), s);
        QVERIFY(s.FFoxConfigReady);
        QCOMPARE(s.FFoxConfigLogin, QString("user"));
        QCOMPARE(view.mode->Texts(), QStringList({"Self Use", "Feed-in", "Backup"}));
        QCOMPARE(view.mode->index, 1);
        QCOMPARE(view.priority->Texts(), QStringList({"Auto", "Charge", "Discharge"}));
        QCOMPARE(view.priority->index, 1);
        // The power list ends at 10000 W, the most build accepts. The 91 SOC items match the
        // 10..100 range build accepts.
        QCOMPARE(view.chargingCurrent->items.size(), 100);
        QCOMPARE(view.chargingCurrent->items.last().text, QString("10000"));
        QCOMPARE(view.chargingCurrent->SelectedText(), QString("1000"));
        QCOMPARE(view.utilityCurrent->items.size(), 91);
        QCOMPARE(view.utilityCurrent->SelectedText(), QString("50"));
        QCOMPARE(*view.chargeVoltage, QString("30"));
        // Without a "_FXR" block the memo stops after the four intro lines.
        QCOMPARE(*view.memo, IntroLines);  // no "_FXR": no snapshot lines
    }

    // Flags 6 lack bit 0, which snapshotStale marks "settings readable", so the state stays
    // unready, though the view still shows the values. Model 0 and legacy model 1 each append
    // their own memo line. Work mode 3 has no item, so nothing is selected (-1). A 150 W power is
    // not in the list, so it is added and selected.
    void readVariants_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("modeSelected");
        QTest::addColumn<QString>("powerSelected");
        QTest::addColumn<QString>("lastMemoLine");
        QTest::newRow("settings not readable") << 0 << 6 << false << 1 << "1000" << IntroLines.last();
        QTest::newRow("model 0") << 2 << 0 << true << 1 << "1000" << "Unknown protocol/model: read-only.";
        QTest::newRow("legacy model") << 2 << 1 << true << 1 << "1000" << "Legacy AIO: work-mode selection unavailable.";
        QTest::newRow("work mode 3") << 3 << 3 << true << -1 << "1000" << IntroLines.last();
        QTest::newRow("power 150 W added") << 5 << 150 << true << 1 << "150" << IntroLines.last();
    }
    void readVariants()
    {
        QFETCH(int, word);
        QFETCH(int, value);
        QFETCH(bool, ready);
        QFETCH(int, modeSelected);
        QFETCH(QString, powerSelected);
        QFETCH(QString, lastMemoLine);
        QVector<int> w = BaseWords;
        w[word] = value;
        TBrandState s;
        const TBrandView view = ReadFoxOptions(FoxText(w), Context(), s);
        QCOMPARE(s.FFoxConfigReady, ready);
        QCOMPARE(view.mode->index, modeSelected);
        QCOMPARE(view.chargingCurrent->SelectedText(), powerSelected);
        QCOMPARE(view.memo->last(), lastMemoLine);
    }

    // A missing or doubled block yields the single firmware line as the whole memo. A block with
    // SOC limit 9, flags 8 or 61 minutes is rejected with an empty memo.
    void missingOrInvalidBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("memo");
        const QStringList firmware{"FoxESS: wymagane nowe firmware Vantorel i odczyt ustawien."};
        QVector<int> soc9 = BaseWords;
        soc9[6] = 9;
        QVector<int> flags8 = BaseWords;
        flags8[0] = 8;
        QVector<int> minutes61 = BaseWords;
        minutes61[7] = 61;
        QTest::newRow("no block") << QString("000_.45.6_FOXH_1_T_0000") << firmware;
        QTest::newRow("doubled block") << FoxText(BaseWords, Block("_FX1", BaseWords)) << firmware;
        QTest::newRow("SOC limit 9") << FoxText(soc9) << QStringList();
        QTest::newRow("flags 8") << FoxText(flags8) << QStringList();
        QTest::newRow("61 minutes") << FoxText(minutes61) << QStringList();
    }
    // Starts from a ready state. In every row the read clears the flag and leaves mode, priority,
    // power and minutes unset.
    void missingOrInvalidBlock()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, memo);
        TBrandState s = ReadState();
        const TBrandView view = ReadFoxOptions(text, Context(), s);
        QVERIFY(!s.FFoxConfigReady);
        QCOMPARE(*view.memo, memo);
        QVERIFY(!view.mode && !view.priority && !view.chargingCurrent && !view.chargeVoltage);
    }

    void snapshotMemo()
    {
        // Negative values arrive as 16-bit two's complement: 0xFFF6 = -10, 0xFF38 = -200, 0xFFEC =
        // -20 tenths, 0xFF9C = -100 tenths and 0xFA24 = -1500. The power line sums three phases:
        // inverter 1000 + 1100 + 900 = 3000, meter -200 + 100 + 50 = -50, load 500 + 600 + 700 =
        // 1800, EPS 0 + 0 - 10 = -10.
        QVector<int> x(76, 0);
        x[12] = 1000; x[13] = 1100; x[14] = 900;    // inverter power per phase
        x[22] = 0; x[23] = 0; x[24] = 0xFFF6;       // EPS: -10 W
        x[26] = 0xFF38; x[27] = 100; x[28] = 50;    // meter: -200 + 100 + 50
        x[29] = 500; x[30] = 600; x[31] = 700;      // load
        x[32] = 452;                                // inverter 45.2 C
        x[33] = 0xFFEC;                             // internal -2.0 C
        x[34] = 5123;                               // 512.3 V
        x[35] = 0xFF9C;                             // -10.0 A
        x[36] = 0xFA24;                             // -1500 W
        x[37] = 251;                                // battery 25.1 C
        x[38] = 87;                                 // SOC
        x[41] = 3; x[42] = 1; x[43] = 2;            // states
        x[45] = 0x0010; x[48] = 0xABCD; x[51] = 0x8000;  // faults 2, 5 and 8
        x[52] = 0; x[53] = 12345; x[54] = 56;       // PV: 1234.5 / 5.6 kWh
        x[55] = 1; x[56] = 0; x[57] = 0;            // battery charge: 65536 tenths
        QVector<int> w = BaseWords;
        w[2] = 1;  // legacy model
        TBrandState s;
        // Flags 7 mark the snapshot and counters as present. The _FXR block follows an underscore
        // after the settings block.
        const TBrandView view = ReadFoxOptions(FoxText(w, "_" + Block("_FXR", x)), Context(), s);
        // Each of the eight energy counters takes three words from index 52: the high and low word
        // of the total, then today, all in tenths of a kWh. So 0 and 12345 give 1234,5, and 1 and
        // 0 give 65536 tenths, shown as 6553,6. Eight counters of three words end at index 75,
        // which makes the 76 words.
        const QString expected =
            "FoxESS AIO-H3 | protocol 3\n"
            "Manual control only. Auto returns control to the inverter.\n"
            "Charge stops at SOC >= limit; discharge at SOC <= limit.\n"
            "Native timeout: 30 s; manual duration: 1..60 min.\n"
            "Legacy AIO: work-mode selection unavailable.\n"
            "Snapshot from last successful inverter read:\n"
            "State: 3; BMS: 1; meter: 2\n"
            "Battery: 512,3 V; -10,0 A; -1500 W; SOC 87%\n"
            "Temperatures: inverter 45,2; internal -2,0; battery 25,1 C\n"
            "Power: inverter 3000; meter -50; load 1800; EPS -10 W\n"
            "Fault 1: 0x0000\n"
            "Fault 2: 0x0010\n"
            "Fault 3: 0x0000\n"
            "Fault 4: 0x0000\n"
            "Fault 5: 0xABCD\n"
            "Fault 6: 0x0000\n"
            "Fault 7: 0x0000\n"
            "Fault 8: 0x8000\n"
            "Energy snapshot [kWh], total / today:\n"
            "PV: 1234,5 / 5,6\n"
            "Battery charge: 6553,6 / 0,0\n"
            "Battery discharge: 0,0 / 0,0\n"
            "Feed-in: 0,0 / 0,0\n"
            "Consumption: 0,0 / 0,0\n"
            "Output: 0,0 / 0,0\n"
            "Input: 0,0 / 0,0\n"
            "Load: 0,0 / 0,0";
        QCOMPARE(view.memo->join('\n'), expected);
    }

    // With flags 1 the settings read, but the live and counter flags are missing. Even with a _FXR
    // block present, the memo gets the two unavailability lines instead of values.
    void snapshotStale()
    {
        QVector<int> w = BaseWords;
        w[0] = 1;  // settings readable, no live snapshot, no counters
        TBrandState s;
        const TBrandView view = ReadFoxOptions(FoxText(w, Block("_FXR", QVector<int>(76, 0))), Context(), s);
        QCOMPARE(*view.memo, IntroLines + QStringList({"Live measurements unavailable/stale.",
                                                      "Energy counters unavailable."}));
    }

    // Worked words: 0x03E8 = 1000 W, 0x0032 = 50 % and 0x001E = 30 minutes. Address and port close
    // the block.
    void buildAsRead()
    {
        // mode, control, power, SOC limit, minutes, address, port
        QCOMPARE(BuildFoxOptions(ReadState(), AsRead()),
                 QString("_FX2" "0001" "0001" "03E8" "0032" "001E" "0001" "0001" "_"));
    }

    // modeWord is the first word of the _FX2 block, and an empty value means build must refuse.
    // FFFF stands where the mode cannot be chosen: a legacy model or an unknown work mode. Auto
    // accepts 0 W but Charge does not; power goes up to 10000 W, SOC from 10 to 100, minutes from
    // 1 to 60.
    void build_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("wordValue");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("modeWord");  // empty: refused
        QTest::newRow("legacy model: mode FFFF") << 2 << 1 << "" << "" << "FFFF";
        QTest::newRow("unknown work mode: mode FFFF") << 3 << 7 << "" << "" << "FFFF";
        QTest::newRow("model 0 refused") << 2 << 0 << "" << "" << "";
        QTest::newRow("Auto with power 0") << -1 << 0 << "auto0" << "" << "0001";
        QTest::newRow("Charge with power 0") << -1 << 0 << "charging" << "0" << "";
        QTest::newRow("power 10000 W") << -1 << 0 << "charging" << "10000" << "0001";
        QTest::newRow("power 10001 W") << -1 << 0 << "charging" << "10001" << "";
        QTest::newRow("SOC 9") << -1 << 0 << "utility" << "9" << "";
        QTest::newRow("SOC 100") << -1 << 0 << "utility" << "100" << "0001";
        QTest::newRow("0 minutes") << -1 << 0 << "minutes" << "0" << "";
        QTest::newRow("61 minutes") << -1 << 0 << "minutes" << "61" << "";
        QTest::newRow("no mode selected") << -1 << 0 << "mode" << "-1" << "";
        QTest::newRow("control 3") << -1 << 0 << "priority" << "3" << "";
        QTest::newRow("address changed") << -1 << 0 << "addr" << "2" << "";
        QTest::newRow("port changed") << -1 << 0 << "port" << "0" << "";
        QTest::newRow("other login") << -1 << 0 << "login" << "other" << "";
        QTest::newRow("settings not readable") << 0 << 6 << "" << "" << "";
    }
    // word -1 keeps BaseWords. "auto0" sets both the Auto control and 0 W, since Auto is the case
    // where zero power is allowed.
    void build()
    {
        QFETCH(int, word);
        QFETCH(int, wordValue);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, modeWord);
        QVector<int> w = BaseWords;
        if (word >= 0) w[word] = wordValue;
        TBrandTabValues v = AsRead();
        if (field == "auto0") { v.priorityIndex = 0; v.chargingCurrentText = "0"; }
        else if (field == "charging") v.chargingCurrentText = value;
        else if (field == "utility") v.utilityCurrentText = value;
        else if (field == "minutes") v.chargeVoltageText = value;
        else if (field == "mode") v.modeIndex = value.toInt();
        else if (field == "priority") v.priorityIndex = value.toInt();
        else if (field == "addr") v.invAddrText = value;
        else if (field == "port") v.portIndex = value.toInt();
        else if (field == "login") v.optionsLogin = value;
        const QString block = BuildFoxOptions(ReadState(w), v);
        if (modeWord.isEmpty()) QCOMPARE(block, QString());
        else QCOMPARE(WordAt(block, "_FX2", 0), modeWord);
    }

    // With the inverter link off, the mode word becomes FFFF, and control and power become 0. The
    // SOC limit, minutes, address and port are written as read.
    void inverterOffWritesAuto()
    {
        TBrandTabValues v = AsRead();
        v.inverterChecked = false;
        v.chargingCurrentText = "0";
        // ComboMode is disabled without the inverter link, battery control goes to Auto.
        QCOMPARE(BuildFoxOptions(ReadState(), v),
                 QString("_FX2" "FFFF" "0000" "0000" "0032" "001E" "0001" "0001" "_"));
    }

    // Model 0 still reads as ready, but the mode is disabled and no block is required. The save
    // falls back to the empty marker _FX0_ for protocol 18.
    void modelZeroWritesTheEmptyMarker()
    {
        QVector<int> w = BaseWords;
        w[2] = 0;
        const TBrandState s = ReadState(w);
        QVERIFY(s.FFoxConfigReady);
        QVERIFY(!FoxModeEnabled(s, true));
        QVERIFY(!BrandBlockRequired(s, AsRead()));
        QCOMPARE(BrandEmptyMarker(18), QString("_FX0_"));
    }
};

QTEST_APPLESS_MAIN(TestBrandFoxEss)
#include "tst_BrandFoxEss.moc"
