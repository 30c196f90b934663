// ctest-labels: gui
// A read applied to the options tab and saved untouched sends back what was read: the inverter
// write text carries every field and brand block of the read in its own shape, for every protocol
// and every brand block, in server mode (the read text) and direct mode (the "ipar" reply), from
// the demo's texts and from texts with every switch and field away from its default; the BMS text
// likewise. The texts expected are written out by hand, field by field.
#include "settings/InverterProtocols.h"
#include "support/DemoDatabase.h"

#include "OptionsTabFixture.h"
#include "SettingsTestTexts.h"

#include <QCheckBox>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The same settings as the controller's "ipar" reply.
const QString kReply = QStringLiteral(
    R"({"ok":1,"protocol":"CODE","invproto":"XX","maxchg01":"1E","maxchg02":"50","maxchg03":"78",)"
    R"("ifbat_en":1,"ifbatval":77,"ifbatamp":30,"tar1_en":1,"tar1_from":1,"tar1_to":3,"tar1_amp":60,)"
    R"("tar2_en":1,"tar2_from":7,"tar2_to":9,"tar2_amp":25,"pvuimode":1,"phasecnt":3,"stringcnt":2,)"
    R"("invenable":1,"bmsenable":1,"modbusadr":"B","rsmode":1,"genenable":1,"invmode":MODE,"chgprio":PRIO,)"
    R"("batlowgridv":"47.0","batfullchgv":"53.0","batcutoffv":"43.5","bulkv":"57.2","floatv":"53.6",)"
    R"("maxutilchg":80,"maxtotalchg":120,"tarflags":"0FFF","t1buytime":"0103","t1buycur":"3C",)"
    R"("t1buysoc":"50","t1buyprc":"FF38","t1selltim":"0406","t1sellcur":"19","t1sellsoc":"14",)"
    R"("t1sellprc":"01F4","t2buytime":"0709","t2buycur":"19","t2buysoc":"64","t2buyprc":"7FFF",)"
    R"("t2selltim":"0A0C","t2sellcur":"3C","t2sellsoc":"0A","t2sellprc":"8000"BRAND})");

// The write text's fields 1..49 for those settings, in groups: 1..9, 10..12, 13..20, 21..31 (with
// the protocol as XS and XL), 32..49 (49 as SOC).
//                                     1 2  3   4    5    6    7    8    9
const QString kBody = QStringLiteral("M_Q_120_080_5720_5360_4350_47,0_53,0_");
const QString kZeroBody = QStringLiteral("0_0_000_000_0000_0000_0000_00.0_00.0_");
//                                      10 11  12
const QString kIfbat = QStringLiteral("1_077_30_");
const QString kFixedIfbat = QStringLiteral("0_000_00_");
//                                        13 14 15 16 17 18 19 20
const QString kWindows = QStringLiteral("1_01_03_60_1_07_09_25_");
const QString kHoymWindows = QStringLiteral("1_01_03_00_1_07_09_00_");
//                                       21 22 23 24 25 26 27 28 29 30 31
const QString kProtocol = QStringLiteral("XS_0_2_1_3_1_1_0B_1_1_XL_");
//                                      32    33   34 35 36   37   38 39 40   41   42 43 44   45   46 47 48  49
const QString kTariffs = QStringLiteral("T0FFF_0103_3C_8_FF38_0406_19_2_01F4_0709_19_A_7FFF_0A0C_3C_1_8000_SOC_");

QString Reply(int index, const QString &block, const QString &mode, const QString &priority)
{
    QString r = kReply;
    r.replace("CODE", InverterProtocolCode(index));
    r.replace("\"XX\"", QLatin1Char('"') + Hex(index + 1, 2) + QLatin1Char('"'));
    r.replace("MODE", mode);
    r.replace("PRIO", priority);
    static const QHash<int, QString> members{{IP::JSDS, "jsd"},     {IP::FELI, "felicity"}, {IP::SOLX, "solaxNeo"},
                                             {IP::SLX1, "solaxNeo"}, {IP::SRNE, "srne"},      {IP::DEYE, "deye_hv"}};
    r.replace("BRAND", block.isEmpty() ? QString() : QStringLiteral(",\"%1\":\"%2\"").arg(members.value(index), block));
    return r;
}

// The write text expected for a protocol of the settings above.
QString Expected(int index, const QString &brandWrite, bool zeroBody, const QString &socFromInverter,
                 std::pair<QString, QString> codes)
{
    const bool fixed = index == IP::HOYM || index == IP::FOXH;
    QString body = kBody;
    body.replace(0, 1, codes.first).replace(2, 1, codes.second);
    if (index == IP::GOOD) body.replace("5720_5360_4350", "023C_0218_01B3");
    QString protocol = kProtocol;
    protocol.replace("XS", ShortProtocol(index)).replace("XL", Hex(index + 1, 2));
    QString tariffs = kTariffs;
    tariffs.replace("SOC", socFromInverter);
    return (zeroBody ? kZeroBody : body) + (fixed ? kFixedIfbat : kIfbat)
           + (index == IP::HOYM ? kHoymWindows : kWindows) + protocol + tariffs + brandWrite;
}

QString EmptyMarker(int index)
{
    switch (index) {
    case IP::HOYM: return "_HY0_";
    case IP::FOXH: return "_FX0_";
    case IP::SOLX: return "_SN0_";
    case IP::SLX1: return "_SX0_";
    default: return {};
    }
}

bool ZeroBody(int index, bool blockRead)
{
    switch (index) {
    case IP::HOYM: case IP::FOXH: case IP::SOLX: case IP::JSDS: case IP::FELI: case IP::SLX1: return true;
    case IP::DEYE: return blockRead;
    default: return false;
    }
}

// The brand block of a protocol read with its block, and the write block the save makes of it.
std::optional<std::pair<QString, QString>> BrandBlocks(int index)
{
    switch (index) {
    case IP::JSDS: return std::pair{kJsdRead, kJsdWrite};
    case IP::FELI: return std::pair{kFelicityRead, kFelicityWrite};
    case IP::FOXH: return std::pair{kFoxRead, kFoxWrite};
    case IP::SOLX: return std::pair{kSolaxX3Read, kSolaxX3Write};
    case IP::SLX1: return std::pair{kSolaxX1Read, kSolaxX1Write};
    case IP::HOYM: return std::pair{kHoymRead, kHoymWrite};
    case IP::DEYE: return std::pair{kDeyeHvRead, kDeyeHvWrite};
    case IP::SRNE: return std::pair{kSrneRead, QString()};
    default: return std::nullopt;
    }
}

}  // namespace

class TestSettingsRoundTrip : public QObject, private TOptionsTabFixture {
    Q_OBJECT

    // What the inverter save sends, or its refusal ("refused: ...").
    QString Saved()
    {
        const TPreparedText text = SaveInverter();
        return text.refused ? QStringLiteral("refused: ") + text.refusal.en : text.text;
    }

private slots:
    void init()
    {
        ShowDemoAccount();
        OpenTab();
    }

    void cleanup() { CloseTab(); }

    void inverterSavedAsRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        for (int index = 0; index < InverterProtocolCount; ++index) {
            const QString name = InverterProtocolCaption(index);
            const std::optional<std::pair<QString, QString>> brand = BrandBlocks(index);
            // JSD Solar and Felicity reports are taken only with their blocks.
            const bool blockNeeded = index == IP::JSDS || index == IP::FELI;
            if (!blockNeeded) {
                QTest::addRow("server, %s", qPrintable(name))
                    << ReadText(index, {}) << Expected(index, EmptyMarker(index), ZeroBody(index, false), "1", Digits(index));
            }
            if (!brand) continue;
            const auto codes = index == IP::SRNE ? std::pair<QString, QString>{"2", "3"} : Digits(index);
            QString expected = Expected(index, brand->second, ZeroBody(index, true), "1", codes);
            if (index == IP::SRNE) expected.replace("_120_080_", "_120_300_");
            QTest::addRow("server, %s with its block", qPrintable(name)) << ReadText(index, brand->first) << expected;
        }
        // Direct mode: the same settings as a reply; a reply names no SOC from the inverter, which
        // stays as the tab had it (off). VOLT/MUST's reply lists carry no codes, which its save
        // refuses ("Select Volt/Must mode and charge priority first.").
        for (int index = 0; index < InverterProtocolCount; ++index) {
            if (index == IP::VOLT) continue;
            const QString name = InverterProtocolCaption(index);
            const bool blockNeeded = index == IP::JSDS || index == IP::FELI;
            const QString mode = index == IP::GOOD ? "5" : "1", priority = index == IP::GOOD ? "11" : "1";
            const std::pair<QString, QString> written =
                index == IP::GOOD ? std::pair<QString, QString>{"5", "B"}
                : index == IP::MODS ? std::pair<QString, QString>{"2", "2"}
                                    : std::pair<QString, QString>{"1", "1"};
            if (!blockNeeded) {
                QTest::addRow("direct, %s", qPrintable(name))
                    << Reply(index, {}, mode, priority)
                    << Expected(index, EmptyMarker(index), ZeroBody(index, false), "0", written);
            }
            // Hoymiles and FoxESS H3 replies bring no block.
            const std::optional<std::pair<QString, QString>> brand = BrandBlocks(index);
            if (!brand || index == IP::HOYM || index == IP::FOXH) continue;
            const auto codes = index == IP::SRNE ? std::pair<QString, QString>{"2", "3"} : written;
            QString expected = Expected(index, brand->second, ZeroBody(index, true), "0", codes);
            if (index == IP::SRNE) expected.replace("_120_080_", "_120_300_");
            QTest::addRow("direct, %s with its block", qPrintable(name))
                << Reply(index, brand->first, mode, priority) << expected;
        }
        // The demo's texts: the save sends what the controllers took last.
        const QHash<QString, TDemoTexts> demo = DemoTexts();
        for (const char *login : {"demo0001", "demo0002", "demo0003"}) {
            const TDemoTexts t = demo.value(QLatin1String(login));
            QTest::addRow("demo %s", login) << t.inverterRead << t.inverterWritten;
        }
    }
    void inverterSavedAsRead()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QVERIFY(!source.isEmpty() && !expected.isEmpty());
        Apply(source);
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0001"));
        QCOMPARE(Saved(), expected);
    }

    void bmsSavedAsRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        const QHash<QString, TDemoTexts> demo = DemoTexts();
        for (const char *login : {"demo0001", "demo0002", "demo0003"}) {
            const TDemoTexts t = demo.value(QLatin1String(login));
            QTest::addRow("demo %s", login) << t.bmsRead << t.bmsWritten;
        }
        // Capacity at 1, cell limits at 7..25, pack limits at 27 and 32, balancer off at 37, type
        // at 53, maximum cell voltage at 57, switches at 61 and 63, link at 67, address at 69,
        // expansion block at 72. The JK type's pack release, which its page hides, goes as read.
        //             1         2         3         4         5         6         7         8
        //    12345678901234567890123456789012345678901234567890123456789012345678901234567890123456
        QTest::newRow("JK, every value away from its default")
            << "31500_3610_3390_2710_2950_5710_5330_077_____________003_352_0_1___0_F0_X40A0B0C0D_EN0_"
            << "3610_3390_2710_2950_5710_5330_77_16_31500_0_1_352_1_0_F0_X40A0B0C0D_EN0_";
        QTest::newRow("direct, every value")
            << R"({"ok":1,"nomcap":31500,"cellovp":3610,"cellovpr":3390,"celluvp":2710,"celluvpr":2950,)"
               R"("packovp":5710,"packovpr":5330,"balnperc":77,"balmaxcell":352,"balsocen":0,"balmaxen":1,)"
               R"("bmsenable":0,"modbusadr":240,"bmstype":2})"
            << "3610_3390_2710_2950_5710_5330_77_16_31500_0_1_352_1_0_F0_";
    }
    void bmsSavedAsRead()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QVERIFY(!source.isEmpty() && !expected.isEmpty());
        tab_->EditCellCount->setText(QStringLiteral("16"));  // the local settings' cell count
        tab_->CheckBoxInverter->setChecked(true);             // sent with the BMS text, read with the inverter's
        ApplyBms(source);
        const TSaveStart start = StartBmsSave(*tab_, QStringLiteral("demo0001"), !source.startsWith(QLatin1Char('{')));
        QVERIFY2(!start.refusal, qPrintable(start.refusal ? start.refusal->en : QString()));
        const TPreparedText text = PrepareBmsWrite(start.job.bms, start.job.bmsContext);
        QCOMPARE(text.text, expected);
    }
};

QTEST_MAIN(TestSettingsRoundTrip)
#include "tst_SettingsRoundTrip.moc"
