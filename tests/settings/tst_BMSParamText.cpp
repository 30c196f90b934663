// ctest-labels: unit
#include "settings/BMSParamText.h"

#include <QTest>

using namespace vantorel;

namespace {

// Capacity 280,50; expansion ports 1, 2, 3, 15 switched on.
const QString Text1 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         (positions 1..86)
    //12345678901234567890123456789012345678901234567890123456789012345678901234567890123456
    u"28050_3650_3400_2800_3000_5760_5600_010_000000000000002_365_1_0___1_0A_X40102030F_EN1_");

// Zero, negative and garbled fields; expansion port 4 is F8 (248, out of range).
const QString Text2 = QStringLiteral(
    //         1         2         3         4         5         6         7         8         (positions 1..86)
    //12345678901234567890123456789012345678901234567890123456789012345678901234567890123456
    u"28000_0000_-001_abcd_3001_5760_0000_   _000000000000003_   _0_1___x_FF_X4010203F8_EN0_");

// The settings the tab holds before a read, which the read tests start from: BMS link on, address
// "7", 16 cells, inverter link and active SOC on. The tests check which of these a text replaces
// and which it leaves, e.g. the text with a blank capacity keeps address "7", while a 69-character
// text clears it to empty.
TBmsSettings Current()
{
    TBmsSettings s;
    s.bmsLink = true;
    s.bmsAddress = "7";
    s.cellCount = "16";
    s.inverterLink = true;
    s.activeSoc = true;
    return s;
}

}  // namespace

class TestBMSParamText : public QObject {
    Q_OBJECT
private slots:
    // Text1 traced field by field: cell voltages in mV become volts with two decimals (3650 →
    // "3,65"), pack voltages become one decimal (5760 → "57,6"), "010" gives "10", the 15-digit
    // field ending in 2 gives type 2 and the DALY caption, "0A" is the address in hexadecimal
    // (10), and the X4 words 01 02 03 0F become the ports 1, 2, 3, 15.
    void readFull()
    {
        const TBmsReadResult r = ReadBmsParamText(Text1, "user", Current());
        QVERIFY(r.applied);
        const TBmsSettings &s = r.settings;
        QCOMPARE(s.nominalCapacity, QString("280"));  // 280,5 rounds to even
        QCOMPARE(s.cellOvervoltage, QString("3,65"));
        QCOMPARE(s.cellOvRelease, QString("3,40"));
        QCOMPARE(s.cellUndervoltage, QString("2,80"));
        QCOMPARE(s.cellUvRelease, QString("3,00"));
        QCOMPARE(s.packOvervoltage, QString("57,6"));
        QCOMPARE(s.packOvRelease, QString("56,0"));
        QCOMPARE(s.activeOff, QString("10"));
        QCOMPARE(s.bmsType, 2);
        QCOMPARE(r.groupCaption.value_or(QString()), QString("BMS DALY Settings"));
        QVERIFY(!r.hideCellLabel);
        QCOMPARE(s.activeMaxCell, QString("3,65"));
        QVERIFY(s.activeSoc);
        QVERIFY(!s.activeMaxVolt);
        QVERIFY(s.bmsLink);
        QCOMPARE(s.bmsAddress, QString("10"));
        QVERIFY(r.expansionValid);
        // A valid expansion block records the login it was read for; the write later sends the
        // block only for that login.
        QCOMPARE(r.x4OptionsLogin, QString("user"));
        QCOMPARE(s.expansionAddress, (std::array<QString, 4>{"1", "2", "3", "15"}));
        QVERIFY(s.expansionEditsEnabled);
        QVERIFY(s.expanderEnabled);
        QVERIFY(s.expanderChecked);
    }

    // A field is shown as read, or empty when it holds no number: never a default a save would
    // send in its place.
    void readAsReadAndInvalidExpansion()
    {
        // Text2 traced: "0000" and "-001" both show "0,00", "abcd" and the blank fields show
        // empty, "3001" shows "3,00", type 3 gives the JK caption and hides the cell label, "0_1"
        // turns active SOC off and active max voltage on, and "FF" gives address 255. The port
        // word F8 (248) invalidates the whole expansion block, so all four ports read "0" and its
        // controls are off.
        const TBmsReadResult r = ReadBmsParamText(Text2, "user", Current());
        QVERIFY(r.applied);
        const TBmsSettings &s = r.settings;
        QCOMPARE(s.nominalCapacity, QString("280"));
        QCOMPARE(s.cellOvervoltage, QString("0,00"));  // 0000
        QCOMPARE(s.cellOvRelease, QString("0,00"));    // -1 mV
        QCOMPARE(s.cellUndervoltage, QString());       // not a number
        QCOMPARE(s.cellUvRelease, QString("3,00"));    // 3,001
        QCOMPARE(s.packOvervoltage, QString("57,6"));
        QCOMPARE(s.packOvRelease, QString("0,0"));
        QCOMPARE(s.activeOff, QString());
        QCOMPARE(s.bmsType, 3);
        QCOMPARE(r.groupCaption.value_or(QString()), QString("BMS JK Settings"));
        QVERIFY(r.hideCellLabel);
        QCOMPARE(s.activeMaxCell, QString());
        QVERIFY(!s.activeSoc);
        QVERIFY(s.activeMaxVolt);
        QVERIFY(s.bmsLink);  // "x" leaves it
        QCOMPARE(s.bmsAddress, QString("255"));
        QVERIFY(!r.expansionValid);
        QVERIFY(r.x4OptionsLogin.isEmpty());
        QCOMPARE(s.expansionAddress, (std::array<QString, 4>{"0", "0", "0", "0"}));
        QVERIFY(!s.expansionEditsEnabled);
        QVERIFY(!s.expanderEnabled);
        QVERIFY(!s.expanderChecked);
    }

    // Text1 has 86 characters: the switches sit at 61 and 63, the address "0A" at 69..70 and the
    // expansion block from 72. The cuts below land on those positions.
    void readShortAndEmptyTexts()
    {
        // 69 characters: no address, the balancing switches are read (64 or more).
        const TBmsReadResult r69 = ReadBmsParamText(Text1.left(69), "user", Current());
        // Cut at 69, only the "0" of "0A" is present, so the address is cleared rather than kept
        // at the "7" it held.
        QCOMPARE(r69.settings.bmsAddress, QString());
        QVERIFY(!r69.settings.activeMaxVolt);
        QVERIFY(!r69.expansionValid);
        // 63 characters: the switches keep their state.
        const TBmsReadResult r63 = ReadBmsParamText(Text1.left(63), "user", Current());
        QVERIFY(r63.settings.activeSoc);
        // "____": the expansion block is still judged, nothing else is read.
        const QString blank = QStringLiteral("____") + Text1.mid(4);
        const TBmsReadResult rb = ReadBmsParamText(blank, "user", Current());
        QVERIFY(!rb.applied);
        QVERIFY(rb.expansionValid);
        QCOMPARE(rb.settings.bmsAddress, QString("7"));
        QVERIFY(rb.settings.nominalCapacity.isEmpty());
        // No login: no expansion block.
        QVERIFY(!ReadBmsParamText(Text1, QString(), Current()).expansionValid);
        QVERIFY(!ReadBmsParamText(QString(), "user", Current()).applied);
    }

    // Reading Text1 and writing it back: the write starts with the six voltages, then the off
    // value and the cell count from Current(), then the capacity as hundredths. Since 280,5 is
    // shown as "280", 28050 returns as 28000; the address goes back as "0A" and the expansion
    // block and "EN1" as read.
    void roundTrip()
    {
        const TBmsReadResult r = ReadBmsParamText(Text1, "user", Current());
        const TBmsWriteResult w = BuildBmsWriteText(r.settings, {"user", true, r.x4OptionsLogin});
        QVERIFY(w.error.IsEmpty());
        QCOMPARE(w.text, QString("3650_3400_2800_3000_5760_5600_10_16_28000_1_0_365_1_1_0A_X40102030F_EN1_"));
        // A field read as no number is not written as another value: the text is refused.
        const TBmsReadResult r2 = ReadBmsParamText(Text2, "user", Current());
        // Of Text2's fields, the cell undervoltage ("abcd", shown empty) is the one that stops the
        // write here.
        const TBmsWriteResult w2 = BuildBmsWriteText(r2.settings, {"user", true, r2.x4OptionsLogin});
        QVERIFY(w2.text.isEmpty());
        QCOMPARE(w2.error.en, QString("BMS Cell Undervoltage Value ERROR"));
    }

    // Rows for the expansion tail: ports are written as two hexadecimal digits each (1, 2, 0, 247
    // → 01 02 00 F7), "_EN" plus the switch state follows only while the switch is enabled, and no
    // block is sent in direct mode or when the expansion login is empty or is not the writing
    // login. A port 2 that is empty, above 247 or not plain digits ("+2" included) refuses the
    // whole text.
    void expansionPart_data()
    {
        QTest::addColumn<QString>("x4Login");
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<bool>("switchEnabled");
        QTest::addColumn<QString>("port2");
        QTest::addColumn<QString>("expectedTail");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("server, switch off") << "user" << true << true << "2" << "X4010200F7_EN0_" << "";
        QTest::newRow("switch disabled") << "user" << true << false << "2" << "X4010200F7_" << "";
        QTest::newRow("direct mode") << "user" << false << true << "2" << "" << "";
        QTest::newRow("other login") << "other" << true << true << "2" << "" << "";
        QTest::newRow("no expansion login") << "" << true << true << "2" << "" << "";
        QTest::newRow("port 2 not digits") << "user" << true << true << "12a" << "" << "Expander P2: 0..247";
        QTest::newRow("port 2 empty") << "user" << true << true << "" << "" << "Expander P2: 0..247";
        QTest::newRow("port 2 above 247") << "user" << true << true << "248" << "" << "Expander P2: 0..247";
        QTest::newRow("port 2 signed") << "user" << true << true << "+2" << "" << "Expander P2: 0..247";
    }
    void expansionPart()
    {
        QFETCH(QString, x4Login);
        QFETCH(bool, serverMode);
        QFETCH(bool, switchEnabled);
        QFETCH(QString, port2);
        QFETCH(QString, expectedTail);
        QFETCH(QString, expectedError);
        // WriteBase gives a fixed head, so each row differs only in the expansion tail or the
        // refusal.
        TBmsSettings s = WriteBase();
        s.expansionAddress = {"1", port2, "0", "247"};
        s.expanderEnabled = switchEnabled;
        s.expanderChecked = false;
        const TBmsWriteResult w = BuildBmsWriteText(s, {"user", serverMode, x4Login});
        QCOMPARE(w.error.en, expectedError);
        // The refusal carries the same text in both languages for this message.
        QCOMPARE(w.error.pl, expectedError);
        if (expectedError.isEmpty()) {
            // The head shows how WriteBase's texts are written: "3,4", "2.8", "3" and "56" all
            // become four-digit values (3400, 2800, 3000, 5600), capacity 100 becomes 10000 and
            // address "1" becomes "01".
            QCOMPARE(w.text, "3650_3400_2800_3000_5760_5600_10_16_10000_1_0_365_1_1_01_" + expectedTail);
        } else {
            QVERIFY(w.text.isEmpty());
        }
    }

    // Capacity is written as hundredths in five digits, so 999 → 99900 fits while 1000 → 100000
    // would not; a fraction, a negative number, an address outside 0..255 or a voltage that is not
    // a number refuses the text with the message given.
    void writeRefusals_data()
    {
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("cellOv");
        QTest::addColumn<QString>("expectedEn");
        QTest::newRow("capacity 999 fits") << "999" << "1" << "3,65" << "";
        QTest::newRow("capacity 1000 would need six digits") << "1000" << "1" << "3,65"
                                                              << "Nominal Capacity Must be Between 0 - 999";
        QTest::newRow("capacity negative") << "-1" << "1" << "3,65" << "Nominal Capacity Must be Between 0 - 999";
        QTest::newRow("capacity not whole") << "280,5" << "1" << "3,65" << "Nominal Capacity Value ERROR";
        QTest::newRow("address 256") << "100" << "256" << "3,65" << "BMS Address Must be Between 0 - 255";
        QTest::newRow("address text") << "100" << "x" << "3,65" << "BMS Address Must be Between 0 - 255";
        QTest::newRow("cell voltage text") << "100" << "1" << "abc" << "BMS Cell Overvoltage Value ERROR";
    }
    void writeRefusals()
    {
        QFETCH(QString, capacity);
        QFETCH(QString, address);
        QFETCH(QString, cellOv);
        QFETCH(QString, expectedEn);
        TBmsSettings s = WriteBase();
        s.nominalCapacity = capacity;
        s.bmsAddress = address;
        s.cellOvervoltage = cellOv;
        const TBmsWriteResult w = BuildBmsWriteText(s, {"user", true, QString()});
        QCOMPARE(w.error.en, expectedEn);
        QCOMPARE(w.text.isEmpty(), !expectedEn.isEmpty());
        // Only the row without a refusal reaches this check, and its capacity 999 must appear as
        // 99900 between separators.
        if (expectedEn.isEmpty()) QVERIFY(w.text.contains("_99900_"));
    }

private:
    // A complete, writable set of settings built on Current(); the voltages mix comma, point and
    // whole forms so the write's handling of each shows in the expected text.
    static TBmsSettings WriteBase()
    {
        TBmsSettings s = Current();
        s.nominalCapacity = "100";
        s.cellOvervoltage = "3,65";
        s.cellOvRelease = "3,4";
        s.cellUndervoltage = "2.8";
        s.cellUvRelease = "3";
        s.packOvervoltage = "57,6";
        s.packOvRelease = "56";
        s.activeOff = "10";
        s.activeMaxCell = "3,65";
        s.activeSoc = true;
        s.activeMaxVolt = false;
        s.bmsAddress = "1";
        return s;
    }
};

// The tests build no widgets, so no application object is needed.
QTEST_APPLESS_MAIN(TestBMSParamText)
#include "tst_BMSParamText.moc"
