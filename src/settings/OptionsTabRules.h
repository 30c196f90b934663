#pragma once
// Display rules of the options tab: which inverter and BMS controls are enabled or visible,
// the captions and unit labels for the chosen protocol and brand, and the items of the current
// and return-voltage lists. Pure functions of the tab's state; the page only applies them.
#include "settings/BrandOptionBlocks.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

namespace vantorel {

// The tab's state the rules look at.
struct TOptionsTabInput {
    int protocolIndex = -1;   // ComboINVProtocol
    int invVoltageItem = -1;  // Combo_INV_Voltage: 0 "12 V", 1 "24 V", 2 "48 V", 3 "HV"
    bool inverterChecked = false;
    bool bmsChecked = false;
    int bmsType = 0;
    int modeIndex = -1;        // ComboMode
    bool saveAllowed = false;  // the tab holds the inverter settings of the current account
    int firmwareMajor = 0;     // current account's controller
    bool english = false;
    TBrandState brand;
    // Check states of the boxes the rules may uncheck or look at, by object name; a missing
    // name counts as unchecked.
    QHash<QString, bool> checked;
};

// What the page applies. Controls not named keep their state.
struct TOptionsLook {
    QHash<QString, bool> enabled;
    QHash<QString, bool> visible;
    QHash<QString, bool> checked;  // only unchecking is ever asked for
    QHash<QString, QString> captions;
    QHash<QString, QString> texts;    // edits given a fixed text
    // Lists that show no selection and edits that show no text: the value they would hold is
    // not known for the shown protocol.
    QStringList emptied;
    bool foxTabVisible = false;
};

// Caption of the BMS group for a type ("BMS JK"), the type-not-identified and disabled texts.
QString BmsGroupCaption(bool bmsChecked, int bmsType, bool english);

// The captions of the mode labels followed by the enabling of both groups, the brand updates
// (UpdateHoymOptions, UpdateFoxOptions, UpdateJsdOptions, UpdateFelicityOptions, UpdateNeoOptions)
// and the tariff sub-options, as the tab's update routines leave them.
TOptionsLook ComputeOptionsLook(const TOptionsTabInput &in);

// The four tariff windows: main check box, its two sub-option boxes, SOC list and price edit.
struct TTariffWindowNames {
    const char *main;
    const char *socBox;
    const char *priceBox;
    const char *socList;
    const char *priceEdit;
};
const std::array<TTariffWindowNames, 4> &TariffWindows();

// The seven current lists the protocol and voltage rebuild, in the tab's names.
const std::array<const char *, 7> &CurrentListNames();
// Which lists a rebuild touches: none for JSD Solar, only the two tariff lists for SOLAX.
QStringList RebuiltCurrentLists(int protocolIndex);
// Items of a current list for the protocol and battery voltage. A rebuilt list keeps the value
// it showed (TChoiceList::Picking), whether or not the protocol's own items hold it: a value
// the protocol cannot take is refused by the save with its message, never replaced.
QStringList CurrentListItems(int protocolIndex, int invVoltageItem, bool ifbatList);

// What a value control of the inverter group holds under a protocol: the brands give some of
// them another quantity or unit ("FoxEss H3" shows its manual power in W where the others show
// a charging current in A). Empty for controls whose meaning no protocol changes.
QString ControlQuantity(int protocolIndex, const QString &control);
// The value controls whose quantity differs between the two protocols: their values mean
// nothing under the other one.
QStringList ControlsChangingQuantity(int fromProtocol, int toProtocol);
// The controls to which the protocol's brand block gives a meaning of its own (another quantity,
// another list of choices): only that block fills them. None for the other protocols, whose
// brand blocks keep the meanings of the common fields.
QStringList BrandBlockControls(int protocolIndex);

// The value controls a choice of protocol, battery voltage or port empties or refills: mode and
// priority, the voltages, the return voltages and the current lists.
QStringList ChoiceValueControls();

// Low- and full-return lists of a battery voltage; none for "HV" (the lists stay).
std::optional<std::pair<QStringList, QStringList>> ReturnVoltageLists(int invVoltageItem);

}  // namespace vantorel
