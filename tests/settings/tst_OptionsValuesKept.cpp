// ctest-labels: gui
// A value the controller reported stays on the options tab as it was read: through every list
// that is refilled after the read (for the protocol, the battery voltage, a brand block), in
// server and direct mode; where the list cannot hold it, it shows nothing rather than another
// value. A field holds a value of the shown account and protocol, or nothing: never a value in
// another quantity (amperes under watts) or of another account.
#include "settings/SettingsRangeChecks.h"
#include "BrandTestBlocks.h"
#include "OptionsTabFixture.h"

#include <QJsonDocument>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The demo controller's inverter text ("GROWATT 5x"): second "." at 14 (V = 14), Q = 110,
// protocol code at P = 120, tariff block at P+70.
//          1         2         3         4         5         6         7         8         9         0
// 1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
const QString kGrowatt = QStringLiteral(
    "010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1"
    "000000000_54.0_0000GROW_1_050_020_0000000000000000000000000_3_00000001_3_2_1_1_0A_1_1_03_T_08ED_1606"
    "_3C_50_FF38_0A0E_19_14_01F4_0607_02_64_0000_1817_0A_05_8000_1_");

// Places in the text above (1-based).
constexpr int LowReturnAt = 59, CutOffAt = 64, ChargeAt = 69, FloatAt = 74, UtilityAt = 80, MaxAt = 85,
              FullReturnAt = 111, CodeAt = 120, IfbatValueAt = 127, IfbatCurrentAt = 131, Protocol41At = 161,
              AddressAt = 180, Protocol67At = 187, TariffBlockAt = 190, Window1At = 197, Tariff1CurrentAt = 202,
              Tariff1SocAt = 205, BuyPrice1At = 208, Sell1CurrentAt = 218;

// A direct-mode reply: `members` less those named in `without`, with `more` (a JSON object's
// members, "a":1,"b":2) added or put in place of those of the same name.
QString Reply(QJsonObject members, const QStringList &without, const QString &more)
{
    for (const QString &name : without) members.remove(name);
    const std::optional<QJsonObject> extra = ParseJsonObject(QLatin1Char('{') + more + QLatin1Char('}'));
    for (auto it = extra->begin(); it != extra->end(); ++it) members.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact));
}

// An "ipar" reply of a GROWATT 5x with every common value the save checks.
QString GrowattReply(const QString &more = {}, const QStringList &without = {})
{
    return Reply({{"ok", 1},          {"protocol", "GROW"}, {"invproto", "3"},       {"modbusadr", "A"},
                  {"rsmode", 1},      {"invenable", 1},     {"invmode", 1},          {"chgprio", 1},
                  {"batlowgridv", "48.0"}, {"batfullchgv", "54.0"}, {"batcutoffv", "44.0"}, {"bulkv", "56.4"},
                  {"floatv", "54.0"}, {"maxutilchg", 20},   {"maxtotalchg", 20},     {"ifbatval", 10},
                  {"ifbatamp", 20},   {"maxchg01", "A"},    {"maxchg02", "14"}},
                 without, more);
}

struct TField {
    int at;
    QString text;
};

QString WithFields(QString text, const QVector<TField> &fields)
{
    for (const TField &f : fields) text.replace(f.at - 1, f.text.size(), f.text);
    return text;
}

// The text for protocol `index` with the fields replaced and a brand block appended.
QString Text(int index, const QVector<TField> &fields = {}, const QString &block = {})
{
    static const char *const codes[] = {"PI30", "MODB", "GROW", "VOLT", "PI18", "DEYE", "SOF1", "DEYS", "MODS",
                                        "GRO6", "GOOD", "GROV", "SRNE", "PI3_", "HOYM", "SAND", "SOF3", "FOXT",
                                        "FOXH", "SOLS", "SOLX", "JSDS", "HINE", "POWM", "FELI", "SLX1"};
    QString t = kGrowatt;
    t.replace(CodeAt - 1, 4, QLatin1String(codes[index]));
    t.replace(Protocol41At - 1, 1, index + 1 < 16 ? QString::number(index + 1, 16).toUpper() : QStringLiteral("0"));
    t.replace(Protocol67At - 1, 2, QStringLiteral("%1").arg(index + 1, 2, 16, QLatin1Char('0')).toUpper());
    return WithFields(t, fields) + block;
}

// The demo controller's BMS text: capacity 280 Ah, cell limits 3650/3400/2800/3000 mV, pack
// limits 57,6/54,0 V, balancer off 10 %, type 2, maximum cell 3,45 V, address 1.
//          1         2         3         4         5         6         7
// 12345678901234567890123456789012345678901234567890123456789012345678901
const QString kBms = QStringLiteral("28000_3650_3400_2800_3000_5760_5400_010_000000000000002_345_1_0___1_01_");
constexpr int CapacityAt = 1, CellOvAt = 7, CellOvReleaseAt = 12, PackOvAt = 27, ActiveOffAt = 37,
              ActiveMaxCellAt = 57, BmsAddressAt = 69;

QString Bms(const QVector<TField> &fields = {})
{
    return WithFields(kBms, fields);
}

// A "bpar" reply with every value.
QString BmsReply(const QString &more = {}, const QStringList &without = {})
{
    return Reply({{"ok", 1},         {"nomcap", 28000},  {"cellovp", 3650},    {"cellovpr", 3400},
                  {"celluvp", 2800}, {"celluvpr", 3000}, {"packovp", 5760},    {"packovpr", 5400},
                  {"balnperc", 10},  {"balmaxcell", 345}, {"bmsenable", 1},    {"modbusadr", 1},
                  {"bmstype", 2}},
                 without, more);
}


// Brand blocks whose address (10) and port (RS-485) match the text above.
QString DeyeHvBlock(int charging = 25)
{
    return Block("_DH1_", {0, 5760, 5700, 4500, 4800, 5200, charging, 20, 0, 0, 10, 1});
}
QString JsdBlock()
{
    return Block("_JS3", {3, 0, 0, 0, 20, 2, 4, 0, 450, 550, 540, 470, 520, 10, 1});
}
QString FelicityBlock()
{
    return Block("_FL1", {1, 0, 560, 540, 480, 460, 520, 500, 300, 0, 0, 10, 1});
}
QString FoxBlock()
{
    return Block("_FX1", {1, 0x12, 2, 0, 1, 1000, 50, 10, 10, 1});
}
QString SolaxX3Block()
{
    return Block("_SN1", {1, 160, 500, 400, 576, 440, 480, 520, 160, 10, 1, 0, 0});
}
QString HoymilesBlock()
{
    return Block("_HY1", {0, 0, 0, 80, 500, 0, 0, 1000, 0, 0, 0});
}

constexpr int HvVoltage = 3;

}  // namespace

class TestOptionsValuesKept : public QObject, private TOptionsTabFixture {
    Q_OBJECT

    void SetAccounts(int current, TConnectionMode mode = TConnectionMode::Server)
    {
        TAccountsSnapshot s;
        s.mode = mode;
        s.accounts[0] = {QStringLiteral("demo0001"), QStringLiteral("VantorelDemo1")};
        s.accounts[1] = {QStringLiteral("demo0002"), QStringLiteral("VantorelDemo2")};
        s.accounts[1].enabled = true;
        s.available = {true, true, false};
        s.current = current;
        TAccounts::Instance().Set(s);
    }

    // The battery voltage item chosen, the source read, then the user's choice of the protocol
    // ("" none).
    void ReadThenPick(int voltage, const QString &source, const QString &pickProtocol)
    {
        tab_->Combo_INV_Voltage->setCurrentIndex(voltage);
        tab_->inv_volt_Change();
        Apply(source);
        if (!pickProtocol.isEmpty()) Pick("ComboINVProtocol", pickProtocol.toInt());
    }

private slots:
    void init()
    {
        SetAccounts(1);
        OpenTab();
    }

    void cleanup() { CloseTab(); }

    // Every list a read value goes into, in both modes and for every brand block, after the
    // refills the read brings (the protocol's current lists, the brand's own lists) and after the
    // user's choice of another protocol or battery voltage that measures the value alike.
    void readValueStaysAsRead_data()
    {
        QTest::addColumn<int>("voltage");  // Combo_INV_Voltage before the read
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("pickProtocol");  // the user's choice after the read, "" none
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");

        const QString deyeHv = Text(5, {{IfbatCurrentAt, "060"}, {Tariff1CurrentAt, "50"}, {Sell1CurrentAt, "3C"}},
                                    DeyeHvBlock(60));
        QTest::newRow("server Deye HV, charging current 60 A of its block")
            << HvVoltage << deyeHv << "" << "ComboMaxChargingCurrent" << "60";
        QTest::newRow("server Deye HV, IFBAT current 60 A")
            << HvVoltage << deyeHv << "" << "ComboMaxChargingCurrentIFBAT" << "60";
        QTest::newRow("server Deye HV, tariff 1 current 80 A")
            << HvVoltage << deyeHv << "" << "ComboMaxUtilityChargingCurrentTaryfa1" << "80";
        QTest::newRow("server Deye HV, sell 1 current 60 A")
            << HvVoltage << deyeHv << "" << "ComboT1SellCurrent" << "60";
        QTest::newRow("server Growatt, utility current 300 A")
            << 2 << Text(2, {{UtilityAt, "300"}}) << "" << "ComboMaxUtilityChargingCurrent" << "300";
        QTest::newRow("server Growatt, utility current 0 A")
            << 2 << Text(2, {{UtilityAt, "000"}}) << "" << "ComboMaxUtilityChargingCurrent" << "0";
        QTest::newRow("server Growatt, utility current no number")
            << 2 << Text(2, {{UtilityAt, "0x0"}}) << "" << "ComboMaxUtilityChargingCurrent" << "";
        QTest::newRow("server Growatt, then the user picks DEYE 3F with HV: 100 A")
            << HvVoltage << Text(2) << "5" << "ComboMaxChargingCurrent" << "100";
        QTest::newRow("server Growatt, then the user picks GoodWE: 100 A")
            << 2 << Text(2) << "10" << "ComboMaxChargingCurrent" << "100";
        QTest::newRow("server Growatt, then the user picks SOLAX X3: tariff 1 current 0 A")
            << 2 << Text(2, {{Tariff1CurrentAt, "00"}}) << "20" << "ComboMaxUtilityChargingCurrentTaryfa1" << "0";
        QTest::newRow("server SOLAX X3, tariff 1 current 0 A")
            << 2 << Text(20, {{Tariff1CurrentAt, "00"}}, SolaxX3Block()) << "" << "ComboMaxUtilityChargingCurrentTaryfa1"
            << "0";
        QTest::newRow("server SOLAX X3, charge current 50,0 A of its block")
            << 2 << Text(20, {}, SolaxX3Block()) << "" << "ComboMaxChargingCurrent" << "50,0";
        QTest::newRow("server JSD, IFBAT current 5 A")
            << 2 << Text(21, {{IfbatCurrentAt, "005"}}, JsdBlock()) << "" << "ComboMaxChargingCurrentIFBAT" << "5";
        QTest::newRow("server JSD, tariff 1 current 200 A")
            << 2 << Text(21, {{Tariff1CurrentAt, "C8"}}, JsdBlock()) << "" << "ComboMaxUtilityChargingCurrentTaryfa1"
            << "200";
        QTest::newRow("server Felicity, IFBAT current 150 A")
            << 2 << Text(24, {{IfbatCurrentAt, "150"}}, FelicityBlock()) << "" << "ComboMaxChargingCurrentIFBAT"
            << "150";
        QTest::newRow("server Felicity, discharge current 30 A of its block")
            << 2 << Text(24, {}, FelicityBlock()) << "" << "ComboMaxUtilityChargingCurrent" << "30";
        QTest::newRow("server FoxEss H3, manual power 1000 W of its block")
            << 2 << Text(18, {}, FoxBlock()) << "" << "ComboMaxChargingCurrent" << "1000";
        QTest::newRow("server Hoymiles, buy power 50 % of its block")
            << 2 << Text(14, {}, HoymilesBlock()) << "" << "ComboMaxUtilityChargingCurrent" << "50";
        QTest::newRow("server SRNE, charging current 305 A of its block")
            << 2 << Text(12, {}, "_SR2_000000020BEA07D0_") << "" << "ComboMaxChargingCurrent" << "305";
        // A value the list does not take: not the one an earlier read left selected.
        QTest::newRow("server, full return 150 V after 54.0 V")
            << 2 << Text(2) + '\n' + Text(2, {{FullReturnAt, "150."}}) << "" << "ComboFullReturn" << "";
        QTest::newRow("server, a later text without the tariff block: tariff 1 current not read")
            << 2 << Text(2) + '\n' + Text(2, {{TariffBlockAt, "X"}}) << "" << "ComboMaxUtilityChargingCurrentTaryfa1"
            << "";
        // Lists written as the item's place: a value they have no item for shows nothing.
        QTest::newRow("server, buy SOC 55 %")
            << 2 << Text(2, {{Tariff1SocAt, "37"}}) << "" << "ComboT1BuySOC" << "";
        QTest::newRow("server, charge window from hour 30")
            << 2 << Text(2, {{Window1At, "1E06"}}) << "" << "ComboCharge1ON" << "";
        // A field that holds no number shows nothing: not a default, not the last text's value.
        const QString lowReturnUnread = Text(2) + '\n' + Text(2, {{LowReturnAt, "4x.0"}});
        for (const char *control : {"ComboMode", "ComboPriority", "ComboLowReturn", "ComboFullReturn",
                                    "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage",
                                    "EditFloatVoltage", "EditCutOFF"})
            QTest::addRow("server, low return no number: %s", control) << 2 << lowReturnUnread << "" << control << "";
        QTest::newRow("server, IFBAT current no number")
            << 2 << Text(2, {{IfbatCurrentAt, "0x0"}}) << "" << "ComboMaxChargingCurrentIFBAT" << "";
        QTest::newRow("server, IFBAT value no number") << 2 << Text(2, {{IfbatValueAt, "1x5"}}) << "" << "EditIFBAT" << "";
        QTest::newRow("server, inverter address no number")
            << 2 << Text(2) + '\n' + Text(2, {{AddressAt, "zz"}}) << "" << "Edit_Inv_Addr" << "";
        QTest::newRow("server, tariff 1 current no number")
            << 2 << Text(2, {{Tariff1CurrentAt, "ZZ"}}) << "" << "ComboMaxUtilityChargingCurrentTaryfa1" << "";
        QTest::newRow("server, sell 1 current no number")
            << 2 << Text(2, {{Sell1CurrentAt, "ZZ"}}) << "" << "ComboT1SellCurrent" << "";
        QTest::newRow("server, charge window no number") << 2 << Text(2, {{Window1At, "ZZZZ"}}) << "" << "ComboCharge1ON" << "";
        QTest::newRow("server, buy price no number") << 2 << Text(2, {{BuyPrice1At, "ZZZZ"}}) << "" << "EditT1BuyPrice" << "";
        QTest::newRow("server GoodWE, cut-off not hex tenths") << 2 << Text(10) << "" << "EditCutOFF" << "";

        const QString direct = QStringLiteral(
            R"({"ok":1,"protocol":"DEYE","invproto":"6","modbusadr":"A","rsmode":1,"invenable":1,)"
            R"("maxchg01":"1","maxchg02":"2","maxchg03":"A","maxchg04":"14","maxchg05":"32",)");
        QTest::newRow("direct Deye HV, maxtotalchg 60 A")
            << HvVoltage << direct + R"("maxtotalchg":60})" << "" << "ComboMaxChargingCurrent" << "60";
        QTest::newRow("direct Deye HV, maxutilchg 0 A")
            << HvVoltage << direct + R"("maxutilchg":0})" << "" << "ComboMaxUtilityChargingCurrent" << "0";
        QTest::newRow("direct Deye HV, tar1_amp 25 A")
            << HvVoltage << direct + R"("tar1_amp":25})" << "" << "ComboMaxUtilityChargingCurrentTaryfa1" << "25";
        QTest::newRow("direct, no tariffs and no tar1_amp: 2 A")
            << 2 << direct + R"("maxtotalchg":20})" << "" << "ComboMaxUtilityChargingCurrentTaryfa1" << "2";
        QTest::newRow("direct Deye HV, t1buycur 90 A")
            << HvVoltage << direct + R"("tarflags":"1","t1buycur":"5A"})" << "" << "ComboMaxUtilityChargingCurrentTaryfa1"
            << "90";
        QTest::newRow("direct, t1buysoc 55 %")
            << 2 << direct + R"("tarflags":"1","t1buysoc":"37"})" << "" << "ComboT1BuySOC" << "";
        QTest::newRow("direct, tar1_from hour 30")
            << 2 << direct + R"("tar1_from":30})" << "" << "ComboCharge1ON" << "";
        // A place the list has no item for shows as read, not as nothing or another mode.
        QTest::newRow("direct, invmode 7 of three modes")
            << 2 << direct + R"("invmode":7})" << "" << "ComboMode" << "Code 7";
        QTest::newRow("direct Deye HV, ifbatamp 70 A")
            << HvVoltage << direct + R"("ifbatamp":70})" << "" << "ComboMaxChargingCurrentIFBAT" << "70";
        const QString reply = GrowattReply({}, {"ifbatamp", "ifbatval", "modbusadr", "invmode", "chgprio"});
        QTest::newRow("direct, no ifbatamp") << 2 << reply << "" << "ComboMaxChargingCurrentIFBAT" << "";
        QTest::newRow("direct, ifbatamp no number")
            << 2 << GrowattReply(R"("ifbatamp":"x")") << "" << "ComboMaxChargingCurrentIFBAT" << "";
        QTest::newRow("direct, no ifbatval") << 2 << reply << "" << "EditIFBAT" << "";
        QTest::newRow("direct, no modbusadr") << 2 << reply << "" << "Edit_Inv_Addr" << "";
        QTest::newRow("direct, modbusadr 300 as sent")
            << 2 << GrowattReply(R"("modbusadr":"12C")") << "" << "Edit_Inv_Addr" << "300";
        QTest::newRow("direct, no invmode") << 2 << reply << "" << "ComboMode" << "";
        QTest::newRow("direct, no chgprio") << 2 << reply << "" << "ComboPriority" << "";
        QTest::newRow("direct, tariffs without t1buycur")
            << 2 << GrowattReply(R"("tarflags":"1")") << "" << "ComboMaxUtilityChargingCurrentTaryfa1" << "";
        QTest::newRow("direct, tariffs without t1buytime")
            << 2 << GrowattReply(R"("tarflags":"1")") << "" << "ComboCharge1ON" << "";
        QTest::newRow("direct, tariffs without t1buytime keep tar1_from")
            << 2 << GrowattReply(R"("tarflags":"1","tar1_from":5)") << "" << "ComboCharge1ON" << "05";
        QTest::newRow("direct, tariffs without t1selltim")
            << 2 << GrowattReply(R"("tarflags":"1")") << "" << "ComboT1SellFrom" << "";
        QTest::newRow("direct, tariffs without t1sellcur")
            << 2 << GrowattReply(R"("tarflags":"1")") << "" << "ComboT1SellCurrent" << "";
        QTest::newRow("direct, tariffs without t1buyprc") << 2 << GrowattReply(R"("tarflags":"1")") << "" << "EditT1BuyPrice" << "";
        QTest::newRow("direct, t1buyprc FF38 is -200")
            << 2 << GrowattReply(R"("tarflags":"1","t1buyprc":"FF38")") << "" << "EditT1BuyPrice" << "-200";
        QTest::newRow("direct, tar1_amp no number")
            << 2 << GrowattReply(R"("tar1_amp":"x")") << "" << "ComboMaxUtilityChargingCurrentTaryfa1" << "";
        QTest::newRow("direct, tar1_amp 300 A as sent")
            << 2 << GrowattReply(R"("tar1_amp":300)") << "" << "ComboMaxUtilityChargingCurrentTaryfa1" << "300";
    }
    void readValueStaysAsRead()
    {
        QFETCH(int, voltage);
        QFETCH(QString, source);
        QFETCH(QString, pickProtocol);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        ReadThenPick(voltage, source, pickProtocol);
        QCOMPARE(Shown(control), shown);
    }

    // A field holds what was read for the shown protocol, or nothing: a brand that gives a
    // control a meaning of its own shows nothing there until its block is read, and the user's
    // choice of a protocol that measures a control otherwise empties it.
    void fieldHoldsOnlyThisProtocolsValue_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("pickProtocol");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");

        // The text a controller reports after "FoxEss H3" was saved to it: the code, no block.
        const QString foxUnread = Text(18);
        for (const char *control : {"ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage",
                                    "ComboMode", "ComboPriority"})
            QTest::addRow("server FoxEss H3 without its block: %s", control) << foxUnread << "" << control << "";
        QTest::newRow("server FoxEss H3 without its block: float voltage as read")
            << foxUnread << "" << "EditFloatVoltage" << "54,0";
        QTest::newRow("direct FoxEss H3: maxtotalchg 100 A is no manual power")
            << QStringLiteral(R"({"ok":1,"protocol":"FOXH","invproto":"13","maxtotalchg":100,"maxutilchg":60})") << ""
            << "ComboMaxChargingCurrent" << "";
        QTest::newRow("direct FoxEss H3: maxutilchg 60 A is no SOC limit")
            << QStringLiteral(R"({"ok":1,"protocol":"FOXH","invproto":"13","maxtotalchg":100,"maxutilchg":60})") << ""
            << "ComboMaxUtilityChargingCurrent" << "";
        for (const char *control : {"ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "ComboPriority"})
            QTest::addRow("server Hoymiles without its block: %s", control) << Text(14) << "" << control << "";

        const QString deyeHv = Text(5, {}, DeyeHvBlock());
        for (const char *control : {"ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage"})
            QTest::addRow("Deye HV, the user picks FoxEss H3: %s", control) << deyeHv << "18" << control << "";
        for (const char *control : {"ComboMaxChargingCurrent", "ComboMaxChargingCurrentIFBAT",
                                    "ComboMaxUtilityChargingCurrentTaryfa1", "ComboT1SellCurrent"})
            QTest::addRow("Growatt, the user picks Hoymiles: %s", control) << Text(2) << "14" << control << "";
        const QString fox = Text(18, {}, FoxBlock());
        for (const char *control : {"ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage"})
            QTest::addRow("FoxEss H3 read, the user picks DEYE 3F: %s", control) << fox << "5" << control << "";
        const QString hoymiles = Text(14, {}, HoymilesBlock());
        for (const char *control : {"ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent"})
            QTest::addRow("Hoymiles read, the user picks GROWATT 5x: %s", control) << hoymiles << "2" << control << "";
        QTest::newRow("Growatt, the user picks Felicity: utility is no discharge current")
            << Text(2) << "24" << "ComboMaxUtilityChargingCurrent" << "";
        QTest::newRow("Growatt, the user picks Felicity: cut-off is no off-grid cut-off")
            << Text(2) << "24" << "EditCutOFF" << "";
        QTest::newRow("Growatt, the user picks SOLAX X3: utility is no discharge current")
            << Text(2) << "20" << "ComboMaxUtilityChargingCurrent" << "";
        QTest::newRow("Growatt, the user picks SOLAX X1: full return is no minimum SOC")
            << Text(2) << "25" << "ComboFullReturn" << "";
        // Alike quantities stay.
        QTest::newRow("Growatt, the user picks Felicity: charging current 100 A stays")
            << Text(2) << "24" << "ComboMaxChargingCurrent" << "100";
        QTest::newRow("Growatt, the user picks DEYE 3F: charge voltage stays")
            << Text(2) << "5" << "EditChargeVoltage" << "56,4";
        // A mode or priority is the place of its item in the protocol's own list.
        QTest::newRow("Growatt, the user picks DEYE 3F: UTI is no DEYE mode")
            << Text(2) << "5" << "ComboMode" << "";
        QTest::newRow("Growatt, the user picks DEYE 3F: SNU is no DEYE priority")
            << Text(2) << "5" << "ComboPriority" << "";
        QTest::newRow("Growatt, the user picks GROWATT 6x: the same modes, UTI stays")
            << Text(2) << "9" << "ComboMode" << "UTI";
        QTest::newRow("Growatt, the user picks GROWATT 6x: the same priorities, SNU stays")
            << Text(2) << "9" << "ComboPriority" << "SNU";
    }
    void fieldHoldsOnlyThisProtocolsValue()
    {
        QFETCH(QString, source);
        QFETCH(QString, pickProtocol);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        ReadThenPick(2, source, pickProtocol);
        QCOMPARE(Shown(control), shown);
    }

    // Account 1 (Deye HV) is switched to "FoxEss H3" and saved; account 2 (Growatt, values of its
    // own) is looked at; back on account 1 its controller reports "FoxEss H3" without a block.
    // Every field shows account 1's value, or nothing where FoxESS measures otherwise; choosing
    // "DEYE 3F" again brings none of account 2's values either.
    void accountChangeKeepsEachAccountsValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shownOnFox");
        QTest::addColumn<QString>("shownOnDeye");
        QTest::newRow("charging current") << "ComboMaxChargingCurrent" << "" << "";
        QTest::newRow("utility current") << "ComboMaxUtilityChargingCurrent" << "" << "";
        QTest::newRow("charge voltage") << "EditChargeVoltage" << "" << "";
        QTest::newRow("float voltage") << "EditFloatVoltage" << "54,0" << "54,0";
        QTest::newRow("cut-off voltage") << "EditCutOFF" << "44,0" << "44,0";
        QTest::newRow("low return") << "ComboLowReturn" << "48,0" << "48,0";
        QTest::newRow("full return") << "ComboFullReturn" << "54,0" << "54,0";
        QTest::newRow("IFBAT current") << "ComboMaxChargingCurrentIFBAT" << "20" << "20";
        QTest::newRow("tariff 1 current") << "ComboMaxUtilityChargingCurrentTaryfa1" << "60" << "60";
    }
    void accountChangeKeepsEachAccountsValues()
    {
        QFETCH(QString, control);
        QFETCH(QString, shownOnFox);
        QFETCH(QString, shownOnDeye);
        tab_->Combo_INV_Voltage->setCurrentIndex(HvVoltage);
        tab_->inv_volt_Change();
        Apply(Text(5, {}, DeyeHvBlock()));
        Pick("ComboINVProtocol", 18);
        tab_->RememberInverterOptions();  // the save remembers the tab first

        SetAccounts(2);
        Apply(Text(2, {{LowReturnAt, "47.0"}, {CutOffAt, "43.0"}, {ChargeAt, "55.2"}, {FloatAt, "53.6"},
                       {UtilityAt, "080"}, {MaxAt, "120"}, {FullReturnAt, "53.0"}, {IfbatCurrentAt, "040"},
                       {Tariff1CurrentAt, "50"}}));
        QCOMPARE(Shown(QStringLiteral("ComboMaxChargingCurrent")), QStringLiteral("120"));

        SetAccounts(1);
        tab_->ResetInverterAccountOptions();
        Apply(Text(18));
        QCOMPARE(tab_->ComboINVProtocol->currentIndex(), 18);
        QCOMPARE(Shown(control), shownOnFox);

        Pick("ComboINVProtocol", 5);
        QCOMPARE(Shown(control), shownOnDeye);
    }

    // A list left empty, or a current the text cannot carry, stops the save with the field's
    // name: no other value goes out in its place.
    void saveRefusesWhatTheListsCannotCarry_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("pickProtocol");
        QTest::addColumn<QString>("messageEn");
        QTest::newRow("as read") << Text(2) << "" << "";
        QTest::newRow("utility current 300 A")
            << Text(2, {{UtilityAt, "300"}}) << "" << "Max Utility Charging Current Must be Between 0 - 250";
        QTest::newRow("utility current not read")
            << Text(2, {{UtilityAt, "0x0"}}) << "" << "Choose a value: Max Utility Charging Current";
        // FoxESS's manual duration is no charge voltage: the first emptied field stops the save.
        QTest::newRow("FoxEss H3 read, the user picks GROWATT 5x")
            << Text(18, {}, FoxBlock()) << "2" << "Charge Voltage Value ERROR";
        // A mode digit the list has no item for shows as read and goes out as read.
        QTest::newRow("mode digit beyond the list") << Text(2, {{FullReturnAt - 13, "9"}}) << "" << "";
        QTest::newRow("mode digit no number") << Text(2, {{FullReturnAt - 13, "x"}}) << "" << "Choose a value: Mode";
        QTest::newRow("full return 150 V after 54.0 V")
            << Text(2) + '\n' + Text(2, {{FullReturnAt, "150."}}) << "" << "Choose a value: Battery Full return discharge";
        // The charge window of tariff 1 stays on from the first text; the second carries no current.
        QTest::newRow("tariff 1 charging, its current not read")
            << Text(2) + '\n' + Text(2, {{TariffBlockAt, "X"}}) << "" << "Choose a value: T1 Charge Current";
        // What a read left empty, or kept as read where its field is too small, is named.
        QTest::newRow("direct, as sent") << GrowattReply() << "" << "";
        QTest::newRow("low return no number")
            << Text(2) + '\n' + Text(2, {{LowReturnAt, "4x.0"}}) << ""
            << "Charge Voltage Value ERROR\r\nFloat Voltage Value ERROR\r\nCut-OFF Voltage Value ERROR";
        QTest::newRow("IFBAT current no number")
            << Text(2, {{IfbatCurrentAt, "0x0"}}) << "" << "Choose a value: IFBAT Current";
        QTest::newRow("IFBAT value no number") << Text(2, {{IfbatValueAt, "1x5"}}) << "" << "IFBAT Value Must be Between 0 - 999";
        QTest::newRow("direct, no ifbatamp") << GrowattReply({}, {"ifbatamp"}) << "" << "Choose a value: IFBAT Current";
        QTest::newRow("direct, inverter address 300")
            << GrowattReply(R"("modbusadr":"12C")") << "" << "Inverter Address Must be Between 0 - 254";
        QTest::newRow("direct, no inverter address")
            << GrowattReply({}, {"modbusadr"}) << "" << "Inverter Address Must be Between 0 - 254";
        QTest::newRow("server, inverter address no number")
            << Text(2, {{AddressAt, "zz"}}) << "" << "Inverter Address Must be Between 0 - 254";
        // Two hex digits in the controller's text: 256 A and more do not fit.
        QTest::newRow("direct, tariff 1 current 300 A")
            << GrowattReply(R"("tar1_amp":300)") << "" << "T1 Charge Current Must be Between 0 - 255";
        QTest::newRow("direct, tariff 2 current 256 A")
            << GrowattReply(R"("tarflags":"0","t2buycur":"100")") << "" << "T2 Charge Current Must be Between 0 - 255";
        QTest::newRow("direct, sell 1 current 4096 A")
            << GrowattReply(R"("tarflags":"0","t1sellcur":"1000")") << "" << "T1 Discharge Current Must be Between 0 - 255";
        QTest::newRow("direct, tariff 1 current 255 A fits")
            << GrowattReply(R"("tarflags":"0","t1buycur":"FF")") << "" << "";
        // The demo's buy price of tariff 1 is on.
        QTest::newRow("buy price no number, its option on")
            << Text(2, {{BuyPrice1At, "ZZZZ"}}) << "" << "T1 Buy Price Must be Between -32768 - 32767";
        QTest::newRow("direct, buy price not sent, its option off")
            << GrowattReply(R"("tarflags":"0")") << "" << "";
        QTest::newRow("direct, buy price not sent, its option on")
            << GrowattReply(R"("tarflags":"5","t1buytime":"0206","t1buycur":"14")") << ""
            << "T1 Buy Price Must be Between -32768 - 32767";
    }
    void saveRefusesWhatTheListsCannotCarry()
    {
        QFETCH(QString, source);
        QFETCH(QString, pickProtocol);
        QFETCH(QString, messageEn);
        ReadThenPick(2, source, pickProtocol);
        // In the save's order: its replacements first, then the lists, then the text.
        const TInverterSaveCheck save = CheckInverterSave(tab_->CollectInverterSettings(), false);
        TCheckResult check = save.result.ok ? CheckInverterListValues(save.settings) : save.result;
        if (check.ok) {
            const TInverterWriteResult built = BuildInverterWriteText(save.settings);
            check = {built.error.IsEmpty(), built.error};
        }
        QCOMPARE(check.ok, messageEn.isEmpty());
        QCOMPARE(check.message.en, messageEn);
        if (!messageEn.isEmpty()) QVERIFY(!check.message.pl.isEmpty());
    }

    // Every BMS value the controller reported stays as reported, in both modes; a field the
    // report lacks or holds no number in shows nothing, never a value the next save would send
    // in its place (3,50 V for a cell, 54,0 V for the pack, address 1).
    void bmsValueStaysAsRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server, as read") << Bms() << "EditBMScellOvervoltage" << "3,65";
        QTest::newRow("server, cell overvoltage 0 mV") << Bms({{CellOvAt, "0000"}}) << "EditBMScellOvervoltage" << "0,00";
        QTest::newRow("server, cell release no number")
            << Bms({{CellOvReleaseAt, "abcd"}}) << "EditBMSCellOvRelease" << "";
        QTest::newRow("server, pack overvoltage 0") << Bms({{PackOvAt, "0000"}}) << "EditBMSPackOvervoltage" << "0,0";
        QTest::newRow("server, capacity no number") << Bms({{CapacityAt, "2800x"}}) << "EditNominalCapacity" << "";
        QTest::newRow("server, balancer off no number") << Bms({{ActiveOffAt, "0x1"}}) << "ActiveOFF" << "";
        QTest::newRow("server, maximum cell no number") << Bms({{ActiveMaxCellAt, "xyz"}}) << "EditActiveMaxCell" << "";
        QTest::newRow("server, text ends before the address") << Bms().left(69) << "Edit_BMS_Addr" << "";
        QTest::newRow("server, address no number after address 1")
            << Bms() + '\n' + Bms({{BmsAddressAt, "zz"}}) << "Edit_BMS_Addr" << "";
        QTest::newRow("direct, as sent") << BmsReply() << "EditBMScellOvervoltage" << "3,65";
        QTest::newRow("direct, cellovp 0") << BmsReply(R"("cellovp":0)") << "EditBMScellOvervoltage" << "0,00";
        const struct {
            const char *member;
            const char *control;
        } members[] = {{"nomcap", "EditNominalCapacity"},       {"cellovp", "EditBMScellOvervoltage"},
                       {"cellovpr", "EditBMSCellOvRelease"},    {"celluvp", "EditBMSCellUndervoltage"},
                       {"celluvpr", "EditBMSCellUVRelease"},    {"packovp", "EditBMSPackOvervoltage"},
                       {"packovpr", "EditBMSPackOvRelease"},    {"balnperc", "ActiveOFF"},
                       {"balmaxcell", "EditActiveMaxCell"},     {"modbusadr", "Edit_BMS_Addr"}};
        for (const auto &m : members)
            QTest::addRow("direct, no %s", m.member) << BmsReply({}, {QLatin1String(m.member)}) << m.control << "";
        QTest::newRow("direct, address 300 as sent") << BmsReply(R"("modbusadr":300)") << "Edit_BMS_Addr" << "300";
    }
    void bmsValueStaysAsRead()
    {
        QFETCH(QString, source);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        ApplyBms(source);
        QCOMPARE(Shown(control), shown);
    }

    // A BMS value kept as read that its field cannot take stops the save with the field named.
    void bmsSaveRefusesWhatTheFieldsCannotCarry_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("messageEn");
        QTest::newRow("server, as read") << Bms() << "";
        QTest::newRow("server, cell overvoltage 0 mV")
            << Bms({{CellOvAt, "0000"}}) << "Cell Overvoltage Must be Between 2.5V - 5V";
        QTest::newRow("direct, no cellovp") << BmsReply({}, {"cellovp"}) << "BMS Cell Overvoltage Value ERROR";
        QTest::newRow("direct, address 300") << BmsReply(R"("modbusadr":300)") << "BMS Address Must be Between 0 - 255";
        QTest::newRow("direct, no address") << BmsReply({}, {"modbusadr"}) << "BMS Address Must be Between 0 - 255";
        // Type 0 has no range for the pack release; four digits of its field still bound it.
        QTest::newRow("direct type 0, pack release 100 V")
            << BmsReply(R"("bmstype":0,"packovpr":10000)") << "Pack Overvoltage Release Must be Between 0,00 - 99,99 V";
        QTest::newRow("direct type 0, pack release 99,9 V fits") << BmsReply(R"("bmstype":0,"packovpr":9990)") << "";
    }
    void bmsSaveRefusesWhatTheFieldsCannotCarry()
    {
        QFETCH(QString, source);
        QFETCH(QString, messageEn);
        ApplyBms(source);
        C<QLineEdit>(QStringLiteral("EditCellCount"))->setText(QStringLiteral("16"));
        // In the save's order: the range checks, then the text.
        const TBmsSaveCheck save = CheckBmsSave(tab_->CollectBmsSettings());
        TCheckResult check = save.result;
        if (check.ok) {
            const TBmsWriteResult built = BuildBmsWriteText(save.settings, {QStringLiteral("demo0001"), true, {}});
            check = {built.error.IsEmpty(), built.error};
        }
        QCOMPARE(check.message.en, messageEn);
        QCOMPARE(check.ok, messageEn.isEmpty());
        if (!messageEn.isEmpty()) QVERIFY(!check.message.pl.isEmpty());
    }
};

QTEST_MAIN(TestOptionsValuesKept)
#include "tst_OptionsValuesKept.moc"
