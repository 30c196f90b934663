// ctest-labels: unit
#include "settings/BrandOptionBlocks.h"

#include "BrandTestBlocks.h"

#include <QTest>

using namespace vantorel;
using vantorel::test::Block;
using vantorel::test::WordAt;

namespace {

// flags, mode, w2, source, utility A, charging code, battery type, w7, cut-off, charge, float,
// back-to-grid, back-to-battery, address, port
const QVector<int> BaseWords{3, 1, 7, 0, 30, 3, 2, 9, 440, 560, 540, 450, 520, 1, 1};

// Wraps the words in a `_JS3` block and embeds it in surrounding text, so the reader has to locate
// the block by its marker. The validity rows corrupt this text or repeat the block to test how the
// marker and the terminator are checked.
QString JsdText(const QVector<int> &words)
{
    // The block sits among the inverter fields, found by its marker.
    return "123_.45.6_7_JSDS_1_" + Block("_JS3", words) + "T_0000";
}

// Holds the tab values the reader gets from outside the block. Tests compare the read results
// against these inputs.
TBrandReadContext Context()
{
    TBrandReadContext ctx;
    ctx.protocolIndex = 21;
    // The blanks around the login are deliberate: readFillsTheTab expects the stored `FJsdLogin`
    // to be the trimmed "user".
    ctx.optionsLogin = " user ";
    ctx.invAddrText = "1";
    ctx.portIndex = 1;
    ctx.ifbatCurrentText = "40";
    ctx.tariff1CurrentText = "50";
    // 121 is not a JSD item, yet readFillsTheTab expects it to stay as the tariff 2 selection.
    ctx.tariff2CurrentText = "121";
    return ctx;
}

// The tab as the reader left it.
TBrandTabValues AsRead()
{
    // Mirrors what ReadJsdOptions shows for BaseWords. Charging code 3 appears as "30" and the
    // voltage words are in tenths with a decimal comma, so 440 gives "44,0" and 450 gives "45,0".
    // Passing this unchanged to BuildJsdOptions must reproduce the read words.
    TBrandTabValues v;
    v.protocolIndex = 21;
    v.optionsLogin = "user";
    v.invAddrText = "1";
    v.portIndex = 1;
    v.inverterChecked = true;
    v.modeIndex = 1;
    v.priorityIndex = 0;
    v.utilityCurrentText = "30";
    v.chargingCurrentText = "30";
    v.cutOffText = "44,0";
    v.chargeVoltageText = "56,0";
    v.floatVoltageText = "54,0";
    v.lowReturnText = "45,0";
    v.fullReturnText = "52,0";
    v.ifbatText = "50";
    v.ifbatCurrentText = "40";
    v.tariff1CurrentText = "60";
    v.tariff2CurrentText = "60";
    return v;
}

// Runs the reader on a fresh state and keeps only the state. Builds and the no-change test use it
// as their starting point.
TBrandState ReadState(const QVector<int> &words)
{
    TBrandState s;
    ReadJsdOptions(JsdText(words), Context(), s);
    return s;
}

// Sets one tab value by row name. The tariff and IFBAT fields also tick their check box, since the
// build rows expect a checked value to be range-checked. An empty name leaves the tab unchanged,
// and an unknown name fails the test.
void SetField(TBrandTabValues &v, const QString &field, const QString &value)
{
    if (field == "login") v.optionsLogin = value;
    else if (field == "addr") v.invAddrText = value;
    else if (field == "port") v.portIndex = value.toInt();
    else if (field == "mode") v.modeIndex = value.toInt();
    else if (field == "priority") v.priorityIndex = value.toInt();
    else if (field == "charging") v.chargingCurrentText = value;
    else if (field == "utility") v.utilityCurrentText = value;
    else if (field == "cutoff") v.cutOffText = value;
    else if (field == "charge") v.chargeVoltageText = value;
    else if (field == "float") v.floatVoltageText = value;
    else if (field == "low") v.lowReturnText = value;
    else if (field == "full") v.fullReturnText = value;
    else if (field == "tariff1") { v.tariff1Checked = true; v.tariff1CurrentText = value; }
    else if (field == "tariff2") { v.tariff2Checked = true; v.tariff2CurrentText = value; }
    else if (field == "ifbat") { v.ifbatChecked = true; v.ifbatText = value; }
    else if (field == "ifbatCurrent") { v.ifbatChecked = true; v.ifbatCurrentText = value; }
    else if (!field.isEmpty()) QFAIL(qPrintable("unknown field " + field));
}

}  // namespace

class TestBrandJsd : public QObject {
    Q_OBJECT
private slots:
    // Each `with` row changes one word of BaseWords; the other rows damage the text itself. The
    // rows mark boundaries: flags 1 and 3 pass while 2 and 4 fail, utility 1 and 121 fail, and
    // address 0 and 248 fail.
    void validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Copies BaseWords so that every row changes exactly one word and all other words stay
        // valid.
        auto with = [](int word, int value) {
            QVector<int> w = BaseWords;
            w[word] = value;
            return JsdText(w);
        };
        QTest::newRow("as made") << JsdText(BaseWords) << true;
        QTest::newRow("flags 1") << with(0, 1) << true;
        QTest::newRow("flags 2: bit 0 clear") << with(0, 2) << false;
        QTest::newRow("flags 4") << with(0, 4) << false;
        QTest::newRow("mode 3") << with(1, 3) << false;
        // Word 2 is not checked, so even 0xFFFF passes.
        QTest::newRow("word 2 anything") << with(2, 0xFFFF) << true;
        QTest::newRow("source 3") << with(3, 3) << false;
        QTest::newRow("utility 1 A") << with(4, 1) << false;
        QTest::newRow("utility 121 A") << with(4, 121) << false;
        QTest::newRow("charging code 13") << with(5, 13) << false;
        QTest::newRow("battery type 5") << with(6, 5) << false;
        QTest::newRow("cut-off 9.9 V") << with(8, 99) << false;
        QTest::newRow("back-to-battery 100.1 V") << with(12, 1001) << false;
        QTest::newRow("address 0") << with(13, 0) << false;
        QTest::newRow("address 248") << with(13, 248) << false;
        QTest::newRow("port 2") << with(14, 2) << false;
        // Appending a second `_JS3` block makes the text invalid, so the marker has to occur
        // exactly once.
        QTest::newRow("doubled marker") << JsdText(BaseWords) + Block("_JS3", BaseWords) << false;
        // "01B8" is the cut-off word 440 in hex. Writing one of its digits in lower case must make
        // the block invalid.
        QTest::newRow("lower-case digit") << JsdText(BaseWords).replace("01B8", "01b8") << false;
        // The third argument replaces the terminator, so the words are followed by "T" instead of
        // the closing underscore.
        QTest::newRow("no closing underscore") << Block("_JS3", BaseWords, "T") << false;
        // chopped(3) drops the last three characters, so the final word and the terminator are
        // incomplete.
        QTest::newRow("cut short") << Block("_JS3", BaseWords).chopped(3) << false;
        QTest::newRow("no block") << QString("123_.45.6_7_JSDS_1_") << false;
    }
    void validity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // Only the validity check is called here; nothing is read into a state.
        QCOMPARE(JsdDataValid(text), valid);
    }

    // Checks a good read in both directions: the raw words are stored in the state, and the lists
    // and texts for the tab are built in the view.
    void readFillsTheTab()
    {
        TBrandState s;
        const TBrandView view = ReadJsdOptions(JsdText(BaseWords), Context(), s);
        QVERIFY(s.FJsdReady);
        QCOMPARE(s.FJsdLogin, QString("user"));
        // Config words are stored raw: word 8 keeps 440, not the shown "44,0".
        QCOMPARE(s.FJsdConfig[8], quint16(440));
        QCOMPARE(s.FJsdConfig[14], quint16(1));

        QCOMPARE(view.mode->Texts(), QStringList({"UTI", "SUB", "SBU"}));
        QCOMPARE(view.mode->index, 1);
        QCOMPARE(view.priority->Texts(), QStringList({"PV + siec", "Tylko PV", "Najpierw PV"}));
        QCOMPARE(view.priority->index, 0);
        // The charging list has 13 items from "2" to "120". Code 3 selects "30", and code 13 is
        // rejected in the validity rows.
        QCOMPARE(view.chargingCurrent->items.size(), 13);
        QCOMPARE(view.chargingCurrent->items.first().text, QString("2"));
        QCOMPARE(view.chargingCurrent->items.last().text, QString("120"));
        QCOMPARE(view.chargingCurrent->SelectedText(), QString("30"));
        QCOMPARE(view.utilityCurrent->items.size(), 119);
        QCOMPARE(view.utilityCurrent->SelectedText(), QString("30"));
        // Voltage words are shown in tenths with one decimal and a comma, so 440 becomes "44,0".
        QCOMPARE(*view.cutOff, QString("44,0"));
        QCOMPARE(*view.chargeVoltage, QString("56,0"));
        QCOMPARE(*view.floatVoltage, QString("54,0"));
        // The low-return list starts at "40,0" and index 50 is selected, i.e. 40.0 + 50 × 0.1 =
        // 45.0 V, which matches word 11 (450).
        QCOMPARE(view.lowReturn->items.size(), 101);
        QCOMPARE(view.lowReturn->items.first().text, QString("40,0"));
        QCOMPARE(view.lowReturn->index, 50);
        // The full-return list ends at "58,0", and read word 12 (520) selects "52,0".
        QCOMPARE(view.fullReturn->items.size(), 121);
        QCOMPARE(view.fullReturn->items.last().text, QString("58,0"));
        QCOMPARE(view.fullReturn->SelectedText(), QString("52,0"));
        QCOMPARE(view.ifbatCurrent->Texts(),
                 QStringList({"2", "10", "20", "30", "40", "50", "60", "70", "80", "90"}));
        // The IFBAT current selection comes from the context text "40", not from the block.
        QCOMPARE(view.ifbatCurrent->SelectedText(), QString("40"));
        QCOMPARE(view.tariff1Current->SelectedText(), QString("50"));
        QCOMPARE(view.tariff2Current->SelectedText(), QString("121"));  // kept, though no JSD item
        // A JSD read leaves the memo empty.
        QVERIFY(!view.memo);
    }

    // A read voltage missing from the list is added as an extra item and selected. Here 300 turns
    // 101 items into 102 and selects "30,0".
    void readAddsUnlistedReturnVoltage()
    {
        QVector<int> w = BaseWords;
        w[11] = 300;  // 30.0 V lies below the 40..50 V list
        TBrandState s;
        const TBrandView view = ReadJsdOptions(JsdText(w), Context(), s);
        QCOMPARE(view.lowReturn->items.size(), 102);
        QCOMPARE(view.lowReturn->SelectedText(), QString("30,0"));
    }

    // The IFBAT current text from the context is restored as it was, whether or not it is a list
    // item; an empty text stays empty.
    void readRemembersIfbatCurrent_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("still an item") << "90" << "90";
        QTest::newRow("not an item, kept") << "35" << "35";
        QTest::newRow("none") << "" << "";
    }
    void readRemembersIfbatCurrent()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        TBrandReadContext ctx = Context();
        ctx.ifbatCurrentText = before;
        TBrandState s;
        QCOMPARE(ReadJsdOptions(JsdText(BaseWords), ctx, s).ifbatCurrent->SelectedText(), after);
    }

    // Both texts fail validity: one has bit 0 of word 0 clear, the other repeats the marker.
    void invalidBlockChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QVector<int> flags2 = BaseWords;
        flags2[0] = 2;
        QTest::newRow("word 0 is 2") << JsdText(flags2);
        QTest::newRow("doubled marker") << JsdText(BaseWords) + Block("_JS3", BaseWords);
    }
    // Starts from a good read and checks that an invalid text returns an empty view and leaves
    // every state field untouched. This relies on TBrandState supporting equality.
    void invalidBlockChangesNothing()
    {
        QFETCH(QString, text);
        TBrandState s = ReadState(BaseWords);
        // The login is changed so that the state differs from anything a new read would write; any
        // write by the reader would break the comparison.
        s.FJsdLogin = "earlier";
        const TBrandState before = s;
        const TBrandView view = ReadJsdOptions(text, Context(), s);
        QVERIFY(view.IsEmpty());
        QCOMPARE(s, before);
    }

    // An untouched tab rebuilds the read words: 23 upper-case four-digit hex words between `_JS4`
    // and "_". For example, utility 30 gives 001E and cut-off 440 gives 01B8.
    void buildAsRead()
    {
        const QString block = BuildJsdOptions(ReadState(BaseWords), AsRead());
        // mode, source, utility, charging code, cut-off, charge, float, to grid, to battery,
        // read words 1..12, address, port
        QCOMPARE(block, QString("_JS4"
                                "0001" "0000" "001E" "0003" "01B8" "0230" "021C" "01C2" "0208"
                                "0001" "0007" "0000" "001E" "0003" "0002" "0009" "01B8" "0230"
                                "021C" "01C2" "0208"
                                "0001" "0001"
                                "_"));
    }

    // Each row edits one field of AsRead on a read with the given battery type and flags.
    // chargingWord is the expected word 3, or empty when the builder must refuse. For example, 120
    // A is the last of 13 items, so it is code 12, written as "000C".
    void build_data()
    {
        QTest::addColumn<int>("batteryType");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("chargingWord");  // empty: refused

        QTest::newRow("charging 2 A is code 0") << 2 << 3 << "charging" << "2" << "0000";
        QTest::newRow("charging 120 A is code 12") << 2 << 3 << "charging" << "120" << "000C";
        // 35 A is not a list item, so the build is refused rather than rounded.
        QTest::newRow("charging 35 A refused") << 2 << 3 << "charging" << "35" << "";
        QTest::newRow("charging 130 A refused") << 2 << 3 << "charging" << "130" << "";
        QTest::newRow("charging not a number") << 2 << 3 << "charging" << "x" << "";
        // The login is trimmed before it is compared with the read login. Any other login, address
        // or port than the ones read refuses the build.
        QTest::newRow("login with blanks") << 2 << 3 << "login" << "  user " << "0003";
        QTest::newRow("other login") << 2 << 3 << "login" << "other" << "";
        QTest::newRow("address changed") << 2 << 3 << "addr" << "2" << "";
        QTest::newRow("address not a number") << 2 << 3 << "addr" << "x" << "";
        QTest::newRow("port changed") << 2 << 3 << "port" << "0" << "";
        QTest::newRow("mode 3") << 2 << 3 << "mode" << "3" << "";
        QTest::newRow("no mode") << 2 << 3 << "mode" << "-1" << "";
        QTest::newRow("source 3") << 2 << 3 << "priority" << "3" << "";
        QTest::newRow("utility 1 A") << 2 << 3 << "utility" << "1" << "";
        QTest::newRow("utility 120 A") << 2 << 3 << "utility" << "120" << "0003";
        // With battery type 2, changing the charge voltage is refused. Type 4 (USER) accepts it
        // within limits: 56.1 is accepted and 58.1 refused, 48.0 cut-off is accepted and 48.1
        // refused.
        QTest::newRow("charge 56.1 on type 2") << 2 << 3 << "charge" << "56,1" << "";
        QTest::newRow("charge 56.1 on USER") << 4 << 3 << "charge" << "56,1" << "0003";
        QTest::newRow("charge 58.1 on USER") << 4 << 3 << "charge" << "58,1" << "";
        QTest::newRow("cut-off 48.0 on USER") << 4 << 3 << "cutoff" << "48" << "0003";
        QTest::newRow("cut-off 48.1 on USER") << 4 << 3 << "cutoff" << "48,1" << "";
        QTest::newRow("float 60.0 on USER") << 4 << 3 << "float" << "60,0" << "0003";
        QTest::newRow("back-to-grid 39.9 on USER") << 4 << 3 << "low" << "39,9" << "";
        QTest::newRow("back-to-battery 46.0 on USER") << 4 << 3 << "full" << "46" << "0003";
        // Two decimals are refused even on USER.
        QTest::newRow("two decimals") << 4 << 3 << "charge" << "56.05" << "";
        // Tariff currents are checked only when ticked: 120 is accepted and 1 or 121 refused. With
        // flags 1 instead of 3, any ticked tariff is refused.
        QTest::newRow("tariff 1 with windows") << 2 << 3 << "tariff1" << "120" << "0003";
        QTest::newRow("tariff 1 current 121") << 2 << 3 << "tariff1" << "121" << "";
        QTest::newRow("tariff 2 current 1") << 2 << 3 << "tariff2" << "1" << "";
        QTest::newRow("tariff without windows") << 2 << 1 << "tariff2" << "60" << "";
        // The IFBAT level accepts 100 and refuses 101. The IFBAT current must be one of the listed
        // items, so 2 is accepted while 35 and 100 are refused.
        QTest::newRow("IFBAT level 100") << 2 << 3 << "ifbat" << "100" << "0003";
        QTest::newRow("IFBAT level 101") << 2 << 3 << "ifbat" << "101" << "";
        QTest::newRow("IFBAT current 2") << 2 << 3 << "ifbatCurrent" << "2" << "0003";
        QTest::newRow("IFBAT current 35") << 2 << 3 << "ifbatCurrent" << "35" << "";
        QTest::newRow("IFBAT current 100") << 2 << 3 << "ifbatCurrent" << "100" << "";
    }
    void build()
    {
        QFETCH(int, batteryType);
        QFETCH(int, flags);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, chargingWord);
        QVector<int> w = BaseWords;
        w[0] = flags;
        w[6] = batteryType;
        TBrandTabValues v = AsRead();
        SetField(v, field, value);
        const QString block = BuildJsdOptions(ReadState(w), v);
        if (chargingWord.isEmpty()) {
            QCOMPARE(block, QString());
        } else {
            // 4 marker characters + 23 words × 4 digits + the closing "_" = 97 characters.
            QCOMPARE(block.size(), 4 + 23 * 4 + 1);
            // Word 3 of the built block is the charging code, as in buildAsRead (mode, source,
            // utility, charging).
            QCOMPARE(WordAt(block, "_JS4", 3), chargingWord);
        }
    }

    void buildNeedsARead()
    {
        // A default state has no successful read, so the builder returns an empty block even when
        // the tab is complete.
        QCOMPARE(BuildJsdOptions(TBrandState{}, AsRead()), QString());
    }

    void userVoltageIsWritten()
    {
        QVector<int> w = BaseWords;
        w[6] = 4;
        TBrandTabValues v = AsRead();
        // A dot is accepted as the decimal separator, as well as the comma used in AsRead.
        v.chargeVoltageText = "57.5";
        const QString block = BuildJsdOptions(ReadState(w), v);
        QCOMPARE(WordAt(block, "_JS4", 5), QString("023F"));  // 575
        QCOMPARE(WordAt(block, "_JS4", 17), QString("0230"));  // read word 9 echoed: 560
    }
};

// Builds main without a QApplication; the tests use no event loop or widgets.
QTEST_APPLESS_MAIN(TestBrandJsd)
#include "tst_BrandJsd.moc"
