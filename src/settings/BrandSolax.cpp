// SOLAX X1 ("_SX1" read, "_SX2" write) and X3 ("_SN1" read, "_SN2" write), 13 read words and
// 20 write words.
#include "settings/BrandOptionBlocks.h"

#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"
#include "settings/BrandBlockParts.h"
#include "settings/InverterProtocols.h"

#include <algorithm>

namespace vantorel {

using namespace brand;

namespace {

// The number of read words taken from a block; `FNeoConfig` receives all of them through
// `std::copy`, so it must hold at least 13.
constexpr int NeoWords = 13;
constexpr int X3ModeBase = 160;      // X3 work modes are 160..164
// These are the only two grid-charge words an X3 write accepts.
constexpr int X3GridChargeOff = 160;
constexpr int X3GridChargeOn = 161;

bool IsX1(int protocolIndex)
{
    return protocolIndex == BrandProtocol::SolaxX1;
}

QString UnknownModeText(int word)
{
    return QStringLiteral("Unknown 0x") + HexWord(quint16(word));
}

}  // namespace

// Clears `FNeoReady` first, so a missing or unready block leaves `BuildNeoOptions` refusing to
// write. It stores the protocol and the trimmed login, so the build also refuses when either has
// changed since this read.
TBrandView ReadNeoOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state)
{
    const bool x1 = IsX1(ctx.protocolIndex);
    TBrandView view;
    state.FNeoReady = false;
    state.FNeoProtocol = ctx.protocolIndex;
    state.FNeoLogin = ctx.optionsLogin.trimmed();

    // The lists the inverter read text puts up for SOLAX; the index tells X1 from X3.
    const TModePriorityLists lists = *ReadTextModeLists(u"SOLX", ctx.protocolIndex);
    TChoiceList mode = lists.mode;
    TChoiceList priority = lists.priority;
    // Placeholders that the view keeps whenever no usable block is found.
    view.chargeVoltage = QStringLiteral("--");
    view.cutOff = QStringLiteral("--");
    view.lowReturn = TChoiceList{};
    view.fullReturn = TChoiceList{};
    view.chargingCurrent = TChoiceList{};
    view.utilityCurrent = TChoiceList{};
    view.mode = mode;
    view.priority = priority;

    // Takes the first X1 or X3 read block of 13 words; when there is none, the view keeps the
    // placeholders and the default lists.
    const auto block = WordsAtFirst(data, x1 ? u"_SX1" : u"_SN1", NeoWords, false, true);
    if (!block) return view;
    const QVector<quint16> &w = *block;
    // Keeps every read word, so the build can send back the values the tab does not edit.
    std::copy(w.begin(), w.end(), state.FNeoConfig.begin());
    // Word 0 must be 1 for the block to be used; otherwise the view stays as placeholders.
    state.FNeoReady = w[0] == 1;
    if (!state.FNeoReady) return view;

    if (x1) {
        // X1 matches modes by position: a word from 0 to 3 selects that item, while a larger word
        // appends an item with code -1 built from the word and selects it.
        if (w[1] <= 3) {
            mode.index = w[1];
        } else {
            mode.Add(UnknownModeText(w[1]), -1);
            mode.index = int(mode.items.size()) - 1;
        }
        // An X1 priority word above 3 clears the selection.
        priority.index = w[8] <= 3 ? int(w[8]) : -1;
    } else {
        // X3 matches by code. An unmatched mode gets an item that carries the read word as its
        // code, while an unmatched priority simply stays unselected.
        mode.SelectCodeOnly(w[1]);
        if (mode.index < 0) {
            mode.Add(UnknownModeText(w[1]), w[1]);
            mode.index = int(mode.items.size()) - 1;
        }
        priority.SelectCodeOnly(w[8]);
    }
    view.mode = mode;
    view.priority = priority;

    QStringList amps;
    // The current lists are in tenths: 21 items for X1 (0 to 20 A) and 351 for X3 (0 to 350 A),
    // each one `TenthsText(a * 10)`. A read word that falls between items, such as 55, is appended
    // by `Picking` and selected.
    for (int a = 0; a <= (x1 ? 20 : 350); ++a) amps << TenthsText(qint64(a) * 10);
    view.chargingCurrent = TChoiceList::Picking(amps, TenthsText(w[2]));
    view.utilityCurrent = TChoiceList::Picking(amps, TenthsText(w[3]));

    view.chargeVoltage = TenthsText(w[4]);
    view.cutOff = TenthsText(w[5]);
    view.lowReturn = TChoiceList::Picking({}, TenthsText(w[6]));
    // The X1 word 7 is shown as a plain integer, while the X3 one is shown as tenths.
    view.fullReturn = TChoiceList::Picking({}, x1 ? NumFmt::FormatInt(w[7]) : TenthsText(w[7]));
    return view;
}

// Refuses unless the last read was ready, used the same protocol and had a matching login. The
// address words r[9] and r[10] must also match the tab.
QString BuildNeoOptions(const TBrandState &s, const TBrandTabValues &v, TBiText *refusal)
{
    TRefusal no(refusal);
    const auto &r = s.FNeoConfig;
    const bool x1 = IsX1(v.protocolIndex);
    if (!s.FNeoReady || s.FNeoProtocol != v.protocolIndex || !LoginMatches(s.FNeoLogin, v.optionsLogin))
        return no.Unread("SOLAX");
    if (!AddressMatches(v, r[9], r[10])) return no.Address(r[9], r[10]);
    const TBiText modeName{x1 ? QStringLiteral("Tryb SOLAX X1") : QStringLiteral("Tryb SOLAX X3"),
                           x1 ? QStringLiteral("SOLAX X1 mode") : QStringLiteral("SOLAX X3 mode")};
    const TBiText gridName = x1 ? TBiText{QStringLiteral("Zezwolenie ladowania z sieci"), QStringLiteral("Allow grid charge")}
                                : TBiText{QStringLiteral("Ladowanie z sieci (Self use)"), QStringLiteral("Grid charge (Self use)")};
    // A negative index means no selection, so the user is asked to choose.
    if (v.modeIndex < 0) return no.Choose(modeName);
    if (v.priorityIndex < 0) return no.Choose(gridName);

    const TBiText chargeName{QStringLiteral("Max prad ladowania"), QStringLiteral("Max charge current")};
    const TBiText dischargeName{QStringLiteral("Max prad rozladowania"), QStringLiteral("Max discharge current")};
    // The limits are in tenths, so 200 is 20 A and 3500 is 350 A, matching the read lists; the
    // refusal gives the limit in whole amps.
    const int maxTenths = x1 ? 200 : 3500;
    const int charging = TenthsFromText(v.chargingCurrentText);
    if (charging < 0 || charging > maxTenths) return no.Range(chargeName, 0, maxTenths / 10, 1, " A");
    const int discharging = TenthsFromText(v.utilityCurrentText);
    if (discharging < 0 || discharging > maxTenths) return no.Range(dischargeName, 0, maxTenths / 10, 1, " A");
    qint64 mode = 0;
    qint64 gridCharge = 0;
    if (x1) {
        // X1 sends the item positions directly, so the appended unknown item at position 4 or
        // above is refused.
        if (v.modeIndex > 3) return no.Choose(modeName);
        if (v.priorityIndex > 3) return no.Choose(gridName);
        mode = v.modeIndex;
        gridCharge = v.priorityIndex;
    } else {
        // Items 0..4 are the known modes; the one after them is the unknown mode as read.
        mode = v.modeIndex <= 4 ? X3ModeBase + v.modeIndex : r[1];
        // The mode is either a known value from 160 to 164 or the read word r[1] unchanged: index
        // 2 gives 162, and index 5 (the unknown item) gives r[1].
        if (mode != r[1] && (mode < 160 || mode > 164)) return no.Choose(modeName);
        // The priority is used only in mode 160, where index 1 gives 161. Any other mode sends
        // back r[8], which must still be 160 or 161.
        gridCharge = mode == X3ModeBase ? X3ModeBase + v.priorityIndex : r[8];
        if (gridCharge != X3GridChargeOff && gridCharge != X3GridChargeOn) return no.Choose(gridName);
    }

    // The write block has eight edited or kept words followed by read words 1 to 12, 20 in all.
    // Words 1 to 12 come from the read, not from the edits.
    QVector<qint64> out{mode, charging, discharging, r[4], r[5], r[6], r[7], gridCharge};
    for (int i = 1; i <= 12; ++i) out << r[i];
    return WriteBlock(x1 ? QStringLiteral("_SX2") : QStringLiteral("_SN2"), out);
}

TBiText NeoSaveMessage()
{
    return TBiText::Same(QStringLiteral("SOLAX: odswiez nastawy. X1: 0..20 A; X3: 0..350 A."));
}

}  // namespace vantorel
