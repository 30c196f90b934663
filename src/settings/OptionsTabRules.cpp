/*
 * Computes, without touching widgets, how the options tab should look for a protocol, a brand
 * state and the check states. It also supplies the items and meanings of the tab's value lists.
 * ComputeOptionsLook runs its rule steps in a fixed order on one TLookBuilder, so a later step
 * overwrites what an earlier one set for the same control name. The brand updates follow the
 * common enabling. The tariff sub-options and the brand-block emptying run last, so they see the
 * final enabled states.
 */
#include "settings/OptionsTabRules.h"

#include "common/NumFmt.h"
#include "settings/InverterProtocols.h"
#include "settings/InverterTextFields.h"

#include <initializer_list>

namespace vantorel {

namespace IP = InverterProtocol;

namespace {

// Collects the look by object name. Enabled and Checked read back what earlier steps set, so the
// order of the steps decides their answers.
class TLookBuilder {
public:
    // checked_ starts as a copy of the input's check states and is changed only by UncheckDisable.
    // in_ is held by reference, so the input must outlive the builder.
    TLookBuilder(const TOptionsTabInput &in) : in_(in), checked_(in.checked) {}

    QString T(const char *pl, const char *en) const
    {
        // Picks the English or Polish text by the input's language flag and reads it as UTF-8.
        return QString::fromUtf8(in_.english ? en : pl);
    }
    void Caption(const char *name, const char *pl, const char *en) { look.captions[Name(name)] = T(pl, en); }
    // This overload takes text that is the same in both languages, such as a unit.
    void Caption(const char *name, const QString &text) { look.captions[Name(name)] = text; }
    void Enable(std::initializer_list<const char *> names, bool on)
    {
        for (const char *n : names) look.enabled[Name(n)] = on;
    }
    void Show(std::initializer_list<const char *> names, bool on)
    {
        for (const char *n : names) look.visible[Name(n)] = on;
    }
    void UncheckDisable(std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            // The unchecking is recorded both in the look, for the page, and in checked_, so a
            // later TariffControls sees the box as off.
            look.checked[Name(n)] = false;
            checked_[Name(n)] = false;
            look.enabled[Name(n)] = false;
        }
    }
    // A switch the protocol cannot show keeps the state read: the save sends it as read.
    void Disable(std::initializer_list<const char *> names) { Enable(names, false); }
    // A control no step has named counts as enabled, and a box missing from the check states
    // counts as unchecked.
    bool Enabled(const char *name) const { return look.enabled.value(Name(name), true); }
    bool Checked(const char *name) const { return checked_.value(Name(name), false); }

    TOptionsLook look;

private:
    static QString Name(const char *n) { return QString::fromLatin1(n); }
    const TOptionsTabInput &in_;
    QHash<QString, bool> checked_;
};

bool OneOf(int value, std::initializer_list<int> set)
{
    for (int v : set) {
        if (v == value) return true;
    }
    return false;
}

void ModeLabels(const TOptionsTabInput &in, TLookBuilder &b)
{
    const int p = in.protocolIndex;
    // Default captions come first. HoymUpdate, FoxUpdate, FelicityUpdate and NeoUpdate later
    // overwrite several of these labels for their protocols.
    b.Caption("Label47", "Napiecie odciecia baterii", "Battery Cut Off Voltage");
    b.Caption("Label48", "Bateria Slaba Powrot ladowania", "Battery Low return Charging");
    b.Caption("Label49", "Bateria Powrot Rozladowywania", "Battery Full return discharge");
    b.Caption("Label38", "Napiecie ladowania", "Charge Voltage");
    // GOOD and VOLT have their own wording for the two mode labels. Every other protocol shares
    // the generic one.
    if (p == IP::GOOD) {
        b.Caption("Label37", "Tryb systemu", "System mode");
        b.Caption("Label40", "Polecenie EMS", "EMS command");
    } else if (p == IP::VOLT) {
        b.Caption("Label37", "Priorytet zasilania", "Supply priority");
        b.Caption("Label40", "Źródło ładowania", "Charge source");
    } else {
        b.Caption("Label37", "Tryb Pracy", "Mode");
        b.Caption("Label40", "Priorytet Ładowania", "Charge Priority");
    }
    for (const char *sell : {"CheckBoxT1Sell", "CheckBoxT2Sell"}) {
        if (p == IP::VOLT) b.Caption(sell, "Zasilaj dom z baterii", "Supply loads from battery");
        else b.Caption(sell, "Rozładuj do sieci.", "Discharge to Grid.");
    }
    b.Caption("Label50", "Max łaczny prąd ładowania", "Max Total Charging Current");
    b.Caption("Label52", "Max prąd ładowania z sieci", "Max Utility Charging Current");
    // Label73 is reset to "A" here. HoymUpdate and FoxUpdate may change it afterwards.
    b.Caption("Label73", QStringLiteral("A"));
}

void Enabling(const TOptionsTabInput &in, TLookBuilder &b)
{
    const int p = in.protocolIndex;
    const bool inv = in.inverterChecked;
    b.Caption("GroupBox5", BmsGroupCaption(in.bmsChecked, in.bmsType, in.english));
    b.Enable({"ComboMode", "Combo_INV_Voltage", "ComboPriority", "ComboMaxChargingCurrent",
              "ComboMaxUtilityChargingCurrent", "EditChargeVoltage", "EditFloatVoltage", "Edit_Inv_Addr",
              "EditCutOFF", "EditIFBAT", "ComboMaxChargingCurrentIFBAT", "CheckBoxIFBAT", "ComboINVProtocol",
              "ComboStringCount", "ComboPhaseCount", "ComboINV0_232_1_485"},
             inv);
    // The return lists stay off for GOOD even when the inverter is checked.
    b.Enable({"ComboLowReturn", "ComboFullReturn"}, inv && p != IP::GOOD);
    b.Enable({"CheckBoxGenEnabled"}, OneOf(p, {IP::DEYE, IP::DEYS, IP::SRNE, IP::SAND, IP::SOF3}));
    b.Enable({"CheckBoxSOCfromInv"},
             !OneOf(p, {IP::VOLT, IP::PI18, IP::SOF1, IP::GROV, IP::FOXT, IP::SOLS, IP::HINE, IP::POWM}));
    // The tariff boxes are enabled for every protocol here. FoxUpdate and JsdUpdate may switch
    // them off later.
    b.Enable({"CheckBoxTaryfa1", "ComboCharge1ON", "ComboCharge1OFF", "ComboMaxUtilityChargingCurrentTaryfa1",
              "CheckBoxTaryfa2", "ComboCharge2ON", "ComboCharge2OFF", "ComboMaxUtilityChargingCurrentTaryfa2"},
             true);
    b.Enable({"Button5"}, in.saveAllowed);
    b.Enable({"EditActiveMaxCell", "CheckBoxActiveMaxVolt", "CheckBoxActiveSOC", "ActiveOFF",
              "EditBMScellOvervoltage", "EditBMSCellOvRelease", "EditBMSCellUndervoltage", "EditBMSCellUVRelease",
              "EditBMSPackOvervoltage", "EditBMSPackOvRelease", "EditCellCount", "EditNominalCapacity",
              "Edit_BMS_Addr", "ComboBatType"},
             in.bmsChecked);
    // This runs after the group enabling, so under SOF1 mode and priority stay off whatever the
    // inverter box says.
    if (p == IP::SOF1) b.Enable({"ComboMode", "ComboPriority"}, false);
    // JK has no pack release to edit: hidden, it keeps and sends the value read.
    b.Show({"Label46", "EditBMSPackOvRelease"}, in.bmsType != 3);
    // This overrides the inverter-box enabling above: under PI30 and PI18 the address is off even
    // with the inverter checked.
    b.Enable({"Edit_Inv_Addr"}, p != IP::PI30 && p != IP::PI18);
    // Only these six protocols get the sell windows. For the rest, the sell controls are disabled
    // but not unchecked.
    if (OneOf(p, {IP::VOLT, IP::DEYE, IP::DEYS, IP::GOOD, IP::HOYM, IP::FELI})) {
        b.Enable({"CheckBoxT1Sell", "ComboT1SellFrom", "ComboT1SellTo", "CheckBoxT2Sell", "ComboT2SellFrom",
                  "ComboT2SellTo"},
                 true);
        // VOLT gets the sell windows without the sell-current lists.
        b.Enable({"ComboT1SellCurrent", "ComboT2SellCurrent"}, p != IP::VOLT);
    } else {
        b.Disable({"CheckBoxT1Sell", "CheckBoxT2Sell", "ComboT1SellFrom", "ComboT1SellTo", "ComboT1SellCurrent",
                   "ComboT2SellFrom", "ComboT2SellTo", "ComboT2SellCurrent"});
    }
}

// While the brand block of the shown protocol is not read, the controls it gives a meaning of its
// own stay empty: the common fields under them hold another quantity (amperes where the brand
// shows watts or percent) or a choice of another list.
void BrandBlockValues(const TOptionsTabInput &in, TLookBuilder &b)
{
    // Nothing is emptied once the protocol's brand block has been read.
    if (BrandBlockReady(in.brand, in.protocolIndex)) return;
    b.look.emptied = BrandBlockControls(in.protocolIndex);
    // The emptied controls are also disabled. Because this step runs after all the enabling steps,
    // nothing turns them back on.
    for (const QString &name : b.look.emptied) b.look.enabled[name] = false;
}

// Where the save marks the brand's block unread (its empty marker) because the controller has not
// reported it yet, the page says that the brand's settings follow that report.
void BrandPending(const TOptionsTabInput &in, TLookBuilder &b)
{
    const int p = in.protocolIndex;
    // The label is shown only for protocols with an empty marker whose block is not yet ready. It
    // is hidden for every other protocol.
    const bool pending = !BrandEmptyMarker(p).isEmpty() && !BrandBlockReady(in.brand, p);
    b.Show({"LabelBrandPending"}, pending);
    if (!pending) return;
    const QString brand = InverterProtocolCaption(p);
    b.Caption("LabelBrandPending",
              in.english ? QStringLiteral("The %1 settings follow once the controller reports them. A save sends the "
                                          "other settings without them.")
                               .arg(brand)
                         : QStringLiteral("Ustawienia %1 pojawią się, gdy sterownik je zgłosi. Zapis wyśle pozostałe "
                                          "ustawienia bez nich.")
                               .arg(brand));
}

void TariffControls(TLookBuilder &b)
{
    // A sub-option is usable only while its main box is both enabled and checked in the builder's
    // current state. After FoxUpdate disables CheckBoxTaryfa1, its SOC and price controls go off
    // even while it stays checked.
    for (const TTariffWindowNames &w : TariffWindows()) {
        const bool on = b.Enabled(w.main) && b.Checked(w.main);
        b.Enable({w.socBox, w.priceBox, w.socList, w.priceEdit}, on);
    }
}

void HoymUpdate(const TOptionsTabInput &in, TLookBuilder &b)
{
    const bool h = in.protocolIndex == IP::HOYM;
    // For every protocol except HOYM, the unit labels read "A" and the Label64 and Label65
    // captions read "V".
    const QString unit = h ? QStringLiteral("%") : QStringLiteral("A");
    b.Caption("Label64", h ? QStringLiteral("A") : QStringLiteral("V"));
    b.Caption("Label65", h ? QStringLiteral("A") : QStringLiteral("V"));
    for (const char *n : {"Label73", "Label74", "Label97", "Label99", "Label98", "Label112", "Label162"})
        b.Caption(n, unit);
    // The IFBAT controls are hidden only for HOYM and shown again for every other protocol.
    b.Show({"CheckBoxIFBAT", "EditIFBAT", "ComboMaxChargingCurrentIFBAT", "Label96", "Label97"}, !h);
    if (!h) return;
    b.Caption("Label38", "Limit ladowania BMS", "BMS charge voltage limit");
    b.Caption("Label47", "Limit rozladowania BMS", "BMS discharge voltage limit");
    b.Caption("Label48", "Limit pradu ladowania BMS", "BMS charge current limit");
    b.Caption("Label49", "Limit pradu rozladowania BMS", "BMS discharge current limit");
    b.Caption("Label37", "Tryb EMS", "EMS mode");
    b.Caption("Label40", "Docelowy SOC Buy [%]", "Buy target SOC [%]");
    b.Caption("Label50", "Max moc ladowania [%]", "Max charge power [%]");
    b.Caption("Label52", "Moc Buy [%]", "Buy power [%]");
    b.Enable({"EditChargeVoltage", "EditFloatVoltage", "EditCutOFF", "ComboLowReturn", "ComboFullReturn",
              "CheckBoxIFBAT", "EditIFBAT", "ComboMaxChargingCurrentIFBAT"},
             false);
    // This runs after the common enabling, so for HOYM these four follow the inverter box alone.
    b.Enable({"ComboMode", "ComboPriority", "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent"},
             in.inverterChecked);
}

void FoxUpdate(const TOptionsTabInput &in, TLookBuilder &b)
{
    // The Fox tab flag is written for every protocol and is true only for FOXH.
    b.look.foxTabVisible = in.protocolIndex == IP::FOXH;
    if (!b.look.foxTabVisible) return;
    const TBrandState &s = in.brand;
    const bool a = in.inverterChecked && s.FFoxConfigReady;
    b.Caption("Label37", "Tryb pracy", "Work mode");
    b.Caption("Label40", "Sterowanie baterią", "Battery control");
    b.Caption("Label50", "Moc wymuszenia [W]", "Manual power [W]");
    b.Caption("Label52", "Graniczny SOC [%]", "SOC limit [%]");
    b.Caption("Label38", "Czas wymuszenia [min]", "Manual duration [min]");
    b.Caption("Label73", QStringLiteral("W"));
    b.Caption("Label74", QStringLiteral("%"));
    b.Enable({"ComboMode"}, FoxModeEnabled(s, in.inverterChecked));
    // Priority and the power controls also need config word 2 to be 1 or 2. Otherwise they stay
    // off even when the config has been read.
    const bool priority = a && (s.FFoxConfig[2] == 1 || s.FFoxConfig[2] == 2);
    b.Enable({"ComboPriority", "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage"},
             priority);
    b.Enable({"EditFloatVoltage", "EditCutOFF", "ComboLowReturn", "ComboFullReturn", "EditIFBAT",
              "ComboMaxChargingCurrentIFBAT"},
             false);
    // These switches are disabled but keep the state they were read with. The RDN box below is
    // also unchecked.
    b.Disable({"CheckBoxIFBAT", "CheckBoxTaryfa1", "CheckBoxTaryfa2", "CheckBoxT1Sell", "CheckBoxT2Sell"});
    b.UncheckDisable({"CheckBoxRDNInverterControl"});
    // Evaluated here right after the tariff and sell mains are disabled. ComputeOptionsLook
    // evaluates it again later.
    TariffControls(b);
}

void JsdUpdate(const TOptionsTabInput &in, TLookBuilder &b)
{
    if (in.protocolIndex != IP::JSDS) return;
    const TBrandState &s = in.brand;
    const bool a = in.inverterChecked && s.FJsdReady;
    // t tests bit 1 of config word 0. u needs config word 6 to equal 4. Both also need the
    // inverter box and a read config.
    const bool t = a && (s.FJsdConfig[0] & 2u);
    const bool u = a && s.FJsdConfig[6] == 4;
    b.Enable({"ComboMode", "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "CheckBoxIFBAT",
              "EditIFBAT", "ComboMaxChargingCurrentIFBAT"},
             a);
    // Priority can be edited only while the mode list is on its first item.
    b.Enable({"ComboPriority"}, a && in.modeIndex == 0);
    b.Enable({"EditChargeVoltage", "EditFloatVoltage", "EditCutOFF", "ComboLowReturn", "ComboFullReturn"}, u);
    b.Enable({"CheckBoxTaryfa1", "CheckBoxTaryfa2", "ComboCharge1ON", "ComboCharge1OFF", "ComboCharge2ON",
              "ComboCharge2OFF", "ComboMaxUtilityChargingCurrentTaryfa1", "ComboMaxUtilityChargingCurrentTaryfa2"},
             t);
    b.Disable({"CheckBoxT1Sell", "CheckBoxT2Sell"});
    b.UncheckDisable({"CheckBoxRDNInverterControl"});
    TariffControls(b);
}

void FelicityUpdate(const TOptionsTabInput &in, TLookBuilder &b)
{
    if (in.protocolIndex != IP::FELI) return;
    const TBrandState &s = in.brand;
    // Everything needs firmware major 7 or later, besides the inverter box and a read config. The
    // voltages also need config word 9 to be 0.
    const bool a = in.inverterChecked && s.FFelicityReady && in.firmwareMajor >= 7;
    const bool v = a && s.FFelicityConfig[9] == 0;
    b.Caption("Label40", "Sterowanie baterią", "Battery control");
    b.Caption("Label47", "Odciecie off-grid", "Off-grid cut-off");
    b.Caption("Label48", "Odciecie on-grid", "On-grid cut-off");
    b.Caption("Label49", "Powrot off-grid", "Off-grid restart");
    b.Caption("Label52", "Max prąd rozładowania", "Max discharge current");
    b.Enable({"ComboMode", "ComboPriority", "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent",
              "CheckBoxIFBAT", "EditIFBAT", "ComboMaxChargingCurrentIFBAT", "CheckBoxSOCfromInv"},
             a);
    b.Enable({"EditChargeVoltage", "EditFloatVoltage", "EditCutOFF", "ComboLowReturn", "ComboFullReturn"}, v);
}

void NeoUpdate(const TOptionsTabInput &in, TLookBuilder &b)
{
    const int p = in.protocolIndex;
    if (p != IP::SOLX && p != IP::SLX1) return;
    const TBrandState &s = in.brand;
    const bool x1 = p == IP::SLX1;
    // a also requires that the block read belongs to the shown protocol, so a block of the other
    // variant does not enable the lists.
    const bool a = in.inverterChecked && s.FNeoReady && s.FNeoProtocol == p;
    b.Caption("Label37", x1 ? QStringLiteral("Tryb SOLAX X1") : QStringLiteral("Tryb SOLAX X3"));
    b.Caption("Label40", "Ladowanie z sieci (Self use)", "Grid charge (Self use)");
    b.Caption("Label38", "Koniec ladowania [odczyt]", "Charge cutoff [read only]");
    b.Caption("Label47", "Odciecie baterii [odczyt]", "Battery cutoff [read only]");
    b.Caption("Label48", "Powrot do sieci (SBU)", "Return to grid (SBU)");
    b.Caption("Label49", "Powrot do baterii (SBU)", "Return to battery (SBU)");
    b.Caption("Label50", "Max prad ladowania", "Max charge current");
    b.Caption("Label52", "Max prad rozladowania", "Max discharge current");
    // The SLX1 variant then overwrites three of the captions just set and gives Label65 a percent
    // unit.
    if (x1) {
        b.Caption("Label40", "Zezwolenie ladowania z sieci", "Allow grid charge");
        b.Caption("Label48", "Float [odczyt]", "Float [read only]");
        b.Caption("Label49", "Min SOC [%] [odczyt]", "Min SOC [%] [read only]");
        b.Caption("Label65", QStringLiteral("%"));
    }
    b.Enable({"EditChargeVoltage", "EditCutOFF", "EditFloatVoltage", "ComboLowReturn", "ComboFullReturn"}, false);
    // The float edit shows a fixed "--" under both variants.
    b.look.texts[QStringLiteral("EditFloatVoltage")] = QStringLiteral("--");
    b.Enable({"ComboMode", "ComboPriority", "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent"}, a);
    // These three follow the inverter box alone, unlike the four lists gated by a.
    b.Enable({"CheckBoxSOCfromInv", "CheckBoxTaryfa1", "CheckBoxTaryfa2"}, in.inverterChecked);
    b.Show({"CheckBoxIFBAT", "EditIFBAT", "ComboMaxChargingCurrentIFBAT", "Label96", "Label97"}, false);
    b.Disable({"CheckBoxIFBAT", "CheckBoxT1Sell", "CheckBoxT2Sell"});
    TariffControls(b);
}

QStringList Numbers(int from, int to, int step = 1)
{
    QStringList l;
    // The range is inclusive: Numbers(20, 200, 20) gives 20, 40, … 200, ten items.
    for (int v = from; v <= to; v += step) l << QString::number(v);
    return l;
}

// Voltages with one decimal and the application's decimal comma.
QStringList VoltSteps(int fromTenths, int toTenths, int stepTenths)
{
    QStringList l;
    // Counting in tenths keeps the steps exact: VoltSteps(220, 255, 5) gives the eight values from
    // 22.0 to 25.5.
    for (int v = fromTenths; v <= toTenths; v += stepTenths) l << NumFmt::Format(v / 10.0, 1);
    return l;
}

}  // namespace

QString BmsGroupCaption(bool bmsChecked, int bmsType, bool english)
{
    // A disabled BMS wins over the type. A type missing from the table, such as 0 or 6, gets the
    // not-identified text.
    if (!bmsChecked) return english ? QStringLiteral("BMS disabled") : QStringLiteral("BMS wyłączony");
    static const QHash<int, QString> names{
        {1, QStringLiteral("QUCC")},        {2, QStringLiteral("DALY")},         {3, QStringLiteral("JK")},
        {4, QStringLiteral("BASENGREEN")},  {5, QStringLiteral("SEPLOS v3")},    {7, QStringLiteral("PYLONTECH")},
        {8, QStringLiteral("DEYE SE-G5.1")}, {9, QStringLiteral("PACE_PYLON")}, {10, QStringLiteral("PACE MODBUS")},
        {11, QStringLiteral("SEPLOS v2")},  {12, QStringLiteral("DALY PYLON")},
    };
    const auto it = names.find(bmsType);
    if (it == names.end())
        return english ? QStringLiteral("BMS - type not identified") : QStringLiteral("BMS - brak rozpoznanego typu");
    return QStringLiteral("BMS ") + *it;
}

const std::array<TTariffWindowNames, 4> &TariffWindows()
{
    // Each row pairs one main box with its sub-options. TariffControls walks all four rows.
    static const std::array<TTariffWindowNames, 4> windows{{
        {"CheckBoxTaryfa1", "CheckBoxT1BuySOC", "CheckBoxT1BuyPrice", "ComboT1BuySOC", "EditT1BuyPrice"},
        {"CheckBoxTaryfa2", "CheckBoxT2BuySOC", "CheckBoxT2BuyPrice", "ComboT2BuySOC", "EditT2BuyPrice"},
        {"CheckBoxT1Sell", "CheckBoxT1SellSOC", "CheckBoxT1SellPrice", "ComboT1SellSOC", "EditT1SellPrice"},
        {"CheckBoxT2Sell", "CheckBoxT2SellSOC", "CheckBoxT2SellPrice", "ComboT2SellSOC", "EditT2SellPrice"},
    }};
    return windows;
}

TOptionsLook ComputeOptionsLook(const TOptionsTabInput &in)
{
    TLookBuilder b(in);
    ModeLabels(in, b);
    Enabling(in, b);
    // The brand updates run after Enabling, so their enable calls override it. Each of the four
    // after HoymUpdate returns at once unless the protocol is its own.
    HoymUpdate(in, b);
    FoxUpdate(in, b);
    JsdUpdate(in, b);
    FelicityUpdate(in, b);
    NeoUpdate(in, b);
    // Run once more after the brand updates, so the sub-options follow the final state of the main
    // boxes.
    TariffControls(b);
    BrandBlockValues(in, b);
    // Runs last because it only sets the pending label's visibility and caption, which no other
    // step touches.
    BrandPending(in, b);
    return b.look;
}

const std::array<const char *, 7> &CurrentListNames()
{
    static const std::array<const char *, 7> names{
        "ComboMaxChargingCurrent",   "ComboMaxUtilityChargingCurrent",        "ComboMaxChargingCurrentIFBAT",
        "ComboMaxUtilityChargingCurrentTaryfa1", "ComboT1SellCurrent", "ComboMaxUtilityChargingCurrentTaryfa2",
        "ComboT2SellCurrent"};
    return names;
}

QStringList RebuiltCurrentLists(int protocolIndex)
{
    // JSDS rebuilds no list, SOLX and SLX1 rebuild only the two tariff utility lists, and every
    // other protocol rebuilds all seven.
    if (protocolIndex == IP::JSDS) return {};
    if (protocolIndex == IP::SOLX || protocolIndex == IP::SLX1) {
        return {QStringLiteral("ComboMaxUtilityChargingCurrentTaryfa1"),
                QStringLiteral("ComboMaxUtilityChargingCurrentTaryfa2")};
    }
    QStringList all;
    for (const char *n : CurrentListNames()) all << QString::fromLatin1(n);
    return all;
}

QStringList CurrentListItems(int p, int invVoltageItem, bool ifbatList)
{
    const bool hv = invVoltageItem == 3;
    // The protocol-specific lists are tested first, so under these five the battery voltage does
    // not matter. DEYE with HV gives 1..10 and then 12..50 in steps of 2, 30 items. Another
    // protocol with HV gives 16 items. Without HV it gives 2, 10 and 20..200 in steps of 20, 12
    // items.
    if (p == IP::SLX1) return Numbers(1, 20);
    if (p == IP::SOLX) return Numbers(1, 200);
    // ifbatList changes the items only under FELI.
    if (p == IP::FELI) return ifbatList ? Numbers(1, 99) : Numbers(1, 200);
    if (p == IP::HOYM) return Numbers(0, 100);
    if (p == IP::GOOD) return Numbers(1, 20);
    if (p == IP::DEYE && hv) return Numbers(1, 10) + Numbers(12, 50, 2);
    if (hv) return QStringList{QStringLiteral("1")} + Numbers(2, 30, 2);
    return QStringList{QStringLiteral("2"), QStringLiteral("10")} + Numbers(20, 200, 20);
}

QString ControlQuantity(int p, const QString &control)
{
    const bool fox = p == IP::FOXH, hoym = p == IP::HOYM, feli = p == IP::FELI;
    const bool solax = p == IP::SOLX || p == IP::SLX1, x1 = p == IP::SLX1;
    auto is = [&control](const char *name) { return control == QLatin1String(name); };
    const char *q = nullptr;
    // Each branch tests FOXH and HOYM before the other brands, so their meanings come first. A
    // protocol with none of the flags gets the generic quantity.
    if (is("ComboMaxChargingCurrent")) {
        q = fox ? "manual power W" : hoym ? "charge power %" : "charging current A";
    } else if (is("ComboMaxUtilityChargingCurrent")) {
        q = fox ? "SOC limit %" : hoym ? "buy power %" : (feli || solax) ? "discharge current A" : "utility current A";
    } else if (is("EditChargeVoltage")) {
        q = fox ? "manual duration min" : hoym ? "BMS charge limit V" : solax ? "charge cut-off V" : "charge voltage V";
    } else if (is("EditCutOFF")) {
        q = hoym ? "BMS discharge limit V" : feli ? "off-grid cut-off V" : solax ? "battery cut-off V" : "cut-off V";
    } else if (is("ComboLowReturn")) {
        q = hoym ? "BMS charge current A" : feli ? "on-grid cut-off V" : x1 ? "float V" : "low return V";
    } else if (is("ComboFullReturn")) {
        q = hoym ? "BMS discharge current A" : feli ? "off-grid restart V" : x1 ? "minimum SOC %" : "full return V";
    } else if (is("ComboMaxChargingCurrentIFBAT") || is("ComboMaxUtilityChargingCurrentTaryfa1")
               || is("ComboMaxUtilityChargingCurrentTaryfa2") || is("ComboT1SellCurrent") || is("ComboT2SellCurrent")) {
        // The five remaining current lists are in percent under HOYM and in amperes otherwise.
        q = hoym ? "%" : "A";
    }
    // Any other control gives an empty string under every protocol, so it never counts as
    // changing.
    return q ? QString::fromLatin1(q) : QString();
}

QStringList ControlsChangingQuantity(int fromProtocol, int toProtocol)
{
    QStringList out;
    for (const char *name : {"ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage",
                             "EditCutOFF", "ComboLowReturn", "ComboFullReturn", "ComboMaxChargingCurrentIFBAT",
                             "ComboMaxUtilityChargingCurrentTaryfa1", "ComboMaxUtilityChargingCurrentTaryfa2",
                             "ComboT1SellCurrent", "ComboT2SellCurrent"}) {
        const QString control = QString::fromLatin1(name);
        // Going from a generic protocol to FOXH, ComboMaxChargingCurrent changes from "charging
        // current A" to "manual power W" and is listed. Two equal protocols give an empty list.
        if (ControlQuantity(fromProtocol, control) != ControlQuantity(toProtocol, control)) out << control;
    }
    return out;
}

QStringList ChoiceValueControls()
{
    using F = TInverterField;
    QStringList names;
    // The names come from InverterFieldShape, so the list follows that table's control names for
    // these fourteen fields.
    for (F f : {F::Mode, F::Priority, F::MaxChargingCurrent, F::UtilityCurrent, F::ChargeVoltage, F::FloatVoltage,
                F::CutOffVoltage, F::LowReturn, F::FullReturn, F::IfbatCurrent, F::Charge1Current, F::Sell1Current,
                F::Charge2Current, F::Sell2Current})
        names << QString::fromLatin1(InverterFieldShape(f).control);
    return names;
}

QStringList BrandBlockControls(int p)
{
    QStringList names;
    auto add = [&names](std::initializer_list<const char *> list) {
        for (const char *n : list) names << QString::fromLatin1(n);
    };
    // Protocols not listed, JSDS among them, give an empty list, so BrandBlockValues empties
    // nothing for them.
    switch (p) {
    case IP::FOXH:
        add({"ComboMode", "ComboPriority", "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent",
             "EditChargeVoltage"});
        break;
    case IP::HOYM: add({"ComboMode", "ComboPriority", "ComboMaxChargingCurrent", "ComboMaxUtilityChargingCurrent"}); break;
    case IP::SOLX: add({"ComboMode", "ComboPriority", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage", "EditCutOFF"}); break;
    case IP::SLX1:
        add({"ComboMode", "ComboPriority", "ComboMaxUtilityChargingCurrent", "EditChargeVoltage", "EditCutOFF",
             "ComboLowReturn", "ComboFullReturn"});
        break;
    case IP::FELI:
        add({"ComboMode", "ComboPriority", "ComboMaxUtilityChargingCurrent", "EditCutOFF", "ComboLowReturn",
             "ComboFullReturn"});
        break;
    default: break;
    }
    return names;
}

std::optional<std::pair<QStringList, QStringList>> ReturnVoltageLists(int invVoltageItem)
{
    switch (invVoltageItem) {
    // Item 0 has fixed lists with uneven steps. Items 1 and 2 are generated in steps of 0.5 V and
    // 1 V: item 2 gives 8 low-return and 11 full-return values. Any other item, HV or no
    // selection, gives no lists.
    case 0:
        return std::pair{QStringList{"11,0", "11,3", "11,5", "11,8", "12,0", "12,3", "12,5", "12,8"},
                         QStringList{"12,0", "12,3", "12,5", "12,8", "13,0", "13,3", "13,5", "13,8", "14,0",
                                     "14,3", "14,5"}};
    case 1: return std::pair{VoltSteps(220, 255, 5), VoltSteps(240, 290, 5)};
    case 2: return std::pair{VoltSteps(440, 510, 10), VoltSteps(480, 580, 10)};
    default: return std::nullopt;
    }
}

}  // namespace vantorel
