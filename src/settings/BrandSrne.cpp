// SRNE: read block "_SR2_" (4 words); written through the common inverter fields.
#include "settings/BrandOptionBlocks.h"

#include "common/NumFmt.h"
#include "settings/BrandBlockParts.h"

namespace vantorel {

using namespace brand;

// Modes carry codes 0 to 2, and priorities carry codes 2 and 3, plus a code-0 item only when the
// read code is 0. `SelectItemByCode` appends "Code n" for any other unmatched code from 0 to 9, so
// a mode code of 5 shows as "Code 5".
void FillSrneCodeLists(TChoiceList &mode, TChoiceList &priority, int modeCode, int priorityCode)
{
    mode = TChoiceList{{{QStringLiteral("SOL - Solar first"), 0},
                      {QStringLiteral("UTI - Utility first"), 1},
                      {QStringLiteral("SBU - Solar / Battery / Utility"), 2}},
                     -1};
    mode.SelectItemByCode(modeCode);
    priority = TChoiceList{{{QStringLiteral("SNU - PV + Utility"), 2}, {QStringLiteral("OSO - PV only"), 3}}, -1};
    if (priorityCode == 0) priority.Add(QStringLiteral("PV first - PV priority"), 0);
    priority.SelectItemByCode(priorityCode);
}

TBrandView ReadSrneOptions(QStringView data, TBrandState &state)
{
    TBrandView view;
    state.FSrneReady = false;
    // Older controllers sent the words in lower case and without a closing "_".
    const auto block = WordsAtFirst(data, u"_SR2_", 4, true, false);
    if (!block) return view;
    const QVector<quint16> &w = *block;
    // One out-of-range word rejects the whole block: the view stays empty and `FSrneReady` stays
    // false.
    if (w[0] > 9 || w[1] > 3 || w[2] > 3600 || w[3] > 3600) return view;

    TChoiceList mode;
    TChoiceList priority;
    FillSrneCodeLists(mode, priority, w[0], w[1]);
    view.mode = mode;
    view.priority = priority;

    QStringList currents = IntRangeTexts(0, 250, 10);
    currents << QStringLiteral("2");
    // The read words are divided by 10 with integer division, so 1234 shows as "123". `Picking`
    // appends any value that is not an item.
    view.chargingCurrent = TChoiceList::Picking(currents, NumFmt::FormatInt(w[2] / 10));
    view.utilityCurrent = TChoiceList::Picking(currents, NumFmt::FormatInt(w[3] / 10));

    // Readiness is set only after every check and fill has passed.
    state.FSrneReady = true;
    return view;
}

}  // namespace vantorel
