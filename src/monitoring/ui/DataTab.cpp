/*
 * Builds the data tab: a scrolling column holding the account cards' host, the power-flow diagram
 * with its signal and firmware row, the inverter group and the BMS group with sixteen cells. Live
 * readings live in the shared TLiveState. UpdateDataTabFromCurrentVTR takes the current account's
 * reading, which counts only when valid, has BuildDataTabView turn it into texts, colours and
 * visibilities, and ApplyDataTabView puts them on the controls and emits the results other windows
 * show. The BMS combo box keeps a choice per account in FSelectedBMS. The animation timer, once
 * attached, advances the flow offsets each tick, sets its own interval from the flow powers, and
 * runs only while the tab can be seen.
 */
#include "monitoring/ui/DataTab.h"


#include "monitoring/Accounts.h"
#include "widgets/ControlLookup.h"
#include "monitoring/ui/FlowPictures.h"
#include "monitoring/ui/FlowWidgets.h"
#include "widgets/LiveIndicators.h"
#include "widgets/Styles.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSlider>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Cell number labels in cell order.
constexpr std::array<const char *, DataTabCellCount> kCellNumberNames{
    "Label54", "Label131", "Label55", "Label135", "Label56", "Label152", "Label57", "Label153",
    "Label58", "Label154", "Label93", "Label155", "Label127", "Label156", "Label129", "Label157"};

QLabel *NewLabel(const char *name, const QString &text, QWidget *parent)
{
    // Takes the fixed object names as Latin-1 text and passes them on.
    return vantorel::NewLabel(QString::fromLatin1(name), text, parent);
}

void SetBar(QProgressBar *bar, int value)
{
    // Clamped to the bar's range: with 0..100, 130 shows as 100 and -5 as 0.
    bar->setValue(qBound(bar->minimum(), value, bar->maximum()));
}

const TBMSData &NoReading()
{
    // One default-built record for every case where no reading may be shown, so callers always get
    // a reference.
    static const TBMSData none;
    return none;
}

// A 20 ms step of the lines, as the timer's interval counts them.
constexpr int kFlowStepMs = FlowTickMs / FlowStepsPerTick;

// The steps each frame moves the lines: as many as the fastest moving line needs to move a
// whole drawing unit, at least the usual two. A slow line then moves one unit every frame at its
// speed, where ticks at the usual rate would mostly move it by nothing visible.
int StepsPerFrame(const TFlowPowers &p, bool gridCounted)
{
    // Every other line joins the speed race only while it flows; the grid also only when it is
    // counted.
    float fastest = GetFlowStep(p.out);  // the output line always moves
    if (IsPVFlowing(p.pv)) fastest = std::max(fastest, GetFlowStep(p.pv));
    if (gridCounted && IsGridFlowing(p.grid)) fastest = std::max(fastest, GetFlowStep(p.grid));
    if (IsBatFlowing(p.bat)) fastest = std::max(fastest, GetFlowStep(p.bat));
    // The number of steps a line needs to move a whole unit, at least FlowStepsPerTick: a fastest
    // step of 0.3 gives 1/0.3 = 3.33, so 4 steps; 0.8 gives 1.25, so 2. The small subtraction
    // keeps an exact 0.5 at 2 steps when float error would give 2.0001.
    return std::max(FlowStepsPerTick, int(std::ceil(1.0f / fastest - 1e-4f)));
}

}  // namespace

TDataTab::TDataTab(QWidget *tabPage, QWidget *window, TLiveState &state, std::function<bool()> shown)
    : QWidget(tabPage), window_(window), state_(state), shown_(std::move(shown))
{
    setObjectName(QStringLiteral("DataTabPage"));
    BuildPage();
    // The page fills its tab page through that page's layout.
    PageLayout(tabPage)->addWidget(this);

    connect(ComboBoxBMS, &QComboBox::currentIndexChanged, this, &TDataTab::BMSSelectionChanged);
    // Foreground and background changes start or stop the animation timer.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TDataTab::ApplicationStateChanged);
    // The MOSFET switches only show the BMS's states: no handler is connected to them.
}

void TDataTab::BuildPage()
{
    // No margins: the flow diagram's fixed drawing needs all but the scroll bar's width.
    // The window is 370 wide on this tab: everything stacks, and the page scrolls.
    QScrollArea *scroll = NewPageScroll(this, QStringLiteral("DataTabScroll"));
    // The scroll area holds a separate content widget; the groups are parented to this page but
    // laid out in the content's column.
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *row = new QVBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);

    // Gets no children here.
    AccountCardsHost = new QWidget(this);
    AccountCardsHost->setObjectName(QStringLiteral("AccountCardsHost"));
    row->addWidget(AccountCardsHost);

    // Inverter and energy manager.
    GroupBox2 = new QGroupBox(QStringLiteral("INVERTER"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *inv = new QGridLayout(GroupBox2);
    // addRow puts each caption in column 0 and its values in columns 1 onwards, then moves down a
    // row: the PV power row fills columns 1 to 3.
    int r = 0;
    auto addRow = [&](QLabel *caption, std::initializer_list<QLabel *> values) {
        inv->addWidget(caption, r, 0);
        int c = 1;
        for (QLabel *v : values) inv->addWidget(v, r, c++);
        ++r;
    };
    auto *g = GroupBox2;
    addRow(NewLabel("Label15", QStringLiteral("Moc PV"), g),
           {pvPower_[0] = NewLabel("labelPVchargingpower", "0 W", g),
            pvPower_[1] = NewLabel("labelPVchargingpower_S1", "0 W", g),
            pvPower_[2] = NewLabel("labelPVchargingpower_S2", "0 W", g)});
    addRow(NewLabel("Label13", QStringLiteral("Prąd Wejście PV"), g),
           {inputCurrent_[0] = NewLabel("labelinputcurrent", "0,0 A", g),
            inputCurrent_[1] = NewLabel("Labelinputcurrent_S2", "0,0 A", g)});
    addRow(NewLabel("Label14", QStringLiteral("Napięcie Wej PV"), g),
           {inputVoltage_[0] = NewLabel("labelinputvoltage", "0,0 V", g),
            inputVoltage_[1] = NewLabel("Labelinputvoltage_S2", "0,0 V", g)});
    addRow(NewLabel("Label6", QStringLiteral("Moc Wyjściowa AC"), g),
           {labeloutputpower = NewLabel("labeloutputpower", "0 W", g)});
    addRow(NewLabel("LabelOutPhases", QStringLiteral("L1 L2 L3"), g),
           {outputPowerL_[0] = NewLabel("labeloutputpowerL1", "0 W", g),
            outputPowerL_[1] = NewLabel("labeloutputpowerL2", "0 W", g),
            outputPowerL_[2] = NewLabel("labeloutputpowerL3", "0 W", g)});
    addRow(NewLabel("Label12", QStringLiteral("Obciązenie Wyj"), g), {labeloutputload = NewLabel("labeloutputload", "-- %", g)});
    addRow(NewLabel("Label3", QStringLiteral("Napięcie Wyj"), g), {labeloutputvoltage = NewLabel("labeloutputvoltage", "0,0 V", g)});
    // The battery's voltage and current take two columns, so the columns stay as narrow as
    // their powers.
    inv->addWidget(NewLabel("Label16", QStringLiteral("Bat:"), g), r, 0);
    // The voltage-and-current text spans columns 1 and 2, so the battery's power lands in column
    // 3.
    inv->addWidget(labelbatteryvoltage = NewLabel("labelbatteryvoltage", "0,0V  0,0A", g), r, 1, 1, 2);
    inv->addWidget(Label_InvToBMSPower = NewLabel("Label_InvToBMSPower", "0W", g), r, 3);
    ++r;
    addRow(NewLabel("LabelHeatSinkCaption", QStringLiteral("T INV"), g), {HeatSink = NewLabel("HeatSink", "--", g)});
    addRow(NewLabel("LabelGenCaption", QStringLiteral("GEN"), g), {Label_GEN_Power_E1 = NewLabel("Label_GEN_Power_E1", "0 W", g)});
    addRow(NewLabel("LabelNRGCaption", QStringLiteral("NRG"), g),
           {LabelSS = NewLabel("LabelSS", "SS: 0", g), LabelSSV = NewLabel("LabelSSV", "SSV: 0", g)});
    // The four temperatures in two rows across the group: in the columns above, the first one
    // would widen the captions' column and the others the values' columns.
    auto *temperatures = new QGridLayout;
    for (int t = 0; t < 4; ++t) {
        nrgTemperature_[std::size_t(t)] = NewLabel(QStringLiteral("LabelNRGT%1").arg(t + 1), QStringLiteral("T%1: --").arg(t + 1), g);
        // Two per row: T1 at (0,0), T2 at (0,1), T3 at (1,0), T4 at (1,1).
        temperatures->addWidget(nrgTemperature_[std::size_t(t)], t / 2, t % 2);
    }
    // The small grid spans all four columns of the group's last row.
    inv->addLayout(temperatures, r, 0, 1, 4);
    row->addWidget(GroupBox2);

    // Power-flow diagram, signal and firmware.
    auto *middle = new QVBoxLayout;
    middle->addWidget(BuildFlowDiagram(), 0, Qt::AlignHCenter);
    auto *signalRow = new QHBoxLayout;
    ImageSignal1 = new TSignalIcon(QStringLiteral("ImageSignal1"), this);
    LabelRSSI1 = NewLabel("LabelRSSI1", "--%", this);
    LabelFirmNumber = NewLabel("LabelFirmNumber", "", this);
    signalRow->addWidget(ImageSignal1);
    signalRow->addWidget(LabelRSSI1);
    signalRow->addSpacing(24);
    signalRow->addWidget(LabelFirmNumber);
    signalRow->addStretch(1);
    middle->addLayout(signalRow);
    // The diagram comes first, right under the cards.
    row->insertLayout(1, middle);

    // BMS.
    GroupBox3 = new QGroupBox(QStringLiteral("BMS 1 (-- %)"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto *bms = new QVBoxLayout(GroupBox3);
    ComboBoxBMS = new QComboBox(GroupBox3);
    ComboBoxBMS->setObjectName(QStringLiteral("ComboBoxBMS"));
    ComboBoxBMS->addItems({QStringLiteral("BMS 1 - lokalny"), QStringLiteral("BMS 2 - port 1"),
                           QStringLiteral("BMS 3 - port 2"), QStringLiteral("BMS 4 - port 3"),
                           QStringLiteral("BMS 5 - port 4")});
    bms->addWidget(ComboBoxBMS);
    auto *cells = new QGridLayout;
    cells->setVerticalSpacing(1);
    for (int i = 0; i < DataTabCellCount; ++i) {
        const std::size_t k = std::size_t(i);
        // Two cells a row, four columns a cell: cell 6 (i = 5) sits in row 2, columns 4 to 7.
        const int cellRow = i / 2, col = (i % 2) * 4;
        cellNumber_[k] = NewLabel(kCellNumberNames[k], QString::number(i + 1), GroupBox3);
        cellValue_[k] = NewLabel(QStringLiteral("LabelBat%1").arg(i + 1), QString(), GroupBox3);
        cellBar_[k] = new QProgressBar(GroupBox3);
        cellBar_[k]->setObjectName(QStringLiteral("ProgressBar%1").arg(i + 1));
        // Battery type 0's range until SetCellBarRange is called.
        cellBar_[k]->setRange(CellBarRange(0).min, CellBarRange(0).max);
        cellBar_[k]->setTextVisible(false);
        cellBar_[k]->setFixedHeight(8);
        // A bar takes the room its row leaves; by its own measure it would ask for a hundred
        // pixels, two of which do not fit the narrow window beside the cells' numbers.
        cellBar_[k]->setMinimumWidth(24);
        // The balance marker shows only while its cell balances.
        cellBalance_[k] = new TCircle(QStringLiteral("Circle%1").arg(i + 1), 0xFFFFA500, GroupBox3);
        cells->addWidget(cellNumber_[k], cellRow, col);
        cells->addWidget(cellValue_[k], cellRow, col + 1);
        cells->addWidget(cellBar_[k], cellRow, col + 2);
        cells->addWidget(cellBalance_[k], cellRow, col + 3);
        for (QWidget *w : {static_cast<QWidget *>(cellNumber_[k]), static_cast<QWidget *>(cellValue_[k]),
                           static_cast<QWidget *>(cellBar_[k]), static_cast<QWidget *>(cellBalance_[k])})
            w->hide();
    }
    bms->addLayout(cells);
    auto *values = new QGridLayout;
    int v = 0;
    auto addValue = [&](QLabel *caption, QLabel *value) {
        // Two values a row, caption then value: the fourth value (v = 3) goes to row 1, columns 2
        // and 3.
        values->addWidget(caption, v / 2, (v % 2) * 2);
        values->addWidget(value, v / 2, (v % 2) * 2 + 1);
        ++v;
    };
    auto *b = GroupBox3;
    addValue(NewLabel("Label30", QStringLiteral("Zakres"), b), LabelCellRange = NewLabel("LabelCellRange", "--", b));
    addValue(NewLabel("Label32", QStringLiteral("Róznica Nap"), b), LabelVoltageDiff = NewLabel("LabelVoltageDiff", "--", b));
    addValue(NewLabel("LabelPackCaption", QStringLiteral("U"), b), LabelMainVoltage = NewLabel("LabelMainVoltage", "--", b));
    addValue(NewLabel("LabelCurrentCaption", QStringLiteral("I"), b), LabelCurrent = NewLabel("LabelCurrent", "--", b));
    addValue(NewLabel("Label28", QStringLiteral("Moc"), b), LabelPowerBMS = NewLabel("LabelPowerBMS", "--", b));
    addValue(NewLabel("Label26", QStringLiteral("Pozostało"), b),
             LabelRemainingCapacity = NewLabel("LabelRemainingCapacity", "--", b));
    addValue(NewLabel("Label201", QStringLiteral("Cykle"), b), Label_cycles = NewLabel("Label_cycles", "--", b));
    addValue(NewLabel("LabelBMSTempCaption", QStringLiteral("T BMS"), b),
             LabelBMSMaxTemper = NewLabel("LabelBMSMaxTemper", "--", b));
    addValue(NewLabel("LabelBalancingCaption", QStringLiteral("BAL"), b), LabelBalancing = NewLabel("LabelBalancing", "--", b));
    bms->addLayout(values);
    ProgressBarProc = new QProgressBar(GroupBox3);
    ProgressBarProc->setObjectName(QStringLiteral("ProgressBarProc"));
    ProgressBarProc->setRange(0, 100);
    ProgressBarProc->setValue(0);
    bms->addWidget(ProgressBarProc);
    auto *switches = new QHBoxLayout;
    switches->addWidget(NewLabel("Label34", QStringLiteral("Ładowanie"), b));
    // Shown only: ApplyDataTabView sets their state and whether they are enabled.
    SwitchMOSCharge = new QCheckBox(b);
    SwitchMOSCharge->setObjectName(QStringLiteral("SwitchMOSCharge"));
    switches->addWidget(SwitchMOSCharge);
    switches->addWidget(NewLabel("Label35", QStringLiteral("Rozładow"), b));
    SwitchMOSDischarge = new QCheckBox(b);
    SwitchMOSDischarge->setObjectName(QStringLiteral("SwitchMOSDischarge"));
    switches->addWidget(SwitchMOSDischarge);
    switches->addStretch(1);
    bms->addLayout(switches);
    row->addWidget(GroupBox3);
    // The stretch keeps the groups at the top when the page is taller than its content.
    row->addStretch(1);
}

QWidget *TDataTab::BuildFlowDiagram()
{
    // Opaque: what lies under the flow lines is this backdrop and its pictures, not the page.
    RectangleDown = new TFlowBackdrop(QStringLiteral("RectangleDown"), this);
    // Fixed, because the pictures, labels and flow boxes below are placed at fixed points inside
    // it.
    RectangleDown->setFixedSize(340, 200);
    auto picture = [this](const char *name, const QString &image, const QRect &where) {
        return new TFlowPicture(QString::fromLatin1(name), image, where, RectangleDown);
    };
    // The pictures sit around the inverter, which fills the space between the lines' ends; the
    // lines, shown by one area made after the pictures, are drawn in front of them. The grid shows
    // the default style's picture until the login window sets the stored style's.
    picture("ImagePV", QString::fromLatin1(FlowPictureSolarPanel), {10, 42, 72, 60});
    picture("ImageInverter", QString::fromLatin1(FlowPictureInverter), {147, 89, 41, 25});
    picture("ImageHouse", QString::fromLatin1(FlowPictureHouse), {266, 64, 64, 62});
    picture("ImageBattery", QString::fromLatin1(FlowPictureBattery), {148, 148, 44, 48});
    // Kept as ImageGrid so its opacity can follow the grid's state.
    ImageGrid = picture("ImageGrid", GridPicture(GridImageIndex(QStringLiteral("Dark"))), {146, 4, 48, 50});
    for (int i = 0; i < 3; ++i) {
        static constexpr std::array<const char *, 3> names{"labelgridVoltage", "labelgridVoltageL2", "labelgridVoltageL3"};
        // Dimmed while the grid has no voltage.
        gridVoltage_[std::size_t(i)] = new TDimmableLabel(QStringLiteral("--"), RectangleDown);
        gridVoltage_[std::size_t(i)]->setObjectName(QLatin1String(names[std::size_t(i)]));
        // Stacked 15 px apart at y 4, 19 and 34, right of the grid picture.
        gridVoltage_[std::size_t(i)]->setGeometry(200, 4 + 15 * i, 80, 15);
    }
    // The grid's caption, left of its picture.
    QLabel *gridCaption = NewLabel("Label1", QStringLiteral("Sieć"), RectangleDown);
    gridCaption->setGeometry(84, 4, 58, 15);
    gridCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SkFlowPV = new TFlowBox(QStringLiteral("SkFlowPV"), FlowPVStyle, {87, 63, 74, 65}, RectangleDown);
    SkFlowOut = new TFlowBox(QStringLiteral("SkFlowOut"), FlowOutStyle, {188, 66, 79, 50}, RectangleDown);
    SkFlowGrid = new TFlowBox(QStringLiteral("SkFlowGrid"), FlowGridStyle, {159, 57, 21, 32}, RectangleDown);
    SkFlowBat = new TFlowBox(QStringLiteral("SkFlowBat"), FlowBatStyle, {159, 114, 21, 32}, RectangleDown);
    // The boxes are given in the order PV, output, grid, battery, the same order as the regions
    // ShowFlowLines returns.
    FlowArea = new TFlowArea(QStringLiteral("FlowArea"), {SkFlowPV, SkFlowOut, SkFlowGrid, SkFlowBat}, RectangleDown);
    return RectangleDown;
}

const TBMSData &TDataTab::CurrentReading(int account) const
{
    // Any account outside 1..3, current account 0 included, shows nothing.
    if (account < 1 || account > 3) return NoReading();
    // An invalid record may still hold numbers; nothing of it is shown, the flow lines included.
    const TBMSData &r = state_.LiveData[std::size_t(account - 1)];
    return r.IsValid ? r : NoReading();
}

int TDataTab::PhaseCount(int account) const
{
    // Outside 1..3 one phase is assumed.
    return account >= 1 && account <= 3 ? state_.Counts.phaseCount[std::size_t(account - 1)] : 1;
}

bool TDataTab::DataTabShown() const
{
    // Without a callback the tab counts as hidden, so the animation never runs.
    return shown_ && shown_();
}

TExpanderSource TDataTab::ExpanderSource(int account) const
{
    TExpanderSource source;
    if (account < 1 || account > 3) return source;
    const std::size_t k = std::size_t(account - 1);
    // Server mode comes from the accounts' current snapshot; the expander records, ages and flags
    // come from the shared state for this account.
    source.serverMode = TAccounts::Instance().snapshot().mode == TConnectionMode::Server;
    source.records = state_.FExpRecords[k];
    source.age = state_.FExpAge[k];
    source.present = state_.FExpPresent[k];
    source.received = state_.FExpReceived[k];
    return source;
}

bool TDataTab::ApplyExpanderBMS(TBMSData &rec, QString &statusText) const
{
    const int n = TAccounts::Instance().snapshot().current;
    // Choice 0 when no account 1..3 is current.
    const int selected = n >= 1 && n <= 3 ? FSelectedBMS[std::size_t(n - 1)] : 0;
    return vantorel::ApplyExpanderBMS(rec, selected, ExpanderSource(n), QDateTime::currentDateTime(), statusText);
}

void TDataTab::UpdateDataTabFromCurrentVTR()
{
    UpdateRDNLiveIndicators();
    const int n = TAccounts::Instance().snapshot().current;
    if (n < 1 || n > 3) return;
    const std::size_t k = std::size_t(n - 1);
    // The flag makes BMSSelectionChanged return at once, so setting the combo box to the stored
    // choice does not store it again or recurse into this method.
    FBMSUpdating = true;
    ComboBoxBMS->setCurrentIndex(FSelectedBMS[k]);
    FBMSUpdating = false;

    const TBMSData &reading = CurrentReading(n);
    const TDataTabView view = BuildDataTabView(reading, FSelectedBMS[k], ExpanderSource(n),
                                               QDateTime::currentDateTime(), PhaseCount(n));
    ApplyDataTabView(view, n);
    // Only account 1's valid reading updates the firmware and Wi-Fi module values kept in the
    // shared state.
    if (view.valid && n == 1) {
        state_.Firmware_Data1_ver = reading.FirmwareVerNum;
        state_.WiFiFirmwareVersion = reading.WiFiFirmwareVerText;
        state_.WiFiFlashMB = reading.WiFiFlashMB;
    }
    // The lines get the new reading at once, at their current offsets, without waiting for the
    // next animation tick.
    FlowArea->ShowLines(ShowFlowLines(reading, n, FlowPowersNow(reading)), false);
}

void TDataTab::ApplyDataTabView(const TDataTabView &view, int account)
{
    for (std::size_t k = 0; k < std::size_t(DataTabCellCount); ++k) {
        const TCellView &c = view.bms.cells[k];
        cellNumber_[k]->setVisible(c.visible);
        cellValue_[k]->setVisible(c.visible);
        cellBar_[k]->setVisible(c.visible);
        cellValue_[k]->setText(c.text);
        SetBar(cellBar_[k], c.bar);
        SetFontColour(cellValue_[k], c.colour);
        // A hidden cell never shows its balance marker, even while balancing.
        cellBalance_[k]->setVisible(c.visible && c.balancing);
    }
    const TBMSGroupView &b = view.bms;
    LabelBalancing->setText(b.balancing);
    LabelCellRange->setText(b.cellRange);
    LabelVoltageDiff->setText(b.voltageDiff);
    LabelMainVoltage->setText(b.mainVoltage);
    LabelCurrent->setText(b.current);
    LabelPowerBMS->setText(b.power);
    LabelRemainingCapacity->setText(b.remainingCapacity);
    Label_cycles->setText(b.cycles);
    LabelBMSMaxTemper->setText(b.maxTemperature);
    SetBar(ProgressBarProc, b.soc);
    // Set while the switches change, as for the combo box.
    FBMSUpdating = true;
    SwitchMOSCharge->setChecked(b.mosCharge);
    SwitchMOSDischarge->setChecked(b.mosDischarge);
    SwitchMOSCharge->setEnabled(b.mosEnabled);
    SwitchMOSDischarge->setEnabled(b.mosEnabled);
    FBMSUpdating = false;
    // The group's caption shows the selected BMS, as BuildDataTabView composes it.
    GroupBox3->setTitle(b.caption);

    const TInverterView &v = view.inverter;
    LabelSS->setText(v.ss);
    LabelSSV->setText(v.ssv);
    for (std::size_t i = 0; i < 3; ++i) {
        gridVoltage_[i]->setText(v.gridVoltage[i]);
        SetFontColour(gridVoltage_[i], v.gridColour[i]);
        SetOpacity(gridVoltage_[i], v.gridLabelOpacity);
        outputPowerL_[i]->setText(v.outputPowerL[i]);
        pvPower_[i]->setText(v.pvPower[i]);
    }
    SetOpacity(ImageGrid, v.gridImageOpacity);
    labeloutputvoltage->setText(v.outputVoltage);
    labeloutputload->setText(v.outputLoad);
    labeloutputpower->setText(v.outputPower);
    if (view.valid) {
        // Only a valid view writes the card, so an invalid reading leaves the card's last power in
        // place.
        if (QLabel *card = CardPowerLabel(account)) card->setText(v.outputPower);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        inputCurrent_[i]->setText(v.inputCurrent[i]);
        inputVoltage_[i]->setText(v.inputVoltage[i]);
    }
    labelbatteryvoltage->setText(v.batteryVoltage);
    Label_InvToBMSPower->setText(v.invToBMSPower);
    HeatSink->setText(v.heatSink);
    Label_GEN_Power_E1->setText(v.genPower);
    for (std::size_t i = 0; i < 4; ++i) nrgTemperature_[i]->setText(v.nrgTemperature[i]);
    LabelFirmNumber->setText(v.firmware);

    ImageSignal1->SetIcon(view.signal.icon);
    LabelRSSI1->setText(view.signal.text);
    // Listeners get the inverter view with its validity and decide for themselves whether to use
    // it.
    emit InverterViewShown(v, view.valid);
}

QLabel *TDataTab::CardPowerLabel(int account)
{
    if (account < 1 || account > 3) return nullptr;
    // Looked up once by name in the whole window and kept, nulls included: a card label missing at
    // the first call stays null for good.
    if (!cardPowerLooked_) {
        for (int n = 1; n <= 3; ++n)
            cardPower_[std::size_t(n - 1)] = FindControl<QLabel>(window_, QStringLiteral("LabelVTR%1Pow").arg(n));
        cardPowerLooked_ = true;
    }
    return cardPower_[std::size_t(account - 1)];
}

void TDataTab::SetCellBarRange(int batteryType)
{
    const TCellBarRange range = CellBarRange(batteryType);
    // Applied to all sixteen bars; SetBar then clamps later values to the new range.
    for (QProgressBar *bar : cellBar_) bar->setRange(range.min, range.max);
}

void TDataTab::ShowStringsAndPhases(int strings, int phases)
{
    // One string hides the second and third PV powers and the second current and voltage.
    for (QLabel *label : {pvPower_[1], pvPower_[2], inputCurrent_[1], inputVoltage_[1]}) label->setVisible(strings > 1);
    // Only phases == 1 hides the extra voltages and per-phase powers; 0 or 3 show them.
    for (QLabel *label : {gridVoltage_[1], gridVoltage_[2], outputPowerL_[0], outputPowerL_[1], outputPowerL_[2]})
        label->setVisible(phases != 1);
}

void TDataTab::PreparePictures()
{
    // Every flow picture inside the backdrop, the grid included, prepares itself.
    for (TFlowPicture *picture : RectangleDown->findChildren<TFlowPicture *>()) picture->Prepare();
}

void TDataTab::ShowGeneratorPower(bool shown)
{
    Label_GEN_Power_E1->setVisible(shown);
}

void TDataTab::UpdateNRGAndRelaysFromVTR1()
{
    const int n = TAccounts::Instance().snapshot().current;
    if (n < 1 || n > 3) return;
    const TBMSData &r = CurrentReading(n);
    // Relays are reported only from a valid reading of the current account.
    if (!r.IsValid) return;
    emit RelaysShown(r);
}

void TDataTab::ApplyFirmwareCompatibilityFromVTR1()
{
    // Emitted from the stored account 1 value, whichever account is current.
    emit FirmwareShown(state_.Firmware_Data1_ver);
}

void TDataTab::UpdateRDNLiveIndicators()
{
    const int n = TAccounts::Instance().snapshot().current;
    // Emitted for the current account even when it is outside 1..3, with the empty record.
    emit GaugeReadingShown(CurrentReading(n));
}

void TDataTab::RadioButtonRDNTempChange()
{
    UpdateRDNLiveIndicators();
}

void TDataTab::BMSSelectionChanged(int index)
{
    // Ignored while the code itself sets the combo box.
    if (FBMSUpdating) return;
    const int n = TAccounts::Instance().snapshot().current;
    // The choice is kept per account: switching accounts brings each account's own choice back.
    if (n < 1 || n > 3 || index < 0 || index >= ExpanderChoiceCount) return;
    FSelectedBMS[std::size_t(n - 1)] = index;
    UpdateDataTabFromCurrentVTR();
}

void TDataTab::BMSTimerTick()
{
    const int n = TAccounts::Instance().snapshot().current;
    // Only an expander BMS (choice above 0) is refreshed on this timer, since its status depends
    // on the time and its records' age.
    if (n < 1 || n > 3 || FSelectedBMS[std::size_t(n - 1)] == 0) return;
    UpdateDataTabFromCurrentVTR();
}

void TDataTab::SetRelOptionsEnabled(int relFrom, int relTo, bool enabled)
{
    // Both ends inclusive; options 1 to 15 each, plus the relay's invert box, and every control
    // found under a name changes.
    for (int relay = relFrom; relay <= relTo; ++relay) {
        for (int option = 1; option <= 15; ++option) {
            for (QWidget *w : FindControls(window_, QStringLiteral("CheckBoxRel%1Op%2").arg(relay).arg(option)))
                w->setEnabled(enabled);
        }
        for (QWidget *w : FindControls(window_, QStringLiteral("CheckBoxInvertRelay%1").arg(relay)))
            w->setEnabled(enabled);
    }
}

void TDataTab::LiveReadingApplied(int account)
{
    // Account 1's firmware decides what may be saved; the label shows the current account's.
    if (account == 1) ApplyFirmwareCompatibilityFromVTR1();
    const int current = TAccounts::Instance().snapshot().current;
    // Readings for other accounts only touch the cards.
    if (account != current) {
        // The cards were refreshed with every account's PV power: the current account's card
        // keeps the output power this tab shows.
        if (CurrentReading(current).IsValid) {
            if (QLabel *card = CardPowerLabel(current)) card->setText(labeloutputpower->text());
        }
        return;
    }
    // The tab and the relays follow only the current account's reading.
    UpdateDataTabFromCurrentVTR();
    UpdateNRGAndRelaysFromVTR1();
}

TFlowPowers TDataTab::FlowPowersNow(const TBMSData &reading)
{
    // The time only decides whether a meter value is still fresh: the universal clock does, and
    // unlike local time it asks nothing of the time zone files on every frame.
    return GetFlowPowers(reading, QDateTime::currentDateTimeUtc());
}

std::array<QRegion, 4> TDataTab::ShowFlowLines(const TBMSData &reading, int account, const TFlowPowers &p)
{
    const bool gridCounted = IsGridCounted(reading, PhaseCount(account));
    // While the grid is not counted its offset is held at 0, so the line starts afresh when it
    // comes back.
    if (!gridCounted) FlowOffsets.grid = 0;
    // Regions in the order PV, output, grid, battery, the same order the boxes were given to
    // FlowArea.
    return {SkFlowPV->SetLine(PVLineState(p, FlowOffsets.pv)), SkFlowOut->SetLine(OutLineState(p, FlowOffsets.out)),
            SkFlowGrid->SetLine(GridLineState(p, gridCounted, FlowOffsets.grid)),
            SkFlowBat->SetLine(BatLineState(p, FlowOffsets.bat))};
}

void TDataTab::TimerAnimTimer()
{
    // The busy flag stops a tick from starting while another is still running; the scope guard
    // clears it on every return below, early ones included.
    if (!DataTabShown() || state_.FAnimBusy) return;
    state_.FAnimBusy = true;
    const auto done = qScopeGuard([this] { state_.FAnimBusy = false; });
    if (QCoreApplication::closingDown() || state_.AppClosing || !state_.FAppActive || !SkFlowPV || !SkFlowOut
        || !SkFlowGrid || !SkFlowBat || !window_->isVisible())
        return;
    const int n = TAccounts::Instance().snapshot().current;
    const TBMSData &reading = CurrentReading(n);
    const TFlowPowers powers = FlowPowersNow(reading);
    // As many steps as the time since the last tick holds.
    const int steps = animTimer_ ? std::max(1, animTimer_->interval() / kFlowStepMs) : FlowStepsPerTick;
    for (int step = 0; step < steps; ++step) AdvanceFlowOffsets(FlowOffsets, powers);
    // Painted at once, inside the tick: a posted update would wake the event loop a second time
    // for every frame.
    FlowArea->ShowLines(ShowFlowLines(reading, n, powers), true);
    // The interval is set for the next tick from the powers just drawn.
    PaceAnimationTimer(reading, n, powers);
}

void TDataTab::PaceAnimationTimer(const TBMSData &reading, int account, const TFlowPowers &powers)
{
    if (!animTimer_) return;
    // For example, 4 steps a frame at 20 ms make an 80 ms interval.
    const int interval = StepsPerFrame(powers, IsGridCounted(reading, PhaseCount(account))) * kFlowStepMs;
    // Only on change: setting the interval of a running QTimer restarts it, which would push every
    // tick back.
    if (animTimer_->interval() != interval) animTimer_->setInterval(interval);
}

void TDataTab::AttachAnimationTimer(QTimer *timer)
{
    animTimer_ = timer;
    // The timer starts or stops at once to match whether the tab is seen.
    connect(timer, &QTimer::timeout, this, &TDataTab::TimerAnimTimer);
    UpdateAnimationTimer();
}

void TDataTab::UpdateAnimationTimer()
{
    if (!animTimer_) return;
    // Ticks that nobody sees would move nothing the user can tell: the lines go on from where
    // they stood when the tab is shown again.
    const bool seen = DataTabShown() && window_->isVisible() && !window_->isMinimized() && state_.FAppActive
                      && !state_.AppClosing;
    if (!seen) {
        animTimer_->stop();
    } else if (!animTimer_->isActive()) {
        const int n = TAccounts::Instance().snapshot().current;
        const TBMSData &reading = CurrentReading(n);
        // Paced before starting, so the first tick already comes at the interval the current
        // powers need.
        PaceAnimationTimer(reading, n, FlowPowersNow(reading));
        // Started only when not already active, so repeated calls do not restart a running timer.
        animTimer_->start();
    }
}

void TDataTab::ApplicationStateChanged(Qt::ApplicationState state)
{
    // Some systems send no foreground event after a focus loss; becoming active is enough.
    state_.FAppActive = state == Qt::ApplicationActive;
    UpdateAnimationTimer();
}

}  // namespace vantorel
