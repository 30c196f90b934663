// ctest-labels: unit
#include "common/JsonMembers.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/DirectSettingsJson.h"

#include "BrandTestBlocks.h"

#include <QTest>

using namespace vantorel;
using vantorel::test::Block;

namespace {

// Parses the UTF-8 bytes as one JSON object; if parsing fails, the empty object is returned, so a
// malformed reply reaches the decoder as an object with no members rather than stopping the test.
QJsonObject Reply(const QByteArray &json)
{
    const std::optional<QJsonObject> o = ParseJsonObject(QString::fromUtf8(json));
    return o.value_or(QJsonObject{});
}

// The tab as it stands before the read: a few items that a read must keep or replace.
TInverterSettings Current()
{
    TInverterSettings s;
    // Mode selects its second item, "B"; unknownCodeKeepsLists expects these two items to survive
    // a HOYM read with a third appended after them.
    s.mode = TChoiceList::Of({"A", "B"}, 1);
    s.priority = TChoiceList::Of({"P"}, 0);
    s.lowReturn = TChoiceList::Of({"46.0", "48.0"}, 0);
    // The full-return items use a decimal comma while the low-return items use a point;
    // membersToSettings sends "54.0" and expects the existing "54,0" item to be selected, so the
    // match is by value, not by text.
    s.fullReturn = TChoiceList::Of({"52,0", "54,0"}, 0);
    // Both indices start at 1 so a test can tell a kept value from a written one: accountCounts
    // expects phaseCountIndex to stay 1 when a count is sent, and membersToSettings expects rsmode
    // 0 to move the port to 0.
    s.phaseCountIndex = 1;
    s.portIndex = 1;
    s.cutOffVoltage = QStringLiteral("44,0");
    return s;
}

// Every Decode call checks brand blocks with JsdDataValid and FelicityDataValid, so a JSDS reply
// is accepted only when its jsd member carries a block that passes the first check.
const TInverterBrandChecks kChecks{&JsdDataValid, &FelicityDataValid};

// Each call builds a fresh Current(), so no row sees settings changed by another row.
TDirectInverterRead Decode(const QByteArray &json)
{
    return DecodeDirectInverterParameters(Reply(json), Current(), kChecks);
}

// A valid JSD read block (flags, mode, w2, source, utility A, charging code, battery type, w7,
// cut-off, charge, float, back-to-grid, back-to-battery, address, port).
const QString kJsd = Block("_JS3", {3, 1, 7, 0, 30, 3, 2, 9, 440, 560, 540, 450, 520, 1, 1});

}  // namespace

class TestDirectSettingsJson : public QObject {
    Q_OBJECT
private slots:
    // A reply is accepted only with "ok" equal to 1 and a protocol member that is a known code in
    // full: "0000", "x0000y" and a missing member are refused, while lower-case "pi30" passes.
    // JSDS and FELI replies also need their brand block, and invproto "19" (hex 25, index 24)
    // selects a protocol that is refused without one.
    void inverterAcceptance_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("protocol missing") << QByteArray(R"({"ok":1})") << false;
        QTest::newRow("protocol 0000") << QByteArray(R"({"ok":1,"protocol":"0000"})") << false;
        QTest::newRow("protocol x0000y") << QByteArray(R"({"ok":1,"protocol":"x0000y"})") << false;
        QTest::newRow("ok 0") << QByteArray(R"({"ok":0,"protocol":"PI30"})") << false;
        QTest::newRow("ok missing") << QByteArray(R"({"protocol":"PI30"})") << false;
        QTest::newRow("pi30, lower case") << QByteArray(R"({"ok":1,"protocol":"pi30"})") << true;
        QTest::newRow("JSDS without block") << QByteArray(R"({"ok":1,"protocol":"JSDS","jsd":"_JS3"})") << false;
        QTest::newRow("JSDS with block")
            << QByteArray(R"({"ok":1,"protocol":"JSDS","jsd":")" + kJsd.toLatin1() + R"("})") << true;
        QTest::newRow("Felicity by invproto, no block")
            << QByteArray(R"({"ok":1,"protocol":"PI30","invproto":"19"})") << false;
        QTest::newRow("FELI without block") << QByteArray(R"({"ok":1,"protocol":"FELI"})") << false;
    }
    // Only Full or Rejected is expected here; on rejection the settings must equal Current()
    // exactly, so a refused reply may leave no member half applied.
    void inverterAcceptance()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        const TDirectInverterRead r = Decode(json);
        QCOMPARE(r.read.outcome, accepted ? TInverterReadOutcome::Full : TInverterReadOutcome::Rejected);
        if (!accepted) QCOMPARE(r.read.settings, Current());
    }

    // The reply also carries invproto "16" and an "srne" member; brandData must be the jsd text
    // unchanged, and the index is 21, which is what invproto "16" gives by the rule in
    // protocolIndex_data (0x16 = 22, minus one).
    void jsdBlockIsHandedToTheBrandReader()
    {
        const TDirectInverterRead r =
            Decode(R"({"ok":1,"protocol":"JSDS","invproto":"16","jsd":")" + kJsd.toLatin1() + R"(","srne":"x"})");
        QCOMPARE(r.brandData, std::optional<QString>(kJsd));
        QCOMPARE(r.read.settings.protocolIndex, 21);
        QCOMPARE(r.read.code, QStringLiteral("JSDS"));
    }

    // invproto is read as hex text and the index is the value minus one: "18" is 0x18 = 24, index
    // 23; "1A" is 26, index 25, the last. "0" gives -1, and a JSON number 25 is taken by its
    // digits as 0x25 = 37, past the table, so -1 too. Without the member the index is 0.
    void protocolIndex_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<int>("index");
        QTest::newRow("missing is protocol 1") << QByteArray() << 0;
        QTest::newRow("text 19 is the 25th") << QByteArray(R"(,"invproto":"18")") << 23;
        QTest::newRow("number 25 reads as hex 37") << QByteArray(R"(,"invproto":25)") << -1;
        QTest::newRow("0 selects none") << QByteArray(R"(,"invproto":"0")") << -1;
        QTest::newRow("1A is the last") << QByteArray(R"(,"invproto":"1A")") << 25;
    }
    // The member text is spliced in right after the protocol member, so the empty row yields a
    // reply with no invproto at all.
    void protocolIndex()
    {
        QFETCH(QByteArray, member);
        QTEST(Decode(R"({"ok":1,"protocol":"PI30")" + member + "}").read.settings.protocolIndex, "index");
    }

    // phasecnt is copied into r.phaseCount as sent, even 3, while the phase list index is left
    // alone; stringcnt 2 gives two strings, and 3 gives one. The link switches take both the
    // number 1 and the text "0" as booleans.
    void accountCounts()
    {
        TDirectInverterRead r = Decode(R"({"ok":1,"protocol":"PI30","phasecnt":2,"stringcnt":3,"invenable":1,
                                           "bmsenable":"0","genenable":1})");
        QCOMPARE(r.phaseCount, 2);                    // stored unchecked
        QCOMPARE(r.read.settings.phaseCountIndex, 1);  // the list keeps its item
        QCOMPARE(r.read.settings.StringCount(), 1);    // 3 counts as 1
        QVERIFY(r.read.settings.inverterLink);
        QVERIFY(!r.read.settings.bmsLink);
        QVERIFY(r.read.settings.genInput);

        r = Decode(R"({"ok":1,"protocol":"PI30","phasecnt":3,"stringcnt":2})");
        QCOMPARE(r.phaseCount, 3);
        QCOMPARE(r.read.settings.phaseCountIndex, 1);
        QCOMPARE(r.read.settings.StringCount(), 2);
        // Without phasecnt the count falls back to 1 and the index to 0, unlike the kept index
        // when a count is sent.
        r = Decode(R"({"ok":1,"protocol":"PI30"})");
        QCOMPARE(r.phaseCount, 1);
        QCOMPARE(r.read.settings.phaseCountIndex, 0);
    }

    // Current() holds low-return items "46.0" and "48.0" with the first selected. A value with no
    // matching item is appended with a decimal comma and selected, so 47.5 as number or text
    // becomes "47,5" at index 2; "48.0" matches by value and adds nothing. batlowgridv is read
    // before lowreturn, and 150 selects nothing without adding an item.
    void returnVoltages_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("index");
        const QStringList before{"46.0", "48.0"};
        QTest::newRow("47.5 is added as 47,5") << QByteArray(R"(,"batlowgridv":47.5)") << (before + QStringList{"47,5"}) << 2;
        QTest::newRow("text with point") << QByteArray(R"(,"batlowgridv":"47.5")") << (before + QStringList{"47,5"}) << 2;
        QTest::newRow("an item with a point is the same value") << QByteArray(R"(,"lowreturn":"48.0")") << before << 1;
        QTest::newRow("first name wins") << QByteArray(R"(,"batlowgridv":"46.0","lowreturn":"48.0")") << before << 0;
        QTest::newRow("150 selects nothing") << QByteArray(R"(,"batlowgridv":150)") << before << -1;
        QTest::newRow("not sent: left as it was") << QByteArray() << before << 0;
    }
    // Both the item texts and the index are compared, so an append that lost the selection or a
    // match that added a duplicate would fail.
    void returnVoltages()
    {
        QFETCH(QByteArray, member);
        const TDirectInverterRead r = Decode(R"({"ok":1,"protocol":"PI30")" + member + "}");
        QTEST(r.read.settings.lowReturn.Texts(), "items");
        QTEST(r.read.settings.lowReturn.index, "index");
    }

    void membersToSettings()
    {
        // maxchgNN members are hex: "A" is 10, "14" is 20, "64" is 100, filling slots 1, 2 and 15
        // of a 15-slot charging list whose unsent slots read "0". modbusadr "FF" gives address
        // 255, rsmode 0 the first port, and point-separated voltages come back with a comma.
        const TDirectInverterRead r = Decode(R"({"ok":1,"protocol":"GOOD",
            "maxchg01":"A","maxchg02":"14","maxchg15":"64",
            "ifbat_en":1,"ifbatval":"45","ifbatamp":"7",
            "tar1_en":1,"tar1_from":30,"tar1_to":-1,"tar1_amp":"40","tar2_amp":"33",
            "pvuimode":1,"modbusadr":"FF","rsmode":0,"invmode":9,"priority":"3",
            "batfullchgv":"54.0","batcutoffv":"44.5","chargev":"56.4","floatv":55,
            "maxutilchg":"35","maxtotalchghex":"14"})");
        const TInverterSettings &s = r.read.settings;
        QCOMPARE(r.read.outcome, TInverterReadOutcome::Full);
        QVERIFY(r.read.listsFilled);
        // 9 names no item: it shows as read, and goes out as read, not as another mode.
        QCOMPARE(s.mode.Texts().size(), 7);
        QCOMPARE(s.mode.SelectedText(), QStringLiteral("Code 9"));
        QCOMPARE(s.mode.SelectedItemCode(), 9);
        QCOMPARE(s.priority.SelectedText(), QStringLiteral("IMP AC"));
        QStringList charging(15, QStringLiteral("0"));
        charging[0] = "10";
        charging[1] = "20";
        charging[14] = "100";
        QCOMPARE(s.maxChargingCurrent.Texts(), charging);
        QCOMPARE(s.maxChargingCurrent.SelectedText(), QStringLiteral("20"));  // hex 14
        // The IFBAT current list copies the charging list and appends ifbatamp "7", which no slot
        // holds, selecting it.
        QCOMPARE(s.ifbatCurrent.Texts(), charging + QStringList{"7"});
        QCOMPARE(s.ifbatCurrent.SelectedText(), QStringLiteral("7"));
        QVERIFY(s.ifbatOn);
        QCOMPARE(s.ifbatValue, QStringLiteral("45"));
        QCOMPARE(s.utilityChargingCurrent.items.size(), 17);  // the fixed 16 and the added 35
        QCOMPARE(s.utilityChargingCurrent.SelectedText(), QStringLiteral("35"));
        QVERIFY(s.tariff[0].chargeOn);
        QVERIFY(!s.tariff[1].chargeOn);
        QCOMPARE(s.tariff[0].chargeStart, -1);  // 30 and -1 are no hours: nothing selected
        QCOMPARE(s.tariff[0].chargeEnd, -1);
        // No tariff block: the currents sent stay ("33" added), not "2".
        QCOMPARE(s.tariff[0].utilityCurrent.SelectedText(), QStringLiteral("40"));
        QCOMPARE(s.tariff[1].utilityCurrent.SelectedText(), QStringLiteral("33"));
        QVERIFY(!r.read.tariffBlock);
        QVERIFY(s.pua);
        QCOMPARE(s.inverterAddress, QStringLiteral("255"));
        QCOMPARE(s.portIndex, 0);
        // batfullchgv "54.0" selects Current()'s existing "54,0" item instead of appending a new
        // one.
        QCOMPARE(s.fullReturn.SelectedText(), QStringLiteral("54,0"));
        QCOMPARE(s.cutOffVoltage, QStringLiteral("44,5"));
        QCOMPARE(s.chargeVoltage, QStringLiteral("56,4"));
        QCOMPARE(s.floatVoltage, QStringLiteral("55"));
    }

    // Every tariff member is hex text. A time packs two hour bytes: "0207" gives start 2 and end
    // 7, "1518" gives 21 and 24, which is no hour. SOC members pick from a list with 20, 50, 80
    // and 100 % at indices 1, 4, 7 and 9; "32" is 50 and "64" is 100. t1buycur "19" is 25,
    // t1sellcur "A" is 10, and this reply, unlike membersToSettings', counts as carrying the
    // tariff block.
    void tariffBlock()
    {
        const TDirectInverterRead r = Decode(R"({"ok":1,"protocol":"PI30","tarflags":"0FC9",
            "t1buytime":"0207","t1buycur":"19","t1buysoc":"32","t1buyprc":"64","t1selltim":"1518",
            "t1sellcur":"A","t1sellsoc":"5","t1sellprc":"0",
            "t2buytime":"1700","t2buysoc":"64"})");
        const TInverterSettings &s = r.read.settings;
        QVERIFY(r.read.tariffBlock);
        QCOMPARE(int(s.TariffBits()), 0x0FC9);
        const TTariffSettings &t1 = s.tariff[0];
        QCOMPARE(t1.chargeStart, 2);
        QCOMPARE(t1.chargeEnd, 7);
        QCOMPARE(t1.utilityCurrent.SelectedText(), QStringLiteral("25"));  // added
        QCOMPARE(t1.buySoc, 4);                                               // "50%"
        QCOMPARE(t1.buyPrice, QStringLiteral("100"));
        QCOMPARE(t1.sellFrom, 21);
        QCOMPARE(t1.sellTo, -1);  // 0x18 = 24 is no hour: nothing selected
        QCOMPARE(t1.sellCurrent.SelectedText(), QStringLiteral("10"));
        QCOMPARE(t1.sellSoc, -1);  // "05%" is no item: nothing selected
        QCOMPARE(s.tariff[1].chargeStart, 23);
        QCOMPARE(s.tariff[1].buySoc, 9);  // "100%"
    }

    void unknownCodeKeepsLists()
    {
        // The lists stay; an index past their end shows as read rather than another item.
        const TDirectInverterRead r = Decode(R"({"ok":1,"protocol":"HOYM","invmode":5,"chgprio":0})");
        // invmode 5 lies past the two kept items, so an item "Code 5" with code 5 is appended and
        // selected, while the kept items carry code -1.
        QCOMPARE(r.read.settings.mode, TChoiceList::WithCodes({"A", "B", "Code 5"}, {-1, -1, 5}, 2));
        QCOMPARE(r.read.settings.priority.index, 0);
        QVERIFY(!r.brandData);  // no brand reader runs over a Hoymiles reply
    }

    // DirectModeLists maps a protocol code to its mode and priority lists; each row checks the
    // mode texts and the number of priorities.
    void modeLists_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<int>("priorities");
        QTest::newRow("VOLT as GROW") << "VOLT" << QStringList{"SBU", "SOL", "UTI", "SUB"} << 3;
        QTest::newRow("SOFA") << "SOFA" << QStringList{"SUB", "SBU"} << 3;
        QTest::newRow("MODS") << "MODS" << QStringList{"SUB", "SBU", "SUF"} << 4;
        QTest::newRow("SRNE") << "SRNE" << QStringList{"SOL", "UTI", "SBU", "SUB"} << 4;
    }
    void modeLists()
    {
        QFETCH(QString, code);
        const std::optional<TModePriorityLists> lists = DirectModeLists(code);
        QVERIFY(lists);
        QTEST(lists->mode.Texts(), "mode");
        QTEST(int(lists->priority.items.size()), "priorities");
        QVERIFY(!DirectModeLists(u"PI3"));
    }

    // What the reply does not send shows nothing, what it sends shows as sent (0 mV too): the
    // save refuses them rather than send a value the controller never reported.
    void bmsMissingMembersShowNothing()
    {
        // The type and an expansion address are set beforehand so the test can separate what the
        // decode owns from what it leaves: a missing bmstype resets the type to 0, while the
        // expansion address survives.
        TBmsSettings before;
        before.expansionAddress[0] = QStringLiteral("2");
        before.bmsType = 5;
        const std::optional<TBmsReadResult> r = DecodeDirectBmsParameters(Reply(R"({"ok":1,"cellovp":0})"), before);
        QVERIFY(r);
        QVERIFY(r->applied);
        const TBmsSettings &s = r->settings;
        QCOMPARE(s.nominalCapacity, QString());
        QCOMPARE(s.cellOvervoltage, QStringLiteral("0,00"));
        QCOMPARE(s.cellOvRelease, QString());
        QCOMPARE(s.packOvervoltage, QString());
        QCOMPARE(s.activeOff, QString());
        QCOMPARE(s.activeMaxCell, QString());
        QCOMPARE(s.bmsAddress, QString());
        QCOMPARE(s.bmsType, 0);
        QVERIFY(!r->groupCaption);
        QCOMPARE(s.expansionAddress[0], QStringLiteral("2"));  // not part of the reply
        QVERIFY(r->x4OptionsLogin.isEmpty());
    }

    // Worked conversions: nomcap 28000 becomes "280"; cell voltages 3650, "3400" and 2800 become
    // "3,65", "3,40" and "2,80"; pack voltages 5840 and 0 get one decimal, "58,4" and "0,0";
    // balmaxcell 345 becomes "3,45". ok may be sent as the text "1".
    void bmsMembers()
    {
        const std::optional<TBmsReadResult> r = DecodeDirectBmsParameters(
            Reply(R"({"ok":"1","nomcap":28000,"cellovp":3650,"cellovpr":"3400","celluvp":2800,"celluvpr":-5,
                      "packovp":5840,"packovpr":0,"balnperc":"15","balmaxcell":345,"balsocen":1,"balmaxen":"1",
                      "bmsenable":1,"modbusadr":300,"bmstype":"12"})"),
            {});
        QVERIFY(r);
        const TBmsSettings &s = r->settings;
        QCOMPARE(s.nominalCapacity, QStringLiteral("280"));
        QCOMPARE(s.cellOvervoltage, QStringLiteral("3,65"));
        QCOMPARE(s.cellOvRelease, QStringLiteral("3,40"));
        QCOMPARE(s.cellUndervoltage, QStringLiteral("2,80"));
        QCOMPARE(s.cellUvRelease, QStringLiteral("0,00"));  // -5 mV
        QCOMPARE(s.packOvervoltage, QStringLiteral("58,4"));
        QCOMPARE(s.packOvRelease, QStringLiteral("0,0"));
        QCOMPARE(s.activeOff, QStringLiteral("15"));
        QCOMPARE(s.activeMaxCell, QStringLiteral("3,45"));
        QVERIFY(s.activeSoc && s.activeMaxVolt && s.bmsLink);
        QCOMPARE(s.bmsAddress, QStringLiteral("300"));  // the save refuses it
        QCOMPARE(s.bmsType, 12);
        // bmstype sent as the text "12" is read as 12 and also chooses the group caption.
        QCOMPARE(r->groupCaption, std::optional<QString>(QStringLiteral("BMS Daly_Pylon")));
        QVERIFY(!r->hideCellLabel);
    }

    void bmsRejected()
    {
        // Without ok equal to 1 the decode gives no result at all, whatever else the reply
        // carries.
        QVERIFY(!DecodeDirectBmsParameters(Reply(R"({"ok":0,"bmstype":3})"), {}));
        QVERIFY(!DecodeDirectBmsParameters(Reply(R"({"bmstype":3})"), {}));
    }

    // bmstype alone picks the group caption and whether the cell label is hidden; type 6 has no
    // caption, compared as the empty string through value_or.
    void bmsCaptions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("hideCell");
        QTest::newRow("JK") << 3 << "BMS JK Settings" << true;
        QTest::newRow("BASENGREEN") << 4 << "BASENGREEN Settings" << true;
        QTest::newRow("SEPLOS V3") << 5 << "BMS SEPLOS_V3 Settings" << false;
        QTest::newRow("6 has none") << 6 << "" << false;
    }
    void bmsCaptions()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        // Dereferenced unchecked because ok is 1 in every row; bmsRejected covers the failing
        // decode.
        const TBmsReadResult r =
            *DecodeDirectBmsParameters(Reply(R"({"ok":1,"bmstype":)" + QByteArray::number(type) + "}"), {});
        QCOMPARE(r.groupCaption.value_or(QString()), caption);
        QTEST(r.hideCellLabel, "hideCell");
    }
};

QTEST_GUILESS_MAIN(TestDirectSettingsJson)
#include "tst_DirectSettingsJson.moc"
