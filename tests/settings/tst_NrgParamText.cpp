// ctest-labels: unit
#include "monitoring/FirmwareVersionInfo.h"
#include "settings/NrgParamText.h"
#include "settings/NrgTimeCodec.h"

#include <QTest>

using namespace vantorel;

namespace {

// W0..W27 (W13..W15 and B10 not hexadecimal), source digit 2 at 141, B0..B11, time block at 203.
const QString Text = QStringLiteral(
    //         1         2         3         4         5         6         7         8         9         0   (positions 1..100)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"8001_8002_0004_0008_0010_0020_0040_0080_0100_0200_0400_7FFF_00FF_zzzz______GGGG_7531_F830_0200_02BC_"
    //         1         2         3         4         5         6         7         8         9         0   (positions 101..200)
    //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
    u"00F2_00F1_00F3_FFF5_0064_0BB8_FFEC_012D_2_03E8_FFFF_0065_001E_020E_0702_FFFE_0212_0259_0032_zz!?_00F"
    //         1         2         3        (positions 201..235)
    //12345678901234567890123456789012345
    u"E_T1_0528_0168_01E5_01E5_0001_0000_");

// Overwrites characters of a copy of the text starting at a 1-based position, so test rows can
// name positions as counted in the ruler above Text; the length stays the same as long as s fits.
QString WithAt(QString text, int pos, const QString &s)
{
    // QString::replace takes a 0-based index, hence pos - 1; replacing s.size() characters with s
    // keeps every later field at its position.
    text.replace(pos - 1, s.size(), s);
    return text;
}

}  // namespace

class TestNrgParamText : public QObject {
    Q_OBJECT
private slots:
    // Reads the complete 235-character Text and checks each field against its word. Words 0..27
    // start at 5n+1, the source digit is at 141, the second group B0..B11 starts at 143, and the
    // time block starts at 203.
    void readAll()
    {
        const TNrgReadResult r = ReadNrgParamText("user", Text, 0);
        QVERIFY(r.applied);
        QVERIFY(r.message.IsEmpty());
        const TNrgSettings &s = r.settings;
        QCOMPARE(s.relayOptions[0], quint16(0x0001));
        QCOMPARE(s.relayOptions[1], quint16(0x0002));  // bit 15 of W1 carries nothing
        QCOMPARE(s.relayOptions[11], quint16(0x7FFF));
        QCOMPARE(s.priceSource, 1);  // source 0 and W0 bit 15: RCE
        QCOMPARE(s.tempAbove, (std::array<bool, 3>{true, true, true}));
        QCOMPARE(s.ifOption1, QString("-35535"));  // 7531 = 30001
        QCOMPARE(s.ifOption2, QString("-2000"));   // F830
        // W18 0x0200 = 512 is read as tenths and shown with a decimal comma: 51,2.
        QCOMPARE(s.ifOption3, QString("51,2"));
        QCOMPARE(s.ifOption4, QString("700"));
        QCOMPARE(s.temp1, QString("T2"));
        QCOMPARE(s.temp2, QString("T1"));
        QCOMPARE(s.temp3, QString("243"));  // its own sensor code is a number
        // W23 0xFFF5 read as a signed 16-bit value is -11; mwhPrice from W26 0xFFEC gives -20 the
        // same way.
        QCOMPARE(s.temp4, QString("-11"));
        QCOMPARE(s.sens010From, QString("100"));
        QCOMPARE(s.sens010To, QString("3000"));
        QCOMPARE(s.mwhPrice, QString("-20"));
        QCOMPARE(s.ifOption11, QString("301"));  // as stored, beyond what a save takes
        QCOMPARE(s.dataFrom, 2);
        QCOMPARE(s.ifOption12, QString("1000"));
        // B1 is 0xFFFF, but only the low 12 bits reach invertMask.
        QCOMPARE(s.invertMask, quint16(0x0FFF));
        QCOMPARE(s.ifOption13, QString("101"));
        QCOMPARE(s.ifOption14, QString("30"));
        QCOMPARE(s.ifOption15, QString("52,6"));
        // B5 is 0x0702; with high byte 0x07, all three 0..10 V flags read as set.
        QVERIFY(s.out010MaxCurrent && s.out010MinVoltage && s.out010MaxGridVoltage);
        QCOMPARE(s.out010DataFrom, 2);  // low byte 2: a source the tab has no name for, kept
        QCOMPARE(s.out010MaxCurrentValue, QString("-2"));
        QCOMPARE(s.out010MinVoltageValue, QString("53,0"));
        QCOMPARE(s.out010MaxGridVoltageValue, QString("601"));
        QCOMPARE(s.ssvMin, 50);
        QCOMPARE(s.meterAddress, QString("254"));
        // Block words in minutes: 0x0528 = 1320 gives 22:00, shown as 22; 0x0168 = 360 gives 6;
        // 0x01E5 = 485 gives 08:05, since non-whole hours keep two-digit fields.
        QCOMPARE(s.timeFrom1, QString("22"));
        QCOMPARE(s.timeTo1, QString("6"));
        QCOMPARE(s.timeFrom2, QString("08:05"));
        QCOMPARE(s.timeTo2, QString("08:05"));  // equal times allowed without relays
        QCOMPARE(s.windowRelays1, quint16(1));
        QCOMPARE(s.windowRelays2, quint16(0));
    }

    // Each row cuts or damages Text and states whether the read is applied and which meter address
    // results; the default meter address is 2.
    void readLengthsAndChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("meter");
        // At 197 characters the text ends with B10's underscore; the read is applied without B11,
        // so the meter stays at its default. Cutting that underscore (row 196) refuses the read.
        QTest::newRow("197") << Text.left(197) << "user" << true << "2";
        QTest::newRow("198") << Text.left(198) << "user" << false << "2";
        // Lengths 198..200 hold only part of B11 and are refused. 201 holds all of B11 without its
        // trailing underscore and is applied.
        QTest::newRow("199") << Text.left(199) << "user" << false << "2";
        QTest::newRow("200") << Text.left(200) << "user" << false << "2";
        QTest::newRow("201, meter address without its _") << Text.left(201) << "user" << true << "254";
        QTest::newRow("202") << Text.left(202) << "user" << true << "254";
        // 203 and 234 start the time block without finishing it, and 236 adds one character past
        // it; all three are refused.
        QTest::newRow("203") << Text.left(203) << "user" << false << "2";
        QTest::newRow("234") << Text.left(234) << "user" << false << "2";
        QTest::newRow("236") << Text + "_" << "user" << false << "2";
        QTest::newRow("196") << Text.left(196) << "user" << false << "2";
        // An empty login refuses the read on its own, even with the complete text.
        QTest::newRow("no login") << Text << "" << false << "2";
        // W0 filled with underscores is refused, although W14 in Text consists of underscores and
        // is accepted.
        QTest::newRow("underscores") << WithAt(Text, 1, "____") << "user" << false << "2";
        QTest::newRow("W27 not hex") << WithAt(Text, 136, "01x2") << "user" << false << "2";
        // The reader accepts lower-case hex digits in W11.
        QTest::newRow("lower-case hex") << WithAt(Text, 56, "7fff") << "user" << true << "254";
        QTest::newRow("source digit 5") << WithAt(Text, 141, "5") << "user" << false << "2";
        QTest::newRow("B9 not hex") << WithAt(Text, 188, "00G2") << "user" << false << "2";
        QTest::newRow("meter address not hex") << WithAt(Text.left(202), 198, "0 FE") << "user" << false << "2";
        QTest::newRow("meter address 255 as stored") << WithAt(Text.left(202), 198, "00FF") << "user" << true << "255";
        QTest::newRow("block marker broken") << WithAt(Text, 203, "X") << "user" << false << "2";
        QTest::newRow("block word not hex") << WithAt(Text, 206, "05g8") << "user" << false << "2";
        // 0x05A0 = 1440 minutes, one past 23:59.
        QTest::newRow("block time 1440") << WithAt(Text, 206, "05A0") << "user" << false << "2";
        // 0x1000 = 4096, one above the largest mask 4095 accepted in windows().
        QTest::newRow("block relays 4096") << WithAt(Text, 226, "1000") << "user" << false << "2";
        // Writing 0528 at 211 makes window 1 end at 1320, equal to its start, while its relay mask
        // is 1.
        QTest::newRow("window with relays, equal times") << WithAt(Text, 211, "0528") << "user" << false << "2";
    }
    void readLengthsAndChecks()
    {
        QFETCH(QString, text);
        QFETCH(QString, login);
        QFETCH(bool, applied);
        QFETCH(QString, meter);
        // The stored price source here is 2; this test only looks at whether the read is applied
        // and at the meter address.
        const TNrgReadResult r = ReadNrgParamText(login, text, 2);
        QCOMPARE(r.applied, applied);
        QCOMPARE(r.settings.meterAddress, meter);
        // A refused read returns the full defaults, not a partial parse, together with the same
        // bilingual message.
        if (!applied) {
            QCOMPARE(r.settings, DefaultNrgSettings());
            QCOMPARE(r.message.en, QString("No valid NRG configuration. Defaults loaded; you can save."));
            QCOMPARE(r.message.pl, QString("Brak poprawnej konfiguracji NRG. Wczytano domyslne; mozesz zapisac."));
        } else if (text.size() <= 202) {
            QCOMPARE(r.settings.timeFrom1, QString("8"));
            QCOMPARE(r.settings.timeTo2, QString("20"));
            QCOMPARE(r.settings.windowRelays1, quint16(0));
        }
    }

    // Rows combine W0 with the stored price source. A nonzero stored source is kept as is; with 0
    // stored, bit 15 of W0 gives 1 and no bit gives 0.
    void priceSource_data()
    {
        QTest::addColumn<QString>("w0");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("none stored, RCE bit") << "8000" << 0 << 1;
        QTest::newRow("Fixing I stored, RCE bit") << "8000" << 2 << 2;
        QTest::newRow("none stored, no bit") << "0000" << 0 << 0;
        QTest::newRow("Pstryk") << "0000" << 4 << 4;
    }
    void priceSource()
    {
        QFETCH(QString, w0);
        QFETCH(int, stored);
        QFETCH(int, expected);
        // Only W0 is replaced, so the rest of Text still has to pass the read for applied to hold.
        const TNrgReadResult r = ReadNrgParamText("user", WithAt(Text, 1, w0), stored);
        QVERIFY(r.applied);
        QCOMPARE(r.settings.priceSource, expected);
    }

    void writeWhatWasRead()
    {
        // s now holds the values as read, including ifOption1 -35535, temp3 243, ifOption11 301
        // and ssvMin 50, each outside the writer's ranges.
        TNrgSettings s = ReadNrgParamText("user", Text, 0).settings;
        // The stored values beyond the writer's ranges stop the save, the first one named; none
        // is replaced.
        TNrgWriteResult w = BuildNrgWriteText(s, 5, 55);
        QVERIFY(w.text.isEmpty());
        // Only the first failing field, Option 1, is named, even though several fields are out of
        // range.
        QCOMPARE(w.error.en, QString("Option 1 (If Excess Pow >) Must be Between -2000 - 30000"));
        QCOMPARE(w.error.pl, QString("Opcja 1 (Nadprodukcja>) musi byc z zakresu -2000 - 30000"));
        // On refusal, the returned settings carry the entered values unchanged, so the form can
        // show them again.
        QCOMPARE(w.settings.ifOption1, QString("-35535"));
        QCOMPARE(w.settings.temp3, QString("243"));
        // Set within the ranges, the rest goes back as it came, the 0..10 V source 2 that the tab
        // has no name for too (0702).
        s.ifOption1 = "10";
        s.temp3 = "30";
        s.temp4 = "30";
        s.ifOption11 = "250";
        s.ifOption13 = "100";
        s.out010MaxGridVoltageValue = "253";
        s.ssvMin = 100;
        w = BuildNrgWriteText(s, 5, 55);
        QVERIFY(w.error.IsEmpty());
        // Worked values: ifOption1 10 gives W16 000A; temp3 and temp4 30 give 001E; ifOption11 250
        // gives 00FA; ifOption13 100 gives B2 0064; grid voltage 253 gives B8 00FD; ssvMin 100
        // gives B9 0064. W1 returns as 0002 without bit 15, W12 as 0070, W13..W15 as FFFF and B10
        // as 0BB8, and the block is kept because 5.55 allows it.
        QCOMPARE(w.text,
                 QString("8001_0002_0004_0008_0010_0020_0040_0080_0100_0200_0400_7FFF_0070_FFFF_FFFF_FFFF_000A_F830_"
                         "0200_02BC_00F2_00F1_001E_001E_0064_0BB8_FFEC_00FA_2_03E8_0FFF_0064_001E_020E_0702_FFFE_"
                         "0212_00FD_0064_0BB8_00FE_T1_0528_0168_01E5_01E5_0001_0000_"));
    }

    void writeDefaults()
    {
        // Defaults on firmware without time windows: 202 characters, no block.
        const TNrgWriteResult w = BuildNrgWriteText(DefaultNrgSettings(), 5, 54);
        QCOMPARE(w.text,
                 QString("0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_FFFF_FFFF_FFFF_0064_07D0_"
                         "01FE_02BC_004B_00F1_0021_000B_0064_0BB8_FFEC_00FD_3_0064_0000_001E_0064_020E_0000_FFFE_"
                         "0212_00FD_05DC_0BB8_0002_"));
        // 28 words of five characters (140), plus the digit and its underscore (2), plus 12 more
        // words (60) make 202.
        QCOMPARE(w.text.size(), 202);
        // The written defaults read back as an applied configuration.
        QVERIFY(ReadNrgParamText("user", w.text, 2).applied);
    }

    // Every value of the tab goes out within its word's range or not at all: a value outside
    // it, or no number, stops the save with the field named, and stays as it was.
    void writeRangesAndDecimals_data()
    {
        // pos is the 1-based position of the expected word in the 202-character text written for
        // firmware 4.82 without a block; word is empty when the save is refused.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("word");  // empty: refused
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("messageEn");
        QTest::newRow("temp 1 T3") << "temp1" << "T3" << 101 << "00F3" << "T3" << "";
        QTest::newRow("temp 1 T1 is its own sensor")
            << "temp1" << "T1" << 101 << "" << "T1" << "Option 5 (Temperature 1) Must be Between 1 - 150 or T2, T3";
        QTest::newRow("excess -2000") << "ifOption1" << "-2000" << 81 << "F830" << "-2000" << "";
        // 51.25 V is 512.5 tenths, rounded to even 512 = 0x0200; the settings keep the entered
        // value with its point turned into a comma.
        QTest::newRow("battery volts with point") << "ifOption3" << "51.25" << 91 << "0200" << "51,25" << "";
        // -5000 is written in 16-bit two's complement: 65536 - 5000 = 60536 = 0xEC78.
        QTest::newRow("price -5000") << "mwhPrice" << "-5000" << 131 << "EC78" << "-5000" << "";
        // 2.5 rounds to even, giving 2 = 0x0002, not 3.
        QTest::newRow("0..10 V current 2.5 rounds to even") << "max010" << "2.5" << 173 << "0002" << "2,5" << "";
        QTest::newRow("SOC above 100") << "ifOption13" << "100" << 153 << "0064" << "100" << "";
        QTest::newRow("grid voltage 300") << "ifOption11" << "300" << 136 << "012C" << "300" << "";
        QTest::newRow("SSV minimum 2800") << "ssvMin" << "2800" << 188 << "0AF0" << "2800" << "";
        QTest::newRow("excess not a number")
            << "ifOption1" << "abc" << 81 << "" << "abc" << "Option 1 (If Excess Pow >) Must be Between -2000 - 30000";
        // An empty field counts as no number and is refused like a value out of range.
        QTest::newRow("temperature 4 empty") << "temp4" << "" << 116 << "" << "" << "Option 8 (Temper. BMS >) Must be Between 1 - 150";
        // Each ranged value just beyond its range.
        const struct {
            const char *edit;
            const char *value;
            const char *messageEn;
        } beyond[] = {
            {"ifOption1", "-2001", "Option 1 (If Excess Pow >) Must be Between -2000 - 30000"},
            {"ifOption2", "30001", "Option 2 (If Excess Pow >) Must be Between -2000 - 30000"},
            {"ifOption3", "999,1", "Option 3 (If Pack Volt >) [V] Must be Between 1 - 999"},
            {"ifOption4", "-2001", "Option 4 (If PV Power >) Must be Between -2000 - 30000"},
            {"temp1", "151", "Option 5 (Temperature 1) Must be Between 1 - 150 or T2, T3"},
            {"temp2", "0", "Option 6 (Temperature 2) Must be Between 1 - 150 or T1, T3"},
            {"temp3", "243", "Option 7 (Temperature 3) Must be Between 1 - 150 or T1, T2"},
            {"temp4", "151", "Option 8 (Temper. BMS >) Must be Between 1 - 150"},
            {"sens010From", "1", "Option 9 (Sens 0.10V) from Must be Between 2 - 3000"},
            {"sens010To", "3001", "Option 9 (Sens 0.10V) to Must be Between 10 - 3000"},
            {"mwhPrice", "5001", "Option 10 (If MWh Price <) Must be Between -5000 - 5000"},
            {"ifOption11", "301", "Option 11 (Grid Voltage >) Must be Between 1 - 300"},
            {"ifOption12", "9", "Option 12 (Solar Sens >) Must be Between 10 - 3000"},
            {"ifOption13", "101", "Option 13 (Jesli SOC % >) Must be Between 1 - 100"},
            {"ifOption14", "0", "Option 14 (Jesli SOC % <) Must be Between 1 - 100"},
            {"ifOption15", "0,9", "Option 15 (Jesli Volt Aku>) [V] Must be Between 1 - 999"},
            {"max010", "91", "Max Acu. Current (0..10V) Must be Between -50 - 90"},
            {"min010", "1000", "Min Acu. Voltage (0..10V) Must be Between 1 - 999"},
            {"grid010", "601", "Max Grid Voltage (0..10V) Must be Between 1 - 600"},
            {"ssvMin", "50", "SSV Min Must be Between 100 - 2800"},
            {"ssvMin", "2801", "SSV Min Must be Between 100 - 2800"},
        };
        // Refused rows carry no position or word; the value is expected back unchanged in the
        // returned settings.
        for (const auto &b : beyond)
            QTest::addRow("%s %s", b.edit, b.value) << b.edit << b.value << 0 << "" << b.value << b.messageEn;
    }
    void writeRangesAndDecimals()
    {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(int, pos);
        QFETCH(QString, word);
        QFETCH(QString, shown);
        QFETCH(QString, messageEn);
        // Pointers to members let one test body set and read any string field by its row name;
        // ssvMin is an int and is handled on its own.
        static const QHash<QString, QString TNrgSettings::*> fields{
            {"ifOption1", &TNrgSettings::ifOption1},   {"ifOption2", &TNrgSettings::ifOption2},
            {"ifOption3", &TNrgSettings::ifOption3},   {"ifOption4", &TNrgSettings::ifOption4},
            {"temp1", &TNrgSettings::temp1},           {"temp2", &TNrgSettings::temp2},
            {"temp3", &TNrgSettings::temp3},           {"temp4", &TNrgSettings::temp4},
            {"sens010From", &TNrgSettings::sens010From}, {"sens010To", &TNrgSettings::sens010To},
            {"mwhPrice", &TNrgSettings::mwhPrice},     {"ifOption11", &TNrgSettings::ifOption11},
            {"ifOption12", &TNrgSettings::ifOption12}, {"ifOption13", &TNrgSettings::ifOption13},
            {"ifOption14", &TNrgSettings::ifOption14}, {"ifOption15", &TNrgSettings::ifOption15},
            {"max010", &TNrgSettings::out010MaxCurrentValue}, {"min010", &TNrgSettings::out010MinVoltageValue},
            {"grid010", &TNrgSettings::out010MaxGridVoltageValue}};
        TNrgSettings s = DefaultNrgSettings();
        if (edit == "ssvMin") s.ssvMin = value.toInt();
        else s.*fields.value(edit) = value;
        // Firmware 4.82 with the default relay masks of 0 writes no time block, so the word
        // positions in the rows stay fixed.
        const TNrgWriteResult w = BuildNrgWriteText(s, 4, 82);
        QCOMPARE(w.error.en, messageEn);
        if (!messageEn.isEmpty()) QVERIFY(!w.error.pl.isEmpty());
        QCOMPARE(w.text.isEmpty(), word.isEmpty());
        // pos is 1-based, as in WithAt.
        if (!word.isEmpty()) QCOMPARE(w.text.mid(pos - 1, 4), word);
        // The returned settings must show the value exactly as shown, whether the save succeeded
        // or was refused.
        QCOMPARE(edit == "ssvMin" ? QString::number(w.settings.ssvMin) : w.settings.*fields.value(edit), shown);
    }

    void writeRefusals_data()
    {
        QTest::addColumn<QString>("meter");
        QTest::addColumn<int>("dataFrom");
        QTest::addColumn<QString>("expectedEn");
        QTest::addColumn<QString>("meterAfter");
        // A blank meter address is refused, and so is 255, which the reader accepts; " 0 " is
        // accepted, and its blanks are kept in the returned settings.
        QTest::newRow("emptied meter address") << " " << 3 << "Enter the meter address (0..254) before saving NRG." << " ";
        QTest::newRow("meter 0 with blanks") << " 0 " << 3 << "" << " 0 ";
        QTest::newRow("meter 254") << "254" << 3 << "" << "254";
        QTest::newRow("meter 255") << "255" << 3 << "Enter the meter address (0..254) before saving NRG." << "255";
        QTest::newRow("meter text") << "a" << 3 << "Enter the meter address (0..254) before saving NRG." << "a";
        // dataFrom -1 means no data source is chosen, and the save is refused.
        QTest::newRow("no data source") << "2" << -1 << "Choose the data source (Use Data From)." << "2";
    }
    void writeRefusals()
    {
        QFETCH(QString, meter);
        QFETCH(int, dataFrom);
        QFETCH(QString, expectedEn);
        QFETCH(QString, meterAfter);
        TNrgSettings s = DefaultNrgSettings();
        s.meterAddress = meter;
        s.dataFrom = dataFrom;
        const TNrgWriteResult w = BuildNrgWriteText(s, 4, 82);
        QCOMPARE(w.error.en, expectedEn);
        QCOMPARE(w.text.isEmpty(), !expectedEn.isEmpty());
        if (expectedEn.isEmpty()) QCOMPARE(w.settings.meterAddress, meterAfter);
    }

    // length is the size of the written text: 202 without a block, 235 with one, 0 when refused.
    void timeBlockFirmwareGate_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<quint16>("mask1");
        QTest::addColumn<int>("length");  // 0: refused
        // Firmware that has no time windows still saves when both relay masks are 0, simply
        // leaving the block out; a set mask is refused.
        QTest::newRow("4.82 no relays") << 4 << 82 << quint16(0) << 202;
        QTest::newRow("4.82 relays") << 4 << 82 << quint16(1) << 0;
        QTest::newRow("4.83 no relays") << 4 << 83 << quint16(0) << 235;
        QTest::newRow("5.54 no relays") << 5 << 54 << quint16(0) << 202;
        QTest::newRow("5.54 relays") << 5 << 54 << quint16(4) << 0;
        QTest::newRow("5.55 relays") << 5 << 55 << quint16(4) << 235;
        QTest::newRow("8.99 relays") << 8 << 99 << quint16(4) << 235;
        QTest::newRow("9.60 no relays") << 9 << 60 << quint16(0) << 202;
        QTest::newRow("9.60 relays") << 9 << 60 << quint16(4) << 0;
        // A minor of 100 or more does not count as a compatible version, so 5.100 gets no block.
        QTest::newRow("5.100") << 5 << 100 << quint16(0) << 202;
    }
    // The default windows stay in place, and only relay mask 1 changes per row.
    void timeBlockFirmwareGate()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(quint16, mask1);
        QFETCH(int, length);
        TNrgSettings s = DefaultNrgSettings();
        s.windowRelays1 = mask1;
        const TNrgWriteResult w = BuildNrgWriteText(s, major, minor);
        QCOMPARE(int(w.text.size()), length);
        if (length == 0) {
            QVERIFY(w.error.en.startsWith("NRG time windows require firmware 5.55 or 6.55/7.55/8.55 or a newer "
                                          "compatible version. Refresh after updating. "));
        }
        if (length == 235) {
            // The mask is written as four upper-case hex digits; for example, 4 gives 0004.
            const QString relays = QStringLiteral("%1").arg(mask1, 4, 16, QLatin1Char('0')).toUpper();
            // The default windows 01E0, 03C0, 03C0 and 04B0 are 480, 960, 960 and 1200 minutes: 8
            // to 16 and 16 to 20.
            QCOMPARE(w.text.mid(202), "T1_01E0_03C0_03C0_04B0_" + relays + "_0000_");
        }
    }

    // The refusal names the controller's version the way the check splits it, and the part that
    // fails, in both languages.
    void timeBlockRefusalNamesTheVersion_data()
    {
        QTest::addColumn<int>("number");  // the firmware version number of the live reading
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("pl");
        // The rows show how VersionMajor and VersionMinor split the number: 7120 into 7 and 120,
        // 654 into 6 and 54; 0 counts as no reading.
        QTest::newRow("7.120") << 7120
                               << "Controller firmware: 7.120 (major 7, minor 120); a minor of 100 or more is not a "
                                  "compatible version."
                               << "Firmware sterownika: 7.120 (wersja 7, podwersja 120); podwersja 100 lub wyzsza nie "
                                  "jest wersja zgodna.";
        QTest::newRow("6.54") << 654 << "Controller firmware: 6.54 (major 6, minor 54); major 6 needs a minor of at least 55."
                              << "Firmware sterownika: 6.54 (wersja 6, podwersja 54); wersja 6 wymaga podwersji co "
                                 "najmniej 55.";
        QTest::newRow("4.82") << 482 << "Controller firmware: 4.82 (major 4, minor 82); major 4 needs a minor of at least 83."
                              << "Firmware sterownika: 4.82 (wersja 4, podwersja 82); wersja 4 wymaga podwersji co "
                                 "najmniej 83.";
        QTest::newRow("9.60") << 960 << "Controller firmware: 9.60 (major 9, minor 60); major 9 has no NRG time windows."
                              << "Firmware sterownika: 9.60 (wersja 9, podwersja 60); wersja 9 nie ma godzin NRG.";
        QTest::newRow("no reading") << 0 << "The controller's firmware version is not known yet (no reading)."
                                    << "Wersja firmware sterownika nie jest jeszcze znana (brak odczytu).";
    }
    void timeBlockRefusalNamesTheVersion()
    {
        QFETCH(int, number);
        QFETCH(QString, en);
        QFETCH(QString, pl);
        TNrgSettings s = DefaultNrgSettings();
        // A relay mask on window 2 alone is enough to require the block and trigger the version
        // check.
        s.windowRelays2 = 1;
        // The English and Polish refusals share a fixed opening sentence followed by the
        // version-specific sentence.
        const TNrgWriteResult w = BuildNrgWriteText(s, VersionMajor(number), VersionMinor(number));
        QVERIFY(w.text.isEmpty());
        QCOMPARE(w.error.en, "NRG time windows require firmware 5.55 or 6.55/7.55/8.55 or a newer compatible version. "
                             "Refresh after updating. " + en);
        QCOMPARE(w.error.pl, "Godziny NRG wymagaja firmware 5.55 lub 6.55/7.55/8.55 albo nowszej zgodnej wersji. "
                             "Odswiez dane po aktualizacji. " + pl);
    }

    void timeBlockHours_data()
    {
        QTest::addColumn<QString>("from1");
        QTest::addColumn<QString>("to1");
        QTest::addColumn<quint16>("mask1");
        QTest::addColumn<QString>("block");
        QTest::newRow("over midnight") << "22" << "6" << quint16(1) << "T1_0528_0168_03C0_04B0_0001_0000_";
        // 07:05 = 425 = 0x01A9 and 8:30 = 510 = 0x01FE; window 2 keeps its defaults 03C0 and 04B0.
        QTest::newRow("minutes") << "07:05" << "8:30" << quint16(1) << "T1_01A9_01FE_03C0_04B0_0001_0000_";
        QTest::newRow("equal without relays") << "8" << "8" << quint16(0) << "T1_01E0_01E0_03C0_04B0_0000_0000_";
        // Equal times are refused only when the window has relays; the same 8 to 8 without relays
        // encodes.
        QTest::newRow("equal with relays") << "8" << "8" << quint16(1) << "";
        // 24 lies past 0..23, and 7:5 lacks two minute digits; both give the same Polish hint as
        // equal times.
        QTest::newRow("hour 24") << "24" << "6" << quint16(0) << "";
        QTest::newRow("minute without two digits") << "7:5" << "6" << quint16(0) << "";
    }
    void timeBlockHours()
    {
        QFETCH(QString, from1);
        QFETCH(QString, to1);
        QFETCH(quint16, mask1);
        QFETCH(QString, block);
        TNrgSettings s = DefaultNrgSettings();
        s.timeFrom1 = from1;
        s.timeTo1 = to1;
        s.windowRelays1 = mask1;
        // Firmware 6.55 supports the block, so the outcome here depends only on the times and the
        // mask.
        const TNrgTimeBlock b = BuildNrgTimeWindows(s, 6, 55);
        QCOMPARE(b.ok, !block.isEmpty());
        QCOMPARE(b.block, block);
        if (!b.ok) {
            QCOMPARE(b.message.pl, QString("Wpisz godziny 0..23 lub HH:MM (np. 11 albo 11:30). Poczatek i koniec "
                                           "aktywnego przedzialu musza sie roznic."));
        }
    }

    // Accepted forms are a bare hour 0..23 or H:MM/HH:MM with minutes 00..59, with surrounding
    // blanks ignored; signs, seconds and a missing hour are refused.
    void clockMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");  // -1: fails
        QTest::newRow("7") << "7" << 420;
        QTest::newRow("07:05") << "07:05" << 425;
        QTest::newRow("blanks") << " 23:59 " << 1439;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("24") << "24" << -1;
        QTest::newRow("7:5") << "7:5" << -1;
        QTest::newRow("11:30:00") << "11:30:00" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("123") << "123" << -1;
        QTest::newRow(":30") << ":30" << -1;
        QTest::newRow("7:60") << "7:60" << -1;
        QTest::newRow("+7") << "+7" << -1;
    }
    void clockMinutes()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        // -7 is a value no parse can yield, so a pass proves m was written; m is not checked on
        // failure.
        int m = -7;
        QCOMPARE(TryParseClockMinutes(text, m), minutes >= 0);
        if (minutes >= 0) QCOMPARE(m, minutes);
    }

    void formatClock()
    {
        // Whole hours print as the bare hour, like 8 or 0; anything else prints as zero-padded
        // HH:MM, like 08:05.
        QCOMPARE(FormatClockMinutes(480), QString("8"));
        QCOMPARE(FormatClockMinutes(485), QString("08:05"));
        QCOMPARE(FormatClockMinutes(0), QString("0"));
        QCOMPARE(FormatClockMinutes(1439), QString("23:59"));
    }

    void windows_data()
    {
        // Word order is start 1, end 1, start 2, end 2, relays 1, relays 2, matching decodeBlock's
        // read of Text.
        QTest::addColumn<TNrgTimeWords>("words");
        QTest::addColumn<bool>("valid");
        QTest::newRow("22 to 6, relays") << TNrgTimeWords{1320, 360, 0, 0, 1, 0} << true;
        QTest::newRow("8 to 8, relays") << TNrgTimeWords{480, 480, 0, 0, 1, 0} << false;
        QTest::newRow("8 to 8, no relays") << TNrgTimeWords{480, 480, 0, 0, 0, 0} << true;
        QTest::newRow("window 2 equal, relays") << TNrgTimeWords{0, 60, 600, 600, 0, 1} << false;
        QTest::newRow("1440") << TNrgTimeWords{1440, 60, 0, 0, 0, 0} << false;
        QTest::newRow("mask 4096") << TNrgTimeWords{0, 60, 0, 0, 4096, 0} << false;
        // 4095 is the largest accepted mask; window 2 from 0 to 60 with relays is valid because
        // its ends differ.
        QTest::newRow("mask 4095") << TNrgTimeWords{0, 60, 0, 60, 4095, 4095} << true;
    }
    void windows()
    {
        QFETCH(TNrgTimeWords, words);
        QFETCH(bool, valid);
        QCOMPARE(ValidNrgTimeWindows(words), valid);
        const QString block = EncodeNrgTimeWindows(words);
        QCOMPARE(block.isEmpty(), !valid);
        // 33 characters: the three-character T1_ marker plus six words of four hex digits and an
        // underscore.
        if (valid) QCOMPARE(block.size(), 33);
    }

    void decodeBlock()
    {
        // Filling the words with 9 shows that the decode overwrites every word.
        TNrgTimeWords w{9, 9, 9, 9, 9, 9};
        QVERIFY(DecodeNrgTimeWindows(Text, w));
        QCOMPARE(w, (TNrgTimeWords{1320, 360, 485, 485, 1, 0}));
        // A text with no block decodes successfully, but all words come back as 0.
        QVERIFY(DecodeNrgTimeWindows(Text.left(202), w));
        QCOMPARE(w, TNrgTimeWords{});
        w = {9, 9, 9, 9, 9, 9};
        // A failed decode also resets the words to 0.
        QVERIFY(!DecodeNrgTimeWindows(WithAt(Text, 229, "_"), w));  // fifth word "000_"
        QCOMPARE(w, TNrgTimeWords{});
        // Replacing the final underscore at 235 breaks the block's last word, and the decode
        // fails.
        QVERIFY(!DecodeNrgTimeWindows(WithAt(Text, 235, "x"), w));
        QCOMPARE(NrgTimeWindowsInvalidMessage().pl, QString("Niepoprawny przedzial godzinowy NRG."));
    }
};

// The tests need no application object, so the appless main runs them.
QTEST_APPLESS_MAIN(TestNrgParamText)
#include "tst_NrgParamText.moc"
