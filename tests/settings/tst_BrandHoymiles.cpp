// ctest-labels: unit
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterProtocols.h"

#include "BrandTestBlocks.h"

#include <QTest>

using namespace vantorel;
using vantorel::test::Block;

namespace {

// BMS charge voltage x10, discharge voltage x10, charge current /100 A, discharge current /100 A
const QVector<int> LimitWords{5760, 4600, 12000, 15000};
// EMS mode, w1, w2, buy SOC %, buy power x10 %, w5, w6, max charge power x10 %, w8, w9, w10
const QVector<int> EmsWords{4, 0, 0, 80, 500, 0, 0, 990, 0, 0, 0};

// Puts any number of blocks, none included, between the HOYM header and the T_0000 tail.
QString HoymText(const QString &blocks)
{
    return "000_.45.6_HOYM_1_" + blocks + "T_0000";
}

// The leading blank in the login is trimmed on read: the state stores "user". No address or port
// is set, since the blocks carry none.
TBrandReadContext Context()
{
    TBrandReadContext ctx;
    ctx.protocolIndex = 14;
    ctx.optionsLogin = " user";
    return ctx;
}

TBrandTabValues AsRead()
{
    TBrandTabValues v;
    v.protocolIndex = 14;
    v.optionsLogin = "user";
    v.invAddrText = "99";  // no address or port travels with this block
    v.portIndex = 0;
    v.modeCode = 4;
    v.priorityText = "80";
    v.utilityCurrentText = "50";
    v.chargingCurrentText = "99";
    return v;
}

// Reads only the _HY1 settings block. That is enough for readiness, because the _HB1 limits never
// decide it.
TBrandState ReadState()
{
    TBrandState s;
    ReadHoymOptions(HoymText(Block("_HY1", EmsWords)), Context(), s);
    return s;
}

}  // namespace

class TestBrandHoymiles : public QObject {
    Q_OBJECT
private slots:
    // Every other brand's ready flag is set first, so the test proves that a Hoymiles read clears
    // them all.
    void readFillsTheTab()
    {
        TBrandState s;
        s.FJsdReady = s.FFelicityReady = s.FNeoReady = s.FFoxConfigReady = s.FDeyeHvReady =
            s.FSrneReady = true;
        const TBrandView view =
            ReadHoymOptions(HoymText(Block("_HB1", LimitWords) + Block("_HY1", EmsWords)), Context(), s);
        QVERIFY(s.FHoymConfigReady);
        QCOMPARE(s.FHoymLogin, QString("user"));
        QVERIFY(!s.FJsdReady && !s.FFelicityReady && !s.FNeoReady && !s.FFoxConfigReady
                && !s.FDeyeHvReady && !s.FSrneReady);

        // Limit voltages are tenths: 5760 gives 576,0 and 4600 gives 460,0. Currents are
        // hundredths: 12000 gives 120,00 and 15000 gives 150,00. Each current list holds "--" and
        // the read value.
        QCOMPARE(*view.chargeVoltage, QString("576,0"));
        QCOMPARE(*view.cutOff, QString("460,0"));
        QCOMPARE(view.lowReturn->Texts(), QStringList({"--", "120,00"}));
        QCOMPARE(view.lowReturn->index, 1);
        QCOMPARE(view.fullReturn->SelectedText(), QString("150,00"));

        QCOMPARE(view.mode->Texts(), QStringList({"Self use", "Off grid", "Buy", "Sell"}));
        // The mode is selected by item code, matching word 0 = 4.
        QCOMPARE(view.mode->SelectedItemCode(), 4);
        // 91 items cover buy SOC 10..100.
        QCOMPARE(view.priority->items.size(), 91);
        QCOMPARE(view.priority->SelectedText(), QString("80"));
        // A change of the protocol offers the same buy target SOC list as the read.
        QCOMPARE(view.priority->Texts(), ReadTextModeLists(u"HOYM", 14)->priority.Texts());
        // Words 990 and 500 are tenths of a percent, shown as "99" and "50". Only these picks are
        // set; no charging current list is built.
        QCOMPARE(*view.chargingCurrentPick, QString("99"));
        QCOMPARE(*view.utilityCurrentPick, QString("50"));
        QVERIFY(!view.chargingCurrent);
    }

    // Hex digits of _HB1 may be lower case; only the marker is restored to upper case. Word 0
    // below word 1, a zero word 1, a 0xFFFF current, a block not closed by an underscore, or no
    // block at all gives "--". Equal voltages pass, and a current word of 1 reads as 0,01.
    void limits_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("low");
        QTest::newRow("lower case accepted") << Block("_HB1", LimitWords).toLower().replace("_hb1", "_HB1")
                                             << "576,0" << "120,00";
        QTest::newRow("word 0 below word 1") << Block("_HB1", {4600, 5760, 12000, 15000}) << "--" << "--";
        QTest::newRow("equal voltages") << Block("_HB1", {4600, 4600, 1, 0}) << "460,0" << "0,01";
        QTest::newRow("word 1 zero") << Block("_HB1", {5760, 0, 12000, 15000}) << "--" << "--";
        QTest::newRow("FFFF") << Block("_HB1", {5760, 4600, 0xFFFF, 15000}) << "--" << "--";
        QTest::newRow("no closing underscore") << Block("_HB1", LimitWords, "X") << "--" << "--";
        QTest::newRow("missing") << QString() << "--" << "--";
    }
    void limits()
    {
        QFETCH(QString, block);
        QFETCH(QString, charge);
        QFETCH(QString, low);
        TBrandState s;
        const TBrandView view = ReadHoymOptions(HoymText(block + Block("_HY1", EmsWords)), Context(), s);
        QCOMPARE(*view.chargeVoltage, charge);
        QCOMPARE(view.lowReturn->SelectedText(), low);
        // Adding the comparison to 0 turns it into an int. The discharge list selects index 1 when
        // the limits read, and index 0 (the "--" item) otherwise.
        QCOMPARE(view.fullReturn->index, 0 + (low != "--"));
        QCOMPARE(*view.cutOff == "--", charge == "--");
        QVERIFY(s.FHoymConfigReady);  // the limits never decide readiness
    }

    // Mode may reach 255 even without a listed item, but 256 fails. Buy SOC 101, buy power 1001
    // and word 10 = 101 also fail, while word 6 accepts 1000.
    void settings_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ready");
        QTest::newRow("mode 255 without an item") << 0 << 255 << true;
        QTest::newRow("mode 256") << 0 << 256 << false;
        QTest::newRow("buy SOC 100") << 3 << 100 << true;
        QTest::newRow("buy SOC 101") << 3 << 101 << false;
        QTest::newRow("buy power 1001") << 4 << 1001 << false;
        QTest::newRow("word 6 1000") << 6 << 1000 << true;
        QTest::newRow("word 10 101") << 10 << 101 << false;
    }
    // Without an _HB1 block the charge voltage shows "--" whether or not the settings pass.
    void settings()
    {
        QFETCH(int, word);
        QFETCH(int, value);
        QFETCH(bool, ready);
        QVector<int> w = EmsWords;
        w[word] = value;
        TBrandState s;
        const TBrandView view = ReadHoymOptions(HoymText(Block("_HY1", w)), Context(), s);
        QCOMPARE(s.FHoymConfigReady, ready);
        QCOMPARE(view.mode.has_value(), ready);
        QCOMPARE(*view.chargeVoltage, QString("--"));
    }

    // Unlike _HB1, the _HY1 block rejects lower-case hex digits; 03DE is word 7, which is 990.
    // "cut short" drops the header and the block's last two characters. "missing" carries only the
    // limits block.
    void settingsMalformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lower-case digit") << HoymText(Block("_HY1", EmsWords).replace("03DE", "03dE"));
        QTest::newRow("no closing underscore") << HoymText(Block("_HY1", EmsWords, "T"));
        QTest::newRow("cut short") << Block("_HY1", EmsWords).chopped(2);
        QTest::newRow("missing") << HoymText(Block("_HB1", LimitWords));
    }
    // Starts ready. Each malformed text clears the flag and leaves mode, priority and the charging
    // pick unset.
    void settingsMalformed()
    {
        QFETCH(QString, text);
        TBrandState s;
        s.FHoymConfigReady = true;
        const TBrandView view = ReadHoymOptions(text, Context(), s);
        QVERIFY(!s.FHoymConfigReady);
        QVERIFY(!view.mode && !view.priority && !view.chargingCurrentPick);
    }

    // Mode 7 has no item, so the index is -1. SOC 5 is appended, which makes 92 items. Word 995
    // reads as "99,5".
    void readShowsUnlistedValues()
    {
        QVector<int> w = EmsWords;
        w[0] = 7;    // no such mode
        w[3] = 5;    // below the 10..100 list
        w[7] = 995;  // 99.5 %
        TBrandState s;
        const TBrandView view = ReadHoymOptions(HoymText(Block("_HY1", w)), Context(), s);
        QCOMPARE(view.mode->index, -1);
        QCOMPARE(view.priority->items.size(), 92);
        QCOMPARE(view.priority->SelectedText(), QString("5"));
        QCOMPARE(*view.chargingCurrentPick, QString("99,5"));
    }

    // Worked words: 0x0050 = 80 %, 0x01F4 = 500 (50 % in tenths) and 0x03DE = 990 (99 %). No
    // address or port words follow.
    void buildAsRead()
    {
        // mode code, buy SOC, buy power x10, max charge power x10
        QCOMPARE(BuildHoymOptions(ReadState(), AsRead()), QString("_HY2" "0004" "0050" "01F4" "03DE" "_"));
    }

    // Charge power must lie from 10 to 100 % and may have a tenth. Buy power starts at 0 and may
    // be typed with a point. The logins are compared after trimming blanks, so " user  " still
    // matches.
    void build_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("charge power 9.9 %") << "charging" << "9,9" << false;
        QTest::newRow("charge power 10 %") << "charging" << "10" << true;
        QTest::newRow("charge power 100 %") << "charging" << "100" << true;
        QTest::newRow("charge power 100.1 %") << "charging" << "100,1" << false;
        QTest::newRow("buy power 0 %") << "utility" << "0" << true;
        QTest::newRow("buy power typed with a point") << "utility" << "12.5" << true;
        QTest::newRow("buy power not a number") << "utility" << "--" << false;
        QTest::newRow("mode Off grid") << "mode" << "3" << true;
        QTest::newRow("mode code 1") << "mode" << "1" << false;
        QTest::newRow("no mode") << "mode" << "-1" << false;
        QTest::newRow("buy SOC 9") << "soc" << "9" << false;
        QTest::newRow("buy SOC 101") << "soc" << "101" << false;
        QTest::newRow("login with blanks") << "login" << " user  " << true;
        QTest::newRow("block read for another account") << "login" << "other" << false;
    }
    // Changes one field of the as-read values; modeCode picks the mode by code, not by list index.
    void build()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        TBrandTabValues v = AsRead();
        if (field == "charging") v.chargingCurrentText = value;
        else if (field == "utility") v.utilityCurrentText = value;
        else if (field == "mode") v.modeCode = value.toInt();
        else if (field == "soc") v.priorityText = value;
        else if (field == "login") v.optionsLogin = value;
        QCOMPARE(!BuildHoymOptions(ReadState(), v).isEmpty(), ok);
    }

    // A default state is not ready, so build returns an empty string even for valid tab values.
    void notReadyBuildsNothing()
    {
        QCOMPARE(BuildHoymOptions(TBrandState{}, AsRead()), QString());
    }
};

// Runs the tests without an application object; only plain functions are called.
QTEST_APPLESS_MAIN(TestBrandHoymiles)
#include "tst_BrandHoymiles.moc"
