/*
 * Builds the settings page for energy routing and keeps it in step with the server. BuildPage lays
 * out a scrollable page that mixes its own controls with widgets borrowed from the live-indicator
 * object. ConnectHandlers then wires them up. Get_MYSQL_NRG_DATA starts an asynchronous read,
 * NrgReadCompleted checks that the account has not changed, and ApplyNrgSettings resets the page
 * and shows the parsed values. Button3Click gathers the controls with CollectNrgSettings, builds
 * and sends the write text, and EndSave restores polling and reads the result back. Shared state
 * (FProgrammaticNRGDepth, FNRGLoadedLogin, FNRGSaving, marketRequest_) quiets handlers, gates
 * saving and drops stale answers.
 */
#include "settings/ui/NRGTab.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "common/NumFmt.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "monitoring/NRGAsyncRead.h"
#include "monitoring/StartupLog.h"
#include "settings/NrgTabRules.h"
#include "settings/SettingsWriter.h"
#include "settings/ui/NRGLiveIndicators.h"
#include "widgets/Language.h"
#include "widgets/LiveIndicators.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <utility>

namespace vantorel {

namespace {

// Rows of the relay grid: the caption label (its two languages come from the caption table or
// the language switch) and its design text.
struct TOptionRow {
    const char *label;
    const char *caption;
};
// One entry per option row, in row order: entry j-1 gives option j its label object name and its
// first caption. Rows 16 and 17 are therefore the two time-window rows.
constexpr std::array<TOptionRow, TNRGTab::OptionRows> kOptionRows{{
    {"LabelOption1", "Nadprodukcja>"},
    {"LabelOption2", "Nadprodukcja>"},
    {"LabelOption3", "Jesli Volt Aku> "},
    {"LabelOption4", "Moc PV >"},
    {"LabelOption5", "Temperatura 1"},
    {"LabelOption6", "Temperatura 2"},
    {"LabelOption7", "Temperatura 3"},
    {"LabelOption8", "Temper. BMS >"},
    {"LabelOption9", "Czujn 010"},
    {"LabelOption10", "Cena MWH < "},
    {"LabelOption11", "Napiecie Siec> "},
    {"LabelOption12", "Czujnik S.>"},
    {"LabelOption13", "Jesli SOC % >"},
    {"LabelOption14", "Jesli SOC % <"},
    {"LabelOption15", "Jesli Volt Aku>"},
    {"LabelNrgTime1", "W godz:"},
    {"LabelNrgTime2", "W godz:"},
}};

// Option 9 (the 0..10 V sensor) switches only the 0..10 V output.
constexpr int SensorOption = 9;
// The two time-window rows are stored differently from options 1..15. Each of them is one bit per
// relay in windowRelays1 or windowRelays2, not a bit in relayOptions.
constexpr int TimeWindowOption1 = 16;
constexpr int TimeWindowOption2 = 17;

// Status texts used by readStatus_ and saveStatus_ during reads and saves. Each one holds both
// language variants.
const TBiText LoadingText{QStringLiteral("Wczytywanie ustawien NRG..."), QStringLiteral("Loading NRG settings...")};
const TBiText LoadedText{QStringLiteral("Ustawienia NRG wczytane."), QStringLiteral("NRG settings loaded.")};
const TBiText RefreshFailedText{QStringLiteral("Nie odswiezono NRG. Wejdz ponownie na zakladke, aby sprobowac ponownie."),
                                QStringLiteral("NRG refresh failed. Reopen the tab to try again.")};
const TBiText StartFailedText{QStringLiteral("Nie rozpoczeto odczytu NRG. Sprobuj ponownie."),
                              QStringLiteral("Could not start NRG loading. Try again.")};
const TBiText MeterAddressText{QStringLiteral("Uzupelnij adres licznika (0..254) przed zapisem NRG."),
                               QStringLiteral("Enter the meter address (0..254) before saving NRG.")};

}  // namespace

// Order matters here. ResetNrgTab needs the widgets BuildPage creates, and its combo change needs
// the handlers already connected, so the 0..10 V enabling matches the defaults. Both live and host
// must be non-null, because live is used in the initialiser list and host in ResetNrgTab.
TNRGTab::TNRGTab(INrgHost *host, TNRGLiveIndicators *live, QWidget *parent)
    : QWidget(parent), Live(live), Button3(live->Button3), LateAnswer(new TLateAnswerWatch(this)), host_(host)
{
    setObjectName(QStringLiteral("NRGTab"));
    BuildPage();
    ConnectHandlers();
    ResetNrgTab();
}

TNRGTab::~TNRGTab()
{
    // A read still running is cancelled, because its completion lambda captures this tab as a raw
    // pointer.
    CancelNrgRead();
}

QCheckBox *TNRGTab::RelayOption(int relay, int option) const
{
    // Relays and options are 1-based, so RelayOption(1, 1) is relayOptions_[0][0]. Anything out of
    // range gives nullptr. Every caller in this file passes in-range values and uses the result
    // without a check.
    if (relay < 1 || relay > RelayColumns || option < 1 || option > OptionRows) return nullptr;
    return relayOptions_[size_t(relay - 1)][size_t(option - 1)];
}

void TNRGTab::BuildPage()
{
    QScrollArea *scroll = NewPageScroll(this, QStringLiteral("NRGTabScroll"));
    // Content is the widget that gets disabled while a read runs, so everything the user can edit
    // must sit under it.
    Content = new QWidget(scroll);
    Content->setObjectName(QStringLiteral("NRGTabContent"));
    scroll->setWidget(Content);
    auto *page = new QVBoxLayout(Content);
    page->setContentsMargins(4, 4, 4, 4);

    // Sets the parent for widgets made by the edit, label and direction helpers. The helpers
    // capture it by reference, so each section reassigns it before creating its controls.
    QWidget *group = nullptr;
    auto edit = [&](QLineEdit *&target, const char *name, int width = 46) {
        target = new QLineEdit(group);
        target->setObjectName(QLatin1String(name));
        target->setFixedWidth(width);
        return target;
    };
    auto label = [&](const char *name, const QString &text) { return NewLabel(QLatin1String(name), text, group); };

    // Energy data: the live totals, then the data source and the meter address.
    Live->setParent(Content);
    page->addWidget(Live);
    group = Live->GroupBox10;
    ComboDataFrom = new QComboBox(group);
    ComboDataFrom->setObjectName(QStringLiteral("ComboDataFrom"));
    ComboDataFrom->addItems({QStringLiteral("Inverter"), QStringLiteral("Inverter and BMS"),
                             QStringLiteral("Energy Meter LF"), QStringLiteral("Sunlight Sensor"),
                             QStringLiteral("Energy Meter DTSU")});
    // No source is selected until ShowNrgSettings sets the stored index.
    ComboDataFrom->setCurrentIndex(-1);
    Live->TotalsGrid->addWidget(label("Label123", QStringLiteral("Użyj Danych z")), 3, 0);
    Live->TotalsGrid->addWidget(ComboDataFrom, 3, 1);
    Live->TotalsGrid->addWidget(label("LabelMeterAddress", QStringLiteral("Adres Licznika:")), 4, 0);
    Live->TotalsGrid->addWidget(edit(EditMeterAdr, "EditMeterAdr"), 4, 1);

    // The relay grid: one column per relay, each option a caption line with its limits over a
    // line of check boxes.
    GroupBox1 = new QGroupBox(QStringLiteral("Przekierowanie Energii"), Content);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    group = GroupBox1;
    auto *grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    // Columns 1..RelayColumns-1 are relays and take their headers from Live. The last column is
    // the 0..10 V output, with its own header.
    for (int r = 1; r < RelayColumns; ++r) grid->addWidget(Live->LabelRel[size_t(r - 1)], 0, r - 1);
    grid->addWidget(label("LabelRel12", QStringLiteral("0...10 V")), 0, RelayColumns - 1, Qt::AlignCenter);
    int row = 1;
    // Spans every column on the current row and then advances the row, so each option takes two
    // grid rows. For example, option 1's caption is on row 1 with its boxes on row 2, and option 2
    // is on rows 3 and 4.
    auto captionLine = [&](QLabel *caption) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 4, 0, 0);
        line->setSpacing(6);
        line->addWidget(caption);
        grid->addLayout(line, row++, 0, 1, RelayColumns);
        return line;
    };
    std::array<QHBoxLayout *, OptionRows> lines{};
    for (int j = 1; j <= OptionRows; ++j) {
        lines[size_t(j - 1)] = captionLine(label(kOptionRows[size_t(j - 1)].label,
                                                 QString::fromUtf8(kOptionRows[size_t(j - 1)].caption)));
        for (int r = 1; r <= RelayColumns; ++r) {
            auto *box = new QCheckBox(GroupBox1);
            box->setObjectName(QStringLiteral("CheckBoxRel%1Op%2").arg(r).arg(j));
            // The sensor option can be ticked only in the last column, the 0..10 V output. In
            // every relay column its box is disabled.
            if (j == SensorOption && r < RelayColumns) box->setEnabled(false);
            relayOptions_[size_t(r - 1)][size_t(j - 1)] = box;
            grid->addWidget(box, row, r - 1, Qt::AlignCenter);
        }
        ++row;
    }
    // Appends an option's limit controls after its caption, with a stretch that keeps them packed
    // to the left.
    auto limits = [&](int option, std::initializer_list<QWidget *> controls) {
        QHBoxLayout *line = lines[size_t(option - 1)];
        for (QWidget *c : controls) line->addWidget(c);
        line->addStretch(1);
    };
    // Each direction button starts as "<". Its text is itself the stored value: ">" is saved as
    // tempAbove and "<" as below.
    auto direction = [&](QPushButton *&target, const char *name) {
        target = new QPushButton(QStringLiteral("<"), group);
        target->setObjectName(QLatin1String(name));
        target->setFixedWidth(48);
        return target;
    };
    limits(1, {edit(EditIFOPTION1, "EditIFOPTION1")});
    limits(2, {edit(EditIFOPTION2, "EditIFOPTION2")});
    limits(3, {edit(EditIFOPTION3, "EditIFOPTION3")});
    limits(4, {edit(EditIFOPTION4, "EditIFOPTION4")});
    limits(5, {edit(EditTemp1, "EditTemp1"), direction(ButtonTemp1HILO, "ButtonTemp1HILO")});
    limits(6, {edit(EditTemp2, "EditTemp2"), direction(ButtonTemp2HILO, "ButtonTemp2HILO")});
    limits(7, {edit(EditTemp3, "EditTemp3"), direction(ButtonTemp3HILO, "ButtonTemp3HILO")});
    limits(8, {edit(EditTemp4, "EditTemp4")});
    limits(9, {edit(Edit010From, "Edit010From"), edit(Edit010To, "Edit010To")});
    limits(10, {edit(EditMWHPrice, "EditMWHPrice")});
    limits(11, {edit(EditIFOPTION11, "EditIFOPTION11")});
    limits(12, {edit(EditIFOPTION12, "EditIFOPTION12")});
    limits(13, {edit(EditIFOPTION13, "EditIFOPTION13")});
    limits(14, {edit(EditIFOPTION14, "EditIFOPTION14")});
    limits(15, {edit(EditIFOPTION15, "EditIFOPTION15")});
    limits(TimeWindowOption1, {edit(EditNrgTimeFrom1, "EditNrgTimeFrom1"), edit(EditNrgTimeTo1, "EditNrgTimeTo1")});
    limits(TimeWindowOption2, {edit(EditNrgTimeFrom2, "EditNrgTimeFrom2"), edit(EditNrgTimeTo2, "EditNrgTimeTo2")});

    // The invert row has boxes only under the relay columns; the 0..10 V column stays empty.
    captionLine(label("LabelInvertRelays", QStringLiteral("Odwrotnie.")))->addStretch(1);
    for (int r = 1; r < RelayColumns; ++r) {
        Live->CheckBoxInvertRelay[size_t(r - 1)]->setParent(GroupBox1);
        grid->addWidget(Live->CheckBoxInvertRelay[size_t(r - 1)], row, r - 1, Qt::AlignCenter);
    }
    ++row;
    captionLine(label("LabelRelayState", QStringLiteral("Stan:")))->addStretch(1);
    for (int r = 1; r < RelayColumns; ++r) grid->addWidget(Live->CircleRel[size_t(r - 1)], row, r - 1, Qt::AlignCenter);
    ++row;
    // The balance line is a caption line only, with no check-box row beneath it, so the row count
    // is not advanced after it.
    QHBoxLayout *balance = captionLine(Live->Label118);
    balance->addWidget(Live->CheckBoxActiveBalSOC_I);
    balance->addWidget(Live->CircleActiveBalance);
    balance->addStretch(1);
    page->addWidget(GroupBox1);

    // The price source and the current market price.
    auto *price = new QGroupBox(QStringLiteral("Źródło ceny"), Content);
    price->setObjectName(QStringLiteral("GroupBoxEnergyPrice"));
    group = price;
    auto *priceGrid = new QGridLayout(price);
    // All four radios share one parent, so Qt makes them mutually exclusive.
    auto radio = [&](QRadioButton *&target, const char *name, const char *caption, int r, int c) {
        target = new QRadioButton(QLatin1String(caption), price);
        target->setObjectName(QLatin1String(name));
        priceGrid->addWidget(target, r, c);
    };
    radio(RadioRCE, "RadioRCE", "RCE", 0, 0);
    radio(RadioFixing1, "RadioFixing1", "RDN Fixing I", 0, 1);
    radio(RadioFixing2, "RadioFixing2", "RDN Fixing II", 1, 0);
    radio(RadioPstryk, "RadioPstryk", "Pstryk", 1, 1);
    LabelEnergyPrice = label("LabelEnergyPrice", QStringLiteral("--"));
    priceGrid->addWidget(LabelEnergyPrice, 2, 0, 1, 2);
    page->addWidget(price);

    // The 0..10 V output.
    auto *out010 = new QGroupBox(QStringLiteral("Ustawienia Wyjscia 0..10V "), Content);
    out010->setObjectName(QStringLiteral("GroupBox15"));
    group = out010;
    auto *outGrid = new QGridLayout(out010);
    auto check = [&](QCheckBox *&target, const char *name, const QString &caption) {
        target = new QCheckBox(caption, out010);
        target->setObjectName(QLatin1String(name));
        return target;
    };
    outGrid->addWidget(check(CheckBox010MaxCurrent, "CheckBox010MaxCurrent", QStringLiteral("Max Prąd Aku.")), 0, 0);
    outGrid->addWidget(edit(Edit010MaxCurrent, "Edit010MaxCurrent"), 0, 1);
    outGrid->addWidget(check(CheckBox010MinVoltage, "CheckBox010MinVoltage", QStringLiteral("Min Napięcie Aku.")), 1, 0);
    outGrid->addWidget(edit(Edit010MinVoltage, "Edit010MinVoltage"), 1, 1);
    outGrid->addWidget(check(CheckBox010MaxGridVoltage, "CheckBox010MaxGridVoltage", QStringLiteral("Max Napiecie Sieci.")), 2, 0);
    outGrid->addWidget(edit(Edit010MaxGridVoltage, "Edit010MaxGridVoltage"), 2, 1);
    ComboBox010DataFrom = new QComboBox(out010);
    ComboBox010DataFrom->setObjectName(QStringLiteral("ComboBox010DataFrom"));
    ComboBox010DataFrom->addItem(QStringLiteral("Inverter"), 0);
    ComboBox010DataFrom->addItem(QStringLiteral("BMS"), 1);
    outGrid->addWidget(label("Label29", QStringLiteral("Volt - Amp z:")), 3, 0);
    outGrid->addWidget(ComboBox010DataFrom, 3, 1);
    // The first label text is replaced as soon as ResetNrgTab shows the default minimum.
    LabelProgressSSV = label("LabelProgressSSV", SsvMinText(1500));
    TrackBar1 = new QSlider(Qt::Horizontal, out010);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 3000);
    outGrid->addWidget(LabelProgressSSV, 4, 0, 1, 2);
    outGrid->addWidget(TrackBar1, 5, 0, 1, 2);
    // TrackBar2 is the live slider owned by the indicator object. It is only placed here, under
    // the minimum slider.
    Live->TrackBar2->setParent(out010);
    outGrid->addWidget(Live->TrackBar2, 6, 0, 1, 2);
    page->addWidget(out010);

    // The user's own names of the four temperatures, kept with the local settings.
    auto *names = new QGroupBox(Content);
    names->setObjectName(QStringLiteral("GroupBoxTempNames"));
    SetBilingualCaption(names, {QStringLiteral("Nazwy temperatur"), QStringLiteral("Temperature names")});
    group = names;
    auto *namesGrid = new QGridLayout(names);
    // Builds rows T1..T4. Each name edit is 160 wide, and a stretch column keeps the pairs to the
    // left.
    for (int i = 0; i < 4; ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        namesGrid->addWidget(label(("LabelT" + number + "Name").constData(), QStringLiteral("T%1:").arg(i + 1)), i, 0);
        namesGrid->addWidget(edit(EditTName[size_t(i)], ("EditT" + number + "Name").constData(), 160), i, 1);
    }
    namesGrid->setColumnStretch(2, 1);
    page->addWidget(names);

    Button3->setParent(Content);
    page->addWidget(Button3);
    page->addStretch(1);
}

void TNRGTab::ConnectHandlers()
{
    // Toggled fires for both the button being unchecked and the one being checked. The handler
    // acts only on the checked one.
    for (QRadioButton *radio : {RadioRCE, RadioFixing1, RadioFixing2, RadioPstryk})
        connect(radio, &QRadioButton::toggled, this, [this, radio] { EnergyPriceRadioChange(radio); });
    for (QPushButton *button : DirectionButtons())
        connect(button, &QPushButton::clicked, this, [this, button] { ButtonTempHILOClick(button); });
    connect(ComboDataFrom, &QComboBox::currentIndexChanged, this, &TNRGTab::ComboDataFromChange);
    connect(TrackBar1, &QSlider::valueChanged, this, &TNRGTab::TrackBar1Change);
    connect(Button3, &QPushButton::clicked, this, &TNRGTab::Button3Click);
    // Writes only when the text was really edited. Clearing the modified flag stops a later focus
    // change without edits from writing again.
    for (QLineEdit *name : EditTName)
        connect(name, &QLineEdit::editingFinished, this, [this, name] {
            if (name->isModified()) host_->WriteRegisters();
            name->setModified(false);
        });
}

// --- small handlers ---

void TNRGTab::ButtonTempHILOClick(QPushButton *button)
{
    button->setText(ToggledDirection(button->text()));
}

void TNRGTab::ComboDataFromChange()
{
    // Out010EnablingFor decides, from the data-source index, which 0..10 V controls are usable.
    // When it asks for it, the three limit boxes are unticked before being enabled or disabled.
    const TOut010Enabling e = Out010EnablingFor(ComboDataFrom->currentIndex());
    if (e.clearChecks) {
        for (QCheckBox *box : {CheckBox010MaxCurrent, CheckBox010MinVoltage, CheckBox010MaxGridVoltage})
            box->setChecked(false);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{Edit010MaxCurrent, Edit010MinVoltage, CheckBox010MaxCurrent,
                                                       CheckBox010MinVoltage, ComboBox010DataFrom})
        w->setEnabled(e.limitPairs);
    Edit010MaxGridVoltage->setEnabled(e.gridPair);
    CheckBox010MaxGridVoltage->setEnabled(e.gridPair);
}

void TNRGTab::TrackBar1Change()
{
    // If LimitSsvMin changes the value, setting it re-enters this handler with the limited value.
    // The outer call then stops, so the value is processed only once.
    const int value = TrackBar1->value();
    const int limited = LimitSsvMin(value);
    if (limited != value) {
        TrackBar1->setValue(limited);  // runs this handler again with the limited value
        return;
    }
    ShowSsvMin(value);
    // The live slider is never left below the minimum. For example, with a minimum of 1200 and the
    // live slider at 800, it moves to 1200; at 1500 it stays.
    if (Live->TrackBar2->value() < value) Live->TrackBar2->setValue(value);
}

// The live slider is left to the readings: settings applied never move it.
void TNRGTab::ShowSsvMin(int value)
{
    // ssvMin_ is what CollectNrgSettings saves, not the slider position. The two can differ when
    // ShowNrgSettings shows an out-of-range stored minimum.
    ssvMin_ = value;
    LabelProgressSSV->setText(SsvMinText(value));
}

// --- price source and market price ---

int TNRGTab::CheckedPriceSource() const
{
    // Returns 1..4 in the order of this array, or 0 when no radio is checked.
    const std::array<QRadioButton *, 4> radios{RadioRCE, RadioFixing1, RadioFixing2, RadioPstryk};
    for (size_t i = 0; i < radios.size(); ++i) {
        if (radios[i]->isChecked()) return int(i) + 1;
    }
    return 0;
}

void TNRGTab::SetPriceRadios(int source)
{
    const std::array<QRadioButton *, 4> radios{RadioRCE, RadioFixing1, RadioFixing2, RadioPstryk};
    // Unchecked first, each on its own: an exclusive button cannot be unchecked, and the one
    // checked last is the only one whose handler sees it checked.
    for (size_t i = 0; i < radios.size(); ++i) {
        // The target button is skipped, so it is never unchecked and rechecked, which would emit
        // two extra toggles.
        if (int(i) + 1 == source) continue;
        radios[i]->setAutoExclusive(false);
        radios[i]->setChecked(false);
        radios[i]->setAutoExclusive(true);
    }
    // A source outside 1..4 (for example 0) leaves every radio unchecked.
    if (source >= 1 && source <= 4) radios[size_t(source - 1)]->setChecked(true);
}

void TNRGTab::EnergyPriceRadioChange(QRadioButton *sender)
{
    // Ignored while ResetNrgTab runs and for the unchecked half of a toggle. The sender maps to
    // 1..4 by identity; anything other than the first three maps to 4, and only the four radios
    // are connected.
    if (FProgrammaticNRGDepth > 0 || !sender || !sender->isChecked()) return;
    host_->SetEnergyPriceSource(sender == RadioRCE        ? 1
                                : sender == RadioFixing1 ? 2
                                : sender == RadioFixing2 ? 3
                                                         : 4);
    Get_MYSQL_Market_Price();
}

void TNRGTab::ApplyPriceSource(int source)
{
    // The radios are set with their signals blocked. The handler then runs once, and only if the
    // checked source really changed. For example, going from 2 to 3 calls it with RadioFixing2,
    // while a source of 0 calls nothing.
    const int before = CheckedPriceSource();
    {
        const QSignalBlocker quiet1(RadioRCE), quiet2(RadioFixing1), quiet3(RadioFixing2), quiet4(RadioPstryk);
        SetPriceRadios(source);
    }
    const int after = CheckedPriceSource();
    if (after != 0 && after != before) {
        const std::array<QRadioButton *, 4> radios{RadioRCE, RadioFixing1, RadioFixing2, RadioPstryk};
        EnergyPriceRadioChange(radios[size_t(after - 1)]);
    }
}

void TNRGTab::Get_MYSQL_Market_Price(std::function<void()> finished)
{
    // Without a server login, finished is still called so a waiting caller can continue.
    // MarketPriceShown is not emitted on this path.
    if (!host_->ServerLoginOK()) {
        if (finished) finished();
        return;
    }
    // A newer request supersedes this one: only the latest is shown.
    const quint64 id = ++marketRequest_;
    const int source = CheckedPriceSource();
    // clock_ lets a test clock replace the system clock. The time is taken once, so the read and
    // the hour index use the same instant.
    const QDateTime now = (clock_ ? clock_ : &Clock::System())->Now();
    const TDatabaseConfig database = host_->Database();
    // The price source is the account's: another account or login makes the price another's.
    const int account = host_->CurrentAccount();
    const QString login = host_->CurrentAccountLogin();
    QPointer<TNRGTab> self(this);
    // The worker lambda captures only copies and a QPointer. The tab is touched only inside the
    // callback posted back through PostToReceiver.
    RunOnDbWorker([self, id, source, now, database, finished, account, login](KeptConnection &connection) {
        TPriceRow row;
        const TPriceReadResult read = ReadPriceRow(connection, database, true, now, row, [](const QString &line) {
            WriteStartupLog(MarketPriceStage, 0, line);
        });
        // MarketHourIndex(now) picks the hour whose price is shown for the checked source.
        const TMarketPriceView view = MarketPriceView(read, row, source, MarketHourIndex(now));
        PostToReceiver(self, [id, view, finished, account, login](TNRGTab *tab) {
            // A stale request, or one made for another account or login, is dropped. Even so,
            // finished still runs and MarketPriceShown is still emitted.
            if (id == tab->marketRequest_ && tab->host_->CurrentAccount() == account
                && tab->host_->CurrentAccountLogin() == login) {
                if (!view.logLine.isEmpty()) WriteStartupLog(MarketPriceStage, 0, view.logLine);
                tab->LabelEnergyPrice->setText(view.text);
                if (view.colour) SetFontColour(tab->LabelEnergyPrice, *view.colour);
                tab->host_->MarketPriceRead(view.result);
            }
            if (finished) finished();
            emit tab->MarketPriceShown();
        });
    });
}

// --- the tab's values ---

namespace {

// Every edit of the tab and the settings text it shows.
struct TEditField {
    // Member pointers to one edit and its settings string. ShowNrgSettings and CollectNrgSettings
    // both walk this table, so a new edit needs only one entry to be both shown and saved.
    QLineEdit *TNRGTab::*edit;
    QString TNrgSettings::*text;
};
constexpr std::array<TEditField, 24> kEditFields{{
    {&TNRGTab::EditIFOPTION1, &TNrgSettings::ifOption1},
    {&TNRGTab::EditIFOPTION2, &TNrgSettings::ifOption2},
    {&TNRGTab::EditIFOPTION3, &TNrgSettings::ifOption3},
    {&TNRGTab::EditIFOPTION4, &TNrgSettings::ifOption4},
    {&TNRGTab::EditTemp1, &TNrgSettings::temp1},
    {&TNRGTab::EditTemp2, &TNrgSettings::temp2},
    {&TNRGTab::EditTemp3, &TNrgSettings::temp3},
    {&TNRGTab::EditTemp4, &TNrgSettings::temp4},
    {&TNRGTab::Edit010From, &TNrgSettings::sens010From},
    {&TNRGTab::Edit010To, &TNrgSettings::sens010To},
    {&TNRGTab::EditMWHPrice, &TNrgSettings::mwhPrice},
    {&TNRGTab::EditIFOPTION11, &TNrgSettings::ifOption11},
    {&TNRGTab::EditIFOPTION12, &TNrgSettings::ifOption12},
    {&TNRGTab::EditIFOPTION13, &TNrgSettings::ifOption13},
    {&TNRGTab::EditIFOPTION14, &TNrgSettings::ifOption14},
    {&TNRGTab::EditIFOPTION15, &TNrgSettings::ifOption15},
    {&TNRGTab::Edit010MaxCurrent, &TNrgSettings::out010MaxCurrentValue},
    {&TNRGTab::Edit010MinVoltage, &TNrgSettings::out010MinVoltageValue},
    {&TNRGTab::Edit010MaxGridVoltage, &TNrgSettings::out010MaxGridVoltageValue},
    {&TNRGTab::EditMeterAdr, &TNrgSettings::meterAddress},
    {&TNRGTab::EditNrgTimeFrom1, &TNrgSettings::timeFrom1},
    {&TNRGTab::EditNrgTimeTo1, &TNrgSettings::timeTo1},
    {&TNRGTab::EditNrgTimeFrom2, &TNrgSettings::timeFrom2},
    {&TNRGTab::EditNrgTimeTo2, &TNrgSettings::timeTo2},
}};

}  // namespace

std::array<QPushButton *, 3> TNRGTab::DirectionButtons() const
{
    return {ButtonTemp1HILO, ButtonTemp2HILO, ButtonTemp3HILO};
}

void TNRGTab::ShowNrgSettings(const TNrgSettings &s)
{
    // Bit j-1 of relayOptions[r-1] is option j for j from 1 to 15. For example, 0x0005 for relay 1
    // ticks its options 1 and 3. The two time windows use bit r-1 of windowRelays1 and
    // windowRelays2.
    for (const TEditField &f : kEditFields) (this->*f.edit)->setText(s.*f.text);
    for (int r = 1; r <= RelayColumns; ++r) {
        const quint16 options = s.relayOptions[size_t(r - 1)];
        for (int j = 1; j <= 15; ++j) RelayOption(r, j)->setChecked((options >> (j - 1)) & 1u);
        RelayOption(r, TimeWindowOption1)->setChecked((s.windowRelays1 >> (r - 1)) & 1u);
        RelayOption(r, TimeWindowOption2)->setChecked((s.windowRelays2 >> (r - 1)) & 1u);
    }
    // Radio signals are not blocked here. Outside ResetNrgTab, the newly checked button's handler
    // runs: it sets the host's source and fetches that source's price.
    SetPriceRadios(s.priceSource);
    const std::array<QPushButton *, 3> directions = DirectionButtons();
    for (size_t i = 0; i < directions.size(); ++i)
        directions[i]->setText(s.tempAbove[i] ? QStringLiteral(">") : QStringLiteral("<"));
    // Its handler runs before the 0..10 V boxes below, which therefore show the stored bits even
    // where it has just disabled them.
    ComboDataFrom->setCurrentIndex(s.dataFrom);
    for (int r = 1; r < RelayColumns; ++r)
        Live->CheckBoxInvertRelay[size_t(r - 1)]->setChecked((s.invertMask >> (r - 1)) & 1u);
    // Bit 11 of invertMask is the active-balance box, above the relay bits 0..RelayColumns-2.
    Live->CheckBoxActiveBalSOC_I->setChecked((s.invertMask >> 11) & 1u);
    CheckBox010MaxCurrent->setChecked(s.out010MaxCurrent);
    CheckBox010MinVoltage->setChecked(s.out010MinVoltage);
    CheckBox010MaxGridVoltage->setChecked(s.out010MaxGridVoltage);
    ShowOut010Source(s.out010DataFrom);
    // A stored minimum beyond the slider's limits stays as stored, for the save to refuse: the
    // slider's handler would move it to a limit.
    {
        // Blocked so the slider cannot pull a stored value into its limits before ShowSsvMin
        // records it.
        const QSignalBlocker quiet(TrackBar1);
        TrackBar1->setValue(s.ssvMin);
    }
    ShowSsvMin(s.ssvMin);
}

void TNRGTab::ShowOut010Source(int source)
{
    // The items beyond "Inverter" and "BMS" name a source the controller reported.
    while (ComboBox010DataFrom->count() > 2) ComboBox010DataFrom->removeItem(2);
    if (source >= 2) ComboBox010DataFrom->addItem(QStringLiteral("Code %1").arg(source), source);
    ComboBox010DataFrom->setCurrentIndex(ComboBox010DataFrom->findData(source));
}

TNrgSettings TNRGTab::CollectNrgSettings() const
{
    TNrgSettings s;
    // Mirrors ShowNrgSettings through the same table and the same bit layout.
    for (const TEditField &f : kEditFields) s.*f.text = (this->*f.edit)->text();
    for (int r = 1; r <= RelayColumns; ++r) {
        quint16 options = 0;
        for (int j = 1; j <= 15; ++j) {
            if (RelayOption(r, j)->isChecked()) options |= quint16(1u << (j - 1));
        }
        s.relayOptions[size_t(r - 1)] = options;
        if (RelayOption(r, TimeWindowOption1)->isChecked()) s.windowRelays1 |= quint16(1u << (r - 1));
        if (RelayOption(r, TimeWindowOption2)->isChecked()) s.windowRelays2 |= quint16(1u << (r - 1));
    }
    s.priceSource = CheckedPriceSource();
    const std::array<QPushButton *, 3> directions = DirectionButtons();
    for (size_t i = 0; i < directions.size(); ++i) s.tempAbove[i] = directions[i]->text() == QLatin1String(">");
    // Is -1 when no data source is selected.
    s.dataFrom = ComboDataFrom->currentIndex();
    s.invertMask = 0;
    for (int r = 1; r < RelayColumns; ++r) {
        if (Live->CheckBoxInvertRelay[size_t(r - 1)]->isChecked()) s.invertMask |= quint16(1u << (r - 1));
    }
    if (Live->CheckBoxActiveBalSOC_I->isChecked()) s.invertMask |= quint16(1u << 11);
    s.out010MaxCurrent = CheckBox010MaxCurrent->isChecked();
    s.out010MinVoltage = CheckBox010MinVoltage->isChecked();
    s.out010MaxGridVoltage = CheckBox010MaxGridVoltage->isChecked();
    // Saves the item's data, not its index, so a "Code N" item saves N. No selection saves -1.
    s.out010DataFrom = ComboBox010DataFrom->currentIndex() < 0 ? -1 : ComboBox010DataFrom->currentData().toInt();
    // Uses the recorded minimum, which may lie outside the slider's range when it came from the
    // server.
    s.ssvMin = ssvMin_;
    return s;
}

void TNRGTab::ResetNrgTab()
{
    // While the depth is positive, the radio handler ignores the toggles that showing the defaults
    // causes. For the same reason, the host's source is set directly below.
    ++FProgrammaticNRGDepth;
    const TNrgSettings defaults = DefaultNrgSettings();
    ShowNrgSettings(defaults);
    host_->SetEnergyPriceSource(defaults.priceSource);
    Live->TrackBar2->setValue(0);
    // With no loaded login, saving stays refused until a read for the current login is applied.
    FNRGLoadedLogin.clear();
    Button3->setEnabled(false);
    --FProgrammaticNRGDepth;
}

// --- read and apply ---

void TNRGTab::CancelNrgRead()
{
    // The handle is dropped afterwards, so FNRGReadRequest also works as the "read running" flag.
    if (FNRGReadRequest) FNRGReadRequest->Cancel();
    FNRGReadRequest.reset();
}

bool TNRGTab::Button3Allowed(const QString &login) const
{
    // True only when the shown settings belong to this login and no save is under way.
    return FNRGLoadedLogin == login && !FNRGSaving;
}

void TNRGTab::Get_MYSQL_NRG_DATA()
{
    // The flag is taken on entry, even if the call returns early. A read-back requested by EndSave
    // therefore affects only this one call.
    const bool afterSave = std::exchange(readBackOfSave_, false);
    if (host_->AppClosing() || FNRGSaving) return;
    const QString login = host_->CurrentAccountLogin();
    const int account = host_->CurrentAccount();
    if (login.isEmpty()) return;
    if (FNRGReadRequest) {
        // The same login and account keep the running read. A different one cancels it and starts
        // a new read below.
        if (FNRGReadingLogin == login && FNRGReadingVTR == account) {
            // The tab shown again while its read runs: the line says so again, if it was left.
            if (host_->NrgTabShown() && !readStatus_.IsCurrent()) readStatus_ = host_->StatusLine().Begin(LoadingText);
            return;
        }
        CancelNrgRead();
    } else {
        // Recorded only when no read is running, because during a read Content has been disabled
        // here and would read as disabled.
        FNRGContentWasEnabled = Content->isEnabledTo(this);  // its own state, not the tab item's
    }
    // Switching to another login shows the defaults first, so the previous account's values are
    // never shown or saved for it.
    if (FNRGLoadedLogin != login) ResetNrgTab();
    FNRGReadingLogin = login;
    FNRGReadingVTR = account;
    Button3->setEnabled(false);
    Content->setEnabled(false);
    // A save's read-back tells through the save; a read behind another tab speaks when it has to.
    readStatus_ = afterSave                ? saveStatus_
                  : host_->NrgTabShown() ? host_->StatusLine().Begin(LoadingText)
                                         : host_->StatusLine().Reserve();
    // If BeginNRGRead throws, the page's enabled state and the button are restored and the failure
    // is reported.
    try {
        FNRGReadRequest = BeginNRGRead(host_->Database(), this, login,
                                       [this, login, account, afterSave](const QString &text, int priceSource,
                                                                         bool success) {
                                           NrgReadCompleted(login, account, text, priceSource, success, afterSave);
                                       });
    } catch (const std::exception &) {
        Content->setEnabled(FNRGContentWasEnabled);
        Button3->setEnabled(Button3Allowed(login));
        readStatus_.Show(StartFailedText);
    }
}

void TNRGTab::NrgReadCompleted(const QString &login, int account, const QString &text, int priceSource, bool success,
                               bool afterSave)
{
    // Cleared first, so the read started below and EndSave's check of the button both see no read
    // running.
    FNRGReadRequest.reset();
    if (host_->AppClosing()) return;
    Content->setEnabled(FNRGContentWasEnabled);
    if (host_->CurrentAccount() != account || host_->CurrentAccountLogin() != login) {
        // Another account was chosen meanwhile: its own read follows.
        Button3->setEnabled(false);
        // The new account's read starts here only when the tab is shown; otherwise it waits for
        // the next call to Get_MYSQL_NRG_DATA.
        if (host_->NrgTabShown()) Get_MYSQL_NRG_DATA();
        return;
    }
    if (!success) {
        Button3->setEnabled(Button3Allowed(login));
        if (host_->NrgTabShown()) readStatus_.Show(RefreshFailedText);
        return;
    }
    if (host_->NrgTabShown() && !afterSave) readStatus_.Show(LoadedText);
    ApplyNrgSettings(login, text, priceSource);
    host_->UpdateNRGAndRelaysFromVTR1();
}

void TNRGTab::ApplyNrgSettings(const QString &login, const QString &text, int priceSource)
{
    const TNrgReadResult read = ReadNrgParamText(login, text, priceSource);
    // The live value of the controller shown stays until its next reading; another login's goes.
    const int live = FNRGLoadedLogin == login ? Live->TrackBar2->value() : 0;
    ResetNrgTab();
    Live->TrackBar2->setValue(live);
    // When the text was not applied, the defaults left by ResetNrgTab stay on screen. The login
    // still counts as loaded, so Button3 is enabled over them.
    if (read.applied) {
        host_->SetEnergyPriceSource(read.settings.priceSource);
        ShowNrgSettings(read.settings);
        host_->NrgDataSourceApplied(host_->CurrentAccount(), ComboDataFrom->currentIndex());
    } else {
        readStatus_.Show(read.message);
    }
    FNRGLoadedLogin = login;
    if (!FNRGSaving) Button3->setEnabled(true);
}

// --- save ---

void TNRGTab::Button3Click()
{
    const QString login = host_->CurrentAccountLogin();
    // Saving is refused while a save or a read is running, when the shown settings belong to
    // another login, or when the host's busy flag is set.
    if (FNRGSaving || FNRGReadRequest || FNRGLoadedLogin.isEmpty() || FNRGLoadedLogin != login
        || host_->BusyFlag().IsSet())
        return;
    // The save is the newest action from the click on: its refusal replaces an older outcome.
    saveStatus_ = host_->StatusLine().Reserve();
    // Stops watching a late answer to an earlier save before this one starts.
    LateAnswer->Stop();
    // An emptied address is refused like any other it cannot take, never saved as another.
    const std::optional<qint64> meter = NumFmt::ParseInt(EditMeterAdr->text().trimmed());
    if (!meter || *meter < 0 || *meter > 254) {
        RefuseSave(MeterAddressText);
        return;
    }

    // The poll and tab states are remembered so EndSave can restore them exactly, whatever they
    // were before.
    FNRGSaving = true;
    const bool pollWasEnabled = host_->PollEnabled();
    const bool tabWasEnabled = host_->TabItemEnabled();
    host_->SetTabItemEnabled(false);
    host_->SetPollEnabled(false);
    Button3->setEnabled(false);
    // Nothing was written: the user's edits stay as they are.
    auto endQueued = [this, pollWasEnabled, tabWasEnabled] {
        QMetaObject::invokeMethod(
            this, [this, pollWasEnabled, tabWasEnabled] { EndSave(pollWasEnabled, tabWasEnabled, false); },
            Qt::QueuedConnection);
    };

    // The text is built here, on the window's thread; the values the save corrected (fallbacks,
    // "," for ".") go back into the controls.
    const int firmware = host_->FirmwareVersion(host_->CurrentAccount());
    // The firmware's major and minor version are passed to the builder along with the collected
    // settings.
    const TNrgWriteResult built = BuildNrgWriteText(CollectNrgSettings(), VersionMajor(firmware), VersionMinor(firmware));
    // Shown even when the build is refused, so the user sees the values as the builder corrected
    // them.
    ShowNrgSettings(built.settings);
    if (built.text.isEmpty()) {
        RefuseSave(built.error);
        endQueued();
        return;
    }
    const int checked = CheckedPriceSource();
    // With no radio checked, the host keeps its current source, and the job below takes the host's
    // value.
    if (checked != 0) host_->SetEnergyPriceSource(checked);

    TSettingsWriteJob job;
    job.kind = TWriteKind::Nrg;
    job.login = login;
    job.nrg = {built.text, {}, false};
    job.priceSource = host_->EnergyPriceSource();
    TWriterHooks hooks;
    INrgHost *host = host_;
    // The hook captures saveStatus_ by value, so the status it updates is this save's own.
    hooks.status = [status = saveStatus_](const TBiText &text) { status.Show(text); };
    hooks.box = [host](const QString &text, TMessageKind kind) { host->ShowMessageAsync(text, kind); };
    hooks.finished = [this, pollWasEnabled, tabWasEnabled, login](const TWriteResult &result) {
        // An unanswered write is watched for a late answer. EndSave reads back only when
        // result.written is true.
        if (result.outcome == TWriteOutcome::NotAnswered) WatchLateAnswer(LateAnswer, host_->Database(), login, TWriteKind::Nrg, saveStatus_);
        EndSave(pollWasEnabled, tabWasEnabled, result.written);
    };
    // If the write could not even be sent, no hook will run, so EndSave is queued here instead.
    if (!Send_MYSQL_ParametersAndCommand(host_->Database(), host_->BusyFlag(), job, this, hooks, clock_)) endQueued();
}

void TNRGTab::RefuseSave(const TBiText &text)
{
    saveStatus_.Show(text);
    // The refusal appears both on the status line and in an asynchronous message box in the
    // current language.
    host_->ShowMessageAsync(L(text), TMessageKind::Warning);
}

void TNRGTab::EndSave(bool pollWasEnabled, bool tabWasEnabled, bool written)
{
    // Must be cleared before the read-back below, because Get_MYSQL_NRG_DATA returns at once while
    // a save is marked as running.
    FNRGSaving = false;
    host_->SetTabItemEnabled(tabWasEnabled);
    host_->SetPollEnabled(pollWasEnabled);
    host_->WriteRegisters();
    // What the server holds now, once something went to it; a refused save keeps the edits.
    if (written) {
        // Makes the read-back report through saveStatus_ instead of showing its own loading text.
        readBackOfSave_ = true;
        Get_MYSQL_NRG_DATA();
    }
    const QString login = host_->CurrentAccountLogin();
    // A read-back that has just started keeps the button off until NrgReadCompleted runs.
    Button3->setEnabled(!FNRGReadRequest && !FNRGLoadedLogin.isEmpty() && FNRGLoadedLogin == login);
    emit NrgSaveEnded();
}

}  // namespace vantorel
