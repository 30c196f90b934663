#include "settings/DirectSettingsJson.h"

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

// A current list: the sent value's text selected, added when missing; nothing selected when the
// reply carries none of the members.
void PickCurrent(const QJsonObject &o, const char *hexName, const char *intName, const char *oldName,
                 TChoiceList &list)
{
    std::optional<int> value;
    if (Has(o, hexName)) value = Hex(o, hexName);
    else if (Has(o, intName)) value = Int(o, intName);
    else if (Has(o, oldName)) value = Int(o, oldName);
    if (value) list.SelectOrAdd(QString::number(*value));
    else list.SelectIndex(-1);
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
        const int buy = Hex(o, n[0]);
        t.chargeStart = HourItem((buy >> 8) & 0xFF);
        t.chargeEnd = HourItem(buy & 0xFF);
        t.utilityCurrent.SelectOrAdd(QString::number(Hex(o, n[1])));
        t.buySoc = SocItem(Hex(o, n[2]));
        t.buyPrice = QString::number(Hex(o, n[3]));
        const int sell = Hex(o, n[4]);
        t.sellFrom = HourItem((sell >> 8) & 0xFF);
        t.sellTo = HourItem(sell & 0xFF);
        t.sellCurrent.SelectOrAdd(QString::number(Hex(o, n[5])));
        t.sellSoc = SocItem(Hex(o, n[6]));
        t.sellPrice = QString::number(Hex(o, n[7]));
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
    s.ifbatValue = QString::number(Int(o, "ifbatval", 10));
    s.ifbatCurrent.SelectOrAdd(QString::number(Int(o, "ifbatamp", 2)));
    static const char *const tariffNames[2][4] = {{"tar1_en", "tar1_from", "tar1_to", "tar1_amp"},
                                                  {"tar2_en", "tar2_from", "tar2_to", "tar2_amp"}};
    for (int k = 0; k < 2; ++k) {
        TTariffSettings &t = s.tariff[std::size_t(k)];
        t.chargeOn = Int(o, tariffNames[k][0]) == 1;
        t.chargeStart = HourItem(Int(o, tariffNames[k][1]));
        t.chargeEnd = HourItem(Int(o, tariffNames[k][2]));
        if (Has(o, tariffNames[k][3])) t.utilityCurrent.SelectOrAdd(QString::number(Int(o, tariffNames[k][3])));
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
    const int address = Hex(o, "modbusadr", 1);
    s.inverterAddress = address >= 0 && address <= 255 ? QString::number(address) : QStringLiteral("1");
    const int port = Int(o, "rsmode");
    if (port == 0 || port == 1) s.portIndex = port;
    s.genInput = Int(o, "genenable") == 1;

    s.mode.SelectIndex(Int(o, FirstPresent(o, {"invmode", "invmode80"})));
    s.priority.SelectIndex(Int(o, FirstPresent(o, {"chgprio", "priority"})));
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
        for (TTariffSettings &t : s.tariff) {
            if (!t.utilityCurrent.HasSelection()) t.utilityCurrent.SelectOrAdd(QStringLiteral("2"));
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
    auto cellVolts = [&o](const char *name) {
        const int mv = Int(o, name, 3500);
        return NumFmt::Format(mv <= 0 ? 3.5 : mv / 1000.0, 2);
    };
    auto packVolts = [&o](const char *name) {
        const int v = Int(o, name, 5400);
        return NumFmt::Format(v <= 0 ? 54.0 : v / 100.0, 1);
    };
    s.nominalCapacity = NumFmt::Format(Int(o, "nomcap") / 100.0, 0);
    s.cellOvervoltage = cellVolts("cellovp");
    s.cellOvRelease = cellVolts("cellovpr");
    s.cellUndervoltage = cellVolts("celluvp");
    s.cellUvRelease = cellVolts("celluvpr");
    s.packOvervoltage = packVolts("packovp");
    s.packOvRelease = packVolts("packovpr");
    s.activeOff = QString::number(Int(o, "balnperc", 10));
    s.activeMaxCell = NumFmt::Format(Int(o, "balmaxcell", 300) / 100.0, 2);
    s.activeSoc = Int(o, "balsocen") == 1;
    s.activeMaxVolt = Int(o, "balmaxen") == 1;
    s.bmsLink = Int(o, "bmsenable") == 1;
    const int address = Int(o, "modbusadr", 1);
    s.bmsAddress = address >= 0 && address <= 255 ? QString::number(address) : QStringLiteral("1");
    s.bmsType = Int(o, "bmstype");
    r.groupCaption = DirectBmsTypeCaption(s.bmsType);
    r.hideCellLabel = s.bmsType == 3 || s.bmsType == 4;
    r.applied = true;
    return r;
}

}  // namespace vantorel
