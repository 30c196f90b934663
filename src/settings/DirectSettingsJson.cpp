#include "settings/DirectSettingsJson.h"

#include "common/DeviceTextFields.h"
#include "common/JsonMembers.h"
#include "common/NumFmt.h"
#include "settings/SettingsTextFields.h"

#include <algorithm>

namespace vantorel {

using namespace settings_text;

namespace {

QStringList Items(std::initializer_list<const char *> texts)
{
    QStringList l;
    for (const char *t : texts) l << QString::fromUtf8(t);
    return l;
}

TModePriorityLists Plain(std::initializer_list<const char *> mode, std::initializer_list<const char *> priority)
{
    return {TChoiceList::Of(Items(mode)), TChoiceList::Of(Items(priority))};
}

bool Has(const QJsonObject &o, const char *name)
{
    return o.contains(QLatin1String(name));
}

int Int(const QJsonObject &o, const char *name, int def = 0)
{
    return JsonIntText(o, QLatin1String(name), def);
}

int Hex(const QJsonObject &o, const char *name, int def = 0)
{
    return JsonHex(o, QLatin1String(name), def);
}

// A member as sent; none when it is missing or holds no number.
std::optional<int> IntValue(const QJsonObject &o, const char *name)
{
    return JsonDecimal(o, QLatin1String(name));
}

std::optional<int> HexValue(const QJsonObject &o, const char *name)
{
    return JsonHexValue(o, QLatin1String(name));
}

// What an edit shows for a member: its number, or nothing.
QString NumberText(std::optional<int> value)
{
    return value ? QString::number(*value) : QString();
}

QString Text(const QJsonObject &o, const char *name, const QString &def = QString())
{
    return JsonTextValue(o, QLatin1String(name), def);
}

// The first of the names the reply carries; the first name when it carries none.
const char *FirstPresent(const QJsonObject &o, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (Has(o, name)) return name;
    }
    return *names.begin();
}

bool AnyPresent(const QJsonObject &o, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&o](const char *name) { return Has(o, name); });
}

// An hour list "00".."23": the hour's item, none for a value that is no hour.
int HourItem(int hour)
{
    return hour >= 0 && hour <= 23 ? hour : -1;
}

// The SOC list "10%".."100%": the value's item, none when it shows no such item.
int SocItem(int percent)
{
    return percent >= 10 && percent <= 100 && percent % 10 == 0 ? percent / 10 - 1 : -1;
}

// A voltage list: the sent value with "," selected; a value the list lacks is added when it is
// above 0 and below 150, otherwise nothing is selected. The lists may hold their items with "."
// (as the read text gives them): that item counts as the same value.
void PickVoltage(TChoiceList &list, const QString &sent)
{
    const QString withCommas = Commas(sent);
    int i = list.IndexOf(withCommas);
    if (i < 0) i = list.IndexOf(sent);
    if (i >= 0) {
        list.SelectIndex(i);
        return;
    }
    const double v = NumFmt::Parse(withCommas).value_or(0);
    if (v > 0 && v < 150) list.SelectOrAdd(withCommas);
    else list.SelectIndex(-1);
}

// A list of values: the sent value's text selected, added when missing; nothing selected where
// the reply sent none.
void PickSent(TChoiceList &list, std::optional<int> value)
{
    if (value) list.SelectOrAdd(QString::number(*value));
    else list.SelectIndex(-1);
}

// A mode or priority as the reply gives it, the place of its item. A place the list has no item
// for shows as read ("Code 7") and goes out as the digit the text gives that place (MODBUS2S
// counts from 1); nothing selected where the reply sent none.
void PickPlace(TChoiceList &list, std::optional<int> place, int protocolIndex)
{
    if (!place || *place < 0) return list.SelectIndex(-1);
    if (*place < list.items.size()) return list.SelectIndex(*place);
    list.SelectOrAddCode(protocolIndex == InverterProtocol::MODS ? *place + 1 : *place);
}

// A current list: the first of its members the reply carries.
void PickCurrent(const QJsonObject &o, const char *hexName, const char *intName, const char *oldName,
                 TChoiceList &list)
{
    std::optional<int> value;
    if (Has(o, hexName)) value = HexValue(o, hexName);
    else if (Has(o, intName)) value = IntValue(o, intName);
    else if (Has(o, oldName)) value = IntValue(o, oldName);
    PickSent(list, value);
}

// A window word, start hour × 256 + end hour, where the reply sends one.
void PickWindow(std::optional<int> word, int &start, int &end)
{
    if (!word) return;
    start = HourItem((*word >> 8) & 0xFF);
    end = HourItem(*word & 0xFF);
}

// A tariff price: a 16-bit word is the controller's signed price, as in the server's text.
QString PriceText(std::optional<int> word)
{
    if (word && *word <= 0xFFFF) return QString::number(ToSigned16(*word));
    return NumberText(word);
}

QStringList FixedUtilityItems()
{
    return Items({"2", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "120", "140", "160", "180",
                  "200"});
}

void ReadTariffBlock(const QJsonObject &o, TInverterSettings &s)
{
    s.SetTariffBits(quint16(Hex(o, "tarflags") & 0x0FFF));
    static const char *const names[2][8] = {
        {"t1buytime", "t1buycur", "t1buysoc", "t1buyprc", "t1selltim", "t1sellcur", "t1sellsoc", "t1sellprc"},
        {"t2buytime", "t2buycur", "t2buysoc", "t2buyprc", "t2selltim", "t2sellcur", "t2sellsoc", "t2sellprc"}};
    for (int k = 0; k < 2; ++k) {
        const char *const *n = names[k];
        TTariffSettings &t = s.tariff[std::size_t(k)];
        // The charge window and its current keep what "tarN_from", "tarN_to" and "tarN_amp"
        // sent when the block lacks them.
        PickWindow(HexValue(o, n[0]), t.chargeStart, t.chargeEnd);
        if (Has(o, n[1])) PickSent(t.utilityCurrent, HexValue(o, n[1]));
        t.buySoc = SocItem(Hex(o, n[2]));
        t.buyPrice = PriceText(HexValue(o, n[3]));
        t.sellFrom = t.sellTo = -1;
        PickWindow(HexValue(o, n[4]), t.sellFrom, t.sellTo);
        PickSent(t.sellCurrent, HexValue(o, n[5]));
        t.sellSoc = SocItem(Hex(o, n[6]));
        t.sellPrice = PriceText(HexValue(o, n[7]));
    }
}

QString BrandMember(QStringView code)
{
    if (code == u"SOLX" || code == u"SLX1") return QStringLiteral("solaxNeo");
    if (code == u"SRNE") return QStringLiteral("srne");
    if (code == u"JSDS") return QStringLiteral("jsd");
    if (code == u"DEYE") return QStringLiteral("deye_hv");
    if (code == u"FELI") return QStringLiteral("felicity");
    return {};
}

}  // namespace

std::optional<TModePriorityLists> DirectModeLists(QStringView code)
{
    if (code == u"PI30")
        return Plain({"USB", "SUB", "SBU"}, {"Utility First", "Solar First", "Solar & Utility", "Only Solar"});
    if (code == u"MODB") return Plain({"UTI", "SOL", "SBU", "SUB"}, {"CUL", "C50", "SNU", "OSO"});
    if (code == u"GROW" || code == u"GRO6" || code == u"GROV" || code == u"VOLT")
        return Plain({"SBU", "SOL", "UTI", "SUB"}, {"C50", "SNU", "OSO"});
    if (code == u"PI18" || code == u"SOFA") return Plain({"SUB", "SBU"}, {"C50", "SNU", "OSO"});
    if (code == u"DEYE" || code == u"DEYS") return Plain({"SF", "ZETL", "ZETCT"}, {"Bat First", "Load First"});
    if (code == u"MODS") return Plain({"SUB", "SBU", "SUF"}, {"SOF", "SNU", "OSO", "SOT"});
    if (code == u"GOOD") {
        return Plain({"SELF USE", "OFFGRID", "BACKUP", "ECONOMIC", "PEAK SHAVE", "ADV SELF"},
                     {"AUTO", "CHG PV", "DIS+PV", "IMP AC", "EXP AC", "RES BAT", "OFFGRID", "BAT STB", "BUY",
                      "SELL", "CHG BAT", "DIS BAT"});
    }
    if (code == u"SRNE") return Plain({"SOL", "UTI", "SBU", "SUB"}, {"SOF", "SN2", "SNU", "OSO"});
    return std::nullopt;
}

TDirectInverterRead DecodeDirectInverterParameters(const QJsonObject &o, const TInverterSettings &current,
                                                   const TInverterBrandChecks &checks)
{
    TDirectInverterRead r;
    r.read.settings = current;
    if (Int(o, "ok") != 1) return r;

    QString code = Text(o, "protocol", QStringLiteral("0000")).toUpper().remove(QLatin1Char('"'));
    if (code.contains(QLatin1String("0000"))) code.clear();
    if (code.isEmpty()) return r;
    if (code == u"JSDS" && !(checks.jsdDataValid && checks.jsdDataValid(Text(o, "jsd")))) return r;
    if ((code == u"FELI" || Hex(o, "invproto") == 25)
        && !(checks.felicityDataValid && checks.felicityDataValid(Text(o, "felicity"))))
        return r;

    TInverterSettings &s = r.read.settings;
    r.read.code = code;
    if (std::optional<TModePriorityLists> lists = DirectModeLists(code)) {
        s.mode = lists->mode;
        s.priority = lists->priority;
    }
    r.read.listsFilled = true;

    QStringList charging;
    for (int i = 1; i <= 15; ++i)
        charging << QString::number(JsonHex(o, QStringLiteral("maxchg%1").arg(i, 2, 10, QLatin1Char('0')), 0));
    s.maxChargingCurrent = TChoiceList::Of(charging);
    s.ifbatCurrent = TChoiceList::Of(charging);
    s.utilityChargingCurrent = TChoiceList::Of(FixedUtilityItems());
    for (TTariffSettings &t : s.tariff) t.utilityCurrent = TChoiceList::Of(FixedUtilityItems());

    s.ifbatOn = Int(o, "ifbat_en") == 1;
    s.ifbatValue = NumberText(IntValue(o, "ifbatval"));
    PickSent(s.ifbatCurrent, IntValue(o, "ifbatamp"));
    static const char *const tariffNames[2][4] = {{"tar1_en", "tar1_from", "tar1_to", "tar1_amp"},
                                                  {"tar2_en", "tar2_from", "tar2_to", "tar2_amp"}};
    for (int k = 0; k < 2; ++k) {
        TTariffSettings &t = s.tariff[std::size_t(k)];
        t.chargeOn = Int(o, tariffNames[k][0]) == 1;
        t.chargeStart = HourItem(IntValue(o, tariffNames[k][1]).value_or(-1));
        t.chargeEnd = HourItem(IntValue(o, tariffNames[k][2]).value_or(-1));
        if (Has(o, tariffNames[k][3])) PickSent(t.utilityCurrent, IntValue(o, tariffNames[k][3]));
    }

    const int protocol = Hex(o, "invproto", 1);
    s.protocolIndex = protocol > 0 && protocol <= InverterProtocolCount ? protocol - 1 : -1;
    s.pua = Int(o, "pvuimode") == 1;
    r.phaseCount = Int(o, "phasecnt", 1);
    if (r.phaseCount == 1) s.phaseCountIndex = 0;
    if (r.phaseCount == 3) s.phaseCountIndex = 1;
    const int strings = Int(o, "stringcnt", 1);
    s.stringCountIndex = strings == 2 ? 1 : 0;
    s.inverterLink = Int(o, "invenable") == 1;
    s.bmsLink = Int(o, "bmsenable") == 1;
    // As sent: the save refuses an address outside 0..254 rather than send another.
    s.inverterAddress = NumberText(HexValue(o, "modbusadr"));
    const int port = Int(o, "rsmode");
    if (port == 0 || port == 1) s.portIndex = port;
    s.genInput = Int(o, "genenable") == 1;

    PickPlace(s.mode, IntValue(o, FirstPresent(o, {"invmode", "invmode80"})), s.protocolIndex);
    PickPlace(s.priority, IntValue(o, FirstPresent(o, {"chgprio", "priority"})), s.protocolIndex);
    if (AnyPresent(o, {"batlowgridv", "lowreturn"}))
        PickVoltage(s.lowReturn, Text(o, FirstPresent(o, {"batlowgridv", "lowreturn"}), QStringLiteral("0")));
    if (AnyPresent(o, {"batfullchgv", "fullreturn"}))
        PickVoltage(s.fullReturn, Text(o, FirstPresent(o, {"batfullchgv", "fullreturn"}), QStringLiteral("0")));
    if (AnyPresent(o, {"batcutoffv", "cutoffv"})) s.cutOffVoltage = Commas(Text(o, FirstPresent(o, {"batcutoffv", "cutoffv"})));
    if (AnyPresent(o, {"bulkv", "chargev"})) s.chargeVoltage = Commas(Text(o, FirstPresent(o, {"bulkv", "chargev"})));
    if (Has(o, "floatv")) s.floatVoltage = Commas(Text(o, "floatv"));
    PickCurrent(o, "maxutilchghex", "maxutilchg", "utilcurr", s.utilityChargingCurrent);
    PickCurrent(o, "maxtotalchghex", "maxtotalchg", "maxcurr", s.maxChargingCurrent);

    if (Has(o, "tarflags")) {
        ReadTariffBlock(o, s);
        r.read.tariffBlock = true;
    } else {
        // The controller reports no tariffs: "2" stands where it sent no current either.
        for (int k = 0; k < 2; ++k) {
            if (!Has(o, tariffNames[k][3])) s.tariff[std::size_t(k)].utilityCurrent.SelectOrAdd(QStringLiteral("2"));
        }
    }

    const QString brand = BrandMember(code);
    if (!brand.isEmpty()) r.brandData = JsonTextValue(o, brand, QString());
    r.read.outcome = TInverterReadOutcome::Full;
    return r;
}

std::optional<QString> DirectBmsTypeCaption(int type)
{
    switch (type) {
    case 1: return QStringLiteral("BMS QUCC Settings");
    case 2: return QStringLiteral("BMS DALY Settings");
    case 3: return QStringLiteral("BMS JK Settings");
    case 4: return QStringLiteral("BASENGREEN Settings");
    case 5: return QStringLiteral("BMS SEPLOS_V3 Settings");
    case 7: return QStringLiteral("BMS PYLON Settings");
    case 8: return QStringLiteral("BMS DEYE SE-G5.1 Settings");
    case 9: return QStringLiteral("BMS PACE_P Settings");
    case 10: return QStringLiteral("BMS PACE_M Settings");
    case 11: return QStringLiteral("BMS SEPLOS_v2 Settings");
    case 12: return QStringLiteral("BMS Daly_Pylon");
    default: return std::nullopt;
    }
}

std::optional<TBmsReadResult> DecodeDirectBmsParameters(const QJsonObject &o, const TBmsSettings &current)
{
    if (Int(o, "ok") != 1) return std::nullopt;
    TBmsReadResult r;
    r.settings = current;
    TBmsSettings &s = r.settings;
    // Each value as sent, or nothing where the reply sent none: the save refuses what is
    // missing or out of range rather than send a value the controller never reported.
    auto scaled = [&o](const char *name, double divisor, int decimals) {
        const std::optional<int> v = IntValue(o, name);
        return v ? NumFmt::Format(*v / divisor, decimals) : QString();
    };
    s.nominalCapacity = scaled("nomcap", 100, 0);
    s.cellOvervoltage = scaled("cellovp", 1000, 2);
    s.cellOvRelease = scaled("cellovpr", 1000, 2);
    s.cellUndervoltage = scaled("celluvp", 1000, 2);
    s.cellUvRelease = scaled("celluvpr", 1000, 2);
    s.packOvervoltage = scaled("packovp", 100, 1);
    s.packOvRelease = scaled("packovpr", 100, 1);
    s.activeOff = NumberText(IntValue(o, "balnperc"));
    s.activeMaxCell = scaled("balmaxcell", 100, 2);
    s.activeSoc = Int(o, "balsocen") == 1;
    s.activeMaxVolt = Int(o, "balmaxen") == 1;
    s.bmsLink = Int(o, "bmsenable") == 1;
    s.bmsAddress = NumberText(IntValue(o, "modbusadr"));
    s.bmsType = Int(o, "bmstype");
    r.groupCaption = DirectBmsTypeCaption(s.bmsType);
    r.hideCellLabel = s.bmsType == 3 || s.bmsType == 4;
    r.applied = true;
    return r;
}

}  // namespace vantorel
