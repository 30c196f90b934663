// ctest-labels: unit
#include "charts/CodecError.h"
#include "charts/RDNCapabilities.h"
#include "charts/RDNConfig.h"

#include <QTest>

using namespace vantorel;

namespace {

// Tests the conversion between the stored RDN configuration payload, a string of hex fields at
// fixed character offsets, and the tab's controls. ReadConfigPayload decodes a payload,
// ControlsFromConfig turns it into control texts, and BuildConfigPayload writes controls back over
// the stored payload, keeping the fields the controls don't own. Helpers for the relay section,
// the options tail, relay combos, capabilities, enabling, location and duplicate relays are
// checked on their own. ZeroSnapshot is a 236-character section, six marker characters then 230
// zeros, and is the form a rebuilt payload always carries.
const QString ZeroSnapshot = QStringLiteral("505301") + QString(230, '0');

// A stored payload; offsets on the left.
QString StoredPayload()
{
    // Builds a payload of 496 characters with every field filled, so a round trip through read and
    // build shows which fields are decoded and which are carried over untouched.
    QString p;
    p += "1388";      //   0 PV power 5000
    // 0x03E8 is 1000, read in hundredths as 10,00; the 20,0 and 60,5 below are tenths, so 0x00C8 =
    // 200 and 0x025D = 605.
    p += "03E8";      //   4 capacity 10,00
    p += "ABCD";      //   8 kept
    p += "00C8";      //  12 minimum SOC 20,0
    p += "08FC";      //  16 charge min 2300
    p += "1F40";      //  20 charge max 8000
    p += "0320";      //  24 sell min 800
    p += "1770";      //  28 sell max 6000
    p += "07D0";      //  32 heater 2000
    p += "00C8";      //  36 buffer 200
    p += "1234";      //  40 kept
    p += "025D";      //  44 water 60,5
    // A signed word: 0xFF9C is -100, giving -10,0 in tenths.
    p += "FF9C";      //  48 min price -10,0
    p += "1770";      //  52 sale price 600,0
    p += "0003";      //  56 tariff 3
    p += "0002";      //  60 strategy 2
    p += "FE35";      //  64 switches: kept FE10, bits 0, 2, 5
    // Eight hex digits in ten-thousandths: 0x7F839 = 522297 gives 52,2297, and 0x334CA = 210122
    // gives 21,0122.
    p += "0007F839";  //  68 latitude 52,2297
    p += "000334CA";  //  76 longitude 21,0122
    // Offsets 84 to 195 are not decoded; the nines have to survive a build unchanged.
    p += QString(112, '9');  // 84 planner figures
    p += "0FA0";      // 196 don't buy above 400,0
    p += "07D0";      // 200 buy below 200,0
    // The relay section is 32 characters: a marker, eight two-digit codes (CW, KW, KS, MG, PV, BD,
    // SW, SS), two control digits, a sensor marker and two sensor digits, ending at 235.
    p += "524D01" "0C03000500000000" "01" "435701" "02";  // 204 relay map, sensor T2
    p += "7A7A01ABCD";                                    // 236 a section of the planner
    p += ZeroSnapshot;
    // The options tail is the last 14 characters: a marker, then distribution 2 and distribution
    // operator 3 as four-digit words.
    p += "444F0100020003";
    return p;
}

// The controls before a load, as the tab shows them with the protocol's index.
TRDNConfigControls Shown(int protocol)
{
    // Only the protocol is set; ControlsFromConfig carries it through, and it decides which switch
    // bits the build may keep.
    TRDNConfigControls k;
    k.Protocol = protocol;
    return k;
}

}  // namespace

// Each slot is a QtTest case, and the _data slots feed their namesakes row by row.
class TestRDNConfig : public QObject {
    Q_OBJECT
private slots:
    void read()
    {
        // Decodes the full payload: numbers are scaled back from their stored units and the relay
        // codes, control flag and sensor come from the section at 204.
        const TRDNConfig c = ReadConfigPayload(StoredPayload());
        QCOMPARE(c.PVPower, 5000);
        QCOMPARE(c.BatteryCapacity, 10.0);
        QCOMPARE(c.MinSOC, 20.0);
        QCOMPARE(c.BufferSize, 200);
        QCOMPARE(c.TargetWaterTemp, 60.5);
        QCOMPARE(c.MinPrice, -10.0);
        QCOMPARE(c.Tariff, 3);
        QCOMPARE(c.Strategy, 2);
        QCOMPARE(c.Switches, quint16(0xFE35));
        QCOMPARE(c.Latitude, 52.2297);
        QCOMPARE(c.Longitude, 21.0122);
        QVERIFY(c.HasBuyPrices);
        QCOMPARE(c.DontBuyAbove, 400.0);
        QCOMPARE(c.BuyBelow, 200.0);
        const TRelaySection relays{{12, 3, 0, 5, 0, 0, 0, 0}, true, 2};
        QCOMPARE(c.Relays, relays);
        QCOMPARE(c.Options.Distribution, 2);
        QCOMPARE(c.Options.DistributionOperator, 3);

        // Control texts use a decimal comma and drop trailing zeros. CheckedSwitches takes only
        // the checkable bits of 0xFE35: 0xFE35 & 0x01EF = 0x25.
        const TRDNConfigControls k = ControlsFromConfig(c, Shown(5));
        QCOMPARE(k.BatteryCapacity, QStringLiteral("10"));
        QCOMPARE(k.TargetWaterTemp, QStringLiteral("60,5"));
        QCOMPARE(k.MinPrice, QStringLiteral("-10"));
        QCOMPARE(k.CheckedSwitches, quint16(0x25));
    }

    void readLimits()
    {
        // 195 characters is too short: 196 is the smallest length read.
        QVERIFY_THROWS_EXCEPTION(CodecError, ReadConfigPayload(QString(195, '0')));
        // 196..203 characters: no buy prices; tariff 9 and strategy 7 limited to the lists.
        QString p = QString(200, '0');
        // Writes tariff 9 and strategy 7, which the read clamps to the highest entries, 6 and 4.
        p.replace(56, 8, "00090007");
        const TRDNConfig c = ReadConfigPayload(p);
        QVERIFY(!c.HasBuyPrices);
        QCOMPARE(c.Tariff, 6);
        QCOMPARE(c.Strategy, 4);
        // No relay section: inverter control checked, sensor T1.
        QCOMPARE(c.Relays, TRelaySection{});
        // At 204 characters the buy prices are read, but with no relay section the defaults stay.
        QCOMPARE(ReadConfigPayload(QString(204, '0')).Relays, TRelaySection{});
    }

    // The two buy prices come only from a payload longer than 203 characters; a shorter one leaves
    // what the edits show, and the save sends that.
    void buyPricesOfAShortPayload_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("dontBuyAbove");
        QTest::addColumn<QString>("buyBelow");
        QTest::addColumn<QString>("saved");  // offsets 196..203 of the new payload
        // With 196 or 203 characters the payload has no buy prices, so the edits' 350 and 150,5
        // are saved as 0x0DAC = 3500 and 0x05E1 = 1505 tenths; at 204 the stored 400 and 200 win.
        QTest::newRow("196") << 196 << "350" << "150,5" << "0DAC05E1";
        QTest::newRow("203") << 203 << "350" << "150,5" << "0DAC05E1";
        QTest::newRow("204") << 204 << "400" << "200" << "0FA007D0";
    }
    void buyPricesOfAShortPayload()
    {
        QFETCH(int, length);
        QFETCH(QString, dontBuyAbove);
        QFETCH(QString, buyBelow);
        QFETCH(QString, saved);
        const QString stored = StoredPayload().left(length);
        TRDNConfigControls shown = Shown(5);
        shown.DontBuyAbove = QStringLiteral("350");
        shown.BuyBelow = QStringLiteral("150,5");
        const TRDNConfigControls k = ControlsFromConfig(ReadConfigPayload(stored), shown);
        QCOMPARE(k.DontBuyAbove, dontBuyAbove);
        QCOMPARE(k.BuyBelow, buyBelow);
        QCOMPARE(k.Protocol, 5);
        // The saved prices sit at 196 even when the stored payload ended before them, so the build
        // extends a short payload.
        QCOMPARE(BuildConfigPayload(stored, k).mid(196, 8), saved);
    }

    void storedPayloadSurvivesBuild()
    {
        const QString stored = StoredPayload();
        const TRDNConfigControls k = ControlsFromConfig(ReadConfigPayload(stored), Shown(5));
        // A read followed by a build with unchanged controls returns the stored text exactly, kept
        // words and planner figures included.
        QCOMPARE(BuildConfigPayload(stored, k), stored);
    }

    void newAccount()
    {
        // A blank stored packet gives a zero payload of the minimum 196 characters.
        const QString stored = StoredConfigPayload(QStringLiteral("  "));
        QCOMPARE(stored, QString(196, '0'));
        TRDNConfigControls k;
        k.Relays.Codes = {0, 2, 0, 0, 0, 0, 0, 0};
        k.Protocol = 6;  // no inverter control
        // The reset fills the default values but keeps the relay codes that were already chosen.
        ResetRDNConfigControls(k);
        QCOMPARE(k.Relays.Codes[1], 2);
        // Fields the controls don't own keep the stored zeros. With protocol 6 the control digits
        // are written as 00, a ZeroSnapshot is added, and the tail is distribution 0 with operator
        // 1.
        const QString p = BuildConfigPayload(stored, k);
        //          0   4   8   12  16  20  24  28  32  36  40  44  48  52  56  60  64  68      76
        QCOMPARE(p.left(84), QStringLiteral("138803E8000000C808FC1F400320177007D000C8000002580FA01770"
                                            "000300000000" "0007F839" "000334CA"));
        QCOMPARE(p.mid(84, 112), QString(112, '0'));
        QCOMPARE(p.mid(196, 8), QStringLiteral("0FA007D0"));
        QCOMPARE(p.mid(204, 32), QStringLiteral("524D01" "0002000000000000" "00" "435701" "01"));
        QCOMPARE(p.mid(236), ZeroSnapshot + "444F0100000001");
    }

    void switches_data()
    {
        QTest::addColumn<QString>("storedWord");
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("word");
        // The build keeps only the stored bits outside 0x01EF, so FFFF with nothing checked gives
        // FE10.
        QTest::newRow("kept bits only") << "FFFF" << 0 << 5 << "FE10";
        QTest::newRow("all checked, sale allowed") << "0000" << 0x1EF << 5 << "01EF";
        // For a buy-only protocol the build drops bits 0x102 from the checked 0x1EF, leaving
        // 0x0ED. Protocol -1 is not buy-only, so those bits stay.
        QTest::newRow("buy only drops sale and arbitrage") << "0000" << 0x1EF << 0 << "00ED";
        QTest::newRow("unknown protocol allows sale") << "0000" << 0x102 << -1 << "0102";
    }
    void switches()
    {
        QFETCH(QString, storedWord);
        QFETCH(int, checked);
        QFETCH(int, protocol);
        QFETCH(QString, word);
        // A bare 196-zero payload, with only the switch word at 64 set, isolates that word.
        QString stored(196, '0');
        stored.replace(64, 4, storedWord);
        TRDNConfigControls k;
        k.CheckedSwitches = quint16(checked);
        k.Protocol = protocol;
        QCOMPARE(BuildConfigPayload(stored, k).mid(64, 4), word);
    }

    void furtherSections()
    {
        // An old snapshot and options section are replaced; the planner's own section stays.
        QString stored = StoredPayload();
        // Offset 246 is the snapshot's start after the 10-character planner section; a changed
        // value there must not survive a build.
        stored.replace(246 + 6, 4, "0937");
        TRDNConfigControls k = ControlsFromConfig(ReadConfigPayload(stored), Shown(5));
        k.Distribution = 1;
        k.DistributionOperator = 6;
        const QString p = BuildConfigPayload(stored, k);
        // The planner section at 236 is kept as stored, the snapshot is written as zeros, and the
        // tail carries the controls' distribution 1 and operator 6.
        QCOMPARE(p.mid(236), QStringLiteral("7A7A01ABCD") + ZeroSnapshot + "444F0100010006");
        // A build on a payload shorter than 196 characters throws, like a read.
        QVERIFY_THROWS_EXCEPTION(CodecError, BuildConfigPayload(QString(195, '0'), k));
    }

    void relaySection_data()
    {
        QTest::addColumn<QString>("section");  // from offset 204
        QTest::addColumn<QString>("codes");    // expected, two digits each
        QTest::addColumn<bool>("control");
        QTest::addColumn<int>("sensor");
        //                                 CW KW KS MG PV BD SW SS ctl         sensor
        QTest::newRow("relay twice") << "524D01" "0003000000000300" "01" "435701" "01"
                                     << "0003000000000000" << true << 1;
        // Code 0C stands only in CW; in KS it reads as 00. Control digits 00 read as unchecked.
        QTest::newRow("analogue only for CW") << "524D01" "0C000C0000000000" "00" "435701" "03"
                                              << "0C00000000000000" << false << 3;
        // 0F is out of range and G1 is not hex, so both give 0. Control 02 reads as checked, and
        // sensor 04 falls back to 1.
        QTest::newRow("out of range and not hex") << "524D01" "0FG1000000000000" "02" "435701" "04"
                                                  << "0000000000000000" << true << 1;
        QTest::newRow("lower-case markers") << "524d01" "0100000000000000" "00" "435701" "0G"
                                            << "0100000000000000" << false << 1;
        // Without the sensor marker the sensor is 1.
        QTest::newRow("no sensor section") << "524D01" "0100000000000000" "00" "000000" "03"
                                           << "0100000000000000" << false << 1;
        // A section cut inside the control digits leaves the control checked, as in the default.
        QTest::newRow("ends before control") << "524D01" "0100000000000000" "0"
                                             << "0100000000000000" << true << 1;
        // With the marker's last byte wrong no codes are read, yet the control reads unchecked and
        // sensor 2 is still taken.
        QTest::newRow("no relay marker") << "524D02" "0100000000000000" "00" "435701" "02"
                                         << "0000000000000000" << false << 2;
    }
    void relaySection()
    {
        QFETCH(QString, section);
        QFETCH(QString, codes);
        QFETCH(bool, control);
        QFETCH(int, sensor);
        // The section is placed at offset 204, where the reader looks for it.
        const TRelaySection r = ApplyRelaySection(QString(204, '0') + section);
        QString got;
        // Each code is printed as two upper-case hex digits, so the eight codes compare as one
        // 16-character string.
        for (int c : r.Codes) got += QStringLiteral("%1").arg(c, 2, 16, QChar('0')).toUpper();
        QCOMPARE(got, codes);
        QCOMPARE(r.InverterControl, control);
        QCOMPARE(r.Sensor, sensor);
    }

    void buildRelaySection()
    {
        // 12 in SW is written as 00, since the analogue code belongs only to CW; 11 in SS stays
        // 0B.
        TRelaySection r{{12, 3, 0, 0, 0, 0, 12, 11}, true, 3};
        QCOMPARE(BuildRelaySection(r, 5), QStringLiteral("524D01" "0C0300000000000B" "01" "435701" "03"));
        r.Sensor = 7;
        // Protocol 6 has no inverter control, so the control digits become 00, and sensor 7 is
        // written as 1.
        QCOMPARE(BuildRelaySection(r, 6), QStringLiteral("524D01" "0C0300000000000B" "00" "435701" "01"));
    }

    void relayComboCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("analogue");
        QTest::addColumn<int>("code");
        QTest::newRow("REL3") << "REL3" << false << 3;
        // Case and surrounding blanks are ignored; relay numbers above 11 are limited to 11.
        QTest::newRow("lower case, blanks") << " rel11 " << false << 11;
        QTest::newRow("REL12 limited") << "REL12" << false << 11;
        QTest::newRow("REL no number") << "RELx" << false << 0;
        // 0..10V maps to code 12 only in the analogue combo and to 0 in any other; a missing or
        // unknown text gives 0.
        QTest::newRow("analogue in CW") << "0..10v" << true << 12;
        QTest::newRow("analogue elsewhere") << "0..10V" << false << 0;
        QTest::newRow("BRAK") << "BRAK" << true << 0;
        QTest::newRow("no selection") << "" << true << 0;
    }
    void relayComboCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, analogue);
        QFETCH(int, code);
        QCOMPARE(RelayComboCode(text, analogue), code);
    }

    void relayItems()
    {
        // The analogue combo has 0..10V as its second item, while the others hold BRAK and REL1 to
        // REL11, twelve items in all.
        QCOMPARE(RelayComboItems(true).mid(0, 3), QStringList({"BRAK", "0..10V", "REL1"}));
        QCOMPARE(RelayComboItems(false).size(), 12);
        QCOMPARE(RelayItemText(12, true), QStringLiteral("0..10V"));
        QCOMPARE(RelayItemText(12, false), QStringLiteral("BRAK"));
        QCOMPARE(RelayItemText(7, false), QStringLiteral("REL7"));
    }

    void sectionHelpers_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("distribution");
        QTest::addColumn<int>("op");
        QTest::newRow("tail") << "ABC444F0100020003" << 2 << 3;
        // Distribution is limited to 0..2 and the operator to 1..6; operator 0 reads as 1.
        QTest::newRow("limited") << "444F0100050009" << 2 << 6;
        QTest::newRow("operator 0") << "444f0100010000" << 1 << 1;
        // A tail that isn't hex, is missing or has 13 characters gives distribution 0 with
        // operator 1.
        QTest::newRow("not hex") << "444F01GGGGGGGG" << 0 << 1;
        QTest::newRow("no tail") << "ABC" << 0 << 1;
        QTest::newRow("13 chars") << "444F010001000" << 0 << 1;
    }
    void sectionHelpers()
    {
        QFETCH(QString, payload);
        QFETCH(int, distribution);
        QFETCH(int, op);
        const TOptionsTail t = ReadOptionsTail(payload);
        QCOMPARE(t.Distribution, distribution);
        QCOMPARE(t.DistributionOperator, op);
    }

    void optionsAndStrip()
    {
        // An existing tail is replaced, not appended again; the values are clamped as they are on
        // reading.
        QCOMPARE(AppendOptionsTail("ABC444F0100010001", 5, 0), QStringLiteral("ABC444F0100020001"));
        QCOMPARE(AppendOptionsTail("ABC", -1, 9), QStringLiteral("ABC444F0100000006"));
        QCOMPARE(SplitOptionsTail("ABC444F0100010001").Rest, QStringLiteral("ABC"));
        QCOMPARE(StripRelaySection("524D01" "0000000000000000" "01" "435701" "02" "REST"), QStringLiteral("REST"));
        // The control digits may be missing before the sensor marker; the whole section still
        // goes.
        QCOMPARE(StripRelaySection("524D01" "0000000000000000" "435701" "02" "REST"), QStringLiteral("REST"));
        // Without the sensor marker only the marker and codes go; 02REST is left as it is.
        QCOMPARE(StripRelaySection("524D01" "0000000000000000" "02REST"), QStringLiteral("02REST"));
        // One code digit short: the section is not recognized and nothing is stripped.
        QCOMPARE(StripRelaySection("524D01" "000000000000000"), QStringLiteral("524D01" "000000000000000"));
        QCOMPARE(StripRelaySection("01REST"), QStringLiteral("01REST"));
    }

    void storedPayload_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        //                        1   5 7   11  15 17
        QTest::newRow("damaged") << "A5010100000002ABC940" << "błąd CRC pakietu 01";
        // The three packets differ in one character each, giving the CRC, header-type and
        // short-payload errors.
        QTest::newRow("other type") << "A5011100000002ABC94F" << "nieprawidłowy nagłówek pakietu 01";
        QTest::newRow("too short payload") << "A5010100000002ABC94F" << "niekompletny pakiet konfiguracji";
    }
    void storedPayload()
    {
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QString got;
        try {
            StoredConfigPayload(stored);
        } catch (const CodecError &e) {
            got = e.message();
        }
        QCOMPARE(got, message);
    }

    void priceSource()
    {
        // One flag set gives its position, 1 to 4; no flag gives 0.
        QCOMPARE(PriceSourceNumber(true, false, false, false), 1);
        QCOMPARE(PriceSourceNumber(false, true, false, false), 2);
        QCOMPARE(PriceSourceNumber(false, false, true, false), 3);
        QCOMPARE(PriceSourceNumber(false, false, false, true), 4);
        QCOMPARE(PriceSourceNumber(false, false, false, false), 0);
    }

    void capabilities_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("sale");
        QTest::addColumn<bool>("buyOnly");
        QTest::newRow("0 PI30-2400") << 0 << true << false << true;
        QTest::newRow("5 DEYE 3F") << 5 << true << true << false;
        // Protocols without inverter control also allow no sale and are not buy-only; -1 and 32
        // fall outside the table.
        QTest::newRow("6") << 6 << false << false << false;
        QTest::newRow("11") << 11 << false << false << false;
        QTest::newRow("12 SRNE") << 12 << true << false << true;
        QTest::newRow("14 Hoymiles") << 14 << true << true << false;
        QTest::newRow("21 JSD Solar") << 21 << true << false << true;
        QTest::newRow("24 Felicity") << 24 << true << true << false;
        QTest::newRow("31") << 31 << false << false << false;
        QTest::newRow("-1") << -1 << false << false << false;
        QTest::newRow("32") << 32 << false << false << false;
    }
    void capabilities()
    {
        QFETCH(int, protocol);
        QFETCH(bool, control);
        QFETCH(bool, sale);
        QFETCH(bool, buyOnly);
        QCOMPARE(SupportsRDNInverterControl(protocol), control);
        QCOMPARE(SupportsRDNSale(protocol), sale);
        QCOMPARE(IsRDNBuyOnly(protocol), buyOnly);
    }

    void enabling_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("srneReady");
        QTest::addColumn<bool>("relayMap");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("sale");
        QTest::newRow("buy only") << true << "anna" << 7 << 0 << false << true << true << false;
        QTest::newRow("sale allowed") << true << "anna" << 7 << 5 << false << true << true << true;
        QTest::newRow("device model 6") << true << "anna" << 6 << 5 << false << false << false << true;
        QTest::newRow("other login loaded") << true << "bolek" << 9 << 5 << false << false << false << true;
        QTest::newRow("nothing loaded") << true << "" << 9 << 5 << false << false << false << true;
        QTest::newRow("SRNE not ready") << true << "anna" << 7 << 12 << false << true << false << false;
        QTest::newRow("SRNE ready") << true << "anna" << 7 << 12 << true << true << true << false;
        QTest::newRow("no control for protocol 6") << true << "anna" << 7 << 6 << false << true << false << true;
        QTest::newRow("not logged in") << false << "anna" << 7 << 5 << false << false << false << false;
    }
    void enabling()
    {
        QFETCH(bool, login);
        QFETCH(QString, loaded);
        QFETCH(int, model);
        QFETCH(int, protocol);
        QFETCH(bool, srneReady);
        QFETCH(bool, relayMap);
        QFETCH(bool, control);
        QFETCH(bool, sale);
        // anna is the login shown; the relay map is active only when it is also the loaded login
        // and, in these rows, the device model is not 6.
        const TRDNEnabling e = RDNControlsEnabling(login, loaded, "anna", model, protocol, srneReady);
        QCOMPARE(e.ControlsEnabled, login);
        QCOMPARE(e.RelayMapActive, relayMap);
        QCOMPARE(e.InverterControlEnabled, control);
        // Sale follows the login and only a buy-only protocol turns it off, so protocol 6 still
        // allows it. SRNE's inverter control also needs srneReady.
        QCOMPARE(e.SaleEnabled, sale);
        QCOMPARE(e.ClearSale, IsRDNBuyOnly(protocol));
        QCOMPARE(e.RelayMapTitle.pl, relayMap ? QStringLiteral("PRZYPISANIE WYJSC RDN")
                                              : QStringLiteral("PRZYPISANIE WYJSC RDN - FUNKCJA NIEAKTYWNA W TEJ WERSJI URZADZENIA"));
        QCOMPARE(e.InverterControlCaption.en, IsRDNBuyOnly(protocol)
                                                  ? QStringLiteral("Inverter control - buy only (KW/KS)")
                                                  : QStringLiteral("Execute inverter control (KW/KS/SW/SS)"));
    }

    void location_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("tz");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("coords");
        // Coordinates are shown to four decimals with a comma, and the time zone is stored as
        // given, trailing blank included.
        QTest::newRow("taken") << 50.06143 << 19.93658 << "Europe/Warsaw " << "Kraków" << "Europe/Warsaw "
                               << "50,0614, 19,9366";
        // A blank time zone keeps the previous zone while the new name and coordinates are taken.
        QTest::newRow("blank zone keeps previous") << 54.35 << 18.65 << "  " << "Kraków" << "Asia/Tokyo"
                                                   << "54,3500, 18,6500";
        // Zero coordinates, a latitude above 90, a longitude below -180 or NaN give the default
        // Warszawa location instead, not the previous one.
        QTest::newRow("zero") << 0.0 << 0.0 << "UTC" << "Warszawa" << "Europe/Warsaw" << "52,2297, 21,0122";
        QTest::newRow("latitude 95") << 95.0 << 10.0 << "UTC" << "Warszawa" << "Europe/Warsaw"
                                     << "52,2297, 21,0122";
        QTest::newRow("longitude -181") << 10.0 << -181.0 << "UTC" << "Warszawa" << "Europe/Warsaw"
                                        << "52,2297, 21,0122";
        QTest::newRow("not a number") << qQNaN() << 10.0 << "UTC" << "Warszawa" << "Europe/Warsaw"
                                      << "52,2297, 21,0122";
    }
    void location()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, tz);
        QFETCH(QString, name);
        QFETCH(QString, zone);
        QFETCH(QString, coords);
        const TRDNLocation previous{1, 2, "Tokio", "Asia/Tokyo"};
        const TRDNLocation l = SetRDNLocation(previous, lat, lon, "Kraków", tz);
        QCOMPARE(l.Name, name);
        QCOMPARE(l.Timezone, zone);
        QCOMPARE(RDNLocationCoordsText(l), coords);
    }

    void duplicateRelay()
    {
        //                          CW       KW       KS       MG       PV       BD      SW      SS
        std::array<int, 8> idx{0, 2, 0, 0, 2, 0, 0, 0};
        std::array<QString, 8> text{"BRAK", "REL2", "BRAK", "BRAK", "rel2", "BRAK", "BRAK", "BRAK"};
        // Relay texts are compared without case, so rel2 in PV matches REL2 in KW and the KW index
        // 1 is returned.
        QCOMPARE(FindDuplicateRelay(idx, text, 4), 1);
        QCOMPARE(DuplicateRelayMessage("REL2", 1).pl,
                 QStringLiteral("REL2 jest juz przypisane do akcji KW - kup wolno. Wybor przywrocono na BRAK."));
        QCOMPARE(DuplicateRelayMessage("REL2", 1).en,
                 QStringLiteral("REL2 is already assigned to action KW - buy slowly. Selection was reset to NONE."));
        // With the sender at combo index 0 (BRAK), no duplicate is looked for.
        idx[4] = 0;  // the sender at item 0 is never a duplicate
        QCOMPARE(FindDuplicateRelay(idx, text, 4), -1);
        idx = {0, 3, 0, 0, 2, 0, 0, 0};
        text[1] = "REL3";
        // A duplicate needs an equal index as well: KW now holds REL3.
        QCOMPARE(FindDuplicateRelay(idx, text, 4), -1);
    }
};

// No QApplication is needed, since only plain functions are called.
QTEST_APPLESS_MAIN(TestRDNConfig)
#include "tst_RDNConfig.moc"
