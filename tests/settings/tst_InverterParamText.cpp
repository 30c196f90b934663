// ctest-labels: unit
#include "settings/InverterParamText.h"
#include "settings/InverterProtocols.h"

#include <QTest>

using namespace vantorel;

namespace {

// Builds one-decimal texts with a point from from to to inclusive; the 1e-9 slack keeps the last
// step despite accumulated floating-point error, so Steps(44, 51, 1) gives the eight items
// "44.0".."51.0".
QStringList Steps(double from, double to, double step)
{
    QStringList l;
    for (double v = from; v <= to + 1e-9; v += step) l << QString::number(v, 'f', 1);
    return l;
}

// Starting state for most reads. bmsLink true and port 0 are the opposite of what Text1 reads, so
// the test sees them overwritten, and the two sell-current lists give the read something to select
// from or append to.
TInverterSettings State48V()
{
    TInverterSettings s;
    s.protocolIndex = 0;
    s.batteryVoltageIndex = 2;
    s.lowReturn = TChoiceList::Of(Steps(44, 51, 1), 1);   // "44.0".."51.0"
    s.fullReturn = TChoiceList::Of(Steps(48, 58, 1), 1);  // "48.0".."58.0"
    s.tariff[0].sellCurrent = TChoiceList::Of({"2", "10", "20"}, 0);
    s.tariff[1].sellCurrent = TChoiceList::Of({"2", "10", "20"}, 0);
    s.bmsLink = true;
    s.portIndex = 0;
    return s;
}

// Starting state for Text2 and Text5: with inverterLink true, port 1 and genInput true, Text2's
// unreadable fields can be seen to leave them and Text5 can be seen to change them.
TInverterSettings State12V()
{
    TInverterSettings s;
    s.protocolIndex = 5;
    s.batteryVoltageIndex = 0;
    s.lowReturn = TChoiceList::Of({"11.0", "11.3", "11.5", "11.8", "12.0", "12.3", "12.5", "12.8"}, 0);
    s.fullReturn = TChoiceList::Of(
        {"12.0", "12.3", "12.5", "12.8", "13.0", "13.3", "13.5", "13.8", "14.0", "14.3", "14.5"}, 0);
    s.inverterLink = true;
    s.portIndex = 1;
    s.genInput = true;
    return s;
}

// Both brand checks accept any text, so no read here is rejected for its brand block unless a test
// swaps a check.
TInverterBrandChecks AcceptAll()
{
    return {[](QStringView) { return true; }, [](QStringView) { return true; }};
}

// S = 0, code "MODS" at 120, tariff block at 190.
const QString Text1 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1"
    //         1         2         3         4         5         6         7         8         9         0   (positions 101..200)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"000000000_54.0_0000MODS_1_050_020_0000000000000000000000000_9_00000001_3_2_1_0_0A_1_1_09_T_08ED_1606"
    //         1         2         3         4         5         6     (positions 201..262)
    //12345678901234567890123456789012345678901234567890123456789012
    u"_3C_50_FF38_0A0E_19_14_01F4_0203_02_64_0000_1817_0A_05_8000_1_");

// S = 2 (no "_" five places after the sixth "_"), "PI30" at 118 and "PI3" at 140, ends before P+70.
const QString Text2 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"002_010_020_..0000_0000_0000_0000_0000_0000_000000000000000012.7_10.5_14.4_13.8___20_10A_00000000002"
    //         1         2         3         4         5         6         7         8          (positions 101..187)
    //123456789012345678901234567890123456789012345678901234567890123456789012345678901234567
    u"_3000000000_13.5_PI30_0_1x5_xyz_0000000PI3x00000000000000_1_00000000_1_7_x_1_zz_5_0_01_");

// GoodWE: voltages in hex tenths, ends before V+147.
const QString Text3 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"005_010_015_..0000_0000_0000_0000_0000_0000_0000_0000_000047.0_01E0_0240_021C__010_015_00000000003_B"
    //         1         2   (positions 101..120)
    //12345678901234567890
    u"000000000_53.0_GOOD_");

// Second "." at 260, the only code ("SRNE") at 401.
const QString Text4 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"010_020_040_.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    //         1         2         3         4         5         6         7         8         9         0   (positions 101..200)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    //         1         2         3         4         5         6         7         8         9         0   (positions 201..300)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"00000000000000000000000000000000000000000000000000000000000.0000_0000_0000_0000_0000_0000_0000_0000_"
    //         1         2         3         4         5         6         7         8         9         0   (positions 301..400)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_54.0_000000000000000000000000000000000000000"
    //       (positions 401..404)
    //1234
    u"SRNE");

// "PI18" with voltages 00.0.
const QString Text5 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"002_010_020_..0000_0000_0000_0000_0000_0000_000000000000000000.0_00.0_00.0_00.0___20_10A_00000000002"
    //         1         2         3         4         5         6         7         8          (positions 101..187)
    //123456789012345678901234567890123456789012345678901234567890123456789012345678901234567
    u"_3000000000_13.5_PI18_1_123_010_0000000000000000000000000_5_00000001_3_2_0_1_FF_0_1_05_");

// Text 3 with a low return field that is not a number.
const QString Text6 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"005_010_015_..0000_0000_0000_0000_0000_0000_0000_0000_00004x.0_01E0_0240_021C__010_015_00000000003_B"
    //         1         2   (positions 101..120)
    //12345678901234567890
    u"000000000_53.0_GOOD_");

// Text 3 with the JSD Solar code.
const QString Text7 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"005_010_015_..0000_0000_0000_0000_0000_0000_0000_0000_000047.0_01E0_0240_021C__010_015_00000000003_B"
    //         1         2   (positions 101..120)
    //12345678901234567890
    u"000000000_53.0_JSDS_");

}  // namespace

// Covers both directions: ReadInverterParamText maps the fixed-position parameter text onto
// settings against a starting state, and BuildInverterWriteText turns settings into the
// underscore-separated write text or refuses with an error.
class TestInverterParamText : public QObject {
    Q_OBJECT
private slots:
    // Text1 carries the tariff block and is read against State48V, so this test checks nearly
    // every field of a full read.
    void readShiftZeroWithTariffBlock()
    {
        const TInverterReadResult r = ReadInverterParamText(Text1, State48V(), AcceptAll());
        QCOMPARE(r.outcome, TInverterReadOutcome::Full);
        QCOMPARE(r.D, 14);
        QCOMPARE(r.S, 0);
        QCOMPARE(r.V, 14);
        QCOMPARE(r.Q, 110);
        QCOMPARE(r.P, 120);
        QCOMPARE(r.code, QString("MODS"));
        QVERIFY(r.listsFilled);
        QVERIFY(r.tariffBlock);
        QVERIFY(!r.genBoxDisabled);
        const TInverterSettings &s = r.settings;
        QCOMPARE(s.protocolIndex, InverterProtocol::MODS);
        QCOMPARE(s.mode.Texts(), QStringList({"SUB", "SBU", "SUF"}));
        QCOMPARE(s.mode.index, 1);      // digit 2, MODBUS2S: item 2 - 1
        QCOMPARE(s.priority.index, 0);  // digit 1
        QCOMPARE(s.lowReturn.items.size(), 8);  // "48.0" found, nothing added
        QCOMPARE(s.lowReturn.SelectedText(), QString("48.0"));
        QCOMPARE(s.fullReturn.SelectedText(), QString("54.0"));
        // The return voltages keep their list texts with a point, while the plain voltage fields
        // come out with a comma.
        QCOMPARE(s.cutOffVoltage, QString("44,0"));
        QCOMPARE(s.chargeVoltage, QString("56,4"));
        QCOMPARE(s.floatVoltage, QString("54,0"));
        QCOMPARE(s.maxChargingCurrent.Texts(), QStringList({"10", "20", "40", "100"}));
        QCOMPARE(s.maxChargingCurrent.index, 3);
        QCOMPARE(s.utilityChargingCurrent.SelectedText(), QString("60"));
        QCOMPARE(s.ifbatCurrent.Texts(), QStringList({"10", "20", "40"}));
        QCOMPARE(s.ifbatCurrent.index, 1);
        QVERIFY(s.ifbatOn);
        QCOMPARE(s.ifbatValue, QString("50"));
        QVERIFY(s.pua);
        QCOMPARE(s.phaseCountIndex, 1);
        QCOMPARE(s.PhaseCount(), 3);
        QCOMPARE(s.stringCountIndex, 1);
        QCOMPARE(s.StringCount(), 2);
        QVERIFY(s.inverterLink);
        QVERIFY(!s.bmsLink);
        QCOMPARE(s.inverterAddress, QString("10"));
        // The read moves portIndex to 1 and bmsLink to false, both the opposite of State48V's
        // values.
        QCOMPARE(s.portIndex, 1);
        QVERIFY(s.genInput);
        QCOMPARE(s.TariffBits(), quint16(0x08ED));
        const TTariffSettings &t1 = s.tariff[0];
        QVERIFY(t1.chargeOn && !t1.buySocOn && t1.buyPriceOn && t1.sellOn && !t1.sellSocOn && t1.sellPriceOn);
        QCOMPARE(t1.chargeStart, 22);
        QCOMPARE(t1.chargeEnd, 6);
        QCOMPARE(t1.utilityCurrent.SelectedText(), QString("60"));
        QCOMPARE(t1.buySoc, 7);  // 0x50 = 80 %
        QCOMPARE(t1.buyPrice, QString("-200"));
        QCOMPARE(t1.sellFrom, 10);
        QCOMPARE(t1.sellTo, 14);
        // "25" has no item in State48V's sell-current list, so it is appended and selected at
        // index 3.
        QCOMPARE(t1.sellCurrent.Texts(), QStringList({"2", "10", "20", "25"}));
        QCOMPARE(t1.sellCurrent.index, 3);
        QCOMPARE(t1.sellSoc, 1);  // 20 %
        QCOMPARE(t1.sellPrice, QString("500"));
        const TTariffSettings &t2 = s.tariff[1];
        QVERIFY(t2.chargeOn && t2.buySocOn && !t2.buyPriceOn && !t2.sellOn && !t2.sellSocOn && t2.sellPriceOn);
        QCOMPARE(t2.chargeStart, 2);
        QCOMPARE(t2.chargeEnd, 3);
        QCOMPARE(t2.utilityCurrent.SelectedText(), QString("2"));
        QCOMPARE(t2.buySoc, 9);  // 100 %
        QCOMPARE(t2.buyPrice, QString("0"));
        QCOMPARE(t2.sellFrom, -1);  // hour 24 is not an item
        QCOMPARE(t2.sellTo, 23);
        QCOMPARE(t2.sellCurrent.index, 1);
        QCOMPARE(t2.sellSoc, -1);  // "05%" is not an item
        // -32768 is the lowest 16-bit value; the round trip writes it back as 8000.
        QCOMPARE(t2.sellPrice, QString("-32768"));
        QVERIFY(s.socFromInverter);
    }

    // Text2 is read against State12V without a tariff block; several of its fields hold junk, and
    // each such field must leave its value or show nothing rather than fail the read.
    void readShiftTwoWithoutTariffBlock()
    {
        const TInverterReadResult r = ReadInverterParamText(Text2, State12V(), AcceptAll());
        QCOMPARE(r.outcome, TInverterReadOutcome::Full);
        QCOMPARE(r.S, 2);
        QCOMPARE(r.V, 16);
        QCOMPARE(r.Q, 112);
        QCOMPARE(r.P, 118);  // "PI30" wins over the later "PI3"
        QVERIFY(!r.tariffBlock);
        const TInverterSettings &s = r.settings;
        QCOMPARE(s.protocolIndex, InverterProtocol::PI30);
        QCOMPARE(s.mode.SelectedText(), QString("SBU"));
        QCOMPARE(s.priority.SelectedText(), QString("Only Solar"));
        // State12V has eight low-return items and none matches the read value, so a ninth is
        // appended.
        QCOMPARE(s.lowReturn.items.size(), 9);
        QCOMPARE(s.lowReturn.SelectedText(), QString("12,7"));  // added with the decimal comma
        QCOMPARE(s.fullReturn.SelectedText(), QString("13.5"));
        QCOMPARE(s.cutOffVoltage, QString("10,5"));
        QCOMPARE(s.chargeVoltage, QString("14,4"));
        QCOMPARE(s.floatVoltage, QString("13,8"));
        QCOMPARE(s.utilityChargingCurrent.SelectedText(), QString("20"));  // "_20"
        QCOMPARE(s.maxChargingCurrent.Texts(), QStringList({"2", "10", "20"}));
        QCOMPARE(s.maxChargingCurrent.SelectedText(), QString("10"));  // "10A"
        QVERIFY(!s.ifbatOn);
        QCOMPARE(s.ifbatValue, QString());                 // "1x5"
        QVERIFY(!s.ifbatCurrent.HasSelection());           // "xyz"
        QVERIFY(!s.pua);
        QCOMPARE(s.phaseCountIndex, 0);
        QCOMPARE(s.stringCountIndex, 0);  // "7" counts as one string
        QVERIFY(s.inverterLink);          // "x" leaves it
        QVERIFY(s.bmsLink);
        QCOMPARE(s.inverterAddress, QString());     // "zz"
        QCOMPARE(s.portIndex, 1);                   // "5" leaves it
        QVERIFY(!s.genInput);
        for (const TTariffSettings &t : s.tariff) {
            // With no tariff block, each tariff's utility list ends up with 13 items, the last an
            // appended "2", while index 1 stays selected.
            QCOMPARE(t.utilityCurrent.items.size(), 13);
            QCOMPARE(t.utilityCurrent.items.last().text, QString("2"));
            QCOMPARE(t.utilityCurrent.index, 1);
        }
    }

    // Text3 stores the plain voltages as hex tenths: 0x01E0 = 480 gives "48,0", 0x0240 = 576 gives
    // "57,6" and 0x021C = 540 gives "54,0".
    void readGoodWeHexVoltageBlockOnly()
    {
        TInverterSettings current = State48V();
        // ifbatValue is set to "7" so the test can show that a read ending after the voltage block
        // leaves later fields untouched.
        current.ifbatValue = "7";
        const TInverterReadResult r = ReadInverterParamText(Text3, current, AcceptAll());
        QCOMPARE(r.outcome, TInverterReadOutcome::VoltageBlockOnly);
        QCOMPARE(r.P, 116);
        const TInverterSettings &s = r.settings;
        QCOMPARE(s.protocolIndex, InverterProtocol::GOOD);
        QCOMPARE(s.cutOffVoltage, QString("48,0"));  // 01E0
        QCOMPARE(s.chargeVoltage, QString("57,6"));  // 0240
        QCOMPARE(s.floatVoltage, QString("54,0"));   // 021C
        QCOMPARE(s.mode.SelectedText(), QString("ECONOMIC"));
        QCOMPARE(s.priority.SelectedText(), QString("DIS BAT"));  // hex B
        QCOMPARE(s.lowReturn.SelectedText(), QString("47.0"));
        QCOMPARE(s.fullReturn.SelectedText(), QString("53.0"));
        QCOMPARE(s.utilityChargingCurrent.SelectedText(), QString("10"));
        QCOMPARE(s.maxChargingCurrent.SelectedText(), QString("15"));
        QCOMPARE(s.ifbatValue, QString("7"));  // protocol block not reached
    }

    // Text4 puts its only code at position 401; the read still gives VoltageBlockOnly and reports
    // the code as "PI30".
    void readCodeBeyond399()
    {
        const TInverterReadResult r = ReadInverterParamText(Text4, State48V(), AcceptAll());
        QCOMPARE(r.outcome, TInverterReadOutcome::VoltageBlockOnly);
        QCOMPARE(r.D, 260);
        QCOMPARE(r.V, 260);
        QCOMPARE(r.Q, 356);
        QCOMPARE(r.P, -1);
        QCOMPARE(r.code, QString("PI30"));
        QCOMPARE(r.settings.protocolIndex, InverterProtocol::SRNE);  // the selection stays
        QCOMPARE(r.settings.mode.Texts(), QStringList({"USB", "SUB", "SBU"}));
        QCOMPARE(r.settings.mode.index, 2);
        QCOMPARE(r.settings.priority.index, 1);
        QCOMPARE(r.settings.maxChargingCurrent.SelectedText(), QString("100"));
    }

    // Text5's voltages are all 00.0, so InverterVoltagesPositive refuses it while Text1 passes.
    // The read is still Full but fills no lists, keeping the current charge voltage and low-return
    // list, while the fields after the voltages are read.
    void readPi18WithoutVoltages()
    {
        TInverterSettings current = State12V();
        current.chargeVoltage = "1,0";
        current.ifbatCurrent = TChoiceList::Of({"2", "10"}, 0);
        current.tariff[0].utilityCurrent = TChoiceList::Of({"2", "10", "20"}, 0);
        QVERIFY(!InverterVoltagesPositive(Text5));
        QVERIFY(InverterVoltagesPositive(Text1));
        const TInverterReadResult r = ReadInverterParamText(Text5, current, AcceptAll());
        QCOMPARE(r.outcome, TInverterReadOutcome::Full);
        QVERIFY(!r.listsFilled);
        const TInverterSettings &s = r.settings;
        QCOMPARE(s.chargeVoltage, QString("1,0"));
        QCOMPARE(s.lowReturn, current.lowReturn);
        QCOMPARE(s.protocolIndex, InverterProtocol::PI18);
        QVERIFY(s.ifbatOn);
        QCOMPARE(s.ifbatValue, QString("123"));
        QCOMPARE(s.ifbatCurrent.index, 1);
        QVERIFY(!s.inverterLink);
        QVERIFY(s.bmsLink);
        QCOMPARE(s.inverterAddress, QString("255"));
        QCOMPARE(s.portIndex, 0);
        QVERIFY(s.genInput);
        // The tariff utility list gains a second "2" at its end, yet index 1 stays selected.
        QCOMPARE(s.tariff[0].utilityCurrent.Texts(), QStringList({"2", "10", "20", "2"}));
        QCOMPARE(s.tariff[0].utilityCurrent.index, 1);
    }

    // The low return voltage is no number: the voltage block shows nothing, no defaults.
    void readVoltageBlockUnread()
    {
        TInverterSettings current = State48V();
        // Both ready flags and a charge voltage are set beforehand, so the test shows the unread
        // outcome clearing them instead of keeping old values.
        current.srneReady = true;
        current.deyeHvReady = true;
        current.chargeVoltage = "1,0";
        const TInverterReadResult r = ReadInverterParamText(Text6, current, AcceptAll());
        QCOMPARE(r.outcome, TInverterReadOutcome::VoltageBlockUnread);
        const TInverterSettings &s = r.settings;
        QCOMPARE(s.chargeVoltage, QString());
        QCOMPARE(s.floatVoltage, QString());
        QCOMPARE(s.cutOffVoltage, QString());
        for (const TChoiceList *list : {&s.mode, &s.priority, &s.lowReturn, &s.fullReturn, &s.maxChargingCurrent,
                                        &s.utilityChargingCurrent})
            QVERIFY(!list->HasSelection());
        QVERIFY(!s.srneReady);
        QVERIFY(!s.deyeHvReady);
    }

    // A low return of 0 V shows as read and goes out as read, not as a 50 V nobody reported.
    void readLowReturnZeroStaysAsRead()
    {
        // Text 3 with the low return field 00.0.
        QString text = Text3;
        // Zero-based 58 is ruler position 59, where Text3's "47.0" low-return field starts.
        text.replace(58, 4, QStringLiteral("00.0"));
        const TInverterReadResult r = ReadInverterParamText(text, State48V(), AcceptAll());
        QCOMPARE(r.settings.lowReturn.items.last().text, QString("00,0"));
        QCOMPARE(r.settings.lowReturn.SelectedText(), QString("00,0"));
    }

    // Four texts that must be rejected: an empty one, one whose first field is underscores, a JSDS
    // text whose JSD check fails, and one lacking a second point.
    void rejected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("jsdValid");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("underscores") << (QStringLiteral("____") + Text1.mid(4)) << true;
        QTest::newRow("jsd block invalid") << Text7 << false;
        QTest::newRow("no second point") << QStringLiteral("010_020_.000_000_PI30_") << true;
    }
    void rejected()
    {
        QFETCH(QString, text);
        QFETCH(bool, jsdValid);
        TInverterBrandChecks checks = AcceptAll();
        // Only the JSD check is replaced; the other check keeps accepting.
        checks.jsdDataValid = [jsdValid](QStringView) { return jsdValid; };
        const TInverterSettings current = State48V();
        const TInverterReadResult r = ReadInverterParamText(text, current, checks);
        QCOMPARE(r.outcome, TInverterReadOutcome::Rejected);
        // A rejected read returns the starting settings unchanged.
        QCOMPARE(r.settings, current);
    }

    // The JSD check must receive the whole text, not a slice; the check set here has no Felicity
    // check, which the FELI variant relies on.
    void brandChecksSeeWholeText()
    {
        QString seen;
        TInverterBrandChecks checks;
        checks.jsdDataValid = [&seen](QStringView t) {
            seen = t.toString();
            return true;
        };
        const TInverterReadResult r = ReadInverterParamText(Text7, State48V(), checks);
        QCOMPARE(seen, Text7);
        QCOMPARE(r.outcome, TInverterReadOutcome::VoltageBlockOnly);
        // Without a Felicity check a Felicity text is not taken.
        QString feli = Text7;
        feli.replace(QStringLiteral("JSDS"), QStringLiteral("FELI"));
        QCOMPARE(ReadInverterParamText(feli, State48V(), checks).outcome, TInverterReadOutcome::Rejected);
    }

    // Reading Text1 and writing the result must give this exact text. Plain voltages go out as
    // hundredths without a separator ("56,4" as 5640), return voltages as comma texts, and 16-bit
    // values as four hex digits: buy price -200 as FF38 and sell price 500 as 01F4.
    void roundTripWritesWhatWasRead()
    {
        const TInverterReadResult r = ReadInverterParamText(Text1, State48V(), AcceptAll());
        const TInverterWriteResult w = BuildInverterWriteText(r.settings);
        QVERIFY(w.error.IsEmpty());
        QCOMPARE(w.text,
                 QString("2_1_100_060_5640_5400_4400_48,0_54,0_1_050_20_1_22_06_60_1_02_03_02_9_0_2_1_3_1_0_0A_1_1_09_"
                         "T08ED_1606_3C_8_FF38_0A0E_19_2_01F4_0203_02_A_0000_0017_0A_0_8000_1_"));
    }

    // In tail, %2 is the protocol index plus one as two hex digits: 1 gives "02", 15 gives "10",
    // 24 gives "19". Protocols 14, 18, 20, 21, 24 and 25, and protocol 5 with battery index 3 or
    // deyeHvReady, write the zeroed body. 14, 18, 21, 24 and 25 close with an empty marker, and a
    // given block is appended only for 20, or for 5 with deyeHvReady.
    void write_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("batteryVoltage");
        QTest::addColumn<bool>("deyeHvReady");
        QTest::addColumn<QString>("brandBlock");
        QTest::addColumn<QString>("expected");
        const QString tail = "0_01_02_02_0_03_04_02_%1_0_1_0_1_1_1_01_0_0_%2_T0000_0102_02_1_0000_0000_02_1_0000_"
                             "0304_02_1_0000_0000_02_1_0000_0_";
        const QString body = "1_2_040_080_5760_5400_4450_45,0_53,0_0_005_10_";
        const QString zero = "0_0_000_000_0000_0000_0000_00.0_00.0_";
        QTest::newRow("MODBUS") << 1 << 2 << false << QString() << body + tail.arg("2", "02");
        QTest::newRow("Sandisolar index 15") << 15 << 2 << false << QString() << body + tail.arg("0", "10");
        // Protocol 10 writes the three plain voltages as hex tenths: 57,6 as 0x0240 = 576, 54 as
        // 0x021C = 540 and 44,5 as 0x01BD = 445.
        QTest::newRow("GoodWE hex tenths")
            << 10 << 2 << false << QString()
            << "1_2_040_080_0240_021C_01BD_45,0_53,0_0_005_10_" + tail.arg("B", "0B");
        QTest::newRow("Hoymiles zero body")
            << 14 << 2 << false << QString()
            << zero + "0_000_00_0_01_02_00_0_03_04_00_F_0_1_0_1_1_1_01_0_0_0F_T0000_0102_02_1_0000_0000_02_1_"
                      "0000_0304_02_1_0000_0000_02_1_0000_0__HY0_";
        QTest::newRow("FoxEss H3 empty marker")
            << 18 << 2 << false << QString()
            << zero + "0_000_00_" + tail.arg("0", "13") + "_FX0_";
        QTest::newRow("SOLAX X3 block") << 20 << 2 << false << QString("_SN1ABCD_")
                                        << zero + "0_005_10_" + tail.arg("0", "15") + "_SN1ABCD_";
        QTest::newRow("SOLAX X1 empty marker") << 25 << 2 << false << QString()
                                               << zero + "0_005_10_" + tail.arg("0", "1A") + "_SX0_";
        QTest::newRow("JSD Solar empty marker") << 21 << 2 << false << QString()
                                                << zero + "0_005_10_" + tail.arg("0", "16") + "_JS0_";
        QTest::newRow("Felicity empty marker, whole IFBAT current")
            << 24 << 2 << false << QString() << zero + "0_005_10_" + tail.arg("0", "19") + "_FL0_";
        QTest::newRow("DEYE 3F low voltage") << 5 << 2 << false << QString("_DH2X_")
                                             << body + tail.arg("6", "06");
        QTest::newRow("DEYE 3F HV battery") << 5 << 3 << false << QString()
                                            << zero + "0_005_10_" + tail.arg("6", "06");
        QTest::newRow("DEYE 3F HV block ready") << 5 << 2 << true << QString("_DH2X_")
                                                << zero + "0_005_10_" + tail.arg("6", "06") + "_DH2X_";
    }
    // Each row starts from WriteBase and changes only the protocol, battery voltage index, HV flag
    // and brand block; a refusal fails the row and prints its English message.
    void write()
    {
        QFETCH(int, protocol);
        QFETCH(int, batteryVoltage);
        QFETCH(bool, deyeHvReady);
        QFETCH(QString, brandBlock);
        QFETCH(QString, expected);
        TInverterSettings s = WriteBase();
        s.protocolIndex = protocol;
        s.batteryVoltageIndex = batteryVoltage;
        s.deyeHvReady = deyeHvReady;
        s.brandBlock = brandBlock;
        const TInverterWriteResult w = BuildInverterWriteText(s);
        QVERIFY2(w.error.IsEmpty(), qPrintable(w.error.en));
        QCOMPARE(w.text, expected);
    }

    // Mode {SBU code 0, UTI code 3} and priority with codes 0, 2, 3, both at index 1: with codes
    // the head starts "3_2_", lists without codes write the index, "1_1_", and protocol 8 writes
    // index plus one, "2_2_". The utility current goes out as three digits, "20" as "020", and the
    // srneReady row writes 300.
    void writeCodedModes_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("srneReady");
        QTest::addColumn<bool>("codedLists");  // the VOLT/MUST lists, else lists without codes
        QTest::addColumn<QString>("utility");
        QTest::addColumn<QString>("head");
        // VOLT/MUST writes the codes of the selected items; MODBUS2S index + 1.
        QTest::newRow("VOLT/MUST codes") << 3 << false << true << "250" << "3_2_040_250_";
        QTest::newRow("SRNE ready codes, current up to 360") << 12 << true << true << "300" << "3_2_040_300_";
        QTest::newRow("SRNE not ready") << 12 << false << false << "250" << "1_1_040_250_";
        QTest::newRow("MODBUS2S") << 8 << false << false << "250" << "2_2_040_250_";
        // A digit read that the list had no item for goes out as read, whatever the protocol.
        QTest::newRow("MODBUS2S, a digit kept as read") << 8 << false << true << "250" << "3_2_040_250_";
        QTest::newRow("GoodWE, a digit kept as read") << 10 << false << true << "20" << "3_2_040_020_";
    }
    void writeCodedModes()
    {
        QFETCH(int, protocol);
        QFETCH(bool, srneReady);
        QFETCH(bool, codedLists);
        QFETCH(QString, utility);
        QFETCH(QString, head);
        TInverterSettings s = WriteBase();
        s.protocolIndex = protocol;
        s.srneReady = srneReady;
        s.mode = codedLists ? TChoiceList::WithCodes({"SBU", "UTI"}, {0, 3}, 1) : TChoiceList::Of({"SBU", "UTI"}, 1);
        s.priority = codedLists ? TChoiceList::WithCodes({"PV first", "PV + Grid", "PV only"}, {0, 2, 3}, 1)
                                : TChoiceList::Of({"PV first", "PV + Grid", "PV only"}, 1);
        s.utilityChargingCurrent = TChoiceList::Of({utility}, 0);
        const TInverterWriteResult w = BuildInverterWriteText(s);
        QVERIFY2(w.text.startsWith(head), qPrintable(w.text + w.error.en));
    }

    // IFBAT must be a whole number from 0 to 999 and each price must fit -32768..32767; a refusal
    // leaves the text empty and sets both error.en and error.pl. Within limits, 999 is written as
    // is, 32767 as 7FFF and -32768 as 8000.
    void writeRefusesShiftingFields_data()
    {
        QTest::addColumn<QString>("ifbat");
        QTest::addColumn<QString>("buyPrice");
        QTest::addColumn<QString>("sellPrice");
        QTest::addColumn<QString>("expectedEn");
        QTest::newRow("IFBAT 1000") << "1000" << "0" << "0" << "IFBAT Value Must be Between 0 - 999";
        QTest::newRow("IFBAT negative") << "-1" << "0" << "0" << "IFBAT Value Must be Between 0 - 999";
        QTest::newRow("IFBAT not whole") << "12,5" << "0" << "0" << "IFBAT Value Must be Between 0 - 999";
        QTest::newRow("buy price 32768") << "5" << "32768" << "0" << "T1 Buy Price Must be Between -32768 - 32767";
        QTest::newRow("sell price -32769") << "5" << "0" << "-32769"
                                           << "T1 Sell Price Must be Between -32768 - 32767";
        QTest::newRow("limits pass") << "999" << "32767" << "-32768" << "";
    }
    void writeRefusesShiftingFields()
    {
        QFETCH(QString, ifbat);
        QFETCH(QString, buyPrice);
        QFETCH(QString, sellPrice);
        QFETCH(QString, expectedEn);
        TInverterSettings s = WriteBase();
        s.ifbatValue = ifbat;
        s.tariff[0].buyPrice = buyPrice;
        s.tariff[0].sellPrice = sellPrice;
        const TInverterWriteResult w = BuildInverterWriteText(s);
        QCOMPARE(w.error.en, expectedEn);
        QCOMPARE(w.text.isEmpty(), !expectedEn.isEmpty());
        if (!expectedEn.isEmpty()) QVERIFY(!w.error.pl.isEmpty());
        if (expectedEn.isEmpty()) QVERIFY(w.text.contains("_999_10_") && w.text.contains("_7FFF_0000_02_1_8000_"));
    }

    // Address 254 is written as hex "FE"; 255 is refused with the range 0..254 and no text.
    void writeAddress()
    {
        TInverterSettings s = WriteBase();
        s.inverterAddress = "254";
        QVERIFY(BuildInverterWriteText(s).text.contains("_1_1_FE_0_0_02_T0000_"));
        s.inverterAddress = "255";
        const TInverterWriteResult w = BuildInverterWriteText(s);
        QVERIFY(w.text.isEmpty());
        QCOMPARE(w.error.en, QString("Inverter Address Must be Between 0 - 254"));
    }

    // An item holding "_", the write text's field separator, must be refused rather than written.
    void writeRefusesUnderscoreInListText()
    {
        TInverterSettings s = WriteBase();
        s.fullReturn = TChoiceList::Of({"_4.0"}, 0);  // added by a garbled read
        const TInverterWriteResult w = BuildInverterWriteText(s);
        QVERIFY(w.text.isEmpty());
        QVERIFY(!w.error.en.isEmpty());
    }

    // In "xxPI3xxPI30" the expected hit is PI30 at 1-based position 8, although "PI3" comes
    // earlier; "PI3" is found in "xxPI3_" as index 13. Index 25 has a caption, and 26 has no code.
    void protocolTable()
    {
        QCOMPARE(FindInverterProtocolCode(u"xxPI3xxPI30").index, 0);
        QCOMPARE(FindInverterProtocolCode(u"xxPI3xxPI30").position, 8);
        QCOMPARE(FindInverterProtocolCode(u"xxPI3_").index, 13);
        QCOMPARE(FindInverterProtocolCode(u"none").index, -1);
        QCOMPARE(InverterProtocolCaption(25), QString("SOLAX X1"));
        QCOMPARE(InverterProtocolCode(26), QString());
    }

private:
    // A complete write state from which each test alters only the fields under test; tariff k
    // charges from hour 1 + 2k to 2 + 2k, which the write tail shows as "01_02" and "03_04".
    static TInverterSettings WriteBase()
    {
        TInverterSettings s;
        s.protocolIndex = 1;
        s.batteryVoltageIndex = 2;
        s.mode = TChoiceList::Of({"A", "B", "C"}, 1);
        s.priority = TChoiceList::Of({"A", "B", "C", "D"}, 2);
        s.maxChargingCurrent = TChoiceList::Of({"10", "20", "40"}, 2);
        s.utilityChargingCurrent = TChoiceList::Of({"2", "10", "20", "40", "60", "80"}, 5);
        s.chargeVoltage = "57,6";
        s.floatVoltage = "54";
        s.cutOffVoltage = "44,5";
        s.lowReturn = TChoiceList::Of({"45.0"}, 0);
        s.fullReturn = TChoiceList::Of({"53.0"}, 0);
        s.ifbatValue = "5";
        s.ifbatCurrent = TChoiceList::Of({"2", "10"}, 1);
        for (int k = 0; k < 2; ++k) {
            TTariffSettings &t = s.tariff[size_t(k)];
            t.chargeStart = 1 + 2 * k;
            t.chargeEnd = 2 + 2 * k;
            t.utilityCurrent = TChoiceList::Of({"2", "10"}, 0);
            t.buySoc = 0;
            t.buyPrice = "0";
            t.sellFrom = 0;
            t.sellTo = 0;
            t.sellCurrent = TChoiceList::Of({"2"}, 0);
            t.sellSoc = 0;
            t.sellPrice = "0";
        }
        s.phaseCountIndex = 0;
        s.stringCountIndex = 0;
        s.inverterLink = true;
        s.bmsLink = true;
        s.inverterAddress = "1";
        s.portIndex = 0;
        return s;
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestInverterParamText)
#include "tst_InverterParamText.moc"
