#pragma once
// The inverter protocols the controller speaks: the code it reports in the inverter read text,
// the caption of the protocol list, and the mode and priority lists that go with each protocol
// when a read text is applied. The protocol index (position in this table) is also the item
// index of the protocol list and keys the brand rules.
#include "settings/ChoiceList.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace vantorel {

inline constexpr int InverterProtocolCount = 26;

namespace InverterProtocol {
inline constexpr int PI30 = 0, MODB = 1, GROW = 2, VOLT = 3, PI18 = 4, DEYE = 5, SOF1 = 6,
                     DEYS = 7, MODS = 8, GRO6 = 9, GOOD = 10, GROV = 11, SRNE = 12, PI3 = 13,
                     HOYM = 14, SAND = 15, SOF3 = 16, FOXT = 17, FOXH = 18, SOLS = 19, SOLX = 20,
                     JSDS = 21, HINE = 22, POWM = 23, FELI = 24, SLX1 = 25;
}

// Empty outside 0..25.
QString InverterProtocolCode(int index);
QString InverterProtocolCaption(int index);

// The first code of the table (in table order) that occurs in `text`, with its first
// 1-based position; "PI30" wins over "PI3" because it comes first.
struct TProtocolCodeHit {
    int index = -1;
    int position = 0;
};
TProtocolCodeHit FindInverterProtocolCode(QStringView text);

struct TModePriorityLists {
    TChoiceList mode;
    TChoiceList priority;
};

// The lists a read text puts into the mode and priority lists for the code in use (`index` tells
// SOLAX X1 from X3). No value: that code leaves both lists as they are.
std::optional<TModePriorityLists> ReadTextModeLists(QStringView code, int index);

}  // namespace vantorel
