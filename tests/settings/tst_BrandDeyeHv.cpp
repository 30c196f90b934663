// ctest-labels: unit
#include "settings/BrandOptionBlocks.h"

#include "BrandTestBlocks.h"

#include <QTest>

using namespace vantorel;
using vantorel::test::Block;

namespace {

// w0, charge, float, cut-off, back-to-grid, back-to-battery, charging A, utility A, w8, w9,
// address, port
const QVector<int> BaseWords{0, 5760, 5400, 4000, 4200, 4800, 25, 11, 0, 0, 1, 1};

// Wraps one _DH1_ block built from the given words between the DEYE reader header and the T_0000
// tail. Every read test here feeds text of this shape to ReadDeyeHvOptions.
QString DeyeText(const QVector<int> &words)
{
    return "120_.45.6_DEYE_0_" + Block("_DH1_", words) + "T_0000";
}

// Protocol 5, address "1" and port 1 must agree with the block's address and port words, which are
// both 1 in BaseWords. The notReady rows show that any difference leaves the tab unread.
TBrandReadContext Context()
{
    TBrandReadContext ctx;
    ctx.protocolIndex = 5;
    ctx.optionsLogin = "user";
    ctx.invAddrText = "1";
    ctx.portIndex = 1;
    return ctx;
}

// Holds the tab values exactly as a read of BaseWords fills them. Voltages are tenths printed with
// a decimal comma (5760 gives "576,0") and currents are whole amperes, so a build from these
// values reproduces the read settings.
TBrandTabValues AsRead()
{
    TBrandTabValues v;
    v.protocolIndex = 5;
    v.invVoltageItem = 3;
    v.optionsLogin = "user";
    v.invAddrText = "1";
    v.portIndex = 1;
    v.inverterChecked = true;
    v.modeIndex = 0;
    v.priorityIndex = 1;
    v.chargingCurrentText = "25";
    v.utilityCurrentText = "11";
    v.chargeVoltageText = "576,0";
    v.floatVoltageText = "540,0";
    v.cutOffText = "400,0";
    v.lowReturnText = "420,0";
    v.fullReturnText = "480,0";
    return v;
}

// Returns the state after a successful read of BaseWords. The build and failure tests use it as
// their ready starting point.
TBrandState ReadState()
{
    TBrandState s;
    ReadDeyeHvOptions(DeyeText(BaseWords), Context(), s);
    return s;
}

}  // namespace

class TestBrandDeyeHv : public QObject {
    Q_OBJECT
private slots:
    void readFillsTheTab()
    {
        TBrandState s;
        const TBrandView view = ReadDeyeHvOptions(DeyeText(BaseWords), Context(), s);
        QVERIFY(s.FDeyeHvReady);
        QCOMPARE(s.FDeyeHvLogin, QString("user"));
        QCOMPARE(s.FDeyeHvConfig[1], quint16(5760));
        // Item 3 is the HV voltage item; the "voltage not HV" build row shows that any other item
        // is refused.
        QCOMPARE(view.invVoltageItem, std::optional<int>(3));
        QVERIFY(view.rebuildCurrentLists);
        QCOMPARE(*view.chargeVoltage, QString("576,0"));
        QCOMPARE(*view.floatVoltage, QString("540,0"));
        QCOMPARE(*view.cutOff, QString("400,0"));
        // The return list runs from 160,0 to 700,0 V in 0,1 V steps, which gives (7000 - 1600) + 1
        // = 5401 items. 420,0 V sits at index 4200 - 1600 = 2600.
        QCOMPARE(view.lowReturn->items.size(), 5401);
        QCOMPARE(view.lowReturn->items.first().text, QString("160,0"));
        QCOMPARE(view.lowReturn->items.last().text, QString("700,0"));
        QCOMPARE(view.lowReturn->index, 2600);
        QCOMPARE(view.fullReturn->SelectedText(), QString("480,0"));
        QCOMPARE(*view.chargingCurrentPick, QString("25"));
        QCOMPARE(*view.utilityCurrentPick, QString("11"));
    }

    // A back-to-grid word of 1595 (159,5 V) lies below the 160,0 V list start. The read appends it
    // as item 5402 and selects it instead of dropping it.
    void readAddsReturnBelowTheList()
    {
        QVector<int> w = BaseWords;
        w[4] = 1595;
        TBrandState s;
        const TBrandView view = ReadDeyeHvOptions(DeyeText(w), Context(), s);
        QCOMPARE(view.lowReturn->items.size(), 5402);
        QCOMPARE(view.lowReturn->SelectedText(), QString("159,5"));
    }

    // Each row breaks one condition the read needs: the same protocol, an equal numeric address,
    // an equal port, and exactly one _DH1_ block. A text holding only a _DHW1_ write-marker block
    // of ten words does not count as read data.
    void notReady_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("addr");
        QTest::addColumn<int>("port");
        QTest::newRow("other protocol") << DeyeText(BaseWords) << 7 << "1" << 1;
        QTest::newRow("address differs") << DeyeText(BaseWords) << 5 << "2" << 1;
        QTest::newRow("address not a number") << DeyeText(BaseWords) << 5 << "" << 1;
        QTest::newRow("port differs") << DeyeText(BaseWords) << 5 << "1" << 0;
        QTest::newRow("no block") << QString("120_.45.6_DEYE_0_") << 5 << "1" << 1;
        QTest::newRow("write marker only") << Block("_DHW1_", BaseWords.mid(0, 10)) << 5 << "1" << 1;
        QTest::newRow("doubled block") << DeyeText(BaseWords) + Block("_DH1_", BaseWords) << 5 << "1" << 1;
    }
    // The test starts from a ready state, so it proves that a failed read clears FDeyeHvReady
    // rather than just not setting it. It also checks that the failed read returns an empty view.
    void notReady()
    {
        QFETCH(QString, text);
        QFETCH(int, protocol);
        QFETCH(QString, addr);
        QFETCH(int, port);
        TBrandState s = ReadState();  // ready from an earlier read
        TBrandReadContext ctx = Context();
        ctx.protocolIndex = protocol;
        ctx.invAddrText = addr;
        ctx.portIndex = port;
        QVERIFY(ReadDeyeHvOptions(text, ctx, s).IsEmpty());
        QVERIFY(!s.FDeyeHvReady);
    }

    // The read context says address 3 while the block says 1, so the read leaves the state
    // unready. The tab still requires a block for this protocol, yet the build gives an empty
    // string and the save message asks for a read from new firmware.
    void addressMismatchStopsTheSaveForHv()
    {
        TBrandState s;
        TBrandReadContext ctx = Context();
        ctx.invAddrText = "3";
        ReadDeyeHvOptions(DeyeText(BaseWords), ctx, s);
        TBrandTabValues v = AsRead();
        v.invAddrText = "3";
        QVERIFY(BrandBlockRequired(s, v));
        QCOMPARE(BuildDeyeHvOptions(s, v), QString());
        QVERIFY(DeyeHvSaveMessage().pl.startsWith("Deye HV: odczytaj parametry z nowego firmware."));
    }

    // Build output is _DHW1_, then ten four-digit hex words, then a closing underscore. For
    // example, 576,0 V becomes 5760 = 0x1680, 25 A becomes 0x0019 and 11 A becomes 0x000B.
    void buildAsRead()
    {
        // 3, mode, priority, charging, utility, charge, float, cut-off, to grid, to battery
        QCOMPARE(BuildDeyeHvOptions(ReadState(), AsRead()),
                 QString("_DHW1_" "0003" "0000" "0001" "0019" "000B" "1680" "1518" "0FA0" "1068" "12C0" "_"));
    }

    // Rows probe the build limits. Back-to-grid must lie from cut-off up to below the charge
    // voltage, back-to-battery must not fall below cut-off, float starts at 160,0 V, charge ends
    // at 700,0 V, and charging current is at most 50 A. Utility current must be a positive whole
    // number, mode below 3, priority below 2, and the voltage item the HV one. Protocol, address,
    // port and login must equal the read.
    void build_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("back-to-grid equal to cut-off") << "low" << "400,0" << true;
        QTest::newRow("back-to-grid below cut-off") << "low" << "399,9" << false;
        QTest::newRow("back-to-grid equal to charge") << "low" << "576,0" << false;
        // "400" without a decimal part counts the same as "400,0".
        QTest::newRow("back-to-battery equal to cut-off") << "full" << "400" << true;
        QTest::newRow("back-to-battery below cut-off") << "full" << "399,9" << false;
        QTest::newRow("float 159.9 V") << "float" << "159,9" << false;
        QTest::newRow("charge 700.0 V") << "charge" << "700" << true;
        QTest::newRow("charge 700.1 V") << "charge" << "700,1" << false;
        QTest::newRow("charging 50 A") << "charging" << "50" << true;
        QTest::newRow("charging 51 A") << "charging" << "51" << false;
        QTest::newRow("utility 0 A") << "utility" << "0" << false;
        QTest::newRow("utility not a number") << "utility" << "1,5" << false;
        QTest::newRow("mode 3") << "mode" << "3" << false;
        QTest::newRow("priority 2") << "priority" << "2" << false;
        QTest::newRow("voltage not HV") << "voltage" << "2" << false;
        QTest::newRow("other protocol") << "protocol" << "7" << false;
        QTest::newRow("address changed") << "addr" << "5" << false;
        QTest::newRow("port changed") << "port" << "0" << false;
        QTest::newRow("other login") << "login" << "other" << false;
    }
    // Changes one field of the as-read values, then checks only whether a block comes out.
    void build()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        TBrandTabValues v = AsRead();
        if (field == "low") v.lowReturnText = value;
        else if (field == "full") v.fullReturnText = value;
        else if (field == "float") v.floatVoltageText = value;
        else if (field == "charge") v.chargeVoltageText = value;
        else if (field == "charging") v.chargingCurrentText = value;
        else if (field == "utility") v.utilityCurrentText = value;
        else if (field == "mode") v.modeIndex = value.toInt();
        else if (field == "priority") v.priorityIndex = value.toInt();
        else if (field == "voltage") v.invVoltageItem = value.toInt();
        else if (field == "protocol") v.protocolIndex = value.toInt();
        else if (field == "addr") v.invAddrText = value;
        else if (field == "port") v.portIndex = value.toInt();
        else if (field == "login") v.optionsLogin = value;
        QCOMPARE(!BuildDeyeHvOptions(ReadState(), v).isEmpty(), ok);
    }
};

// Runs the tests without creating an application object; they only call functions and compare the
// results.
QTEST_APPLESS_MAIN(TestBrandDeyeHv)
#include "tst_BrandDeyeHv.moc"
