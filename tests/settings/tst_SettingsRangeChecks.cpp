// ctest-labels: unit
#include "settings/SettingsRangeChecks.h"

#include <QTest>

using namespace vantorel;

namespace {

// One tariff option as WithWindows takes it: a switch plus start and end hours. Hours run 00..23,
// and -1 stands for an hour that is not selected, as the "hour not selected" row and HourFromCombo
// show.
struct TWindow {
    bool on;
    int from;
    int to;
};

// Buy1 and sell1 go into tariff[0]'s charge and sell fields, and buy2 and sell2 go into
// tariff[1]'s. Protocol and voltage default to 1 and 2, and the Deye rows raise them to 5 and 3 to
// reach the HV rules.
TInverterSettings WithWindows(TWindow buy1, TWindow sell1, TWindow buy2, TWindow sell2, int protocol = 1,
                              int voltage = 2)
{
    TInverterSettings s;
    s.protocolIndex = protocol;
    s.batteryVoltageIndex = voltage;
    s.tariff[0].chargeOn = buy1.on;
    s.tariff[0].chargeStart = buy1.from;
    s.tariff[0].chargeEnd = buy1.to;
    s.tariff[0].sellOn = sell1.on;
    s.tariff[0].sellFrom = sell1.from;
    s.tariff[0].sellTo = sell1.to;
    s.tariff[1].chargeOn = buy2.on;
    s.tariff[1].chargeStart = buy2.from;
    s.tariff[1].chargeEnd = buy2.to;
    s.tariff[1].sellOn = sell2.on;
    s.tariff[1].sellFrom = sell2.from;
    s.tariff[1].sellTo = sell2.to;
    return s;
}

// A switched-off window at 00..00. Because it is off, its hours are never judged, so it can fill
// every slot a row does not test.
const TWindow Off{false, 0, 0};

// Builds the English overlap message with two window names, in the order the validator finds them.
// Its Polish counterpart carries the same names, so tariffWindows checks only that text's fixed
// start and end.
QString Overlap(const char *a, const char *b)
{
    return QStringLiteral("Time windows overlap:\r\n - %1\r\n - %2\r\n\r\nPlease adjust active option times (they "
                          "must not overlap).")
        .arg(QLatin1String(a), QLatin1String(b));
}

}  // namespace

class TestSettingsRangeChecks : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs settings with the message that ValidateTariffWindows must give, and an empty
    // message means the settings are accepted. The first row shows how a window over midnight is
    // judged: buy1 22..6 becomes the minute spans 1320..1440 and 0..360, and sell1 5..7 (300..420)
    // overlaps the second span on 300..360.
    void tariffWindows_data()
    {
        QTest::addColumn<TInverterSettings>("settings");
        QTest::addColumn<QString>("message");  // empty: accepted
        // These two texts are expected unchanged in both the English and the Polish message, since
        // tariffWindows compares the Polish message with the same string.
        const QString badHour = "Bledna godzina w jednej z aktywnych opcji (wybierz 00..23).";
        const QString deye = "Wybierz rozne godziny 00..23. Koniec o polnocy: 00. Przedzial przez polnoc jest dozwolony.";
        QTest::newRow("buy1 over midnight against sell1")
            << WithWindows({true, 22, 6}, {true, 5, 7}, Off, Off) << Overlap("BUY1 (Charge1)", "SELL1 (T1 Sell)");
        // End hours are exclusive: 4..6 is 240..360 and 6..8 is 360..480, so windows that only
        // touch are accepted.
        QTest::newRow("touching windows") << WithWindows({true, 4, 6}, {true, 6, 8}, Off, Off) << "";
        // Equal hours on a non-Deye protocol add no segment (see segments), so sell2 9..11 has
        // nothing to collide with and the row is accepted.
        QTest::newRow("buy2 equal hours, no window") << WithWindows(Off, Off, {true, 10, 10}, {true, 9, 11}) << "";
        // With protocol 5 and voltage index 3, equal hours are refused with the Deye text. The
        // next two rows show that voltage index 2 accepts them and that HV still allows a window
        // over midnight.
        QTest::newRow("Deye HV equal hours") << WithWindows({true, 10, 10}, Off, Off, Off, 5, 3) << deye;
        QTest::newRow("Deye low voltage equal hours") << WithWindows({true, 10, 10}, Off, Off, Off, 5, 2) << "";
        QTest::newRow("Deye HV over midnight") << WithWindows({true, 22, 2}, Off, Off, Off, 5, 3) << "";
        // An active option whose hour is -1 is refused with the hour message before any overlap is
        // judged.
        QTest::newRow("hour not selected") << WithWindows(Off, {true, -1, 7}, Off, Off) << badHour;
        // Sell1 5..7 would overlap buy1 22..6, but it is off, so the row passes.
        QTest::newRow("disabled options ignored") << WithWindows({true, 22, 6}, {false, 5, 7}, Off, {false, 1, 2}) << "";
        QTest::newRow("tariff 2 overlap")
            << WithWindows(Off, Off, {true, 10, 14}, {true, 12, 16}) << Overlap("BUY2 (Charge2)", "SELL2 (T2 Sell)");
        // Overlaps are also found across tariffs: sell1 18..20 (1080..1200) meets buy2 19..23
        // (1140..1380), and sell1 is named first.
        QTest::newRow("sell1 against buy2")
            << WithWindows(Off, {true, 18, 20}, {true, 19, 23}, Off) << Overlap("SELL1 (T1 Sell)", "BUY2 (Charge2)");
        // Buy1 0..23 covers 0..1380, and sell2 23..1 splits into 1380..1440 and 0..60. Only the
        // 0..60 piece overlaps buy1.
        QTest::newRow("buy1 whole day against sell2")
            << WithWindows({true, 0, 23}, Off, Off, {true, 23, 1}) << Overlap("BUY1 (Charge1)", "SELL2 (T2 Sell)");
    }
    // The result is accepted exactly when the row's message is empty, and the English message must
    // match the row's.
    void tariffWindows()
    {
        QFETCH(TInverterSettings, settings);
        QFETCH(QString, message);
        const TCheckResult r = ValidateTariffWindows(settings);
        QCOMPARE(r.ok, message.isEmpty());
        QCOMPARE(r.message.en, message);
        // Overlap messages embed window names, so their Polish form is checked by its fixed prefix
        // and suffix. Every other message must read the same in both languages.
        if (message.startsWith("Time")) {
            QVERIFY(r.message.pl.startsWith("Okna czasowe nachodzą na siebie:\r\n - "));
            QVERIFY(r.message.pl.endsWith("Popraw godziny aktywnych opcji (nie mogą się pokrywać)."));
        } else {
            QCOMPARE(r.message.pl, message);
        }
    }

    // AddTimeSegment turns hours into minute spans appended to the list. A window over midnight
    // gives two spans, the evening piece first (22..6 gives 1320..1440 and then 0..360), and equal
    // hours add nothing.
    void segments()
    {
        QVector<TSeg> list;
        AddTimeSegment("BUY1 (Charge1)", 22, 6, list);
        AddTimeSegment("SELL1 (T1 Sell)", 5, 7, list);
        AddTimeSegment("BUY2 (Charge2)", 10, 10, list);
        QCOMPARE(list, (QVector<TSeg>{{1320, 1440, "BUY1 (Charge1)"}, {0, 360, "BUY1 (Charge1)"},
                                      {300, 420, "SELL1 (T1 Sell)"}}));
        // The spans 0..360 and 300..420 share 300..360, so they overlap.
        QVERIFY(SegmentsOverlap(list[1], list[2]));
        // SegmentsOverlap treats each end as exclusive, so spans meeting at 360 do not overlap.
        QVERIFY(!SegmentsOverlap({240, 360, "a"}, {360, 480, "b"}));
        // HourFromCombo returns a selected index as it is. For -1 it reads the trimmed text, and
        // it gives -1 when that text is empty or not a number.
        QCOMPARE(HourFromCombo(5), 5);
        QCOMPARE(HourFromCombo(-1, u" 7 "), 7);
        QCOMPARE(HourFromCombo(-1, u""), -1);
        QCOMPARE(HourFromCombo(-1, u"x"), -1);
    }

    // Each row feeds the voltage and address texts as typed, with either a decimal point or a
    // comma. Bounds depend on the protocol: 12.0..99.99 V for charge and float and 8.0..99.99 V
    // for cut-off, but 900.0 V at the top for protocol 10.
    void inverterSave_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("floatV");
        QTest::addColumn<QString>("cutOff");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("messageEn");
        // The protocol's brand block goes out with the text (its settings were read).
        QTest::addColumn<bool>("brandBlock");
        // A typed point is accepted, and inverterSave checks that the charge voltage saved no
        // longer contains a point.
        QTest::newRow("typed point") << 1 << "14.4" << "13,8" << "10,5" << "1" << true << "" << false;
        // GoodWE carries tenths in four hexadecimal digits: the save's own bounds hold.
        QTest::newRow("bounds belong to the range") << 10 << "12" << "900" << "8" << "254" << true << "" << false;
        // The others carry hundredths in four digits: 99,99 V at most.
        QTest::newRow("four digits hold 99,99") << 1 << "12" << "99,99" << "8" << "254" << true << "" << false;
        // 100 is one step past 99.99, so float is refused with the range message.
        QTest::newRow("float 100 in four digits") << 1 << "14" << "100" << "10,5" << "1" << false
                                                  << "Float Voltage Must be Between 12.0V - 99.99V" << false;
        QTest::newRow("charge 11,9") << 1 << "11,9" << "13,8" << "10,5" << "1" << false
                                     << "Charge Voltage Must be Between 12.0V - 99.99V" << false;
        // Brands whose voltage edits show what the inverter reports, or the brand block checks.
        QTest::newRow("charge 11,9 Hoymiles") << 14 << "11,9" << "--" << "--" << "1" << true << "" << false;
        QTest::newRow("charge 11,9 SOLAX X3") << 20 << "11,9" << "--" << "--" << "1" << true << "" << false;
        QTest::newRow("charge 11,9 JSD Solar") << 21 << "11,9" << "13,8" << "10,5" << "1" << true << "" << false;
        QTest::newRow("charge 11,9 Felicity") << 24 << "11,9" << "13,8" << "10,5" << "1" << true << "" << false;
        QTest::newRow("charge 11,9 SOLAX X1") << 25 << "11,9" << "--" << "--" << "1" << true << "" << false;
        QTest::newRow("charge 11,9 DEYE 3F") << 5 << "11,9" << "13,8" << "10,5" << "1" << false
                                             << "Charge Voltage Must be Between 12.0V - 99.99V" << false;
        // FoxESS H3: the charge voltage edit holds the manual duration; float and cut-off are off.
        QTest::newRow("FoxEss H3 duration 5 min") << 18 << "5" << "" << "--" << "1" << true << "" << true;
        QTest::newRow("FoxEss H3 duration 1 min") << 18 << "1" << "" << "" << "1" << true << "" << true;
        QTest::newRow("FoxEss H3 duration 60 min") << 18 << "60" << "" << "" << "1" << true << "" << true;
        QTest::newRow("FoxEss H3 duration 61 min") << 18 << "61" << "13,8" << "10,5" << "1" << false
                                                   << "Manual duration must be 1..60 min" << true;
        // Unread, FoxESS sends no block: the edit's text is no duration and is not checked.
        QTest::newRow("FoxEss H3 not read, a voltage left") << 18 << "576,0" << "" << "" << "1" << true << "" << false;
        QTest::newRow("FoxEss H3 duration 0 min") << 18 << "0" << "13,8" << "10,5" << "1" << false
                                                  << "Manual duration must be 1..60 min" << true;
        QTest::newRow("FoxEss H3 duration 11,9") << 18 << "11,9" << "13,8" << "10,5" << "1" << false
                                                 << "Manual duration must be 1..60 min" << true;
        QTest::newRow("FoxEss H3 duration empty") << 18 << "" << "13,8" << "10,5" << "1" << false
                                                  << "Manual duration must be 1..60 min" << true;
        // A valid duration does not excuse the address: 255 is still refused.
        QTest::newRow("FoxEss H3 duration 5, address 255") << 18 << "5" << "" << "" << "255" << false
                                                           << "Inverter Address Must be Between 0 - 254" << true;
        QTest::newRow("float 900,1") << 10 << "14" << "900,1" << "10,5" << "1" << false
                                     << "Float Voltage Must be Between 12.0V - 900.0V" << false;
        // Text that is not a number gets the "Value ERROR" wording instead of the range message.
        QTest::newRow("float not a number") << 1 << "14" << "abc" << "10,5" << "1" << false
                                            << "Float Voltage Value ERROR" << false;
        QTest::newRow("cut-off 7,9") << 1 << "14" << "13" << "7,9" << "1" << false
                                     << "Cut-OFF Voltage Must be Between 8.0V - 99.99V" << false;
        QTest::newRow("cut-off empty") << 1 << "14" << "13" << "" << "1" << false << "Cut-OFF Voltage Value ERROR" << false;
        // Each voltage that cannot go out is named, not only the first.
        QTest::newRow("charge and cut-off out") << 1 << "100" << "13" << "abc" << "1" << false
                                                << "Charge Voltage Must be Between 12.0V - 99.99V\r\n"
                                                   "Cut-OFF Voltage Value ERROR" << false;
        // Refused as it stands, not replaced by an address the next save would send.
        QTest::newRow("address 255") << 1 << "14" << "13" << "10" << "255" << false
                                     << "Inverter Address Must be Between 0 - 254" << false;
        QTest::newRow("address -1") << 1 << "14" << "13" << "10" << "-1" << false
                                    << "Inverter Address Must be Between 0 - 254" << false;
        // Protocol 14 accepts empty voltage texts, so only the address message remains.
        QTest::newRow("address text") << 14 << "" << "" << "" << "x" << false
                                      << "Inverter Address Must be Between 0 - 254" << false;
    }
    // Builds settings from the row alone, so every other field keeps its default. Any refusal must
    // have a Polish text too, and the duration refusal has a fixed Polish wording.
    void inverterSave()
    {
        QFETCH(int, protocol);
        QFETCH(QString, charge);
        QFETCH(QString, floatV);
        QFETCH(QString, cutOff);
        QFETCH(QString, address);
        QFETCH(bool, ok);
        QFETCH(QString, messageEn);
        QFETCH(bool, brandBlock);
        TInverterSettings s;
        s.protocolIndex = protocol;
        s.chargeVoltage = charge;
        s.floatVoltage = floatV;
        s.cutOffVoltage = cutOff;
        s.inverterAddress = address;
        const TInverterSaveCheck c = CheckInverterSave(s, brandBlock);
        QCOMPARE(c.result.ok, ok);
        QCOMPARE(c.result.message.en, messageEn);
        if (!messageEn.isEmpty()) QVERIFY(!c.result.message.pl.isEmpty());
        if (messageEn.startsWith("Manual duration"))
            QCOMPARE(c.result.message.pl, QStringLiteral("Czas wymuszenia musi wynosić 1..60 min"));
        if (ok) QVERIFY(!c.settings.chargeVoltage.contains('.'));
        QCOMPARE(c.settings.inverterAddress, address);
    }

    // Deye 3F with an HV battery sends the zero body: its voltages go in the Deye HV block, so the
    // save's own bounds hold, not those of the four digits.
    void inverterSaveDeyeHv()
    {
        // Protocol 5 with voltage index 3 and the brand block accepts 576,0, well above 99.99. Its
        // top bound is 900.0 V, the same as protocol 10.
        TInverterSettings s;
        s.protocolIndex = 5;
        s.batteryVoltageIndex = 3;
        s.chargeVoltage = "576,0";
        s.floatVoltage = "570,0";
        s.cutOffVoltage = "450,0";
        s.inverterAddress = "10";
        QVERIFY(CheckInverterSave(s, true).result.ok);
        s.floatVoltage = "900,1";
        QCOMPARE(CheckInverterSave(s, true).result.message.en, QStringLiteral("Float Voltage Must be Between 12.0V - 900.0V"));
    }

    // Protocol 14 with empty voltages, so only the tariff fields decide what is saved. Tariff[0]
    // is off with start -1 and end 5, and tariff[1] is on with 7..7.
    void inverterSaveDefaultSelections()
    {
        TInverterSettings s;
        s.protocolIndex = 14;
        s.inverterAddress = "1";
        s.tariff[0].utilityCurrent = TChoiceList::Of({"2", "10"});
        s.tariff[0].chargeStart = -1;
        s.tariff[0].chargeEnd = 5;
        s.tariff[1].chargeOn = true;
        s.tariff[1].chargeStart = 7;
        s.tariff[1].chargeEnd = 7;
        const TInverterSaveCheck c = CheckInverterSave(s, false);
        QVERIFY(c.result.ok);
        // A window that is off without its hours goes out with the replacement hours and the
        // list's first current; one with equal hours goes out as it is, still on.
        QVERIFY(!c.settings.tariff[0].chargeOn);
        QCOMPARE(c.settings.tariff[0].utilityCurrent.index, 0);
        // Tariff[0] is replaced with hours 1..2, while chargeWindowReplacement shows that
        // tariff[1] is replaced with 3..4. The replacement also resets the current to the list's
        // first entry, index 0.
        QCOMPARE(c.settings.tariff[0].chargeStart, 1);
        QCOMPARE(c.settings.tariff[0].chargeEnd, 2);
        QVERIFY(c.settings.tariff[1].chargeOn);
        QCOMPARE(c.settings.TariffBits() & 0x40, 0x40);
        QCOMPARE(c.settings.tariff[1].chargeStart, 7);
        QCOMPARE(c.settings.tariff[1].chargeEnd, 7);
    }

    // A charge window is replaced by the default hours only when it is off and one of its hours
    // is not selected; every hour 00..23 counts as selected, and a window that is on keeps what
    // it has (the tariff check refuses one without its hours).
    void chargeWindowReplacement_data()
    {
        // Each row sets tariff[1]'s switch and hours and gives the hours expected in the saved
        // settings. The save must accept every row, since refusing a window with a missing hour is
        // left to the tariff check.
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("savedStart");
        QTest::addColumn<int>("savedEnd");
        QTest::newRow("22..23 kept") << true << 22 << 23 << 22 << 23;
        QTest::newRow("23..05 kept") << true << 23 << 5 << 23 << 5;
        QTest::newRow("00..06 kept") << true << 0 << 6 << 0 << 6;
        QTest::newRow("equal hours kept, on") << true << 23 << 23 << 23 << 23;
        QTest::newRow("equal hours kept, off") << false << 4 << 4 << 4 << 4;
        // When a window is on, a missing end hour is kept as -1, not replaced.
        QTest::newRow("on, end not selected kept") << true << 22 << -1 << 22 << -1;
        // When a window is off and an hour is -1, the hours are replaced with 3..4 and the switch
        // stays off.
        QTest::newRow("off, end not selected replaced") << false << 22 << -1 << 3 << 4;
        QTest::newRow("off, start not selected replaced") << false << -1 << 23 << 3 << 4;
    }
    void chargeWindowReplacement()
    {
        QFETCH(bool, on);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, savedStart);
        QFETCH(int, savedEnd);
        TInverterSettings s;
        s.protocolIndex = 1;
        s.chargeVoltage = "57,6";
        s.floatVoltage = "54";
        s.cutOffVoltage = "44";
        s.inverterAddress = "1";
        s.tariff[1].chargeOn = on;
        s.tariff[1].chargeStart = start;
        s.tariff[1].chargeEnd = end;
        const TInverterSaveCheck c = CheckInverterSave(s, false);
        QVERIFY(c.result.ok);
        QCOMPARE(c.settings.tariff[1].chargeStart, savedStart);
        QCOMPARE(c.settings.tariff[1].chargeEnd, savedEnd);
        QCOMPARE(c.settings.tariff[1].chargeOn, on);
    }

    // Each row changes one edit from an in-range baseline. The "all in range" row names no edit,
    // so the baseline is checked unchanged.
    void bmsSave_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("bmsType");
        QTest::addColumn<QString>("messageEn");
        QTest::newRow("all in range") << "" << "" << 1 << "";
        // 2.5 is the inclusive lower bound. A typed point is accepted and saved as "2,5", as
        // bmsSave checks.
        QTest::newRow("cell overvoltage 2.5 typed") << "cellOv" << "2.5" << 1 << "";
        QTest::newRow("cell overvoltage 5,01") << "cellOv" << "5,01" << 1
                                               << "Cell Overvoltage Must be Between 2.5V - 5V";
        QTest::newRow("cell release text") << "cellOvRel" << "x" << 1 << "BMS Cell Overvoltage Release Value ERROR";
        QTest::newRow("undervoltage 1,99") << "cellUv" << "1,99" << 1 << "Cell Undervoltage Must be Between 2.0V - 5V";
        QTest::newRow("uv release 5,5") << "cellUvRel" << "5,5" << 1
                                        << "Cell Undervoltage Release Must be Between 2.0V - 5V";
        QTest::newRow("pack 64,1") << "pack" << "64,1" << 1 << "Pack Overvoltage Must be Between 10.0V - 64.0V";
        // The 64.0 V bound on the pack release applies to bmsType 1, but types 3 and 0 accept 70.
        QTest::newRow("pack release 70, type 1") << "packRel" << "70" << 1
                                                 << "Pack Overvoltage Release Must be Between 10.0V - 64.0V";
        QTest::newRow("pack release 70, type 3") << "packRel" << "70" << 3 << "";
        QTest::newRow("pack release 70, type 0") << "packRel" << "70" << 0 << "";
        QTest::newRow("active off 101") << "activeOff" << "101" << 1 << "Active Balancer OFF Must be Between 0 - 100 %";
        // Active off must be a whole number, so 5,5 gives the "Value ERROR" form rather than the
        // range message.
        QTest::newRow("active off 5,5") << "activeOff" << "5,5" << 1 << "Active Balancer OFF Value ERROR";
        QTest::newRow("max cell 9") << "maxCell" << "9" << 1 << "";
        QTest::newRow("max cell 0,9") << "maxCell" << "0,9" << 1
                                      << "Active Balancer BMS Max Cell Voltage Must be Between 1 - 9V";
        // An out-of-range cell count and a non-numeric one get differently worded messages.
        QTest::newRow("cell count 17") << "cellCount" << "17" << 1 << "Cell Count Must be Between 1 - 16";
        QTest::newRow("cell count text") << "cellCount" << "x" << 1 << "Cell Count Min 1 , Max 16";
    }
    void bmsSave()
    {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(int, bmsType);
        QFETCH(QString, messageEn);
        // The baseline values all lie inside every bound the rows test, so a refusal can only come
        // from the edited field.
        TBmsSettings s;
        s.cellOvervoltage = "3,65";
        s.cellOvRelease = "3,4";
        s.cellUndervoltage = "2,8";
        s.cellUvRelease = "3";
        s.packOvervoltage = "57,6";
        s.packOvRelease = "56";
        s.activeOff = "10";
        s.activeMaxCell = "3,5";
        s.cellCount = "16";
        s.bmsType = bmsType;
        // Maps the row's edit name to the field it changes. An unknown or empty name gives null
        // and leaves the baseline.
        QString *target = edit == "cellOv"      ? &s.cellOvervoltage
                          : edit == "cellOvRel" ? &s.cellOvRelease
                          : edit == "cellUv"    ? &s.cellUndervoltage
                          : edit == "cellUvRel" ? &s.cellUvRelease
                          : edit == "pack"      ? &s.packOvervoltage
                          : edit == "packRel"   ? &s.packOvRelease
                          : edit == "activeOff" ? &s.activeOff
                          : edit == "maxCell"   ? &s.activeMaxCell
                          : edit == "cellCount" ? &s.cellCount
                                                : nullptr;
        if (target) *target = value;
        const TBmsSaveCheck c = CheckBmsSave(s);
        QCOMPARE(c.result.ok, messageEn.isEmpty());
        QCOMPARE(c.result.message.en, messageEn);
        if (!messageEn.isEmpty()) QVERIFY(!c.result.message.pl.isEmpty());
        if (edit == "cellOv" && messageEn.isEmpty()) QCOMPARE(c.settings.cellOvervoltage, QString("2,5"));
    }

    // The BMS check reports only the first failing field, unlike the inverter save, which lists
    // every failing voltage. Cell overvoltage 9 is judged before cell count 99, and its Polish
    // text is fixed.
    void bmsFirstFailureWins()
    {
        TBmsSettings s;
        s.cellOvervoltage = "9";
        s.cellCount = "99";
        const TBmsSaveCheck c = CheckBmsSave(s);
        QCOMPARE(c.result.message.en, QString("Cell Overvoltage Must be Between 2.5V - 5V"));
        QCOMPARE(c.result.message.pl, QString("Max Napiecie Celi musi byc z zakresu 2.5V - 5V"));
    }
};

// Runs without a QApplication, so none of these checks may need widgets.
QTEST_APPLESS_MAIN(TestSettingsRangeChecks)
#include "tst_SettingsRangeChecks.moc"
