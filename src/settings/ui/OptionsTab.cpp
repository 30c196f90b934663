/*
 * Builds the options tab's inverter and BMS groups and keeps them in step with the rule tables,
 * the asynchronous reads and the per-account snapshots. Every named child is kept by object name,
 * so rules such as ComputeOptionsLook, ControlsChangingQuantity and TariffWindows reach controls
 * by name through Control(). Each list goes through TCodeItemModel and SetList, while listItems_
 * mirrors its items and codes for ListOf. A read is applied through Fill only while the account,
 * login and session it started under still hold. A fully applied inverter read is captured, cached
 * per account slot and filed per login on a one-thread pool, which also reads a filed state back
 * when the cache has none.
 */
#include "settings/ui/OptionsTab.h"

#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "common/NumFmt.h"
#include "monitoring/Accounts.h"
#include "monitoring/InverterAsyncRead.h"
#include "monitoring/StartupLog.h"
#include "monitoring/StartupRecovery.h"
#include "settings/InverterProtocols.h"
#include "settings/OptionsTabRules.h"
#include "settings/SettingsTextFields.h"
#include "widgets/WindowSetup.h"
#include "widgets/WrapCheckBox.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace vantorel {

namespace IP = InverterProtocol;

namespace {

// The items of a list of the page with their device codes, shared with the list the tab keeps:
// a list of thousands (the Deye HV return voltages) takes its items in one step, without an
// item object made for each.
class TCodeItemModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A full model reset replaces all items at once. A view of the list asks for rows again
    // instead of getting per-item inserts.
    void SetItems(const QVector<TCodeItem> &items)
    {
        beginResetModel();
        items_ = items;
        endResetModel();
    }
    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(items_.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A row past the end gives an empty QVariant rather than reading out of range.
        if (!index.isValid() || index.row() >= items_.size()) return {};
        const TCodeItem &item = items_[index.row()];
        if (role == Qt::DisplayRole || role == Qt::EditRole) return item.text;
        // Qt::UserRole gives the item's device code; display and edit roles give its text.
        if (role == Qt::UserRole) return item.code;
        return {};
    }

private:
    QVector<TCodeItem> items_;
};

// Signals are blocked, so no change handler runs. An index outside 0..count-1 becomes -1, no
// selection; for example, 5 on a two-item list shows nothing.
void SetIndex(QComboBox *box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// With signals blocked, neither toggled nor clicked handlers run.
void SetChecked(QCheckBox *box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

void SetText(QLineEdit *edit, const QString &text)
{
    const QSignalBlocker block(edit);
    edit->setText(text);
}

// A list without a selection, an edit without text.
void ShowNoValue(QWidget *control)
{
    // Widgets of other types, and a null pointer from an unknown name, are left alone.
    if (auto *c = qobject_cast<QComboBox *>(control)) SetIndex(c, -1);
    else if (auto *e = qobject_cast<QLineEdit *>(control)) SetText(e, QString());
}

QStringList HourItems()
{
    QStringList l;
    // "00" to "23": 24 items whose index equals the hour.
    for (int h = 0; h < 24; ++h) l << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    return l;
}

QStringList SocItems()
{
    QStringList l;
    // "10%" to "100%" in steps of 10: ten items, so index 0 is 10% and index 9 is 100%.
    for (int p = 10; p <= 100; p += 10) l << QString::number(p) + QLatin1Char('%');
    return l;
}

}  // namespace

TOptionsTab::TOptionsTab(IOptionsHost *host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("OptionsTab"));
    documentsDir_ = TAppConfig::Current().documentsDir;
    // One thread makes the snapshot file writes and reads run in the order they were queued, so a
    // read of a login comes after its queued writes.
    snapshotFiles_ = new QThreadPool(this);
    snapshotFiles_->setMaxThreadCount(1);
    // Order matters: KeepControls needs the named children BuildPage made, and the handlers and
    // the first look need both.
    BuildPage();
    KeepControls();
    ConnectHandlers();
    // Fills the return voltage and current lists for the initial voltage choice before the first
    // look is applied.
    inv_volt_Change();
    updateEnableCheckboxes();
}

TOptionsTab::~TOptionsTab()
{
    // Pending reads are cancelled, and the destructor blocks until queued snapshot file work has
    // finished.
    CancelInverterRead();
    CancelBmsRead();
    snapshotFiles_->waitForDone();
}

void TOptionsTab::BuildPage()
{
    QScrollArea *scroll = NewPageScroll(this, QStringLiteral("OptionsTabScroll"));
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(4, 4, 4, 4);

    AccountRadioHost = new QWidget(content);
    AccountRadioHost->setObjectName(QStringLiteral("AccountRadioHost"));
    new QHBoxLayout(AccountRadioHost);
    AccountRadioHost->layout()->setContentsMargins(0, 0, 0, 0);
    page->addWidget(AccountRadioHost);

    // Small factories: each control gets its object name and takes its place in a grid row.
    QGridLayout *grid = nullptr;
    QWidget *group = nullptr;
    int row = 0;
    auto label = [&](const char *name, const QString &text) {
        auto *l = NewLabel(QLatin1String(name), text, group);
        l->setWordWrap(true);
        return l;
    };
    // Each list gets its own TCodeItemModel. SetList static_casts a list's model to that type, so
    // any list it touches must come from this factory.
    auto combo = [&](const char *name, const QStringList &items = {}) {
        auto *c = new QComboBox(group);
        c->setObjectName(QLatin1String(name));
        auto *model = new TCodeItemModel(c);
        model->SetItems(TChoiceList::Of(items).items);
        c->setModel(model);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
        return c;
    };
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(group);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto check = [&](const char *name, const QString &text) {
        auto *c = new TWrapCheckBox(text, group);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    // One row: caption, control, unit label.
    auto line = [&](QWidget *caption, QWidget *control, QWidget *unit = nullptr) {
        if (caption) grid->addWidget(caption, row, 0);
        grid->addWidget(control, row, 1);
        if (unit) grid->addWidget(unit, row, 2);
        ++row;
    };
    // Starts a new group box with a fresh grid. Captions take 3 parts of the width and controls 2.
    auto startGroup = [&](QGroupBox *&box, const char *name, const QString &title) {
        box = new QGroupBox(title, content);
        box->setObjectName(QLatin1String(name));
        group = box;
        grid = new QGridLayout(box);
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 2);
        row = 0;
        page->addWidget(box);
    };

    // Inverter settings.
    startGroup(GroupBox4, "GroupBox4", QStringLiteral("Inverter Settings"));
    CheckBoxInverter = check("CheckBoxInverter", QStringLiteral("Inverter ENABLE"));
    CheckBoxPUA = check("CheckBoxPUA", QStringLiteral("PUA"));
    line(CheckBoxInverter, CheckBoxPUA);
    QStringList protocols;
    // Item i is InverterProtocolCaption(i), so the list's index is the protocol index that
    // CurrentProtocol returns and the IP constants name.
    for (int i = 0; i < InverterProtocolCount; ++i) protocols << InverterProtocolCaption(i);
    ComboINVProtocol = combo("ComboINVProtocol", protocols);
    line(label("Label86", QStringLiteral("Inverter Protocol")), ComboINVProtocol);
    LabelBrandPending = label("LabelBrandPending", QString());
    // Hidden and spanning all three columns, with empty text until the rules give it a caption.
    LabelBrandPending->setVisible(false);
    grid->addWidget(LabelBrandPending, row++, 0, 1, 3);
    // Four items, index 0..3; ReturnVoltageLists and CurrentListItems take this index.
    Combo_INV_Voltage = combo("Combo_INV_Voltage", {"12 V", "24 V", "48 V", "HV"});
    line(label("Label101", QStringLiteral("Nominal Inverter Voltage")), Combo_INV_Voltage);
    ComboINV0_232_1_485 = combo("ComboINV0_232_1_485", {"RS-232", "RS-485"});
    line(label("LabelInvPort", QStringLiteral("Port")), ComboINV0_232_1_485);
    Edit_Inv_Addr = edit("Edit_Inv_Addr");
    line(label("LabelInvAddr", QStringLiteral("Addr")), Edit_Inv_Addr);
    ComboPhaseCount = combo("ComboPhaseCount", {"1", "3"});
    line(label("LabelPhaseCount", QStringLiteral("Phases")), ComboPhaseCount);
    ComboStringCount = combo("ComboStringCount", {"1", "2"});
    line(label("LabelStringCount", QStringLiteral("PV strings")), ComboStringCount);
    LabelHeatSinkValue = label("LabelHeatSinkValue", QStringLiteral("--"));
    line(label("Label75", QStringLiteral("Inverter Heat Sink Temperature")), LabelHeatSinkValue);
    // Mode and priority start empty; Update_INV_SBU_Combo or a brand reader fills them.
    ComboMode = combo("ComboMode");
    line(label("Label37", QStringLiteral("Mode")), ComboMode);
    ComboPriority = combo("ComboPriority");
    line(label("Label40", QStringLiteral("Charge Priority")), ComboPriority);
    EditChargeVoltage = edit("EditChargeVoltage");
    line(label("Label38", QStringLiteral("Charge Voltage")), EditChargeVoltage);
    EditFloatVoltage = edit("EditFloatVoltage");
    line(label("Label39", QStringLiteral("Float Voltage")), EditFloatVoltage);
    EditCutOFF = edit("EditCutOFF");
    line(label("Label47", QStringLiteral("Battery Cut-OFF Voltage")), EditCutOFF);
    // The return lists stay empty until inv_volt_Change gives items for the chosen voltage.
    ComboLowReturn = combo("ComboLowReturn");
    line(label("Label48", QStringLiteral("Battery Low Return Charging")), ComboLowReturn, label("Label64", "V"));
    ComboFullReturn = combo("ComboFullReturn");
    line(label("Label49", QStringLiteral("Battery Full Return Discharge")), ComboFullReturn, label("Label65", "V"));
    ComboMaxChargingCurrent = combo("ComboMaxChargingCurrent");
    line(label("Label50", QStringLiteral("Max Total Charging Current")), ComboMaxChargingCurrent,
         label("Label73", "A"));
    ComboMaxUtilityChargingCurrent = combo("ComboMaxUtilityChargingCurrent");
    line(label("Label52", QStringLiteral("Max Utility Charging Current")), ComboMaxUtilityChargingCurrent,
         label("Label74", "A"));
    CheckBoxIFBAT = check("CheckBoxIFBAT", QStringLiteral("IF Bat>"));
    EditIFBAT = edit("EditIFBAT");
    line(CheckBoxIFBAT, EditIFBAT);
    ComboMaxChargingCurrentIFBAT = combo("ComboMaxChargingCurrentIFBAT");
    line(label("Label96", QStringLiteral("% Then Charge")), ComboMaxChargingCurrentIFBAT, label("Label97", "A"));
    CheckBoxGenEnabled = check("CheckBoxGenEnabled", QStringLiteral("GEN"));
    CheckBoxSOCfromInv = check("CheckBoxSOCfromInv", QStringLiteral("SOC from Inverter"));
    line(CheckBoxGenEnabled, CheckBoxSOCfromInv);

    // A window's start and end hour lists side by side.
    auto hourPair = [&](QComboBox *&from, const QByteArray &fromName, QComboBox *&to, const QByteArray &toName) {
        auto *pair = new QWidget(group);
        auto *pairRow = new QHBoxLayout(pair);
        pairRow->setContentsMargins(0, 0, 0, 0);
        from = combo(fromName, HourItems());
        to = combo(toName, HourItems());
        // Two digits each: room for both beside the caption in the narrow window.
        from->setMinimumContentsLength(2);
        to->setMinimumContentsLength(2);
        pairRow->addWidget(from);
        pairRow->addWidget(to);
        return pair;
    };
    // Unit label names by window, then by charge current (0) or sell current (1).
    const char *currentUnit[2][2] = {{"Label99", "Label112"}, {"Label98", "Label162"}};
    // Builds the two tariff windows. `named` puts the window number for '#'; for example, with k =
    // 0 "ComboT#BuySOC" becomes "ComboT1BuySOC".
    for (int k = 0; k < 2; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        auto named = [&](const char *pattern) { return QByteArray(pattern).replace('#', n); };
        CheckBoxTaryfa[k] = check(named("CheckBoxTaryfa#"), QStringLiteral("Charge from Grid."));
        line(CheckBoxTaryfa[k], hourPair(ComboChargeON[k], named("ComboCharge#ON"), ComboChargeOFF[k],
                                         named("ComboCharge#OFF")));
        ComboTariffCurrent[k] = combo(named("ComboMaxUtilityChargingCurrentTaryfa#"));
        line(label(named("LabelTariffCurrent#"), QStringLiteral("Current")), ComboTariffCurrent[k],
             label(currentUnit[k][0], "A"));
        CheckBoxBuySOC[k] = check(named("CheckBoxT#BuySOC"), QStringLiteral("Until Max SOC"));
        ComboBuySOC[k] = combo(named("ComboT#BuySOC"), SocItems());
        line(CheckBoxBuySOC[k], ComboBuySOC[k]);
        CheckBoxBuyPrice[k] = check(named("CheckBoxT#BuyPrice"), QStringLiteral("If Price Below/MWh"));
        EditBuyPrice[k] = edit(named("EditT#BuyPrice"));
        line(CheckBoxBuyPrice[k], EditBuyPrice[k]);
        CheckBoxSell[k] = check(named("CheckBoxT#Sell"), QStringLiteral("Discharge to Grid."));
        line(CheckBoxSell[k], hourPair(ComboSellFrom[k], named("ComboT#SellFrom"), ComboSellTo[k],
                                       named("ComboT#SellTo")));
        ComboSellCurrent[k] = combo(named("ComboT#SellCurrent"));
        line(label(named("LabelSellCurrent#"), QStringLiteral("Current")), ComboSellCurrent[k],
             label(currentUnit[k][1], "A"));
        CheckBoxSellSOC[k] = check(named("CheckBoxT#SellSOC"), QStringLiteral("Until Min SOC"));
        ComboSellSOC[k] = combo(named("ComboT#SellSOC"), SocItems());
        line(CheckBoxSellSOC[k], ComboSellSOC[k]);
        CheckBoxSellPrice[k] = check(named("CheckBoxT#SellPrice"), QStringLiteral("If Price Above/MWh"));
        EditSellPrice[k] = edit(named("EditT#SellPrice"));
        line(CheckBoxSellPrice[k], EditSellPrice[k]);
    }
    Button5 = new QPushButton(QStringLiteral(" Save Inv"), group);
    Button5->setObjectName(QStringLiteral("Button5"));
    // A click leaves the focus where the user had it: the save disables the button, which would
    // hand a focus of its own on to the next control (and scroll the page to it).
    Button5->setFocusPolicy(Qt::TabFocus);
    // Spans all three columns below the inverter rows.
    grid->addWidget(Button5, row++, 0, 1, 3);

    // BMS settings.
    startGroup(GroupBox5, "GroupBox5", QStringLiteral("BMS Settings"));
    CheckBoxBMS = check("CheckBoxBMS", QStringLiteral("BMS Enable"));
    Edit_BMS_Addr = edit("Edit_BMS_Addr");
    line(CheckBoxBMS, Edit_BMS_Addr);
    ComboBatType = combo("ComboBatType", {"LifePo4", "Li-Ion"});
    line(label("Label71", QStringLiteral("Battery")), ComboBatType);
    EditBMScellOvervoltage = edit("EditBMScellOvervoltage");
    line(label("Label41", QStringLiteral("Cell Overvoltage")), EditBMScellOvervoltage);
    EditBMSCellOvRelease = edit("EditBMSCellOvRelease");
    line(label("Label42", QStringLiteral("Cell Overvoltage Release")), EditBMSCellOvRelease);
    EditBMSCellUndervoltage = edit("EditBMSCellUndervoltage");
    line(label("Label43", QStringLiteral("Cell Undervoltage")), EditBMSCellUndervoltage);
    EditBMSCellUVRelease = edit("EditBMSCellUVRelease");
    line(label("Label44", QStringLiteral("Cell Undervoltage Release")), EditBMSCellUVRelease);
    EditBMSPackOvervoltage = edit("EditBMSPackOvervoltage");
    line(label("Label45", QStringLiteral("Pack Overvoltage")), EditBMSPackOvervoltage);
    EditBMSPackOvRelease = edit("EditBMSPackOvRelease");
    line(label("Label46", QStringLiteral("Pack Overvoltage Release")), EditBMSPackOvRelease);
    CheckBoxActiveSOC = check("CheckBoxActiveSOC", QStringLiteral("Turn OFF below % SOC "));
    ActiveOFF = edit("ActiveOFF");
    line(CheckBoxActiveSOC, ActiveOFF);
    CheckBoxActiveMaxVolt = check("CheckBoxActiveMaxVolt", QStringLiteral("Turn OFF if max Cell Volt. >"));
    EditActiveMaxCell = edit("EditActiveMaxCell");
    line(CheckBoxActiveMaxVolt, EditActiveMaxCell);
    EditCellCount = edit("EditCellCount");
    line(label("Label84", QStringLiteral("Cell Count")), EditCellCount);
    EditNominalCapacity = edit("EditNominalCapacity");
    line(label("Label94", QStringLiteral("Nominal Battery Capacity")), EditNominalCapacity);
    CheckBoxBMSExpander = check("CheckBoxBMSExpander", QStringLiteral("Expander"));
    // Two rows of two: four in one row would not fit the narrow window.
    auto *ports = new QWidget(group);
    auto *portsGrid = new QGridLayout(ports);
    portsGrid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        // Edit i+1 sits at grid cell (i/2, i%2): edits 1 and 2 on the first row, 3 and 4 on the
        // second.
        EditExpAddr[size_t(i)] = edit(QByteArray("EditExpAddr") + QByteArray::number(i + 1));
        EditExpAddr[size_t(i)]->setText(QStringLiteral("0"));
        portsGrid->addWidget(EditExpAddr[size_t(i)], i / 2, i % 2);
    }
    line(CheckBoxBMSExpander, ports);
    // The expander box and its four addresses start disabled. ShowBmsSettings sets their state
    // from a BMS read.
    CheckBoxBMSExpander->setEnabled(false);
    for (QLineEdit *e : EditExpAddr) e->setEnabled(false);
    Button6 = new QPushButton(QStringLiteral("Save BMS"), group);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button6->setFocusPolicy(Qt::TabFocus);
    grid->addWidget(Button6, row++, 0, 1, 3);

    WiFiSetupHost = new QWidget(content);
    WiFiSetupHost->setObjectName(QStringLiteral("WiFiSetupHost"));
    new QVBoxLayout(WiFiSetupHost);
    WiFiSetupHost->layout()->setContentsMargins(0, 0, 0, 0);
    page->addWidget(WiFiSetupHost);
    page->addStretch(1);

    // Has no parent here, so BuildPage's scroll content does not own it.
    MemoFox = new QPlainTextEdit;
    MemoFox->setObjectName(QStringLiteral("MemoFox"));
    MemoFox->setReadOnly(true);
    // Laid out on a page of the host's; until the host takes it, it goes with the tab.
    connect(this, &QObject::destroyed, MemoFox, [memo = MemoFox] {
        if (!memo->parent()) delete memo;
    });
}

void TOptionsTab::ConnectHandlers()
{
    // "activated" is raised by the user only, so a selection made by code rebuilds nothing.
    connect(ComboINVProtocol, &QComboBox::activated, this, &TOptionsTab::ComboINVProtocolChange);
    // A port change runs the same rebuild as a protocol change: quantities cleared, lists rebuilt,
    // the look applied.
    connect(ComboINV0_232_1_485, &QComboBox::activated, this, &TOptionsTab::ComboINVProtocolChange);
    // currentIndexChanged also fires for unblocked changes made by code, such as
    // ShowInverterSettings setting the protocol.
    connect(ComboINVProtocol, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit InverterProtocolShown(index); });
    // SetList blocks signals, so a mode list rebuilt by code does not reach NeoModeChange.
    connect(ComboMode, &QComboBox::currentIndexChanged, this, &TOptionsTab::NeoModeChange);
    connect(Combo_INV_Voltage, &QComboBox::activated, this, [this] {
        Combo_INV_VoltageChange();
        emit StoredChoiceChanged();
    });
    // `clicked` comes from the user, not from setChecked, so restored values emit no account
    // copies.
    connect(CheckBoxInverter, &QCheckBox::clicked, this, &TOptionsTab::CheckBoxInverterChange);
    connect(CheckBoxBMS, &QCheckBox::clicked, this, &TOptionsTab::CheckBoxBMSChange);
    connect(CheckBoxGenEnabled, &QCheckBox::clicked, this, &TOptionsTab::CheckBoxGenEnabledChange);
    // Each charge and discharge window box refreshes the look, then its sub-options.
    for (QCheckBox *box : {CheckBoxTaryfa[0], CheckBoxTaryfa[1], CheckBoxSell[0], CheckBoxSell[1]}) {
        connect(box, &QCheckBox::clicked, this, [this] {
            updateEnableCheckboxes();
            Tarifs_checkboxes_Update();
        });
    }
    // The cell bars follow a type restored by code too; only the user's choice is stored.
    connect(ComboBatType, &QComboBox::currentIndexChanged, this, &TOptionsTab::ComboBatTypeChange);
    connect(ComboBatType, &QComboBox::activated, this, &TOptionsTab::StoredChoiceChanged);
    // The counts are emitted only when the user picks a phase or string count.
    connect(ComboPhaseCount, &QComboBox::activated, this, &TOptionsTab::ComboPhaseCountClosePopup);
    connect(ComboStringCount, &QComboBox::activated, this, &TOptionsTab::ComboStringCountClosePopup);
}

void TOptionsTab::KeepControls()
{
    // Walks every named descendant once, so controls must exist before this runs. A name found
    // twice keeps the last widget found, and unnamed widgets are skipped.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->objectName().isEmpty()) continue;
        controls_.insert(w->objectName(), w);
        if (auto *box = qobject_cast<QComboBox *>(w)) {
            QVector<TCodeItem> &items = listItems_[box];
            // Each list's starting items are recorded with code -1, so ListOf of an untouched list
            // returns them.
            for (int i = 0; i < box->count(); ++i) items.push_back({box->itemText(i), -1});
        }
        // LookInput reports every kept check box by name in this order.
        if (auto *check = qobject_cast<QCheckBox *>(w)) checkBoxes_ << check;
    }
}

QWidget *TOptionsTab::Control(const QString &name) const
{
    // Names of the page's own controls come from the table built at construction.
    if (QWidget *w = controls_.value(name)) return w;
    // A control of another page that the rules touch (the plan tab's inverter control): looked
    // for once the tab sits in the window, then kept.
    QPointer<QWidget> &kept = outsideControls_[name];
    // Before the tab is in a window, window() is the tab itself and nothing is searched. A kept
    // pointer that went null, or an earlier miss, is looked up again on the next call.
    if (!kept && window() != this) kept = window()->findChild<QWidget *>(name);
    return kept;
}

void TOptionsTab::SetList(QComboBox *box, const TChoiceList &list)
{
    const QSignalBlocker block(box);
    QVector<TCodeItem> &shown = listItems_[box];
    // An unchanged list keeps its model and skips the reset; the selection is still set on every
    // call.
    if (shown != list.items) {
        static_cast<TCodeItemModel *>(box->model())->SetItems(list.items);
        shown = list.items;
    }
    // A list without a selection shows none.
    box->setCurrentIndex(list.HasSelection() ? list.index : -1);
}

TChoiceList TOptionsTab::ListOf(const QComboBox *box) const
{
    TChoiceList l;
    // The items come from listItems_, the last list SetList showed or the starting items, not from
    // the model. The index is the box's current one.
    l.items = listItems_.value(box);
    l.SelectIndex(box->currentIndex());
    return l;
}

int TOptionsTab::CurrentProtocol() const
{
    // The index doubles as the protocol code compared with the IP constants; -1 when none is
    // selected.
    return ComboINVProtocol->currentIndex();
}

int TOptionsTab::OptionsAccount() const
{
    // The options page always follows the accounts' current account.
    return TAccounts::Instance().snapshot().current;
}

// --- update routines ---------------------------------------------------------------------

void TOptionsTab::ShowHeatSink(const QString &text)
{
    LabelHeatSinkValue->setText(text);
}

void TOptionsTab::ComboINVProtocolChange()
{
    // The values shown were read or chosen under the previous protocol: those it measured in
    // another quantity are not the new protocol's and are not carried over.
    const int protocol = CurrentProtocol();
    // Looks up the names against the protocol the values were shown under, then records the new
    // protocol before the lists are rebuilt for it.
    for (const QString &name : ControlsChangingQuantity(valuesProtocol_, protocol)) ShowNoValue(Control(name));
    valuesProtocol_ = protocol;
    Update_INV_SBU_Combo();
    UpdateInverterCurrentCombos();
    // If the user has returned to the protocol, voltage and port of the last full read, its values
    // come back.
    ShowReadValuesAtReadChoice();
    updateEnableCheckboxes();
}

void TOptionsTab::Combo_INV_VoltageChange()
{
    // The return and current lists are rebuilt first; the read values, then the look, follow.
    inv_volt_Change();
    ShowReadValuesAtReadChoice();
    updateEnableCheckboxes();
}

void TOptionsTab::Update_INV_SBU_Combo()
{
    // Any list rebuild drops the brands' readiness, since brand values belong to the lists they
    // were read into.
    Brand.ClearAllReady();
    const int p = CurrentProtocol();
    // Only protocols with text mode lists rebuild here; for the others the lists stay as they are.
    if (std::optional<TModePriorityLists> lists = ReadTextModeLists(InverterProtocolCode(p), p)) {
        // A mode or priority is read as the place of its item: under other items that place is
        // no choice of this controller, and it is not put in for one either.
        for (auto [box, list] : {std::pair{ComboMode, lists->mode}, std::pair{ComboPriority, lists->priority}}) {
            const TChoiceList shown = ListOf(box);
            if (list.Texts() == shown.Texts()) list.SelectIndex(shown.index);
            SetList(box, list);
        }
    }
    // For GOOD the priority list is usable only while the inverter link is checked.
    if (p == IP::GOOD) ComboPriority->setEnabled(CheckBoxInverter->isChecked());
    UpdateInverterModeLabels();
}

TOptionsTabInput TOptionsTab::LookInput() const
{
    TOptionsTabInput in;
    in.protocolIndex = CurrentProtocol();
    in.invVoltageItem = Combo_INV_Voltage->currentIndex();
    in.inverterChecked = CheckBoxInverter->isChecked();
    in.bmsChecked = CheckBoxBMS->isChecked();
    in.bmsType = BMS_TYPE;
    in.modeIndex = ComboMode->currentIndex();
    const QString login = TAccounts::Instance().snapshot().CurrentLogin();
    // Saving is allowed only when the options shown were loaded or restored for the current login.
    in.saveAllowed = !FInvOptionsLogin.isEmpty() && FInvOptionsLogin == login;
    // Without a host the firmware major counts as 0.
    in.firmwareMajor = host_ ? host_->FirmwareMajor(OptionsAccount()) : 0;
    in.english = IsEN();
    in.brand = Brand;
    for (QCheckBox *box : checkBoxes_) in.checked[box->objectName()] = box->isChecked();
    // The plan tab's inverter control box is found in the window, if present, and counted like the
    // page's own.
    if (auto *rdn = qobject_cast<QCheckBox *>(Control(QStringLiteral("CheckBoxRDNInverterControl"))))
        in.checked[rdn->objectName()] = rdn->isChecked();
    return in;
}

void TOptionsTab::ApplyLook(const TOptionsLook &look)
{
    auto find = [this](const QString &name) { return Control(name); };
    // The parts go in a fixed order: captions, checks, enabled state, visibility, texts, then
    // emptied controls. An emptied control ends without a value even if `texts` named it.
    for (auto it = look.captions.begin(); it != look.captions.end(); ++it) {
        // A name not found gives null, and each branch below skips it.
        QWidget *w = find(it.key());
        if (auto *l = qobject_cast<QLabel *>(w)) l->setText(*it);
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(*it);
        else if (auto *g = qobject_cast<QGroupBox *>(w)) g->setTitle(*it);
    }
    for (auto it = look.checked.begin(); it != look.checked.end(); ++it) {
        if (auto *b = qobject_cast<QCheckBox *>(find(it.key()))) SetChecked(b, *it);
    }
    for (auto it = look.enabled.begin(); it != look.enabled.end(); ++it) {
        if (QWidget *w = find(it.key())) w->setEnabled(*it);
    }
    for (auto it = look.visible.begin(); it != look.visible.end(); ++it) {
        if (QWidget *w = find(it.key())) w->setVisible(*it);
    }
    for (auto it = look.texts.begin(); it != look.texts.end(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(find(it.key()))) SetText(e, *it);
    }
    for (const QString &name : look.emptied) ShowNoValue(find(name));
    // Emitted on every look, whether or not the visibility changed.
    emit FoxTabVisibilityChanged(look.foxTabVisible);
}

void TOptionsTab::UpdateInverterModeLabels()
{
    // Both names run the same full rule computation, so either can follow any change of input.
    ApplyLook(ComputeOptionsLook(LookInput()));
}

void TOptionsTab::updateEnableCheckboxes()
{
    ApplyLook(ComputeOptionsLook(LookInput()));
}

void TOptionsTab::UpdateTariffControls()
{
    // Every name of a tariff window must resolve: the pointers are used without a null check.
    for (const TTariffWindowNames &w : TariffWindows()) {
        QWidget *main = Control(QLatin1String(w.main));
        // Sub-options are usable only while their window's main box is both enabled and checked.
        const bool on = main->isEnabled() && qobject_cast<QCheckBox *>(main)->isChecked();
        for (const char *name : {w.socBox, w.priceBox, w.socList, w.priceEdit})
            Control(QLatin1String(name))->setEnabled(on);
    }
}

void TOptionsTab::Tarifs_checkboxes_Update()
{
    auto check = [this](const char *name) { return qobject_cast<QCheckBox *>(Control(QLatin1String(name))); };
    for (const TTariffWindowNames &w : TariffWindows()) {
        // A checked window keeps its sub-options. An unchecked one loses both its SOC and price
        // checks, with signals blocked, before the enabled state is set.
        if (check(w.main)->isChecked()) continue;
        SetChecked(check(w.socBox), false);
        SetChecked(check(w.priceBox), false);
    }
    UpdateTariffControls();
}

void TOptionsTab::inv_volt_Change()
{
    // With no lists for the chosen voltage, the return lists keep their items.
    if (auto lists = ReturnVoltageLists(Combo_INV_Voltage->currentIndex())) {
        // A value the battery's list holds stays chosen; for another, none is put in its place.
        for (auto [box, items] : {std::pair{ComboLowReturn, lists->first}, std::pair{ComboFullReturn, lists->second}}) {
            TChoiceList l = TChoiceList::Of(items);
            // The previous choice is passed through settings_text::Commas before it is looked up
            // in the new items.
            l.SelectText(settings_text::Commas(ListOf(box).SelectedText()));
            SetList(box, l);
        }
    }
    // The current lists are rebuilt every time, including when the return lists were kept.
    UpdateInverterCurrentCombos();
}

void TOptionsTab::UpdateInverterCurrentCombos()
{
    const int p = CurrentProtocol();
    const int volt = Combo_INV_Voltage->currentIndex();
    // Rebuilds only the lists the protocol names. Each keeps its trimmed current text when the new
    // items hold it.
    for (const QString &name : RebuiltCurrentLists(p)) {
        auto *box = qobject_cast<QComboBox *>(Control(name));
        // The IFBAT list takes its own items for the same protocol and voltage.
        const bool ifbat = box == ComboMaxChargingCurrentIFBAT;
        SetList(box, TChoiceList::Picking(CurrentListItems(p, volt, ifbat), box->currentText().trimmed()));
    }
}

void TOptionsTab::NeoModeChange()
{
    const int p = CurrentProtocol();
    // Only SOLX and SLX1 relabel the page when the mode changes.
    if (p == IP::SOLX || p == IP::SLX1) UpdateInverterModeLabels();
}

void TOptionsTab::EmitAccountCopies(int account)
{
    // Sends the three link checks of the account to the host's copy.
    emit AccountSwitchesChanged(account, CheckBoxInverter->isChecked(), CheckBoxBMS->isChecked(),
                                CheckBoxGenEnabled->isChecked());
}

void TOptionsTab::CheckBoxInverterChange()
{
    EmitAccountCopies(OptionsAccount());
    updateEnableCheckboxes();
}

void TOptionsTab::CheckBoxBMSChange()
{
    EmitAccountCopies(OptionsAccount());
    updateEnableCheckboxes();
}

void TOptionsTab::CheckBoxGenEnabledChange()
{
    // The generator input changes no look, so only the copies go out.
    EmitAccountCopies(OptionsAccount());
}

void TOptionsTab::ComboBatTypeChange()
{
    emit BatteryTypeChanged(ComboBatType->currentIndex());
}

void TOptionsTab::ComboPhaseCountClosePopup()
{
    // Index 0 gives 1 phase, anything else 3; string index 1 gives 2, anything else 1. With
    // neither list chosen (-1, -1), 3 phases and 1 string are sent.
    emit AccountCountsChanged(OptionsAccount(), ComboPhaseCount->currentIndex() == 0 ? 1 : 3,
                              ComboStringCount->currentIndex() == 1 ? 2 : 1);
}

void TOptionsTab::ComboStringCountClosePopup()
{
    // Either list sends both counts.
    ComboPhaseCountClosePopup();
}

// --- values --------------------------------------------------------------------------------

TInverterSettings TOptionsTab::CollectInverterSettings() const
{
    TInverterSettings s;
    // Every index is as selected, -1 when no item is; every text is as typed; every list keeps its
    // items and codes.
    s.protocolIndex = ComboINVProtocol->currentIndex();
    s.batteryVoltageIndex = Combo_INV_Voltage->currentIndex();
    s.mode = ListOf(ComboMode);
    s.priority = ListOf(ComboPriority);
    s.lowReturn = ListOf(ComboLowReturn);
    s.fullReturn = ListOf(ComboFullReturn);
    s.cutOffVoltage = EditCutOFF->text();
    s.chargeVoltage = EditChargeVoltage->text();
    s.floatVoltage = EditFloatVoltage->text();
    s.maxChargingCurrent = ListOf(ComboMaxChargingCurrent);
    s.utilityChargingCurrent = ListOf(ComboMaxUtilityChargingCurrent);
    s.ifbatOn = CheckBoxIFBAT->isChecked();
    s.ifbatValue = EditIFBAT->text();
    s.ifbatCurrent = ListOf(ComboMaxChargingCurrentIFBAT);
    for (size_t k = 0; k < 2; ++k) {
        TTariffSettings &t = s.tariff[k];
        t.chargeOn = CheckBoxTaryfa[k]->isChecked();
        t.buySocOn = CheckBoxBuySOC[k]->isChecked();
        t.buyPriceOn = CheckBoxBuyPrice[k]->isChecked();
        t.sellOn = CheckBoxSell[k]->isChecked();
        t.sellSocOn = CheckBoxSellSOC[k]->isChecked();
        t.sellPriceOn = CheckBoxSellPrice[k]->isChecked();
        t.chargeStart = ComboChargeON[k]->currentIndex();
        t.chargeEnd = ComboChargeOFF[k]->currentIndex();
        t.utilityCurrent = ListOf(ComboTariffCurrent[k]);
        t.buySoc = ComboBuySOC[k]->currentIndex();
        t.buyPrice = EditBuyPrice[k]->text();
        t.sellFrom = ComboSellFrom[k]->currentIndex();
        t.sellTo = ComboSellTo[k]->currentIndex();
        t.sellCurrent = ListOf(ComboSellCurrent[k]);
        t.sellSoc = ComboSellSOC[k]->currentIndex();
        t.sellPrice = EditSellPrice[k]->text();
    }
    s.socFromInverter = CheckBoxSOCfromInv->isChecked();
    s.pua = CheckBoxPUA->isChecked();
    s.phaseCountIndex = ComboPhaseCount->currentIndex();
    s.stringCountIndex = ComboStringCount->currentIndex();
    s.inverterLink = CheckBoxInverter->isChecked();
    s.bmsLink = CheckBoxBMS->isChecked();
    s.inverterAddress = Edit_Inv_Addr->text();
    s.portIndex = ComboINV0_232_1_485->currentIndex();
    s.genInput = CheckBoxGenEnabled->isChecked();
    // The brands' readiness travels with the settings, so checks can tell whether brand values
    // were read.
    s.srneReady = Brand.FSrneReady;
    s.deyeHvReady = Brand.FDeyeHvReady;
    return s;
}

void TOptionsTab::ShowInverterSettings(const TInverterSettings &s)
{
    // The protocol list is set without blocking: the plan tab follows every change of it.
    if (s.protocolIndex != ComboINVProtocol->currentIndex()) ComboINVProtocol->setCurrentIndex(s.protocolIndex);
    // Later protocol changes compare against the protocol these values are shown under.
    valuesProtocol_ = s.protocolIndex;
    SetIndex(Combo_INV_Voltage, s.batteryVoltageIndex);
    // Lists are replaced whole, items and selection; the look is left for the caller to apply.
    SetList(ComboMode, s.mode);
    SetList(ComboPriority, s.priority);
    SetList(ComboLowReturn, s.lowReturn);
    SetList(ComboFullReturn, s.fullReturn);
    SetText(EditCutOFF, s.cutOffVoltage);
    SetText(EditChargeVoltage, s.chargeVoltage);
    SetText(EditFloatVoltage, s.floatVoltage);
    SetList(ComboMaxChargingCurrent, s.maxChargingCurrent);
    SetList(ComboMaxUtilityChargingCurrent, s.utilityChargingCurrent);
    SetChecked(CheckBoxIFBAT, s.ifbatOn);
    SetText(EditIFBAT, s.ifbatValue);
    SetList(ComboMaxChargingCurrentIFBAT, s.ifbatCurrent);
    for (size_t k = 0; k < 2; ++k) {
        const TTariffSettings &t = s.tariff[k];
        SetChecked(CheckBoxTaryfa[k], t.chargeOn);
        SetChecked(CheckBoxBuySOC[k], t.buySocOn);
        SetChecked(CheckBoxBuyPrice[k], t.buyPriceOn);
        SetChecked(CheckBoxSell[k], t.sellOn);
        SetChecked(CheckBoxSellSOC[k], t.sellSocOn);
        SetChecked(CheckBoxSellPrice[k], t.sellPriceOn);
        SetIndex(ComboChargeON[k], t.chargeStart);
        SetIndex(ComboChargeOFF[k], t.chargeEnd);
        SetList(ComboTariffCurrent[k], t.utilityCurrent);
        SetIndex(ComboBuySOC[k], t.buySoc);
        SetText(EditBuyPrice[k], t.buyPrice);
        SetIndex(ComboSellFrom[k], t.sellFrom);
        SetIndex(ComboSellTo[k], t.sellTo);
        SetList(ComboSellCurrent[k], t.sellCurrent);
        SetIndex(ComboSellSOC[k], t.sellSoc);
        SetText(EditSellPrice[k], t.sellPrice);
    }
    SetChecked(CheckBoxSOCfromInv, s.socFromInverter);
    SetChecked(CheckBoxPUA, s.pua);
    SetIndex(ComboPhaseCount, s.phaseCountIndex);
    SetIndex(ComboStringCount, s.stringCountIndex);
    SetChecked(CheckBoxInverter, s.inverterLink);
    SetChecked(CheckBoxBMS, s.bmsLink);
    SetText(Edit_Inv_Addr, s.inverterAddress);
    SetIndex(ComboINV0_232_1_485, s.portIndex);
    SetChecked(CheckBoxGenEnabled, s.genInput);
}

TBmsSettings TOptionsTab::CollectBmsSettings() const
{
    TBmsSettings s;
    s.nominalCapacity = EditNominalCapacity->text();
    s.cellOvervoltage = EditBMScellOvervoltage->text();
    s.cellOvRelease = EditBMSCellOvRelease->text();
    s.cellUndervoltage = EditBMSCellUndervoltage->text();
    s.cellUvRelease = EditBMSCellUVRelease->text();
    s.packOvervoltage = EditBMSPackOvervoltage->text();
    s.packOvRelease = EditBMSPackOvRelease->text();
    s.activeOff = ActiveOFF->text();
    s.activeMaxCell = EditActiveMaxCell->text();
    s.activeSoc = CheckBoxActiveSOC->isChecked();
    s.activeMaxVolt = CheckBoxActiveMaxVolt->isChecked();
    s.bmsLink = CheckBoxBMS->isChecked();
    s.bmsAddress = Edit_BMS_Addr->text();
    s.bmsType = BMS_TYPE;
    s.cellCount = EditCellCount->text();
    s.inverterLink = CheckBoxInverter->isChecked();
    for (size_t i = 0; i < 4; ++i) s.expansionAddress[i] = EditExpAddr[i]->text();
    // The first address edit's enabled state stands for all four, and ShowBmsSettings applies it
    // to each.
    s.expansionEditsEnabled = EditExpAddr[0]->isEnabled();
    s.expanderEnabled = CheckBoxBMSExpander->isEnabled();
    s.expanderChecked = CheckBoxBMSExpander->isChecked();
    return s;
}

void TOptionsTab::ShowBmsSettings(const TBmsSettings &s)
{
    SetText(EditNominalCapacity, s.nominalCapacity);
    SetText(EditBMScellOvervoltage, s.cellOvervoltage);
    SetText(EditBMSCellOvRelease, s.cellOvRelease);
    SetText(EditBMSCellUndervoltage, s.cellUndervoltage);
    SetText(EditBMSCellUVRelease, s.cellUvRelease);
    SetText(EditBMSPackOvervoltage, s.packOvervoltage);
    SetText(EditBMSPackOvRelease, s.packOvRelease);
    SetText(ActiveOFF, s.activeOff);
    SetText(EditActiveMaxCell, s.activeMaxCell);
    SetChecked(CheckBoxActiveSOC, s.activeSoc);
    SetChecked(CheckBoxActiveMaxVolt, s.activeMaxVolt);
    SetChecked(CheckBoxBMS, s.bmsLink);
    SetText(Edit_BMS_Addr, s.bmsAddress);
    for (size_t i = 0; i < 4; ++i) {
        SetText(EditExpAddr[i], s.expansionAddress[i]);
        // All four edits take the same enabled state.
        EditExpAddr[i]->setEnabled(s.expansionEditsEnabled);
    }
    // Enabled state and check are restored separately, since the save records both.
    CheckBoxBMSExpander->setEnabled(s.expanderEnabled);
    SetChecked(CheckBoxBMSExpander, s.expanderChecked);
}

QLineEdit *TOptionsTab::X4AddressEdit(int port) const
{
    // Ports 1 to 3 map to edits 1 to 3. Every other port number, 0, 4 or negative, gets the fourth
    // edit.
    return port >= 1 && port <= 3 ? EditExpAddr[size_t(port - 1)] : EditExpAddr[3];
}

TBrandTabValues TOptionsTab::CollectBrandTabValues() const
{
    TBrandTabValues v;
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    v.protocolIndex = CurrentProtocol();
    // The login and firmware come from the accounts' current account at the moment of collection.
    v.optionsLogin = accounts.CurrentLogin();
    v.invAddrText = Edit_Inv_Addr->text();
    v.portIndex = ComboINV0_232_1_485->currentIndex();
    v.inverterChecked = CheckBoxInverter->isChecked();
    v.invVoltageItem = Combo_INV_Voltage->currentIndex();
    v.firmwareMajor = host_ ? host_->FirmwareMajor(accounts.current) : 0;
    v.modeIndex = ComboMode->currentIndex();
    v.modeCode = ListOf(ComboMode).SelectedItemCode();
    v.priorityIndex = ComboPriority->currentIndex();
    // The brand checks get most lists as their shown text rather than their index; the mode also
    // gets its code.
    v.priorityText = ComboPriority->currentText();
    v.chargingCurrentText = ComboMaxChargingCurrent->currentText();
    v.utilityCurrentText = ComboMaxUtilityChargingCurrent->currentText();
    v.chargeVoltageText = EditChargeVoltage->text();
    v.floatVoltageText = EditFloatVoltage->text();
    v.cutOffText = EditCutOFF->text();
    v.lowReturnText = ComboLowReturn->currentText();
    v.fullReturnText = ComboFullReturn->currentText();
    v.ifbatChecked = CheckBoxIFBAT->isChecked();
    v.ifbatText = EditIFBAT->text();
    v.ifbatCurrentText = ComboMaxChargingCurrentIFBAT->currentText();
    v.tariff1Checked = CheckBoxTaryfa[0]->isChecked();
    v.tariff1CurrentText = ComboTariffCurrent[0]->currentText();
    v.tariff2Checked = CheckBoxTaryfa[1]->isChecked();
    v.tariff2CurrentText = ComboTariffCurrent[1]->currentText();
    return v;
}

// --- reads ---------------------------------------------------------------------------------

void TOptionsTab::CancelInverterRead()
{
    // After the reset, a late answer finds FInverterRead differs from its request and is dropped.
    if (FInverterRead) FInverterRead->Cancel();
    FInverterRead.reset();
}

void TOptionsTab::CancelBmsRead()
{
    if (FBMSRead) FBMSRead->Cancel();
    FBMSRead.reset();
}

void TOptionsTab::Get_MYSQL_INV_Parameters(int account)
{
    // A read for an account that is no longer current starts nothing.
    if (account == TAccounts::Instance().snapshot().current) ReadSelectedInverterAsync();
}

void TOptionsTab::ReadSelectedInverterAsync()
{
    // An earlier read is cancelled before any guard, so closing, an NRG save or an unavailable
    // account leaves no read pending.
    CancelInverterRead();
    if (!host_ || host_->AppClosing() || host_->NrgSaving()) return;
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    if (!accounts.IsAvailable(accounts.current)) return;
    const int requestedVtr = accounts.current;
    const QString requestedLogin = accounts.CurrentLogin();
    // Checked again when the answer comes, together with the account and login.
    const QString session = BuildSessionKey(accounts);
    if (accounts.mode == TConnectionMode::Direct) {
        // In direct mode the controller is asked with "ipar" and no database read is kept pending.
        host_->SendDirectCommand(requestedVtr, QStringLiteral("ipar"));
        return;
    }
    if (!host_->IsLoginOK()) return;
    // Its failure is told unless an action started after the read did.
    const TStatusAction status = host_->StatusLine().Reserve();
    try {
        FInverterRead = BeginInverterRead(
            host_->Database(), this, requestedLogin,
            [this, requestedVtr, requestedLogin, session, status](const QString &text, const QString &error) {
                // The request the callback belongs to, taken when the callback runs. A newer read
                // or a cancel before the apply leaves FInverterRead different.
                const TRequestRef request = FInverterRead;
                auto apply = [this, request, requestedVtr, requestedLogin, session, status, text, error] {
                    if (FInverterRead != request) return;
                    // Cleared before the checks, so the read is over however they end.
                    FInverterRead.reset();
                    const TAccountsSnapshot now = TAccounts::Instance().snapshot();
                    // Closing, another account, another login or another session drops the answer
                    // without a status message.
                    if (host_->AppClosing() || now.current != requestedVtr || now.CurrentLogin() != requestedLogin
                        || BuildSessionKey(now) != session)
                        return;
                    if (!error.isEmpty()) {
                        // A failure is logged for the start-up log and shown through the reserved
                        // action, which a newer action on the line overrides.
                        WriteStartupLog(QStringLiteral("inverter-async"), requestedVtr, error);
                        status.Show({QStringLiteral("Nie odczytano ustawien falownika."),
                                     QStringLiteral("Could not load inverter settings.")});
                        return;
                    }
                    ApplyInverterParameters(requestedVtr, text);
                };
                // Applied in a later turn of the event loop, the apply being a frame's work of its
                // own, and after the window's first paint when the text comes while it shows. The
                // read stays pending until then, and a cancel in between drops it.
                RunAfterQueuedEvents(this, [this, apply] { Fill(apply); });
            });
    } catch (const std::exception &e) {
        // A read that throws on start is only logged. FInverterRead stays empty after the cancel
        // above, and no status message is shown.
        WriteStartupLog(QStringLiteral("inverter-async"), requestedVtr,
                        QStringLiteral("std::exception: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TOptionsTab::Get_MYSQL_BMS_Parameters(int account)
{
    if (!host_ || host_->AppClosing()) return;
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    // Here the guards run before the cancel, so an answer-time check of account, login and session
    // is what drops an earlier read.
    if (account != accounts.current || !accounts.IsAvailable(account)) return;
    CancelBmsRead();
    FX4OptionsLogin.clear();
    // The X4 login is forgotten and the expander controls are disabled until a BMS answer is
    // shown; in direct mode that is the controller's answer.
    CheckBoxBMSExpander->setEnabled(false);
    for (QLineEdit *e : EditExpAddr) e->setEnabled(false);
    if (accounts.mode == TConnectionMode::Direct) {
        host_->SendDirectCommand(account, QStringLiteral("bpar"));
        return;
    }
    if (!host_->IsLoginOK()) return;
    // Cleared only for the database path. In server mode Button6 refuses to save until
    // ApplyBmsRead sets it again.
    FBMSLoadedLogin.clear();
    const QString requestedLogin = accounts.CurrentLogin();
    const QString session = BuildSessionKey(accounts);
    // Its failure is told unless an action started after the read did.
    const TStatusAction status = host_->StatusLine().Reserve();
    try {
        FBMSRead = BeginBMSParametersRead(
            host_->Database(), this, requestedLogin,
            [this, account, requestedLogin, session, status](const QString &value, const QString &error) {
                const TRequestRef request = FBMSRead;
                // Unlike the inverter read, the BMS answer goes to Fill at once, not after the
                // queued events.
                Fill([this, request, account, requestedLogin, session, status, value, error] {
                    if (FBMSRead != request) return;
                    FBMSRead.reset();
                    const TAccountsSnapshot now = TAccounts::Instance().snapshot();
                    if (host_->AppClosing() || now.current != account || now.CurrentLogin() != requestedLogin
                        || BuildSessionKey(now) != session)
                        return;
                    if (!error.isEmpty()) {
                        WriteStartupLog(QStringLiteral("bms-async"), account, error);
                        status.Show({QStringLiteral("Nie odczytano ustawien BMS."),
                                     QStringLiteral("Could not load BMS settings.")});
                        return;
                    }
                    ApplyBmsParameters(value, requestedLogin);
                });
            });
    } catch (const std::exception &e) {
        WriteStartupLog(QStringLiteral("bms-async"), account,
                        QStringLiteral("std::exception: ") + QString::fromLocal8Bit(e.what()));
    }
}

// --- apply ---------------------------------------------------------------------------------

bool TOptionsTab::BeginInverterApply(int account)
{
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    if (account != accounts.current || !accounts.IsAvailable(account)) return false;
    // A login other than the one shown first files the old state, then restores the new login's
    // cached state or shows the default.
    if (FInvOptionsLogin != accounts.CurrentLogin()) ResetInverterAccountOptions();
    return true;
}

void TOptionsTab::ApplyInverterParameters(int account, const QString &text)
{
    if (!BeginInverterApply(account)) return;
    // The parser starts from the settings shown, so values the text leaves out keep the page's
    // values; the two flags it may change are passed by address.
    const TInverterReadResult read =
        ReadInverterParamText(text, CollectInverterSettings(), {&JsdDataValid, &FelicityDataValid});
    ApplyInverterRead(read, text);
}

void TOptionsTab::ApplyInverterRead(const TInverterReadResult &read, std::optional<QStringView> brandData)
{
    using O = TInverterReadOutcome;
    // A rejected text changes nothing, not even the read choice.
    if (read.outcome == O::Rejected) return;
    // Values read only in part are no read to come back to.
    readChoice_.reset();
    ShowInverterSettings(read.settings);
    if (read.listsFilled) ComboPriority->setEnabled(true);
    // Partial reads stop before the login, the look and the snapshot are set, so such values are
    // neither filed nor enough to enable a save.
    if (read.outcome == O::VoltageBlockUnread) {
        Brand.ClearAllReady();
        return;
    }
    if (read.outcome == O::VoltageBlockOnly) return;

    UpdateInverterModeLabels();
    const int account = TAccounts::Instance().snapshot().current;
    EmitAccountCopies(account);
    emit AccountCountsChanged(account, read.settings.PhaseCount(), read.settings.StringCount());
    if (read.genBoxDisabled) CheckBoxGenEnabled->setEnabled(false);
    UpdateInverterCurrentCombos();
    // Without brand data, for example from a caller other than ApplyInverterParameters, the brand
    // readers are skipped.
    if (brandData) RunBrandReader(*brandData);

    // Only a full read marks the options as this login's, which LookInput requires before a save
    // is allowed.
    FInvOptionsLogin = TAccounts::Instance().snapshot().CurrentLogin();
    showsDefault_ = false;
    // A sub-option of a window that is off stays as read: it goes out again as read.
    updateEnableCheckboxes();
    // The state becomes the read choice and is filed for the login in one step.
    RememberInverterOptions(KeepReadValues());
    Init_INV_Settings = true;
    Inverter_Connected = true;
}

void TOptionsTab::RunBrandReader(QStringView data)
{
    TBrandReadContext ctx;
    ctx.protocolIndex = CurrentProtocol();
    ctx.optionsLogin = TAccounts::Instance().snapshot().CurrentLogin();
    ctx.invAddrText = Edit_Inv_Addr->text();
    ctx.portIndex = ComboINV0_232_1_485->currentIndex();
    ctx.ifbatCurrentText = ComboMaxChargingCurrentIFBAT->currentText();
    ctx.tariff1CurrentText = ComboTariffCurrent[0]->currentText();
    ctx.tariff2CurrentText = ComboTariffCurrent[1]->currentText();
    // Protocols without a brand reader change nothing here. The SRNE reader takes no context.
    switch (ctx.protocolIndex) {
    case IP::SOLX:
    case IP::SLX1: ApplyBrandView(ReadNeoOptions(data, ctx, Brand)); break;
    case IP::HOYM: ApplyBrandView(ReadHoymOptions(data, ctx, Brand)); break;
    case IP::SRNE: ApplyBrandView(ReadSrneOptions(data, Brand)); break;
    case IP::FOXH: ApplyBrandView(ReadFoxOptions(data, ctx, Brand)); break;
    case IP::JSDS: ApplyBrandView(ReadJsdOptions(data, ctx, Brand)); break;
    case IP::FELI: ApplyBrandView(ReadFelicityOptions(data, ctx, Brand)); break;
    case IP::DEYE: ApplyBrandView(ReadDeyeHvOptions(data, ctx, Brand)); break;
    default: break;
    }
}

void TOptionsTab::ApplyBrandView(const TBrandView &v)
{
    const std::pair<const std::optional<TChoiceList> *, QComboBox *> lists[] = {
        {&v.mode, ComboMode},
        {&v.priority, ComboPriority},
        {&v.chargingCurrent, ComboMaxChargingCurrent},
        {&v.utilityCurrent, ComboMaxUtilityChargingCurrent},
        {&v.lowReturn, ComboLowReturn},
        {&v.fullReturn, ComboFullReturn},
        {&v.ifbatCurrent, ComboMaxChargingCurrentIFBAT},
        {&v.tariff1Current, ComboTariffCurrent[0]},
        {&v.tariff2Current, ComboTariffCurrent[1]},
    };
    // Only the lists the brand read gave are replaced; the others keep their items.
    for (const auto &[list, box] : lists) {
        if (*list) SetList(box, **list);
    }
    if (v.invVoltageItem) SetIndex(Combo_INV_Voltage, *v.invVoltageItem);
    // The voltage item is set first, so a rebuild of the current lists uses the brand's voltage.
    if (v.rebuildCurrentLists) UpdateInverterCurrentCombos();
    // The brand's value takes the list's place: the value the common fields put there before is
    // not the brand's and does not stay among its items.
    for (const auto &[pick, box] : {std::pair{&v.chargingCurrentPick, ComboMaxChargingCurrent},
                                    std::pair{&v.utilityCurrentPick, ComboMaxUtilityChargingCurrent}}) {
        // A pick rebuilds its list from the common items, without the IFBAT variant, selecting the
        // pick when the items hold it.
        if (!*pick) continue;
        SetList(box, TChoiceList::Picking(CurrentListItems(CurrentProtocol(), Combo_INV_Voltage->currentIndex(), false),
                                          **pick));
    }
    if (v.chargeVoltage) SetText(EditChargeVoltage, *v.chargeVoltage);
    if (v.floatVoltage) SetText(EditFloatVoltage, *v.floatVoltage);
    if (v.cutOff) SetText(EditCutOFF, *v.cutOff);
    // The memo takes its lines only when the brand gave some; otherwise it keeps its text.
    if (v.memo) MemoFox->setPlainText(v.memo->join(QLatin1Char('\n')));
}

void TOptionsTab::ApplyBmsParameters(const QString &text, const QString &login)
{
    try {
        // The parser starts from the BMS values shown. Any std::exception from parsing or showing
        // is logged and not passed on.
        ApplyBmsRead(ReadBmsParamText(text, login, CollectBmsSettings()), login);
    } catch (const std::exception &e) {
        WriteStartupLog(QStringLiteral("bms-apply"), TAccounts::Instance().snapshot().current,
                        QStringLiteral("std::exception: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TOptionsTab::ApplyBmsRead(const TBmsReadResult &read, const QString &login)
{
    // The link flag, the X4 login and the values are set even when the read is not applied.
    BMS_connected = true;
    FX4OptionsLogin = read.x4OptionsLogin;
    ShowBmsSettings(read.settings);
    // An unapplied read leaves the type, the caption and the loaded login as they were, so a
    // server-mode save stays refused.
    if (!read.applied) return;
    BMS_TYPE = read.settings.bmsType;
    Init_BMS_Settings = true;
    if (read.groupCaption) GroupBox5->setTitle(*read.groupCaption);
    // Label71 must exist: the pointer is used without a check.
    Control(QStringLiteral("Label71"))->setVisible(!read.hideCellLabel);
    updateEnableCheckboxes();
    // Set last, once everything is shown: from here on a server-mode BMS save of this login is
    // allowed.
    FBMSLoadedLogin = login.trimmed();
}

// --- per-account snapshot ------------------------------------------------------------------

TInverterOptionsState TOptionsTab::CaptureInverterOptions() const
{
    TInverterOptionsState state;
    // Captures every control InverterOptionsControls names, by its kind: a list's items and index,
    // an edit's text or a check's state.
    for (const TOptionsControlName &c : InverterOptionsControls()) {
        TOptionsControlState s;
        s.name = QLatin1String(c.name);
        s.kind = c.kind;
        switch (c.kind) {
        case TOptionsControlKind::List: {
            const TChoiceList l = ListOf(qobject_cast<QComboBox *>(Control(s.name)));
            s.items = l.Texts();
            for (const TCodeItem &item : l.items) {
                // Codes are stored only when at least one item has a code of 0 or more, and then
                // for every item. Lists with no codes store none, and a restore gives those items
                // -1.
                if (item.code >= 0) {
                    for (const TCodeItem &i : l.items) s.codes << i.code;
                    break;
                }
            }
            s.index = l.index;
            break;
        }
        case TOptionsControlKind::Edit: s.text = qobject_cast<QLineEdit *>(Control(s.name))->text(); break;
        case TOptionsControlKind::Check: s.checked = qobject_cast<QCheckBox *>(Control(s.name))->isChecked(); break;
        }
        state.controls << s;
    }
    state.brand = Brand;
    // With SRNE values ready, the codes of the chosen mode and priority are kept so the coded
    // lists can be rebuilt.
    if (Brand.FSrneReady) {
        state.srneModeCode = ListOf(ComboMode).SelectedItemCode();
        state.srnePriorityCode = ListOf(ComboPriority).SelectedItemCode();
    }
    return state;
}

bool TOptionsTab::RestoreInverterOptions(const QByteArray &document, const QString &login)
{
    const std::optional<TInverterOptionsState> state = DecodeInverterOptions(document);
    // A document that cannot be decoded changes nothing and returns false.
    if (!state) return false;
    const QString L = login.trimmed();
    // Controls are restored in the stored order. The protocol list among them emits
    // InverterProtocolShown itself.
    for (const TOptionsControlState &c : state->controls) ShowControlState(c);
    Brand = state->brand;
    // The brands' logins are set to the login restored for, which is empty for the default state.
    for (QString *brandLogin : {&Brand.FDeyeHvLogin, &Brand.FNeoLogin, &Brand.FFelicityLogin, &Brand.FJsdLogin,
                                &Brand.FFoxConfigLogin, &Brand.FHoymLogin})
        *brandLogin = L;
    // SRNE lists are rebuilt from the stored codes, but only while the protocol shown is SRNE.
    if (Brand.FSrneReady && CurrentProtocol() == IP::SRNE) {
        TChoiceList mode, priority;
        FillSrneCodeLists(mode, priority, state->srneModeCode, state->srnePriorityCode);
        SetList(ComboMode, mode);
        SetList(ComboPriority, priority);
    }
    FInvOptionsLogin = L;
    Init_INV_Settings = true;
    // The tab now counts as this login's state; SetDefaultState undoes both marks for the default.
    showsDefault_ = false;
    UpdateInverterModeLabels();
    updateEnableCheckboxes();
    return true;
}

void TOptionsTab::ShowControlState(const TOptionsControlState &c)
{
    switch (c.kind) {
    case TOptionsControlKind::List: {
        auto *box = qobject_cast<QComboBox *>(Control(c.name));
        // For the protocol only the index is restored: its items are fixed. Because SetIndex
        // blocks signals, InverterProtocolShown is emitted here.
        if (box == ComboINVProtocol) {
            SetIndex(box, c.index);
            valuesProtocol_ = box->currentIndex();
            emit InverterProtocolShown(box->currentIndex());
            break;
        }
        TChoiceList l;
        l.items.reserve(c.items.size());
        // Items beyond the stored codes get -1.
        for (int i = 0; i < c.items.size(); ++i) l.Add(c.items[i], i < c.codes.size() ? c.codes[i] : -1);
        l.SelectIndex(c.index);
        SetList(box, l);
        break;
    }
    case TOptionsControlKind::Edit: SetText(qobject_cast<QLineEdit *>(Control(c.name)), c.text); break;
    case TOptionsControlKind::Check: SetChecked(qobject_cast<QCheckBox *>(Control(c.name)), c.checked); break;
    }
}

const TInverterOptionsState &TOptionsTab::KeepReadValues()
{
    // The protocol, voltage and port are kept with the state. ShowReadValuesAtReadChoice brings
    // the values back only when all three match again.
    readChoice_ = TReadChoice{CurrentProtocol(), Combo_INV_Voltage->currentIndex(), ComboINV0_232_1_485->currentIndex(),
                              CaptureInverterOptions()};
    return readChoice_->state;
}

void TOptionsTab::ShowReadValuesAtReadChoice()
{
    // All three must match: protocol, voltage and port.
    if (!readChoice_ || readChoice_->protocol != CurrentProtocol() ||
        readChoice_->voltage != Combo_INV_Voltage->currentIndex() || readChoice_->port != ComboINV0_232_1_485->currentIndex())
        return;
    // Only the value controls are restored: checks and edits outside ChoiceValueControls keep what
    // the user set.
    const QStringList values = ChoiceValueControls();
    for (const TOptionsControlState &c : readChoice_->state.controls) {
        if (values.contains(c.name)) ShowControlState(c);
    }
    Brand = readChoice_->state.brand;
}

void TOptionsTab::Fill(std::function<void()> work)
{
    // Without a gate the work runs at once, on the caller's thread.
    if (fillGate_) fillGate_->Run(std::move(work));
    else work();
}

QString TOptionsTab::FilePath(const QString &login) const
{
    return InverterOptionsFilePath(documentsDir_, login);
}

void TOptionsTab::RememberInverterOptions()
{
    // Nothing is filed for the default state or without an account: nothing to capture either.
    if (FInvOptionsLogin.isEmpty() || showsDefault_) return;
    RememberInverterOptions(CaptureInverterOptions());
}

void TOptionsTab::RememberInverterOptions(const TInverterOptionsState &state)
{
    if (FInvOptionsLogin.isEmpty() || showsDefault_) return;
    const QString path = FilePath(FInvOptionsLogin);
    // The same state of the same login (the plan load applies the account's text again) is
    // encoded and filed already.
    const bool filed = FInvOptionsLogin == remembered_.login && path == remembered_.path && state == remembered_.state;
    if (!filed) remembered_ = {FInvOptionsLogin, path, state, EncodeInverterOptions(state)};
    const QByteArray document = remembered_.document;
    // Every account slot holding this login gets the document, including when it was filed
    // already.
    for (size_t n = 0; n < 3; ++n) {
        if (FInvAccountLogins[n] == FInvOptionsLogin) FInvAccountStates[n] = document;
    }
    // An empty path leaves the state only in the cache.
    if (filed || path.isEmpty()) return;
    // Errors of the folder or the file are ignored: the cache still holds the state.
    snapshotFiles_->start([path, document] { WriteInverterOptionsFile(path, document); });
}

void TOptionsTab::WaitForSnapshotWrites()
{
    // Blocks the calling thread until every queued snapshot write or read has run.
    snapshotFiles_->waitForDone();
}

void TOptionsTab::SetDefaultState()
{
    // If no default was captured or it does not decode, nothing is restored, but the marks below
    // are still set.
    RestoreInverterOptions(FInvDefaultState, QString());
    // The default state enables writing for no account and is never filed as one's own.
    FInvOptionsLogin.clear();
    // The default state is no read, so leaving and returning to a choice brings back no values.
    readChoice_.reset();
    Brand.ClearAllReady();
    showsDefault_ = true;
    updateEnableCheckboxes();
}

void TOptionsTab::ResetInverterAccountOptions()
{
    // The default is captured once, from the controls as they stand at the first reset, with no
    // brand state.
    if (FInvDefaultState.isEmpty()) {
        TInverterOptionsState initial = CaptureInverterOptions();
        initial.brand = TBrandState{};
        FInvDefaultState = EncodeInverterOptions(initial);
    }
    // Runs while FInvOptionsLogin is still the old login, so the state being left is filed under
    // it.
    RememberInverterOptions();
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    const QString login = accounts.CurrentLogin();
    const int n = accounts.current;
    // Accounts outside 1..3 have no slot: the page is left as it is.
    if (n < 1 || n > 3) return;
    // The cache counts only when the slot still holds this login. If slot 2 held "a" and account 2
    // now has login "b", the default shows and the slot is reset for "b".
    const QByteArray cached =
        !login.isEmpty() && FInvAccountLogins[size_t(n - 1)] == login ? FInvAccountStates[size_t(n - 1)] : QByteArray();
    FInvAccountLogins[size_t(n - 1)] = login;
    if (!cached.isEmpty() && RestoreInverterOptions(cached, login)) {
        // A restored cached state becomes the read choice, and the slot is encoded again from it.
        FInvAccountStates[size_t(n - 1)] = EncodeInverterOptions(KeepReadValues());
        return;
    }
    SetDefaultState();
    FInvAccountStates[size_t(n - 1)].clear();
    // Without a login, the default stays and no file is read.
    if (login.isEmpty()) return;
    // The file is read on the writes' own thread, after any write of this login still queued;
    // the default state shows meanwhile.
    const QString path = FilePath(login);
    QPointer<TOptionsTab> self(this);
    // The tab is reached through a QPointer, so a file read finishing after the tab is gone has no
    // tab to post to.
    snapshotFiles_->start([self, path, n, login] {
        std::optional<QByteArray> file = ReadInverterOptionsFile(path);
        if (!file) return;
        // The document is applied on the tab's thread through Fill, with the account slot and
        // login it was read for.
        PostToReceiver(self, [n, login, document = *file](TOptionsTab *tab) {
            tab->Fill([tab, n, login, document] { tab->RestoreFiledInverterOptions(n, login, document); });
        });
    });
}

void TOptionsTab::RestoreFiledInverterOptions(int account, const QString &login, const QByteArray &document)
{
    // Too late when the user moved on or a read already filled the tab.
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    // All must still hold: the default shown, the same current account, the same login, and the
    // slot still assigned to it.
    if (!showsDefault_ || accounts.current != account || accounts.CurrentLogin() != login ||
        FInvAccountLogins[size_t(account - 1)] != login)
        return;
    if (!RestoreInverterOptions(document, login)) return;
    // The filed state becomes the read choice, and the slot caches it encoded again.
    FInvAccountStates[size_t(account - 1)] = EncodeInverterOptions(KeepReadValues());
}

}  // namespace vantorel
