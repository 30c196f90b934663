/*
 * Holds the protocol table, with the code a controller reports and the caption of the protocol
 * list for each index, and answers three questions from it: code or caption by index, which code a
 * read text holds, and which mode and priority lists a code brings. The row position is the
 * protocol index, so FindInverterProtocolCode returns the first row whose code occurs anywhere in
 * the text, not the code that stands earliest in it. ReadTextModeLists decides by the code text,
 * and uses the index only to tell SOLAX X1 from X3; the codes JSDS, HINE, POWM and FELI have no
 * branch and give no value.
 */
#include "settings/InverterProtocols.h"

#include <array>

namespace vantorel {

namespace {

// Pairs the code searched for in the read text with the caption shown in the protocol list; both
// are UTF-16 literals so QString::fromUtf16 takes them directly.
struct TProtocolRow {
    const char16_t *code;
    const char16_t *caption;
};

// Row i must stay protocol index i, in the order of the InverterProtocol constants; the search
// also relies on "PI30" standing before "PI3".
constexpr std::array<TProtocolRow, InverterProtocolCount> Protocols{{
    {u"PI30", u"PI30-2400"},  {u"MODB", u"MODBUS"},    {u"GROW", u"GROWATT 5x"},
    {u"VOLT", u"VOLT/MUST"},  {u"PI18", u"PI18-2400"}, {u"DEYE", u"DEYE 3F"},
    {u"SOF1", u"SOFAR 1PH"},  {u"DEYS", u"DEYE 1F"},   {u"MODS", u"MODBUS2S"},
    {u"GRO6", u"GROWATT 6x"}, {u"GOOD", u"GoodWE"},    {u"GROV", u"GROWATT VPP"},
    {u"SRNE", u"SRNE"},       {u"PI3", u"PI30-9600"},  {u"HOYM", u"Hoymiles"},
    {u"SAND", u"Sandisolar"}, {u"SOF3", u"SOFAR 3PH"}, {u"FOXT", u"FoxEss TG3"},
    {u"FOXH", u"FoxEss H3"},  {u"SOLS", u"Solis"},     {u"SOLX", u"SOLAX X3"},
    {u"JSDS", u"JSD Solar"},  {u"HINE", u"Hinen"},     {u"POWM", u"PowMr"},
    {u"FELI", u"Felicity"},   {u"SLX1", u"SOLAX X1"},
}};

// Converts UTF-8 literals into a QStringList in the given order.
QStringList Items(std::initializer_list<const char *> texts)
{
    QStringList l;
    for (const char *t : texts) l << QString::fromUtf8(t);
    return l;
}

// Builds both lists with TChoiceList::Of, without the explicit item codes that WithCodes takes.
TModePriorityLists Plain(std::initializer_list<const char *> mode,
                         std::initializer_list<const char *> priority)
{
    return {TChoiceList::Of(Items(mode)), TChoiceList::Of(Items(priority))};
}

}  // namespace

// Any index outside 0..InverterProtocolCount-1 gives an empty string; the check comes before the
// size_t cast.
QString InverterProtocolCode(int index)
{
    if (index < 0 || index >= InverterProtocolCount) return {};
    return QString::fromUtf16(Protocols[size_t(index)].code);
}

QString InverterProtocolCaption(int index)
{
    if (index < 0 || index >= InverterProtocolCount) return {};
    return QString::fromUtf16(Protocols[size_t(index)].caption);
}

// Example: in "..PI30.." the "PI30" row (index 0) is tried first and hits at 0-based offset 2,
// giving {0, 3}. With no code found the default {-1, 0} comes back.
TProtocolCodeHit FindInverterProtocolCode(QStringView text)
{
    for (int i = 0; i < InverterProtocolCount; ++i) {
        const qsizetype at = text.indexOf(QStringView(Protocols[size_t(i)].code));
        if (at >= 0) return {i, int(at) + 1};
    }
    return {};
}

std::optional<TModePriorityLists> ReadTextModeLists(QStringView code, int index)
{
    // The VOLT item codes skip values: "SBU" is 0 and "UTI" 3; "PV first" 0, "PV + Grid" 2 and "PV
    // only" 3.
    if (code == u"VOLT") {
        return TModePriorityLists{
            TChoiceList::WithCodes(Items({"SBU", "UTI"}), {0, 3}),
            TChoiceList::WithCodes(Items({"PV first", "PV + Grid", "PV only"}), {0, 2, 3})};
    }
    if (code == u"PI30" || code == u"PI3") {
        return Plain({"USB", "SUB", "SBU"},
                     {"Utility First", "Solar First", "Solar & Utility", "Only Solar"});
    }
    if (code == u"MODB") return Plain({"UTI", "SOL", "SBU", "SUB"}, {"CUL", "C50", "SNU", "OSO"});
    if (code == u"GROW" || code == u"GRO6" || code == u"GROV") {
        return Plain({"SBU", "SOL", "UTI", "SUB"}, {"C50", "SNU", "OSO"});
    }
    if (code == u"PI18" || code == u"SOF1" || code == u"SOF3" || code == u"FOXT" ||
        code == u"SOLS") {
        return Plain({"SUB", "SBU"}, {"C50", "SNU", "OSO"});
    }
    if (code == u"DEYE" || code == u"DEYS") {
        return Plain({"SF", "ZETL", "ZETCT"}, {"Bat First", "Load First"});
    }
    if (code == u"MODS") return Plain({"SUB", "SBU", "SUF"}, {"SOF", "SNU", "OSO", "SOR"});
    if (code == u"GOOD") {
        return Plain({"SELF USE", "OFFGRID", "BACKUP", "ECONOMIC", "PEAK SHAVE", "ADV SELF"},
                     {"AUTO", "CHG PV", "DIS+PV", "IMP AC", "EXP AC", "RES BAT", "OFFGRID",
                      "BAT STB", "BUY", "SELL", "CHG BAT", "DIS BAT"});
    }
    if (code == u"SRNE") {
        return Plain({"SOL", "UTI", "SBU", "SUB"},
                     {"SOF", "Utility first (code 1)", "SNU", "OSO"});
    }
    if (code == u"SAND") return Plain({"SOL", "UTI", "SBU"}, {"CSO", "SNU", "OSO"});
    // The HOYM priority list holds 91 items, "10" to "100", so item 0 is "10".
    if (code == u"HOYM") {
        // Buy target SOC: every whole percent 10..100, as the block's read offers it.
        QStringList percents;
        for (int p = 10; p <= 100; ++p) percents << QString::number(p);
        return TModePriorityLists{
            TChoiceList::WithCodes(Items({"Self use", "Off grid", "Buy", "Sell"}), {0, 3, 4, 5}),
            TChoiceList::Of(percents)};
    }
    if (code == u"FOXH") {
        return Plain({"Self Use", "Feed-in", "Backup"}, {"Auto", "Charge", "Discharge"});
    }
    // Both codes share this branch and the index alone picks the lists, so code "SLX1" with any
    // index other than SLX1 gets the X3 lists.
    if (code == u"SOLX" || code == u"SLX1") {
        if (index == InverterProtocol::SLX1) {
            return Plain({"Self use", "Force Time Use", "Back up", "Feed-in Priority"},
                         {"OFF", "Period 1", "Period 2", "Period 1 + 2"});
        }
        return TModePriorityLists{
            TChoiceList::WithCodes(
                Items({"Self use", "Back up", "Manual", "Peak shaving", "Feed in"}),
                {160, 161, 162, 163, 164}),
            TChoiceList::WithCodes(Items({"OFF", "ON"}), {160, 161})};
    }
    return std::nullopt;
}

}  // namespace vantorel
