// ctest-labels: unit
#include "settings/BrandOptionBlocks.h"

#include "BrandTestBlocks.h"

#include <QTest>

using namespace vantorel;
using vantorel::test::Block;
using vantorel::test::WordAt;

namespace {

// valid, work mode, charge x10, discharge x10, charge cut-off x10, battery cut-off x10,
// to grid x10, to battery x10, grid charge, address, port, w11, w12
const QVector<int> X3Words{1, 170, 500, 400, 5760, 4600, 4800, 5200, 161, 1, 1, 7, 8};
// X1: float x10 in word 6 and minimum SOC in word 7
const QVector<int> X1Words{1, 2, 150, 100, 5760, 4600, 5400, 20, 3, 1, 1, 0, 0};

// Wraps X3 words in an `_SN1` block. The X1 helper below uses `_SX1`, and notReady shows that each
// protocol accepts only its own marker.
QString X3Text(const QVector<int> &words)
{
    return "000_.45.6_SOLX_1_" + Block("_SN1", words) + "T_0000";
}

QString X1Text(const QVector<int> &words)
{
    return "000_.45.6_SLX1_1_" + Block("_SX1", words) + "T_0000";
}

// The protocol index chooses the layout: 20 reads X3 and 25 reads X1. The trailing blank in the
// login is trimmed, as readX3 shows.
TBrandReadContext Context(int protocol)
{
    TBrandReadContext ctx;
    ctx.protocolIndex = protocol;
    ctx.optionsLogin = "user ";
    ctx.invAddrText = "1";
    ctx.portIndex = 1;
    return ctx;
}

// Mirrors what ReadNeoOptions shows for X3Words. Mode 170 is not a named mode and is appended, the
// grid charge code 161 is "ON" at index 1, and 500 and 400 tenths are shown as "50,0" and "40,0".
TBrandTabValues X3AsRead()
{
    TBrandTabValues v;
    v.protocolIndex = 20;
    v.optionsLogin = "user";
    v.invAddrText = "1";
    v.portIndex = 1;
    v.inverterChecked = true;
    v.modeIndex = 5;  // the added "Unknown 0x00AA"
    v.priorityIndex = 1;
    v.chargingCurrentText = "50,0";
    v.utilityCurrentText = "40,0";
    return v;
}

// The X1 read shows mode 2 by index, grid charge 3 as "Period 1 + 2", and 150 and 100 tenths as
// "15,0" and "10,0".
TBrandTabValues X1AsRead()
{
    TBrandTabValues v = X3AsRead();
    v.protocolIndex = 25;
    v.modeIndex = 2;
    v.priorityIndex = 3;
    v.chargingCurrentText = "15,0";
    v.utilityCurrentText = "10,0";
    return v;
}

// Any protocol other than 25 reads the X3 text, so ReadState(20) gives an X3 read.
TBrandState ReadState(int protocol)
{
    TBrandState s;
    ReadNeoOptions(protocol == 25 ? X1Text(X1Words) : X3Text(X3Words), Context(protocol), s);
    return s;
}

}  // namespace

class TestBrandSolax : public QObject {
    Q_OBJECT
private slots:
    // Checks that an X3 read stores the raw words, protocol and trimmed login, and that the coded
    // lists keep each item's raw code.
    void readX3()
    {
        TBrandState s;
        const TBrandView view = ReadNeoOptions(X3Text(X3Words), Context(20), s);
        QVERIFY(s.FNeoReady);
        QCOMPARE(s.FNeoProtocol, 20);
        QCOMPARE(s.FNeoLogin, QString("user"));
        QCOMPARE(s.FNeoConfig[12], 8);
        QCOMPARE(view.mode->Texts(), QStringList({"Self use", "Back up", "Manual", "Peak shaving",
                                                  "Feed in", "Unknown 0x00AA"}));
        QCOMPARE(view.mode->index, 5);
        // The appended unknown item still carries its raw code 170, so a build can write it back
        // unchanged.
        QCOMPARE(view.mode->SelectedItemCode(), 170);
        QCOMPARE(view.priority->SelectedText(), QString("ON"));
        QCOMPARE(view.priority->SelectedItemCode(), 161);
        // The charging list has 351 items ending at "350,0". Index 50 holds "50,0", matching word
        // 2 (500 tenths).
        QCOMPARE(view.chargingCurrent->items.size(), 351);
        QCOMPARE(view.chargingCurrent->items.last().text, QString("350,0"));
        QCOMPARE(view.chargingCurrent->index, 50);
        QCOMPARE(view.utilityCurrent->SelectedText(), QString("40,0"));
        // Read-only voltages are shown as the word divided by ten with a comma: 5760 gives
        // "576,0".
        QCOMPARE(*view.chargeVoltage, QString("576,0"));
        QCOMPARE(*view.cutOff, QString("460,0"));
        // The return lists hold only the read value, so there is nothing to choose from.
        QCOMPARE(view.lowReturn->Texts(), QStringList({"480,0"}));
        QCOMPARE(view.lowReturn->index, 0);
        QCOMPARE(view.fullReturn->Texts(), QStringList({"520,0"}));
    }

    // X1 uses its own mode and grid charge lists. Word 6 (float) fills the low-return list, and
    // word 7 (minimum SOC) fills the full-return list, shown without a decimal.
    void readX1()
    {
        TBrandState s;
        const TBrandView view = ReadNeoOptions(X1Text(X1Words), Context(25), s);
        QVERIFY(s.FNeoReady);
        QCOMPARE(view.mode->Texts(), QStringList({"Self use", "Force Time Use", "Back up", "Feed-in Priority"}));
        QCOMPARE(view.mode->index, 2);
        QCOMPARE(view.priority->Texts(), QStringList({"OFF", "Period 1", "Period 2", "Period 1 + 2"}));
        QCOMPARE(view.priority->index, 3);
        QCOMPARE(view.chargingCurrent->items.size(), 21);
        QCOMPARE(view.chargingCurrent->SelectedText(), QString("15,0"));
        QCOMPARE(view.utilityCurrent->SelectedText(), QString("10,0"));
        QCOMPARE(view.lowReturn->Texts(), QStringList({"540,0"}));
        // minimum SOC 20 % as the only item
        QCOMPARE(view.fullReturn->Texts(), QStringList({"20"}));
        QCOMPARE(view.fullReturn->index, 0);
    }

    // Mode 7 is appended as "Unknown 0x0007". Grid charge 4 lies beyond the four listed items and
    // leaves no selection, unlike the mode.
    void readX1UnknownMode()
    {
        QVector<int> w = X1Words;
        w[1] = 7;
        w[8] = 4;
        TBrandState s;
        const TBrandView view = ReadNeoOptions(X1Text(w), Context(25), s);
        QCOMPARE(view.mode->SelectedText(), QString("Unknown 0x0007"));
        QCOMPARE(view.priority->index, -1);
    }

    // wordsKept tells whether a failed read still stores its words. A well-formed block with word
    // 0 ≠ 1 is stored, while malformed text or the wrong marker for the protocol is not.
    void notReady_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("wordsKept");
        QVector<int> invalid = X3Words;
        invalid[0] = 0;
        // "00AA" is word 1 (170) in hex; one lower-case digit makes the text malformed.
        QTest::newRow("lower-case digit") << X3Text(X3Words).replace("00AA", "00aA") << 20 << false;
        QTest::newRow("word 0 not 1") << X3Text(invalid) << 20 << true;
        QTest::newRow("no closing underscore") << Block("_SN1", X3Words, "T") << 20 << false;
        QTest::newRow("ends after the words") << Block("_SN1", X3Words, "") << 20 << false;
        QTest::newRow("X1 text read as X3") << X1Text(X1Words) << 20 << false;
        QTest::newRow("X3 text read as X1") << X3Text(X3Words) << 25 << false;
    }
    // Starts from a good X3 read and overwrites word 12 with 99, so the test can see whether a
    // failed read replaced the stored words. The protocol is always recorded.
    void notReady()
    {
        QFETCH(QString, text);
        QFETCH(int, protocol);
        QFETCH(bool, wordsKept);
        TBrandState s = ReadState(20);
        s.FNeoConfig[12] = 99;
        const TBrandView view = ReadNeoOptions(text, Context(protocol), s);
        QVERIFY(!s.FNeoReady);
        QCOMPARE(s.FNeoProtocol, protocol);
        QCOMPARE(s.FNeoConfig[12], wordsKept ? 8 : 99);
        // The lists are refilled without a selection and the read-only fields show "--".
        QCOMPARE(view.mode->index, -1);
        QCOMPARE(view.priority->index, -1);
        // After a failed read the mode list holds only the named modes (4 for X1, 5 for X3), with
        // no unknown item appended.
        QCOMPARE(view.mode->items.size(), protocol == 25 ? 4 : 5);
        QCOMPARE(*view.chargeVoltage, QString("--"));
        QCOMPARE(*view.cutOff, QString("--"));
        QVERIFY(view.chargingCurrent->items.isEmpty());
        QVERIFY(view.lowReturn->items.isEmpty());
    }

    // The unchanged X3 tab rebuilds 20 words, for example 170 as 00AA, 500 as 01F4 and 5760 as
    // 1680. The unknown mode is written back by its code, not refused.
    void buildX3UnknownModeWritesItBack()
    {
        // work mode, charge, discharge, read words 4..7, grid charge (read word 8 outside
        // Self use), read words 1..12
        QCOMPARE(BuildNeoOptions(ReadState(20), X3AsRead()),
                 QString("_SN2"
                         "00AA" "01F4" "0190" "1680" "11F8" "12C0" "1450" "00A1"
                         "00AA" "01F4" "0190" "1680" "11F8" "12C0" "1450" "00A1" "0001" "0001"
                         "0007" "0008"
                         "_"));
    }

    void buildX1()
    {
        // X1 uses the same 20-word layout under `_SX2`: 150 is 0096, 5400 is 1518 and minimum SOC
        // 20 is 0014.
        QCOMPARE(BuildNeoOptions(ReadState(25), X1AsRead()),
                 QString("_SX2"
                         "0002" "0096" "0064" "1680" "11F8" "1518" "0014" "0003"
                         "0002" "0096" "0064" "1680" "11F8" "1518" "0014" "0003" "0001" "0001"
                         "0000" "0000"
                         "_"));
    }

    // word7 is the expected grid charge word. In Self use, index 0 writes 00A0 and index 1 writes
    // 00A1. Other modes write the read code 161 whatever priority is chosen.
    void build_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("word7");  // empty: refused
        QTest::newRow("X3 Self use, grid charge OFF") << 20 << "selfuse" << "0" << "00A0";
        QTest::newRow("X3 Self use, grid charge ON") << 20 << "selfuse" << "1" << "00A1";
        QTest::newRow("X3 Self use, no grid choice") << 20 << "selfuse" << "-1" << "";
        QTest::newRow("X3 Feed in keeps read grid charge") << 20 << "feedin" << "0" << "00A1";
        QTest::newRow("X3 350 A") << 20 << "charging" << "350" << "00A1";
        // 350 A, the last item, is accepted, while 350.1 is refused; X1 has the same rule with 20
        // and 20.1.
        QTest::newRow("X3 350.1 A") << 20 << "charging" << "350,1" << "";
        QTest::newRow("X3 current not a number") << 20 << "utility" << "--" << "";
        QTest::newRow("X3 no mode selected") << 20 << "mode" << "-1" << "";
        // A tab whose protocol differs from the one read refuses the build, as do a changed
        // address, port or login.
        QTest::newRow("X3 read as X1") << 20 << "protocol" << "25" << "";
        QTest::newRow("X3 address changed") << 20 << "addr" << "2" << "";
        QTest::newRow("X3 port changed") << 20 << "port" << "0" << "";
        QTest::newRow("X3 other login") << 20 << "login" << "other" << "";
        QTest::newRow("X1 20 A") << 25 << "charging" << "20" << "0003";
        QTest::newRow("X1 20.1 A") << 25 << "utility" << "20,1" << "";
        QTest::newRow("X1 unknown mode item") << 25 << "mode" << "4" << "";
        QTest::newRow("X1 grid charge 4") << 25 << "priority" << "4" << "";
    }
    void build()
    {
        QFETCH(int, protocol);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, word7);
        TBrandTabValues v = protocol == 25 ? X1AsRead() : X3AsRead();
        // "selfuse" and "feedin" set both the mode and the grid charge index. The other names
        // change one tab value.
        if (field == "selfuse") { v.modeIndex = 0; v.priorityIndex = value.toInt(); }
        else if (field == "feedin") { v.modeIndex = 4; v.priorityIndex = value.toInt(); }
        else if (field == "mode") v.modeIndex = value.toInt();
        else if (field == "priority") v.priorityIndex = value.toInt();
        else if (field == "charging") v.chargingCurrentText = value;
        else if (field == "utility") v.utilityCurrentText = value;
        else if (field == "protocol") v.protocolIndex = value.toInt();
        else if (field == "addr") v.invAddrText = value;
        else if (field == "port") v.portIndex = value.toInt();
        else if (field == "login") v.optionsLogin = value;
        // The built marker follows the protocol: `_SX2` for X1 and `_SN2` for X3.
        const QString marker = protocol == 25 ? "_SX2" : "_SN2";
        const QString block = BuildNeoOptions(ReadState(protocol), v);
        if (word7.isEmpty()) QCOMPARE(block, QString());
        else QCOMPARE(WordAt(block, marker, 7), word7);
    }

    void notReadyBuildsNothing()
    {
        // Clearing only the ready flag on a full read is enough for the builder to refuse.
        TBrandState s = ReadState(20);
        s.FNeoReady = false;
        QCOMPARE(BuildNeoOptions(s, X3AsRead()), QString());
    }
};

QTEST_APPLESS_MAIN(TestBrandSolax)
#include "tst_BrandSolax.moc"
