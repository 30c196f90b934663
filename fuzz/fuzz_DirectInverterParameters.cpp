// The controller's "ipar" reply in direct mode, decoded against a settings state the way the
// options tab starts from, with the real JSD and Felicity block checks.
#include "settings/BrandOptionBlocks.h"
#include "settings/DirectSettingsJson.h"
#include "FuzzInput.h"

using namespace vantorel;
using namespace vantorel::fuzz;

namespace {

// Member names the fuzzed replies are made from: 47 fixed, maxchg01..maxchg15 (k=3 gives
// "maxchg03"), and eight buy and sell names under each of t1 and t2.
QStringList InverterMembers()
{
    QStringList names{"ok",          "protocol",     "jsd",           "felicity",     "invproto",    "ifbat_en",
                      "ifbatval",    "ifbatamp",     "tar1_en",       "tar2_en",      "tar1_from",   "tar1_to",
                      "tar1_amp",    "tar2_from",    "tar2_to",       "tar2_amp",     "pvuimode",    "phasecnt",
                      "stringcnt",   "invenable",    "bmsenable",     "modbusadr",    "rsmode",      "genenable",
                      "invmode",     "invmode80",    "chgprio",       "priority",     "batlowgridv", "lowreturn",
                      "batfullchgv", "fullreturn",   "batcutoffv",    "cutoffv",      "bulkv",       "chargev",
                      "floatv",      "maxutilchghex", "maxutilchg",   "utilcurr",     "maxtotalchghex", "maxtotalchg",
                      "maxcurr",     "tarflags",     "solaxNeo",      "srne",         "deye_hv"};
    for (int k = 1; k <= 15; ++k) names << QStringLiteral("maxchg%1").arg(k, 2, 10, QLatin1Char('0'));
    for (const char *t : {"t1", "t2"}) {
        for (const char *m : {"buytime", "buycur", "buysoc", "buyprc", "selltim", "sellcur", "sellsoc", "sellprc"})
            names << QLatin1String(t) + QLatin1String(m);
    }
    return names;
}

bool ListValid(const TChoiceList &l)
{
    return l.index >= -1 && l.index < l.items.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built once and reused for every input.
    static const QStringList names = InverterMembers();
    std::optional<QJsonObject> reply = JsonReplyFrom(data, size, names);
    if (!reply) return 0;
    // Codes the decoder treats apart, so the fuzzer need not spell them.
    static const char *const codes[] = {"PI30", "DEYE", "JSDS", "FELI", "SRNE", "GOOD", "HOYM", "SOLX"};
    // With at least two bytes and bit 1 of byte 0 set, "protocol" is replaced by one of eight
    // codes, chosen by byte 1 modulo 8.
    if (size > 1 && (data[0] & 2)) reply->insert(QStringLiteral("protocol"), QLatin1String(codes[data[1] % 8]));

    TInverterSettings current;
    // Lists with selections already made, so a rejected read can be compared with this state.
    current.mode = TChoiceList::Of({"A", "B"}, 1);
    current.lowReturn = TChoiceList::Of({"44.0", "45,0"}, 0);
    current.fullReturn = TChoiceList::Of({"54,0"}, 0);
    current.protocolIndex = 3;
    // The real JSD and Felicity validators are passed in.
    const TDirectInverterRead r = DecodeDirectInverterParameters(*reply, current, {&JsdDataValid, &FelicityDataValid});

    const TInverterSettings &s = r.read.settings;
    // A rejected reply must leave the settings equal to the current state and give no brand data.
    if (r.read.outcome == TInverterReadOutcome::Rejected) {
        FUZZ_CHECK(s == current);
        FUZZ_CHECK(!r.brandData);
        return 0;
    }
    // Any other outcome must be Full, which takes ok equal to 1 and a non-empty code without
    // "0000".
    FUZZ_CHECK(r.read.outcome == TInverterReadOutcome::Full);
    FUZZ_CHECK(JsonIntText(*reply, QStringLiteral("ok"), 0) == 1);
    FUZZ_CHECK(!r.read.code.isEmpty() && !r.read.code.contains(QLatin1String("0000")));
    // The protocol index is -1 or a protocol below InverterProtocolCount.
    FUZZ_CHECK(s.protocolIndex >= -1 && s.protocolIndex < InverterProtocolCount);
    for (const TChoiceList *l : {&s.mode, &s.priority, &s.lowReturn, &s.fullReturn, &s.maxChargingCurrent,
                                 &s.utilityChargingCurrent, &s.ifbatCurrent, &s.tariff[0].utilityCurrent,
                                 &s.tariff[1].utilityCurrent, &s.tariff[0].sellCurrent, &s.tariff[1].sellCurrent})
        FUZZ_CHECK(ListValid(*l));
    for (const TTariffSettings &t : s.tariff) {
        // Every tariff hour lies in -1..23.
        for (int hour : {t.chargeStart, t.chargeEnd, t.sellFrom, t.sellTo}) FUZZ_CHECK(hour >= -1 && hour <= 23);
    }
    // The address as the reply sent it, whatever its value (the save refuses one out of range),
    // or nothing when it sent none.
    const std::optional<int> sent = JsonHexValue(*reply, QStringLiteral("modbusadr"));
    // Compared as the decimal text of the value JsonHexValue gives.
    FUZZ_CHECK(s.inverterAddress == (sent ? QString::number(*sent) : QString()));
    return 0;
}
