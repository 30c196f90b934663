/*
 * Builds and drives the main window: a tab widget with the charts, data, recuperator, options,
 * energy, FoxESS and plan pages, and a status row beneath it. Three adapter classes give the
 * options page, its save buttons and the energy tab narrow interfaces that read and write this
 * window's fields. Showing runs in two parts: PrepareShow, while the window is still hidden, may
 * begin the server start-up reads and applies the stored settings, and FormShow, on the first
 * non-spontaneous show, reuses that work through showPrepared_ and startupReadsBegun_, runs the
 * staged reads and ends in FormShowClosing, which starts or stops the poll. Reader results arrive
 * as signals, are stored per account (numbered 1 to 3, indexed from 0), and reach the cards and
 * data tab through the first-paint gate. FormClose drops pending work and stops the readers and
 * the module's timers; the destructor drops work again and waits for the options' snapshot writes.
 */
#include "app/Vantore.h"

#include "charts/ui/ChartEdit.h"
#include "charts/ui/ChartsTab.h"
#include "charts/ui/RDNLiveGauges.h"
#include "charts/ui/RDNTab.h"
#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/NamedTimer.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/StartupLog.h"
#include "monitoring/UsbLink.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/AccountCards.h"
#include "app/AppWindows.h"
#include "widgets/ControlLookup.h"
#include "monitoring/ui/DataTab.h"
#include "widgets/Language.h"
#include "monitoring/ui/PinForm.h"
#include "widgets/SettingsBinding.h"
#include "widgets/StatusLabel.h"
#include "widgets/SteadyTabWidget.h"
#include "widgets/Styles.h"
#include "widgets/WindowSetup.h"
#include "platform/DeviceThread.h"
#include "platform/SerialPort.h"
#include "setup/ui/WifiSetupGroup.h"
#include "settings/ui/NRGLiveIndicators.h"
#include "settings/ui/NRGTab.h"
#include "settings/ui/OptionsSave.h"
#include "settings/ui/RecuperatorTab.h"
#include "settings/ui/OptionsTab.h"
#include "setup/UpdateCheck.h"
#include "setup/UpdateChecker.h"
#include "setup/UpdateRules.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/Update_checkVT.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// The main connection's settings, for the pages' own connections.
TDatabaseConfig MainDatabase()
{
    // Falls back to the configured database while no window set exists or its data module is not
    // yet made, so a page can ask before the module is created.
    return TAppWindows::Exists() && TAppWindows::Instance().DM ? TAppWindows::Instance().DM->DbConfig()
                                                                : TAppConfig::Current().database;
}

// The data module's Timer1 is the poll; it is null until the module exists, so every caller below
// checks it before starting or stopping.
QTimer *PollTimer()
{
    return TAppWindows::Exists() && TAppWindows::Instance().DM ? TAppWindows::Instance().DM->Timer1 : nullptr;
}

}  // namespace

// The options page's view of this window.
class TOptionsHostAdapter final : public IOptionsHost {
public:
    // Holds the window without owning it; the window owns the adapter through optionsHost_, so
    // both go together.
    explicit TOptionsHostAdapter(TForm1 *form) : form_(form) {}
    bool AppClosing() const override { return form_->AppClosing; }
    bool IsLoginOK() const override { return form_->IsLoginOK; }
    bool NrgSaving() const override { return form_->NrgTab()->FNRGSaving; }
    TDatabaseConfig Database() const override { return MainDatabase(); }
    int FirmwareMajor(int account) const override
    {
        // Accounts 1 to 3 index LiveData from 0, so account 2 reads LiveData[1]; any other number
        // gives major version 0 instead of reading outside the array.
        return account >= 1 && account <= 3 ? VersionMajor(form_->LiveData[size_t(account - 1)].FirmwareVerNum) : 0;
    }
    TStatusLine &StatusLine() override { return form_->StatusLine(); }
    void SendDirectCommand(int account, const QString &command) override { form_->SendDirectCommand(account, command); }

private:
    TForm1 *form_;
};

// The save buttons' view of this window.
class TOptionsSaveHostAdapter final : public IOptionsSaveHost {
public:
    explicit TOptionsSaveHostAdapter(TForm1 *form) : form_(form) {}
    QString CurrentAccountLogin() const override { return form_->GetCurrentAccountLogin(); }
    QString OptionsAccountLogin() const override
    {
        // A result of 0 means no account is checked on the options page, and the login is then
        // empty.
        const int n = CheckedOptionsAccount(form_);
        return n ? TAccounts::Instance().snapshot().Login(n) : QString();
    }
    // The mode comes from the shared accounts snapshot, not from the login window's radio buttons.
    bool ServerMode() const override { return TAccounts::Instance().snapshot().mode == TConnectionMode::Server; }
    // Hands out MYSQL_Busy, the same flag ClaimChartWrite claims before a chart transfer.
    TBusyFlag BusyFlag() const override { return form_->MYSQL_Busy; }
    TDatabaseConfig Database() const override { return MainDatabase(); }
    void StopPoll() override
    {
        // Without a data module there is no poll, and stopping or starting it does nothing.
        if (QTimer *poll = PollTimer()) poll->stop();
    }
    void StartPoll() override
    {
        if (QTimer *poll = PollTimer()) poll->start();
    }
    void WriteRegisters() override { form_->WriteRegisters(); }
    void ShowMessageAsync(const QString &text, TMessageKind kind) override { form_->ShowMessageAsync(text, kind); }
    TStatusLine &StatusLine() override { return form_->StatusLine(); }

private:
    TForm1 *form_;
};

// The energy tab's view of this window.
class TNrgHostAdapter final : public INrgHost {
public:
    explicit TNrgHostAdapter(TForm1 *form) : form_(form) {}
    bool AppClosing() const override { return form_->AppClosing; }
    bool ServerLoginOK() const override
    {
        // True only after a login and in server mode; a direct-mode login alone gives false.
        return form_->IsLoginOK && TAccounts::Instance().snapshot().mode == TConnectionMode::Server;
    }
    int CurrentAccount() const override { return TAccounts::Instance().snapshot().current; }
    QString CurrentAccountLogin() const override { return form_->GetCurrentAccountLogin(); }
    // Compares pages, not indices, so hidden tabs do not shift the answer.
    bool NrgTabShown() const override { return form_->TabControl1->currentWidget() == form_->TabItem5; }
    TDatabaseConfig Database() const override { return MainDatabase(); }
    int FirmwareVersion(int account) const override
    {
        return account >= 1 && account <= 3 ? form_->LiveData[size_t(account - 1)].FirmwareVerNum : 0;
    }
    TStatusLine &StatusLine() override { return form_->StatusLine(); }
    void ShowMessageAsync(const QString &text, TMessageKind kind) override { form_->ShowMessageAsync(text, kind); }
    void NrgDataSourceApplied(int account, int dataFrom) override
    {
        // Numbers outside 1 to 3 are ignored; for a valid account the meter power is marked
        // invalid along with the source change.
        if (account < 1 || account > 3) return;
        form_->LiveData[size_t(account - 1)].NRGDataFrom = dataFrom;
        form_->LiveData[size_t(account - 1)].MeterPowerValid = false;
    }
    void UpdateNRGAndRelaysFromVTR1() override { form_->DataTab()->UpdateNRGAndRelaysFromVTR1(); }
    int EnergyPriceSource() const override { return form_->EnergyPriceSource; }
    void SetEnergyPriceSource(int source) override { form_->EnergyPriceSource = source; }
    void MarketPriceRead(TPriceReadResult result) override { form_->FMarketPriceResult = result; }
    TBusyFlag BusyFlag() const override { return form_->MYSQL_Busy; }
    bool PollEnabled() const override
    {
        // False while the data module does not exist, as well as while the poll is stopped.
        QTimer *poll = PollTimer();
        return poll && poll->isActive();
    }
    void SetPollEnabled(bool enabled) override
    {
        // QTimer::start on a running timer restarts it, so enabling here resets the poll's phase;
        // SetPollTimerEnabled keeps a running poll as it is.
        if (QTimer *poll = PollTimer()) enabled ? poll->start() : poll->stop();
    }
    bool TabItemEnabled() const override { return form_->TabItem5->isEnabled(); }
    void SetTabItemEnabled(bool enabled) override { form_->TabItem5->setEnabled(enabled); }
    void WriteRegisters() override { form_->WriteRegisters(); }

private:
    TForm1 *form_;
};

// The first-paint gate is made before BuildFrame, whose connections and the options tab use it;
// FormCreate then wires the controls BuildFrame made, so the two calls keep this order.
TForm1::TForm1(QWidget *parent) : QWidget(parent), paintGate_(new TFirstPaintGate(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantorel "));
    resize(1104, 712);
    BuildFrame();
    FormCreate();
}

TForm1::~TForm1()
{
    // Drops pending work and saves the inverter options while every tab still exists.
    FormDestroy();
}

QWidget *TForm1::AddTab(const QString &objectName, const QString &caption)
{
    // Unparented until addTab, which hands the page to the tab widget; the tab widget then deletes
    // it.
    auto *page = new QWidget;
    page->setObjectName(objectName);
    TabControl1->addTab(page, caption);
    return page;
}

void TForm1::ShowTab(QWidget *page, bool shown)
{
    // Qt's tab keys and the wheel over the tab bar pass over disabled tabs only: a hidden tab
    // is disabled too, so nothing on it can be reached or sent.
    const int index = TabControl1->indexOf(page);
    // Qt lays the whole tab widget out and paints it again on every call, changed or not; the
    // options ask on every read they apply.
    if (TabControl1->isTabVisible(index) == shown && TabControl1->isTabEnabled(index) == shown) return;
    TabControl1->setTabVisible(index, shown);
    TabControl1->setTabEnabled(index, shown);
}

void TForm1::BuildFrame()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The width follows the shown tab (wide for the charts), not the pages' contents.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // PageComing carries the index of the page about to be shown, before the switch, which
    // FitComingPage needs.
    auto *tabs = new TSteadyTabWidget(this);
    connect(tabs, &TSteadyTabWidget::PageComing, this, &TForm1::FitComingPage);
    TabControl1 = tabs;
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // Tabs are added in display order; the rest of the file compares page pointers, never tab
    // indices.
    TabItem1 = AddTab(QStringLiteral("TabItem1"), QStringLiteral("POWER"));
    TabItemData = AddTab(QStringLiteral("TabItemData"), QStringLiteral("DATA"));
    TabItemReku = AddTab(QStringLiteral("TabItemReku"), QStringLiteral("HALMIRA"));
    TabItem4 = AddTab(QStringLiteral("TabItem4"), QStringLiteral("OPTIONS"));
    TabItem5 = AddTab(QStringLiteral("TabItem5"), QStringLiteral("NRG"));
    TabItemFox = AddTab(QStringLiteral("TabItemFox"), QStringLiteral("FoxESS"));
    TabItemRDN = AddTab(QStringLiteral("TabItemRDN"), QStringLiteral("RDN"));
    // The recuperator and FoxESS tabs start hidden and disabled; the FoxESS one returns only
    // through FoxTabVisibilityChanged.
    ShowTab(TabItemReku, false);
    Recuperator = new TRecuperatorTab(*this, TabItemReku);
    PageLayout(TabItemReku)->addWidget(Recuperator);
    ShowTab(TabItemFox, false);
    layout->addWidget(TabControl1, 1);
    // The predicate lets the data tab ask, each time, whether its own page is the shown one.
    dataTab_ = new TDataTab(TabItemData, this, *this,
                            [this] { return TabControl1 && TabControl1->currentWidget() == TabItemData; });
    // The cards first: the data tab then puts the current account's output power on its card.
    connect(this, &TForm1::LiveReadingApplied, dataTab_, [this](int account) {
        // Both updates wait behind the first-paint gate, in this order, for each live reading
        // applied.
        paintGate_->Run([this, account] {
            UpdateVTRCards();
            dataTab_->LiveReadingApplied(account);
        });
    });
    NrgLive = new TNRGLiveIndicators(TabItem5);
    nrgHost_ = std::make_unique<TNrgHostAdapter>(this);
    // The adapter exists before the tab, which keeps only its raw pointer; the window owns the
    // adapter.
    nrgTab_ = new TNRGTab(nrgHost_.get(), NrgLive, TabItem5);
    PageLayout(TabItem5)->addWidget(nrgTab_);
    RdnGauges = new TRDNLiveGauges(TabItemRDN);
    PageLayout(TabItemRDN)->addWidget(RdnGauges);
    // The data tab is the one source of shown readings: these pass what it shows on to the energy
    // indicators and the plan gauges, and the gauges' sensor choice back to it.
    connect(RdnGauges, &TRDNLiveGauges::SensorChanged, dataTab_, &TDataTab::RadioButtonRDNTempChange);
    connect(dataTab_, &TDataTab::InverterViewShown, NrgLive, &TNRGLiveIndicators::ShowInverterView);
    connect(dataTab_, &TDataTab::RelaysShown, NrgLive, &TNRGLiveIndicators::ShowRelays);
    connect(dataTab_, &TDataTab::FirmwareShown, NrgLive, &TNRGLiveIndicators::ApplyFirmwareCompatibility);
    connect(dataTab_, &TDataTab::GaugeReadingShown, RdnGauges, &TRDNLiveGauges::ShowReading);

    auto *statusRow = new QHBoxLayout;
    // Kept for its spacing, which StatusRoomFor subtracts from the text's width.
    statusRow_ = statusRow;
    Image3 = NewLabel(QStringLiteral("Image3"), QStringLiteral("Vantorel"), this);
    // Two lines for every text: a long refusal leaves the page, and the Save at its end, where
    // they were; the window keeps the width of the shown tab.
    Info_Label = new TStatusLabel(QStringLiteral("Info_Label"), QStringLiteral("Initialization.."), 2, this);
    // The label keeps both texts, so a change of language changes what the line says.
    statusLine_ = std::make_unique<TStatusLine>([this](const TBiText &text) { SetBilingualCaption(Info_Label, text); });
    statusRow->addWidget(Image3);
    statusRow->addWidget(Info_Label, 1);
    layout->addLayout(statusRow);

    // Charts tab: language and style lists.
    auto *chartsLayout = new QVBoxLayout(TabItem1);
    auto *lookRow = new QHBoxLayout;
    LabelLanguage = NewLabel(QStringLiteral("LabelLanguage"), QStringLiteral("Język"), TabItem1);
    ComboBoxLanguage = new QComboBox(TabItem1);
    ComboBoxLanguage->setObjectName(QStringLiteral("ComboBoxLanguage"));
    ComboBoxLanguage->addItems({QStringLiteral("Polski"), QStringLiteral("English")});
    // Starts with no selection: UpdateConnectionStatusFromCurrentVTR takes any index other than 0
    // as English, so -1 counts as English until a language is chosen.
    ComboBoxLanguage->setCurrentIndex(-1);
    ComboStyles = new QComboBox(TabItem1);
    ComboStyles->setObjectName(QStringLiteral("ComboStyles"));
    LabelSoftware = NewLabel(QStringLiteral("LabelSoftware"), QString(), TabItem1);
    lookRow->addWidget(LabelLanguage);
    lookRow->addWidget(ComboBoxLanguage);
    lookRow->addWidget(ComboStyles);
    lookRow->addStretch(1);
    lookRow->addWidget(LabelSoftware);
    chartsLayout->addLayout(lookRow);
    chartsTab_ = new TChartsTab(this, TabItem1);
    chartsLayout->addWidget(chartsTab_, 1);
    // Held as a function so BeginStartupReads and StartupChartTimerTick can check it is set before
    // a chart read.
    RefreshServerCharts = [this] { return chartsTab_->RefreshServerCharts(); };

    NotificationsButton = new QPushButton(QStringLiteral("Notifications"), TabItem1);
    NotificationsButton->setObjectName(QStringLiteral("NotificationsButton"));
    connect(NotificationsButton, &QPushButton::clicked, this, &TForm1::NotificationsButtonClick);

    // Needs dataTab_, made above, for its connections; everything after it places controls on the
    // options page.
    BuildOptionsTab();

    // The Wi-Fi set-up group of the options tab: its four edits can be masked together.
    WifiGroup = new TWifiSetupGroup(optionsTab_->WiFiSetupHost);
    optionsTab_->WiFiSetupHost->layout()->addWidget(WifiGroup);
    // Aliases of the group's own controls, so the window's code and Button13Click reach them
    // directly.
    EditSSID = WifiGroup->EditSSID;
    EditPassword = WifiGroup->EditPassword;
    EditRouterIP = WifiGroup->EditRouterIP;
    EditGateway = WifiGroup->EditGateway;
    Button13 = WifiGroup->Button13;
    layConfigInfo = WifiGroup->layConfigInfo;
    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    ButtonUpdate = new QPushButton(QStringLiteral("Aktualizacja."), optionsTab_->WiFiSetupHost);
    ButtonUpdate->setObjectName(QStringLiteral("ButtonUpdate"));
    optionsTab_->WiFiSetupHost->layout()->addWidget(ButtonUpdate);
    connect(ButtonUpdate, &QPushButton::clicked, this, &TForm1::ButtonUpdateClick);

    // The USB device button, shown while the USB link is up: in the page's flow below the
    // update button, not floating over the page's first controls.
    Button2 = new QPushButton(QStringLiteral("Button2"), optionsTab_->WiFiSetupHost);
    Button2->setObjectName(QStringLiteral("Button2"));
    optionsTab_->WiFiSetupHost->layout()->addWidget(Button2);
    // Hidden from the start; FormShowSettings hides it again on every show.
    Button2->hide();
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    // Last, since it places controls on both the data tab's page and the options page.
    BuildAccountControls();
}

void TForm1::BuildAccountControls()
{
    // The cards and the connection status sit at the top of the data tab's page.
    AccountCards = new TAccountCards(dataTab_->AccountCardsHost);
    auto *cardsLayout = new QHBoxLayout(dataTab_->AccountCardsHost);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->addWidget(AccountCards);
    cardsLayout->addStretch(1);
    // The data tab's refresh waits for the first paint; the energy data is read at once, but only
    // while its tab is shown, since entering that tab reads it anyway (TabControl1Change).
    connect(this, &TForm1::CurrentAccountShown, dataTab_, [this] {
        paintGate_->Run([this] { dataTab_->UpdateDataTabFromCurrentVTR(); });
        if (TabControl1->currentWidget() == TabItem5) {
            nrgTab_->Get_MYSQL_NRG_DATA();
            dataTab_->UpdateNRGAndRelaysFromVTR1();
        }
    });
    connect(AccountCards, &TAccountCards::CardClicked, this, &TForm1::RectangleVTRClick);

    // Pointers to the members, so the loop below can fill all three.
    const std::array<QRadioButton **, 3> radios{&RadioButtonOpE1, &RadioButtonOpE2, &RadioButtonOpE3};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QStringLiteral("E%1").arg(i + 1), optionsTab_->AccountRadioHost);
        optionsTab_->AccountRadioHost->layout()->addWidget(radio);
        radio->setObjectName(QStringLiteral("RadioButtonOpE%1").arg(i + 1));
        // Which one is checked follows the current account, never the click alone.
        radio->setAutoExclusive(false);
        // With auto-exclusion off a click toggles only the clicked button; SetCurrentVTR then sets
        // all three from the account that actually became current.
        connect(radio, &QRadioButton::clicked, this, [this, i] {
            TO_JA = true;
            RadioButtonOpEMouseUp(i + 1);
        });
        *radios[i] = radio;
    }
    // The stretch after the three buttons keeps them packed at the start of their row.
    static_cast<QBoxLayout *>(optionsTab_->AccountRadioHost->layout())->addStretch(1);
}

void TForm1::BuildOptionsTab()
{
    // Made before the tab, which keeps its raw pointer; owned by the window.
    optionsHost_ = std::make_unique<TOptionsHostAdapter>(this);
    optionsTab_ = new TOptionsTab(optionsHost_.get(), TabItem4);
    // The options tab's filling waits behind the same first-paint gate as the window's other
    // updates.
    optionsTab_->SetFillGate(paintGate_);
    auto *page = new QVBoxLayout(TabItem4);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(optionsTab_);
    // The FoxESS page shows the options tab's MemoFox, which this layout moves onto that page.
    auto *fox = new QVBoxLayout(TabItemFox);
    fox->addWidget(optionsTab_->MemoFox);
    connect(optionsTab_, &TOptionsTab::FoxTabVisibilityChanged, this,
            [this](bool visible) { ShowTab(TabItemFox, visible); });
    connect(optionsTab_, &TOptionsTab::AccountSwitchesChanged, this,
            [this](int account, bool inverter, bool bms, bool generator) {
                // Picks each flag by account: account 2 writes E2_Inverter_Enabled, E2_BMS_Enabled
                // and GEN_Enabled_E2. Only GEN_Enabled_E1 then reaches the data tab, whichever
                // account changed.
                if (account < 1 || account > 3) return;
                *std::array{&E1_Inverter_Enabled, &E2_Inverter_Enabled, &E3_Inverter_Enabled}[size_t(account - 1)] = inverter;
                *std::array{&E1_BMS_Enabled, &E2_BMS_Enabled, &E3_BMS_Enabled}[size_t(account - 1)] = bms;
                *std::array{&GEN_Enabled_E1, &GEN_Enabled_E2, &GEN_Enabled_E3}[size_t(account - 1)] = generator;
                dataTab_->ShowGeneratorPower(GEN_Enabled_E1);
            });
    connect(optionsTab_, &TOptionsTab::AccountCountsChanged, this, [this](int account, int phases, int strings) {
        // Numbers outside 1 to 3 are dropped; the counts feed StartReader's decoding and
        // TabControl1Change's strings and phases.
        if (account < 1 || account > 3) return;
        Counts.phaseCount[size_t(account - 1)] = phases;
        Counts.stringCount[size_t(account - 1)] = strings;
    });
    // Every stored choice on the options page writes all settings at once.
    connect(optionsTab_, &TOptionsTab::StoredChoiceChanged, this, &TForm1::WriteRegisters);
    connect(optionsTab_, &TOptionsTab::BatteryTypeChanged, dataTab_, &TDataTab::SetCellBarRange);
    connect(dataTab_, &TDataTab::InverterViewShown, optionsTab_,
            [this](const TInverterView &view) { optionsTab_->ShowHeatSink(view.heatSink); });
    optionsSaveHost_ = std::make_unique<TOptionsSaveHostAdapter>(this);
    // Built last, once both the options tab and its save adapter exist.
    optionsSave_ = new TOptionsSave(optionsTab_, optionsSaveHost_.get(), this);
}

void TForm1::FormCreate()
{
    // Kept disabled and hidden; nothing below shows it.
    NotificationsButton->setEnabled(false);
    NotificationsButton->hide();

    FPlanTimer = NewNamedTimer(this, QStringLiteral("FPlanTimer"), 3000);
    // The plan tab gets FPlanTimer but does not own it; the window is its parent.
    rdnTab_ = new TRDNTab(*this, FPlanTimer, TabItemRDN);
    TabItemRDN->layout()->addWidget(rdnTab_);
    rdnTab_->PlaceLiveGauges(RdnGauges);
    // The configuration section needs the plan tab made first, and it is handed the window twice,
    // once for each interface it uses.
    rdnConfig_ = new TRDNConfigSection(*rdnTab_, *this, *this);
    // Set once, at creation: every font change polishes the combo and its children again.
    for (QComboBox *combo : {rdnConfig_->ComboBoxTariff, rdnConfig_->ComboBoxDistribution,
                             rdnConfig_->ComboBoxDistributionOperator, rdnConfig_->ComboBoxStrategy})
        SetControlFontSize(combo, 10);
    for (QComboBox *relay : rdnConfig_->RelayCombos) SetControlFontSize(relay, 8);
    // A target water temperature shown in the plan's settings refreshes the live indicators on the
    // data tab.
    connect(rdnConfig_, &TRDNConfigSection::TargetWaterTempShown, dataTab_, &TDataTab::UpdateRDNLiveIndicators);
    connect(optionsTab_, &TOptionsTab::InverterProtocolShown, rdnConfig_, &TRDNConfigSection::UpdateRDNControlsEnabled);
    // Another account shown while the plan tab is open: its plan is loaded.
    connect(this, &TForm1::CurrentAccountShown, rdnTab_, [this] {
        if (TabControl1->currentWidget() == TabItemRDN) rdnTab_->Loader().ReloadRDNData();
    });
    // The start-up chart retry timer; FormShowClosing and ChartReadFinished start it only while a
    // retry is pending, and StartupChartTimerTick handles each tick.
    FStartupChartTimer = NewNamedTimer(this, QStringLiteral("FStartupChartTimer"), 3000);
    FBMSTimer = NewNamedTimer(this, QStringLiteral("FBMSTimer"), 1000);
    // Runs for the window's whole life, driving the data tab's BMS tick whatever tab is shown.
    FBMSTimer->start();
    connect(FBMSTimer, &QTimer::timeout, dataTab_, &TDataTab::BMSTimerTick);
    connect(FStartupChartTimer, &QTimer::timeout, this, &TForm1::StartupChartTimerTick);

    // Cleared here and set only by FormClose, after which reader results and start-up timers are
    // ignored.
    AppClosing = false;
    FAppActive = true;

    // Each change of the check's state redraws the update button through ApplyUpdateCheckUI.
    UpdateChecker = new TUpdateChecker(this);
    connect(UpdateChecker, &TUpdateChecker::StateChanged, this, &TForm1::ApplyUpdateCheckUI);

    direct_ = new TDirectHelper(*this, this);
    // The readers start on the system clock; SetClock can swap it for another.
    readers_ = new TServerReaders(TReadGuard::Instance(), Clock::System(), this);
    // Results come back as signals and are applied on this window's thread.
    connect(readers_, &TServerReaders::ReadingReady, this, &TForm1::ApplyThreadReading);
    connect(readers_, &TServerReaders::LastTimeReady, this, &TForm1::ApplyLastTimeResult);
    connect(readers_, &TServerReaders::ReadFailed, this, &TForm1::ApplyReadFailure);

    language_ = new TLanguageSwitcher(this, this);
    language_->BindLanguageCombo(ComboBoxLanguage);
    // Choosing a language writes the settings, then refreshes the inverter labels, connection
    // status and chart titles.
    language_->SetWriteRegisters([this] { WriteRegisters(); });
    language_->SetUpdateInverterModeLabels([this] {
        optionsTab_->UpdateInverterModeLabels();
        UpdateConnectionStatusFromCurrentVTR();  // the status line speaks the new language at once
        chartsTab_->ShowChartTitles();
    });
    // Both languages' texts applied once at creation, before the stored language is known.
    language_->ApplyBilingualTexts();

    // Stays until account 1's first reading replaces it (StoreLiveReading).
    WiFiFirmwareVersion = QStringLiteral("0.0.0");

    styles_ = new TStyleSwitcher(ComboStyles, this);
    styles_->SetWriteRegisters([this] { WriteRegisters(); });
    // Changing the style ends the program, after FormClose has stopped the timers and readers.
    styles_->SetExit([this] { EndAfterStyleChange(); });
    connect(this, &TForm1::AccountStatusApplied, this, [this] { UpdateConnectionStatusFromCurrentVTR(); });
    connect(this, &TForm1::PollErrorLogged, this,
            [](const QString &text) { WriteStartupLog(QStringLiteral("poll"), 0, text); });
    connect(TabControl1, &QTabWidget::currentChanged, this, &TForm1::TabControl1Change);
    // No account is available yet: the cards and radio buttons start disabled.
    TAccounts::Instance().SetCurrent(1);
    // Account 1 is made current through TAccounts first, since SetCurrentVTR returns before its
    // own SetCurrent while account 1 is unavailable.
    SetCurrentVTR(1);
    // Empty LiveData at this point, so the cards show the texts of an empty reading.
    UpdateVTRCards();

    if (!styles_->FillStyleList()) return;
}

bool TForm1::USB_Connected() const
{
    // False until a data module is attached.
    return dm_ && dm_->Usb().USB_Connected();
}

bool TForm1::COMTimer_InProgress() const
{
    return dm_ && dm_->Usb().COMTimer_InProgress();
}

void TForm1::AttachDataModule(TDM *dm)
{
    // Called once by the window set after it makes the module; until then dm_ is null, and every
    // method here that needs it does nothing or falls back.
    dm_ = dm;
    dm->SetPollTarget(this);
    dataTab_->AttachAnimationTimer(dm->TimerAnim);
    UsbLink &link = dm->Usb();
    // Read by the link whenever it asks, so it always sees the window's state of that moment.
    link.SetWindowStateSource([this] {
        TAppWindows &windows = TAppWindows::Instance();
        TUsbLinkWindowState ws;
        ws.optionsTabShown = TabControl1->currentWidget() == TabItem4;
        ws.registrationVisible = windows.FormRegistering && windows.FormRegistering->isVisible();
        // Active only when visible as well, so a hidden window never counts as active.
        ws.registrationActive = ws.registrationVisible && windows.FormRegistering->isActiveWindow();
        ws.serverMode = ServerModeSelected();
        ws.isLoginOK = IsLoginOK;
        ws.connectingInProgress = Connecting_in_Progress;
        ws.getWiFiTypeInProgress = GET_WiFi_Type_In_Progress;
        ws.wizardOpen = wizzard_open;
        return ws;
    });
    connect(&link, &UsbLink::StatusText, this,
            [this](const QString &pl, const QString &en) { statusLine_->Notice({pl, en}); });
    // Button2 stays hidden with the link up: it sends the controller raw bytes nobody asked for.
    connect(&link, &UsbLink::UsbLinkUp, this, [this] { Button13->setEnabled(true); });
    connect(&link, &UsbLink::UsbLinkDown, this, [this] { Button13->setEnabled(false); });
}

void TForm1::WriteRegisters()
{
    TAppWindows &windows = TAppWindows::Instance();
    // Needs the window set to exist (Instance asserts it); the login and registration windows'
    // controls are written along with this window's.
    WriteRegistersFromWindows(windows.Store(), {this, windows.FormLogin, windows.FormRegistering}, Counts);
    // The stored switches and counts decide which option controls are usable.
    optionsTab_->updateEnableCheckboxes();
}

void TForm1::EndAfterStyleChange()
{
    // FormClose first, so timers and readers are stopped before the event loop is told to end.
    FormClose();
    TAppWindows::Instance().EndProgram();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore; only a show() from the
    // program runs FormShow.
    if (!event->spontaneous()) FormShow();
    // The animation runs only while the window is shown, so hide and show both update it.
    dataTab_->UpdateAnimationTimer();
}

void TForm1::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    dataTab_->UpdateAnimationTimer();
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A minimise or restore changes whether the animation should run; dataTab_ is checked before
    // use.
    if (event->type() == QEvent::WindowStateChange && dataTab_) dataTab_->UpdateAnimationTimer();
}

bool TForm1::ServerModeSelected() const
{
    return TAccounts::Instance().snapshot().mode == TConnectionMode::Server;
}

void TForm1::SetClock(Clock *clock)
{
    // A null clock puts back the system clock; the readers always get the same clock as the
    // window.
    clock_ = clock ? clock : &Clock::System();
    readers_->SetClock(*clock_);
}

void TForm1::PrepareShow()
{
    // A second call while shown or mid-show changes nothing, so the reads are not repeated and
    // preparedFailure_ keeps its value.
    if (isVisible() || FormShowInProgress) return;
    // Counted as the show sequence: what waits for it (the chart boxes' reads, the poll) waits now too.
    FormShowInProgress = true;
    // After a server login the start-up's reads leave first, ahead of the window's settings and look.
    if (IsLoginOK && ServerModeSelected()) {
        // Reset, availability, log, chart choices and reads go in this order; startupReadsBegun_
        // tells FormShow not to repeat any of them.
        ResetStartup();
        UpdateAccountAvailability();
        WriteStartupLog(QStringLiteral("start"), TAccounts::Instance().snapshot().current, QStringLiteral("begin"));
        ShowStoredChartChoices();
        BeginStartupReads();
        startupReadsBegun_ = true;
    }
    // A settings failure is kept as text for FormShow to record as a start-up issue.
    preparedFailure_ = TryFormShowSettings();
    FormShowInProgress = false;
    // Consumed by the next FormShow, which then reuses the settings result instead of applying
    // them again.
    showPrepared_ = true;
}

void TForm1::ResetStartup()
{
    // Every result starts at not read or skipped, so the summary reflects only this start-up.
    FStartupHadErrors = false;
    FStartupIssues.clear();
    FMarketPriceResult = prNotRead;
    FRDNPriceResult = prNotRead;
    FStartupChartResult = crSkipped;
    FStartupSummaryActive = false;
    FStartupChartTimer->stop();
    FStartupRetry.ClearRetry();
}

void TForm1::ShowStoredChartChoices()
{
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    const TStoredChartChoices choices =
        ReadStoredChartChoices(Store(), accounts.accounts[1].enabled, accounts.accounts[2].enabled);
    chartsTab_->PrepareForShow(clock_->Now().date());
    chartsTab_->ComboChart1->setCurrentIndex(choices.comboChart1);
    chartsTab_->ComboChart2->setCurrentIndex(choices.comboChart2);
    for (std::size_t n = 0; n < 3; ++n) {
        // Account 1's box is always usable; accounts 2 and 3 follow their enabled flag, so a
        // disabled account 3 leaves ChartCheckBoxE[2] greyed with its stored check still applied.
        chartsTab_->ChartCheckBoxE[n]->setEnabled(n == 0 || accounts.accounts[n].enabled);
        chartsTab_->ChartCheckBoxE[n]->setChecked(choices.checked[n]);
    }
}

void TForm1::BeginStartupReads()
{
    // The chart first: the login's result the user waits for.
    startupChartLogged_ = crFailed;
    if (RefreshServerCharts) {
        // The retry is tied to the session key, the same key StartupChartTimerTick presents before
        // using a retry.
        FStartupRetry.StartRetry(BuildSessionKey());
        startupChartLogged_ = StartupChartRead();
    }
    // The other stages start only after the chart read has begun.
    FormShowStages();
}

std::optional<QString> TForm1::TryFormShowSettings()
{
    // Only std::exception becomes text here; any other exception reaches the caller.
    try {
        FormShowSettings();
    } catch (const std::exception &e) {
        return ExceptionText(e);
    }
    return std::nullopt;
}

void TForm1::FormShow()
{
    // Taken even when the show returns early, so a later show without PrepareShow applies the
    // settings itself.
    const bool prepared = std::exchange(showPrepared_, false);
    if (FormShowInProgress || AppClosing) return;
    // Taken only after the early return, so a skipped show keeps the begun reads for the next one.
    const bool readsBegun = std::exchange(startupReadsBegun_, false);
    optionsTab_->CancelInverterRead();
    FormShowInProgress = true;
    // Reset only when PrepareShow did not already: its reset came before the reads, and another
    // would wipe their results.
    if (!readsBegun) ResetStartup();
    TChartReadResult loggedChart = crFailed;

    try {
        UpdateAccountAvailability();
        if (!readsBegun)
            WriteStartupLog(QStringLiteral("start"), TAccounts::Instance().snapshot().current, QStringLiteral("begin"));
        // Prepared shows reuse the stored outcome; otherwise the settings are applied now.
        const std::optional<QString> settingsFailure = prepared ? preparedFailure_ : TryFormShowSettings();
        if (settingsFailure) {
            const int current = TAccounts::Instance().snapshot().current;
            AddStartupIssue(QStringLiteral("settings"), current);
            WriteStartupLog(QStringLiteral("settings"), current, *settingsFailure);
        }
        TAppWindows &windows = TAppWindows::Instance();
        if (windows.FormLogin) windows.FormLogin->hide();
        // From here on closing this window, not the login window, ends the program (WindowClosed).
        windows.SetMainForm(this);
        // The other windows are hidden: their captions follow once this one is painted.
        paintGate_->Run([this] { language_->ApplyToOtherWindows(); });

        // Direct-mode accounts read their inverter and BMS settings again after every show.
        for (TDirectAccountState &d : Direct) d.ClearLoaded();

        if (ServerModeSelected() && IsLoginOK) {
            // Server reads start here only when PrepareShow did not start them.
            if (!readsBegun) BeginStartupReads();
            loggedChart = startupChartLogged_;
            // Begun after the reads, so the status line shows their outcome as it comes in.
            BeginStartupSummary();
        }

        UpdateAccountAvailability();
        const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
        StartupStep(QStringLiteral("selected-data"), accounts.current, [this, accounts] {
            // Skipped entirely when the current account is unavailable.
            if (!accounts.IsAvailable(accounts.current)) return;
            SetCurrentVTR(accounts.current);
            optionsTab_->Get_MYSQL_INV_Parameters(accounts.current);
            optionsTab_->Get_MYSQL_BMS_Parameters(accounts.current);
        });
        if (dm_) dm_->ComTimer->start();
    } catch (...) {
        // FormShowClosing still runs on failure, so FormShowInProgress is cleared and the poll
        // settled before the exception goes on.
        FormShowClosing(loggedChart);
        throw;
    }
    FormShowClosing(loggedChart);
}

void TForm1::FormShowSettings()
{
    TAppWindows &windows = TAppWindows::Instance();
    // The window's controls found in one walk, for the settings and the captions as well.
    const TControlIndex controls(this);

    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    // Only accounts 2 and 3 are checked; account 1's controls are never disabled here, and a
    // disabled account's chart box is also unchecked.
    for (int n = 2; n <= 3; ++n) {
        const bool on = accounts.accounts[n - 1].enabled;
        if (auto *check = controls.FindOne<QAbstractButton>(QStringLiteral("ChartCheckBoxE%1").arg(n))) {
            check->setEnabled(on);
            if (!on) check->setChecked(false);
        }
        (n == 2 ? RadioButtonOpE2 : RadioButtonOpE3)->setEnabled(on);
    }

    // The date fields are taken from the window's clock, so a test clock fixes them too.
    myDate = clock_->Now();
    rok = myDate.date().year();
    miesiac = myDate.date().month();
    dzien = myDate.date().day();

    // Every show starts on the charts tab.
    TabControl1->setCurrentWidget(TabItem1);
    // The poll stays stopped while settings are applied; FormShowClosing decides whether it starts
    // again.
    if (dm_) dm_->Timer1->stop();
    rejestr = QStringLiteral("Software\\Vantorel");
    LabelSoftware->setText(QStringLiteral("Software ") + version_string);
    Button2->hide();
    // Done with the start-up's reads where they left ahead of this: the chart's data may be shown already.
    if (!startupReadsBegun_) chartsTab_->PrepareForShow(myDate.date());

    // Applies the stored values to this window and the login and registration windows through the
    // one control index.
    const TMainShownSettings shown =
        ApplyMainShownSettings(windows.Store(), {this, windows.FormLogin, windows.FormRegistering}, controls, Counts);
    // The animation interval takes the value the stored settings just set.
    if (dm_) dm_->TimerAnim->setInterval(FlowTickMs);
    optionsTab_->updateEnableCheckboxes();
    styles_->SelectStoredStyle(shown.style);
    language_->ApplyToMainWindow(controls);
    optionsTab_->inv_volt_Change();

    // Without a server login these buttons are disabled by object name; a name not found is
    // skipped.
    if (!IsLoginOK && ServerModeSelected()) {
        for (const char *name : {"Button5", "Button6", "Button1", "Button9", "Button10", "Button11", "Button12",
                                 "ButtonLoadVtrlClick", "ButtonSaveVtrlClick", "ButtonLoadOneDayChartClick",
                                 "ButtonSaveOneDayChartClick"}) {
            if (QWidget *button = controls.FindOne<QAbstractButton>(QLatin1String(name))) button->setEnabled(false);
        }
    }
}

std::vector<TStartupStage> TForm1::ServerStartupStages()
{
    // Each stage has either run, called once per account it applies to, or runDeferred, which must
    // call its finished callback when done.
    return {
        {QStringLiteral("live"), TStageAccounts::EachAvailable, [this](int n) { StartReader(n); }, {}},
        {QStringLiteral("last-time"), TStageAccounts::EachAvailable, [this](int n) { CheckLastTime(n); }, {}},
        {QStringLiteral("nrg"), TStageAccounts::Current, [this](int) { nrgTab_->Get_MYSQL_NRG_DATA(); }, {}},
        // The start-up's own price reads report their outcome through its summary.
        {QStringLiteral("market-price"), TStageAccounts::None, {},
         [this](int, std::function<void()> finished) {
             nrgTab_->Get_MYSQL_Market_Price([this, finished = std::move(finished)] {
                 // finished logs the stage's end before the summary changes.
                 finished();
                 ShowStartupSummary();
             });
         }},
        {QStringLiteral("rdn-price"), TStageAccounts::None,
         [this](int) { chartsTab_->Get_RDN_PriceData(clock_->Now().date(), [this] { ShowStartupSummary(); }); }, {}},
        {QStringLiteral("rdn-chart"), TStageAccounts::None, [this](int) { chartsTab_->UpdateRDN_Chart(); }, {}},
    };
}

void TForm1::FormShowStages()
{
    // The stage list is built fresh for each start-up.
    const std::vector<TStartupStage> stages = ServerStartupStages();
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    // Per-account stages go account by account: account 1's live and last-time reads, then account
    // 2's, skipping unavailable accounts.
    for (int n = 1; n <= 3; ++n) {
        if (!accounts.IsAvailable(n)) continue;
        for (const TStartupStage &stage : stages) {
            if (stage.accounts == TStageAccounts::EachAvailable)
                StartupStep(stage.name, n, [&stage, n] { stage.run(n); });
        }
    }
    for (const TStartupStage &stage : stages) {
        if (stage.accounts == TStageAccounts::EachAvailable) continue;
        // Current-account stages get the current account, the others 0.
        const int account = stage.accounts == TStageAccounts::Current ? TAccounts::Instance().snapshot().current : 0;
        if (stage.runDeferred) StartupStepDeferred(stage.name, account, stage.runDeferred);
        else StartupStep(stage.name, account, [&stage, account] { stage.run(account); });
    }
}

void TForm1::FormShowClosing(TChartReadResult loggedChart)
{
    UpdateAccountAvailability();
    FormShowInProgress = false;
    chartsTab_->UpdateChartButtons();
    const bool server = ServerModeSelected();
    if (dm_) {
        // Direct mode polls with a USB link up as well: its tick then leaves the status line to the
        // link, and a controller on the cable is still the one the user logged in to.
        const bool poll = !AppClosing && (!server || IsLoginOK);
        if (poll) dm_->Timer1->start();
        else dm_->Timer1->stop();
        // Direct mode asks the controllers now rather than a whole tick later.
        if (poll && !server) dm_->Timer1Timer();
    }
    // The retry timer runs only while a retry is pending and the window is not closing.
    if (!AppClosing && FStartupRetry.IsRetryPending()) FStartupChartTimer->start();
    else FStartupChartTimer->stop();
    ShowStartupSummary();
    // The chart result is logged as its number.
    WriteStartupLog(QStringLiteral("finish"), TAccounts::Instance().snapshot().current,
                    QStringLiteral("chart-result=") + QString::number(int(loggedChart)));
}

void TForm1::StartupStep(const QString &stage, int account, const std::function<void()> &procedure)
{
    // A failing step becomes a start-up issue for the summary.
    RunStartupStep(stage, account, procedure,
                   [this](const QString &failedStage, int failedAccount) { AddStartupIssue(failedStage, failedAccount); });
}

void TForm1::StartupStepDeferred(const QString &stage, int account,
                                 const std::function<void(int, std::function<void()>)> &procedure)
{
    // The end is logged by finished: from the procedure when it completes, or from the error
    // handler after an exception.
    WriteStartupLog(stage, account, QStringLiteral("begin"));
    auto finished = [stage, account] { WriteStartupLog(stage, account, QStringLiteral("end")); };
    SafeInvoke([&] { procedure(account, finished); },
               [this, stage, account, finished](const std::exception &e) {
                   AddStartupIssue(stage, account);
                   WriteStartupLog(stage, account, ExceptionText(e));
                   finished();
               });
}

void TForm1::AddStartupIssue(const QString &stage, int account)
{
    FStartupHadErrors = true;
    // Issues accumulate until ResetStartup clears them.
    FStartupIssues = AppendStartupIssue(FStartupIssues, stage, account);
}

TBiText TForm1::StartupSummaryText() const
{
    // Both languages are built, so the status line can follow a language change.
    TBiText text{StartupMessage(FStartupChartResult, FMarketPriceResult, FRDNPriceResult, FStartupIssues, false),
                 StartupMessage(FStartupChartResult, FMarketPriceResult, FRDNPriceResult, FStartupIssues, true)};
    if (FStartupRetry.IsRetryPending()) {
        text.pl += QStringLiteral(" Odczyt wykresow zostanie ponowiony.");
        text.en += QStringLiteral(" Charts will be retried.");
    }
    return text;
}

void TForm1::BeginStartupSummary()
{
    FStartupSummaryActive = true;
    // startupStatus_ is the handle to this line, used by ShowStartupSummary and the chart retry.
    startupStatus_ = statusLine_->Begin(StartupSummaryText());
}

void TForm1::ShowStartupSummary()
{
    // Does nothing before the summary begins, so price reads finishing early leave the line alone.
    if (FStartupSummaryActive) startupStatus_.Show(StartupSummaryText());
}

QString TForm1::BuildSessionKey() const
{
    return vantorel::BuildSessionKey(TAccounts::Instance().snapshot());
}

void TForm1::StartupChartTimerTick()
{
    // While a show or a chart read runs, the tick returns with the timer still going, so it tries
    // again on the next tick.
    if (FormShowInProgress || chartsTab_->FChartRead) return;
    FStartupChartTimer->stop();
    // Outside a shown, logged-in server session, the pending retry is dropped below.
    if (!AppClosing && isVisible() && IsLoginOK && ServerModeSelected()) {
        if (FStartupRetry.ConsumeRetry(BuildSessionKey())) {
            if (RefreshServerCharts) {
                // The retry is the start-up's own: its summary keeps the line the read's start
                // took, unless a newer action had it already.
                const bool summaryShown = FStartupSummaryActive && startupStatus_.IsCurrent();
                StartupChartRead();
                if (summaryShown) startupStatus_ = statusLine_->Begin(StartupSummaryText());
            } else {
                FStartupRetry.ClearRetry();
            }
            // A retry still pending after this read restarts the timer.
            if (FStartupRetry.IsRetryPending()) FStartupChartTimer->start();
        }
        return;
    }
    FStartupRetry.ClearRetry();
}

TSettingsStore &TForm1::Store()
{
    return TAppWindows::Instance().Store();
}

bool TForm1::SettleChartRetry(TChartReadResult result)
{
    FStartupRetry.SettleRetry(result);
    return FStartupRetry.IsRetryPending();
}

TChartReadResult TForm1::StartupChartRead()
{
    startupChartRead_ = true;
    // crBusy means the read goes on and ChartReadFinished reports it later; startupChartRead_
    // marks that later result as the start-up's.
    FStartupChartResult = RefreshServerCharts();
    // Ended at once, or not started: nothing comes back later as the start-up's.
    if (FStartupChartResult != crBusy) startupChartRead_ = false;
    FStartupRetry.SettleRetry(FStartupChartResult);
    return FStartupChartResult;
}

bool TForm1::ChartReadFinished(TChartReadResult result)
{
    FStartupChartResult = result;
    if (!AppClosing && FStartupRetry.IsRetryPending()) FStartupChartTimer->start();
    else FStartupChartTimer->stop();
    // True only for the start-up's own read; other reads finish without touching the summary.
    if (!std::exchange(startupChartRead_, false)) return false;
    ShowStartupSummary();
    return true;
}

void TForm1::PriceReadFinished(TPriceReadResult result)
{
    FRDNPriceResult = result;
}

bool TForm1::ClaimChartWrite()
{
    // Fails while a transfer is running or the busy flag is held; on success both are held until
    // ReleaseChartWrite.
    if (Transfering_Chart_Data || !MYSQL_Busy.TryClaim()) return false;
    Transfering_Chart_Data = true;
    return true;
}

void TForm1::ReleaseChartWrite()
{
    MYSQL_Busy.Release();
    Transfering_Chart_Data = false;
}

void TForm1::UpdateAccountAvailability()
{
    // Availability is recomputed first; a radio is checked only for the current account, and only
    // if it is available.
    const TAccountsSnapshot accounts = TAccounts::Instance().UpdateAvailability();
    const std::array<QRadioButton *, 3> radios{RadioButtonOpE1, RadioButtonOpE2, RadioButtonOpE3};
    for (int n = 1; n <= 3; ++n) {
        const bool available = accounts.IsAvailable(n);
        AccountCards->RectangleVTR[n - 1]->setEnabled(available);
        radios[n - 1]->setEnabled(available);
        radios[n - 1]->setChecked(available && n == accounts.current);
    }
    UpdateVTRSelectorStyle();
}

QString TForm1::GetCurrentAccountLogin() const
{
    return TAccounts::Instance().snapshot().CurrentLogin();
}

void TForm1::SetCurrentVTR(int account)
{
    // Nothing changes while the energy tab is saving.
    if (nrgTab_->FNRGSaving) return;
    optionsTab_->CancelBmsRead();
    TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    const std::array<QRadioButton *, 3> radios{RadioButtonOpE1, RadioButtonOpE2, RadioButtonOpE3};
    for (int n = 1; n <= 3; ++n) {
        AccountCards->RectangleVTR[n - 1]->setEnabled(accounts.IsAvailable(n));
        radios[n - 1]->setEnabled(accounts.IsAvailable(n));
    }
    if (!accounts.IsAvailable(account)) return;
    optionsTab_->CancelInverterRead();
    // The energy tab resets on a change of account, or when its loaded login differs from the
    // current one, as after logging in with another login.
    if (account != accounts.current || nrgTab_->FNRGLoadedLogin != accounts.CurrentLogin()) {
        nrgTab_->ResetNrgTab();
        NrgLive->Read_Invert_Byte_Done = false;
    }
    if (account != accounts.current) {
        // Direct mode: the settings of the account now shown are read again.
        Direct[std::size_t(account - 1)].ClearLoaded();
    }
    TAccounts::Instance().SetCurrent(account);
    // Deferred and asked again when the gate runs, since a read of the account may have filled the
    // options meanwhile.
    if (TabControl1->currentWidget() != TabItemData) {
        // Asked again when it runs: a read of the account may have filled the tab meanwhile.
        paintGate_->Run([this] {
            if (optionsTab_->FInvOptionsLogin != TAccounts::Instance().snapshot().CurrentLogin())
                optionsTab_->ResetInverterAccountOptions();
        });
    }
    // All three radios follow the account now current.
    for (int n = 1; n <= 3; ++n) radios[n - 1]->setChecked(n == account);
    dataTab_->UpdateAnimationTimer();
    UpdateVTRSelectorStyle();
    // Emitted before the status update, so the data and plan tabs refresh first.
    emit CurrentAccountShown(account);
    UpdateConnectionStatusFromCurrentVTR();
}

void TForm1::UpdateVTRCards()
{
    // Cards 1 to 3 show LiveData[0] to LiveData[2].
    for (int n = 1; n <= 3; ++n) AccountCards->ShowTexts(n, AccountCardTexts(LiveData[n - 1]));
}

void TForm1::UpdateVTRSelectorStyle()
{
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    for (int n = 1; n <= 3; ++n) AccountCards->ShowLook(n, AccountCardLook(n, accounts.current, accounts.available));
}

void TForm1::UpdateConnectionStatusFromCurrentVTR()
{
    const int n = TAccounts::Instance().snapshot().current;
    // Returns for a current account outside 1 to 3.
    if (n < 1 || n > 3) return;
    AccountCards->ShowConnectionStatus(ConnectionStatusLook(AccountStatusKnown[n - 1], AccountConnected[n - 1],
                                                            AccountLastDataText[n - 1],
                                                            ComboBoxLanguage->currentIndex() != 0));
}

void TForm1::RectangleVTRClick(int account)
{
    SetCurrentVTR(account);
    // The reads run only when the switch succeeded.
    if (TAccounts::Instance().snapshot().current != account) return;
    optionsTab_->ReadSelectedInverterAsync();
    optionsTab_->Get_MYSQL_BMS_Parameters(account);
}

void TForm1::RadioButtonOpEMouseUp(int account)
{
    SetCurrentVTR(account);
    if (TAccounts::Instance().snapshot().current != account) return;
    ApplyAccountOptionSettings(TAppWindows::Instance().Store(), this, account, Counts);
    // String count n selects index n-1; a phase count of 1 selects index 0, any other index 1, so
    // 3 phases shows the second entry.
    optionsTab_->ComboStringCount->setCurrentIndex(Counts.stringCount[account - 1] - 1);
    optionsTab_->ComboPhaseCount->setCurrentIndex(Counts.phaseCount[account - 1] == 1 ? 0 : 1);
    optionsTab_->Get_MYSQL_INV_Parameters(account);
    optionsTab_->Get_MYSQL_BMS_Parameters(account);
    optionsTab_->updateEnableCheckboxes();
}

void TForm1::RestoreZoomedTab()
{
    // The overlay goes first; the container's children are moved back to the tab before the
    // container is deleted, or they would be deleted with it.
    delete FZoomOverlay.data();
    if (FZoomContainer && FZoomedTab) {
        FZoomContainer->setProperty("scale", 1.0);
        for (QWidget *child : FZoomContainer->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setParent(FZoomedTab);
        delete FZoomContainer.data();
    }
    FZoomedTab = nullptr;
    FTemporaryZoom = 1.0;
    FZoomStartScale = 1.0;
    FZoomStartDistance = 0.0;
}

void TForm1::TabControl1Change()
{
    RestoreZoomedTab();
    QWidget *tab = TabControl1->currentWidget();
    // The energy tab's loading notice is cleared when another tab is shown.
    if (tab != TabItem5
        && statusLine_->Text() == L(QStringLiteral("Wczytywanie ustawien NRG..."), QStringLiteral("Loading NRG settings...")))
        statusLine_->Begin({});

    const int current = TAccounts::Instance().snapshot().current;
    // Current account 2 or 3 selects index 1 or 2; anything else selects account 1's counts.
    const int index = current == 2 || current == 3 ? current - 1 : 0;
    const int strings = Counts.stringCount[index];
    const int phases = Counts.phaseCount[index];

    // The status row is hidden on the plan tab, matching StatusRoomFor's 0 for it.
    Image3->setVisible(tab != TabItemRDN);
    Info_Label->setVisible(tab != TabItemRDN);
    dataTab_->UpdateAnimationTimer();
    if (tab == TabItemRDN) {
        language_->ApplyBilingualTexts();
        if (IsLoginOK) rdnTab_->Loader().ReloadRDNData();
        dataTab_->UpdateRDNLiveIndicators();
        rdnConfig_->UpdateRDNControlsEnabled();
    }
    if (tab == TabItem4) {
        // An account outside 1 to 3 falls back to account 1.
        RadioButtonOpEMouseUp(current >= 1 && current <= 3 ? current : 1);
        optionsTab_->updateEnableCheckboxes();
        StartUpdateCheckAsync();  // without a login too: the first click then shows the cached values
    }
    if (tab == TabItem5) {
        nrgTab_->Get_MYSQL_NRG_DATA();
        dataTab_->UpdateNRGAndRelaysFromVTR1();
    }

    if (tab == TabItemData) dataTab_->ShowStringsAndPhases(strings, phases);
    // Width follows the tab: charts wide, all others narrow.
    resize(WindowWidthFor(tab), height());
    // Its rows may have changed while it was hidden.
    if (tab) SettleScrollArea(tab->findChild<QScrollArea *>());
    // The page is painted once, laid out, whatever paints it first: at the size it is held at
    // (FitComingPage) until the window around it has its own, and then it follows the window again.
    SettleLayouts();
    // Releases the fixed sizes FitComingPage set (setFixedSize sets both minimum and maximum);
    // untouched pages are skipped.
    for (int i = 0; i < TabControl1->count(); ++i) {
        QWidget *page = TabControl1->widget(i);
        if (page->minimumSize() != QSize(0, 0) || page->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) {
            page->setMinimumSize(0, 0);
            page->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    SettleLayouts();
    // Enabled, not restarted: a running poll keeps its phase however often the tabs change.
    if (ServerModeSelected()) SetPollTimerEnabled(true);
}

int TForm1::WindowWidthFor(const QWidget *tab) const
{
    // 1105 for the charts tab, 370 for every other tab.
    return tab == TabItem1 ? 1105 : 370;
}

int TForm1::StatusRoomFor(const QWidget *tab, int windowWidth) const
{
    // The label wraps, so its height depends on the width left beside the image; the plan tab
    // shows no status row.
    if (tab == TabItemRDN) return 0;
    const QMargins margins = layout()->contentsMargins();
    const int textWidth = windowWidth - margins.left() - margins.right() - Image3->sizeHint().width() - statusRow_->spacing();
    return qMax(Image3->sizeHint().height(), Info_Label->heightForWidth(textWidth)) + layout()->spacing();
}

QSize TForm1::PageSizeFor(const QWidget *tab) const
{
    const QWidget *current = TabControl1->currentWidget();
    const int coming = WindowWidthFor(tab);
    // Keeps the window's frame: with a 1105 window and a 1095 page, a 370-wide tab's page gets
    // 360; its height adds the room the current status row takes and subtracts the coming one's,
    // so 600 with rows of 40 and 60 becomes 580.
    return {coming - (width() - current->width()),
            current->height() + StatusRoomFor(current, width()) - StatusRoomFor(tab, coming)};
}

// Qt shows a coming tab's page in the room the window has for the tab shown now, and the window
// takes the coming tab's width and status line after: a page of another size would be laid out
// twice or more, the charts at the wrong size among them. Held at its coming size, it is laid out
// once; the tab change lets it go.
void TForm1::FitComingPage(int index)
{
    QWidget *page = TabControl1->widget(index);
    QWidget *current = TabControl1->currentWidget();
    // Skips a missing, current or disabled page, so hidden tabs are never sized.
    if (!page || !current || page == current || !TabControl1->isTabEnabled(index)) return;
    page->setFixedSize(PageSizeFor(page));
}

std::vector<std::function<void()>> TForm1::PreparationSteps()
{
    // Run one per turn of the event loop (RunInTurns); the window takes the charts width first,
    // then the pages and charts are laid out and painted off screen.
    std::vector<std::function<void()>> steps{
        [this] {
            resize(WindowWidthFor(TabItem1), height());
            if (QLayout *frame = layout()) frame->activate();
        },
        [this] { SendFirstResizeEvents(this); },
    };
    for (QChartView *view : chartsTab_->findChildren<QChartView *>())
        steps.push_back([view] { PaintOnceOffScreen(view); });
    // The narrow tabs' pages: their texts wrapped and their controls and charts laid out at the
    // size their tabs show them at.
    for (QWidget *page : {TabItemData, TabItem4, TabItem5, TabItemRDN}) {
        steps.push_back([this, page] {
            // A shown page is already laid out at its real size.
            if (page->isVisible()) return;
            page->resize(PageSizeFor(page));
            SendFirstResizeEvents(page);
        });
    }
    for (QChartView *view : TabItemRDN->findChildren<QChartView *>())
        steps.push_back([view] { PaintOnceOffScreen(view); });
    steps.push_back([this] { PrepareFirstPaint(this); });
    steps.push_back([this] { dataTab_->PreparePictures(); });
    return steps;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Every window goes at once; what still runs ends out of sight.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Every other top-level window is hidden first.
        if (window != this) window->hide();
    }
    FormClose();
    event->accept();
    // Ends the program only if this is the main form at that moment.
    TAppWindows::Instance().WindowClosed(this);
}

void TForm1::CancelPendingRequests()
{
    optionsTab_->CancelBmsRead();
    Recuperator->CancelHostWrite();
    chartsTab_->CancelPendingReads();
}

TPollState TForm1::PollState() const
{
    // A snapshot of window and account state for the poll.
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    TPollState s;
    s.formShowInProgress = FormShowInProgress;
    s.appClosing = AppClosing;
    s.transferingChartData = Transfering_Chart_Data;
    s.isLoginOK = IsLoginOK;
    s.serverMode = accounts.mode == TConnectionMode::Server;
    s.usbConnected = USB_Connected();
    for (int i = 0; i < 3; ++i) s.accountAvailable[i] = accounts.available[i];
    s.currentAccount = accounts.current;
    for (int i = 0; i < 3; ++i) {
        s.httpBusy[i] = direct_->IsHttpBusy(i + 1);
        s.invLoaded[i] = Direct[std::size_t(i)].invLoaded;
        s.bmsLoaded[i] = Direct[std::size_t(i)].bmsLoaded;
    }
    const QWidget *tab = TabControl1->currentWidget();
    s.tab = tab == TabItem1     ? TShownTab::Charts
            : tab == TabItemData ? TShownTab::Data
            : tab == TabItemReku ? TShownTab::Reku
            : tab == TabItem4    ? TShownTab::Options
            : tab == TabItem5    ? TShownTab::Nrg
            : tab == TabItemFox  ? TShownTab::Fox
            : tab == TabItemRDN  ? TShownTab::Rdn
                                 : TShownTab::Other;
    return s;
}

bool TForm1::CanSend() const
{
    return !AppClosing && dm_;
}

TDatabaseConfig TForm1::Database() const
{
    return dm_ ? dm_->DbConfig() : TAppConfig::Current().database;
}

QString TForm1::Account1Login() const
{
    return TAccounts::Instance().snapshot().accounts[0].login;
}

void TForm1::PausePoll()
{
    if (dm_) dm_->Timer1->stop();
}

void TForm1::ResumePoll()
{
    // start restarts a running poll, resetting its phase.
    if (dm_) dm_->Timer1->start();
}

int TForm1::LanguageIndex() const
{
    return ComboBoxLanguage ? ComboBoxLanguage->currentIndex() : 0;
}

QWidget *TForm1::NrgGroup() const
{
    return FindControl<QWidget>(TabItem5, QStringLiteral("GroupBox1"));
}

void TForm1::StartReader(int account)
{
    if (!dm_) return;
    TLiveReadInputs in;
    in.account = account;
    in.login = TAccounts::Instance().snapshot().Login(account);
    in.database = dm_->DbConfig();
    // Decoding values are filled only for accounts 1 to 3; any other account is read with default
    // decoding.
    if (account >= 1 && account <= 3) {
        in.decode.CellCount = Counts.cellCount[account - 1];
        in.decode.StringCount = Counts.stringCount[account - 1];
        in.decode.PhaseCount = Counts.phaseCount[account - 1];
        in.decode.GeneratorEnabled = std::array{GEN_Enabled_E1, GEN_Enabled_E2, GEN_Enabled_E3}[account - 1];
    }
    readers_->StartLiveReading(in);
}

void TForm1::CheckLastTime(int account)
{
    // Without a module or for an account outside 1 to 3, no check starts.
    if (!dm_ || account < 1 || account > 3) return;
    readers_->StartLastTimeCheck(account, TAccounts::Instance().snapshot().Login(account), dm_->DbConfig());
}

void TForm1::SendDirectCommand(int account, const QString &command)
{
    direct_->Get_Direct_Command_Data(account, command);
}

void TForm1::CheckLastTimeDirect(int account)
{
    Check_Last_Time_Direct(account);
}

void TForm1::LogPollError(const QString &text)
{
    // Goes through a signal; this window connects it to the start-up log under the poll stage.
    emit PollErrorLogged(text);
}

TRDNHostState TForm1::RDNHostState() const
{
    TRDNHostState s;
    s.isLoginOK = IsLoginOK;
    s.appClosing = AppClosing;
    s.appActive = FAppActive;
    s.rdnTabShown = TabControl1->currentWidget() == TabItemRDN;
    s.account = TAccounts::Instance().snapshot().current;
    s.login = GetCurrentAccountLogin();
    return s;
}

TDatabaseConfig TForm1::RDNDatabase() const
{
    // Without a module the plan gets an empty config, not the configured database Database falls
    // back to.
    return dm_ ? dm_->DbConfig() : TDatabaseConfig{};
}

void TForm1::ApplyRDNPriceSource(int source)
{
    nrgTab_->ApplyPriceSource(source);
}

void TForm1::LoadRDNInverterContext(const QString &inverterParameters)
{
    // The plan tab's rules read the protocol from the OPTIONS tab: a read in flight would
    // overwrite it with an older text.
    optionsTab_->CancelInverterRead();
    if (optionsTab_->FInvOptionsLogin != GetCurrentAccountLogin()) optionsTab_->ResetInverterAccountOptions();
    // Cleared first, so empty parameters leave no protocol, and RDNInverterProtocol then returns
    // -1.
    optionsTab_->ComboINVProtocol->setCurrentIndex(-1);
    if (!inverterParameters.isEmpty())
        optionsTab_->ApplyInverterParameters(TAccounts::Instance().snapshot().current, inverterParameters);
}

int TForm1::RDNInverterProtocol() const
{
    return optionsTab_->ComboINVProtocol->currentIndex();
}

bool TForm1::RDNSrneReady() const
{
    return optionsTab_->Brand.FSrneReady;
}

bool TForm1::RDNTariffSwitchChecked() const
{
    for (const QCheckBox *box : {optionsTab_->CheckBoxTaryfa[0], optionsTab_->CheckBoxSell[0],
                                 optionsTab_->CheckBoxTaryfa[1], optionsTab_->CheckBoxSell[1]}) {
        // Only the first two tariff and sell boxes are asked; missing boxes are skipped.
        if (box && box->isChecked()) return true;
    }
    return false;
}

int TForm1::RDNPriceSource() const
{
    auto checked = [this](const char *name) {
        // Looked up by name anywhere in the window; a missing radio counts as unchecked.
        const auto *radio = FindControl<QRadioButton>(const_cast<TForm1 *>(this), QLatin1String(name));
        return radio && radio->isChecked();
    };
    return PriceSourceNumber(checked("RadioRCE"), checked("RadioFixing1"), checked("RadioFixing2"), checked("RadioPstryk"));
}

void TForm1::ApplyThreadReading(const TThreadReading &reading)
{
    const int n = reading.account;
    // Results arriving while closing, or for an account outside 1 to 3, are dropped.
    if (AppClosing || n < 1 || n > 3) return;
    FExpRecords[n - 1] = reading.expRecords;
    FExpAge[n - 1] = reading.expAge;
    FExpPresent[n - 1] = reading.expPresent;
    FExpReceived[n - 1] = QDateTime::currentDateTime();
    StoreLiveReading(n, reading.data);
    emit LiveReadingApplied(n);
}

void TForm1::StoreLiveReading(int account, const TBMSData &reading)
{
    LiveData[std::size_t(account - 1)] = reading;
    // Account 1's reading also supplies the firmware and Wi-Fi values the update check uses.
    if (account == 1) {
        Firmware_Data1_ver = reading.FirmwareVerNum;
        WiFiFirmwareVersion = reading.WiFiFirmwareVerText;
        WiFiFlashMB = reading.WiFiFlashMB;
    }
}

void TForm1::ApplyLastTimeResult(int account, const TLastTimeResult &result)
{
    // A failed check, a late result while closing or a bad account changes nothing.
    if (AppClosing || !result.ok || account < 1 || account > 3) return;
    AccountStatusKnown[account - 1] = true;
    AccountConnected[account - 1] = result.connected;
    AccountLastDataText[account - 1] = result.timeText;
    emit AccountStatusApplied(account);
}

void TForm1::ApplyReadFailure(int account)
{
    if (AppClosing || account < 1 || account > 3) return;
    // The failure holds every reader, so no account's values or status can be confirmed: all
    // count as not connected until a last-data check says otherwise, and the failed account's
    // values are no longer shown.
    LiveData[account - 1].IsValid = false;
    for (int n = 1; n <= 3; ++n) {
        AccountConnected[n - 1] = false;
        emit AccountStatusApplied(n);
    }
    emit LiveReadingApplied(account);
}

void TForm1::DropPendingWork()
{
    // Shared by FormClose and FormDestroy; it also stops the chart retry.
    CancelPendingRequests();
    optionsTab_->CancelInverterRead();
    nrgTab_->CancelNrgRead();
    rdnTab_->Loader().DropPendingWork();
    rdnConfig_->DropPendingWork();
    FStartupChartTimer->stop();
    FStartupRetry.ClearRetry();
}

void TForm1::FormClose()
{
    DropPendingWork();
    UpdateChecker->SetClosing();
    // Set after the pending work is dropped, so later reader results and ticks are ignored.
    AppClosing = true;
    direct_->StartShutdown();
    // Running readers hand nothing over from here on; none is waited for.
    readers_->Shutdown(0);
    if (TAppWindows::Exists() && TAppWindows::Instance().DM) {
        TDM *dm = TAppWindows::Instance().DM;
        dm->TimerAnim->stop();
        dm->Timer1->stop();
        dm->ComTimer->stop();
    }
}

void TForm1::FormDestroy()
{
    DropPendingWork();
    // Saves the inverter options and waits for their writes before the tabs go.
    optionsTab_->RememberInverterOptions();
    optionsTab_->WaitForSnapshotWrites();
    if (TAppWindows::Exists() && TAppWindows::Instance().DM) {
        TAppWindows::Instance().DM->TimerAnim->stop();
    }
}

void TForm1::SetMessagePresenter(std::function<void(const QString &)> presenter)
{
    // A set presenter replaces the message box entirely.
    messagePresenter_ = std::move(presenter);
}

void TForm1::ShowMessageAsync(const QString &text, TMessageKind kind)
{
    // Queued to this window, so a message asked for from inside another call appears after it
    // returns.
    QMetaObject::invokeMethod(
        this,
        [this, text, kind] {
            if (messagePresenter_) {
                messagePresenter_(text);
                return;
            }
            OpenMessageBox(this, kind, windowTitle(), text);
        },
        Qt::QueuedConnection);
}

void TForm1::SetControlFontSize(QWidget *control, int size)
{
    if (!control) return;
    auto apply = [size](QWidget *w) {
        QFont f = w->font();
        f.setPointSize(size);
        w->setFont(f);
    };
    apply(control);
    // Only labels, edits, buttons and combos among all descendants get the size.
    for (QWidget *child : control->findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(child) || qobject_cast<QLineEdit *>(child)
            || qobject_cast<QAbstractButton *>(child) || qobject_cast<QComboBox *>(child)) {
            apply(child);
        }
    }
    control->update();
}

void TForm1::Button13Click()
{
    const bool english = IsEN();
    // The SSID edit's mode decides for all four, so they always change together.
    const bool unmask = EditSSID->echoMode() == QLineEdit::Password;
    const QLineEdit::EchoMode mode = unmask ? QLineEdit::Normal : QLineEdit::Password;
    for (QLineEdit *edit : {EditSSID, EditPassword, EditRouterIP, EditGateway}) edit->setEchoMode(mode);
    if (unmask) {
        // The caption names what the next click will do.
        Button13->setText(english ? QStringLiteral("Hide") : QStringLiteral("Ukryj"));
    } else {
        Button13->setText(english ? QStringLiteral("Show") : QStringLiteral("Pokaż"));
    }
}

void TForm1::Button2Click()
{
    if (!dm_) return;
    // The open port belongs to the device thread; the write runs there.
    dm_->Device().Submit([&link = dm_->Usb()] {
        ISerialPort *port = link.Core().Port();
        if (!port || !port->IsOpen()) return;
        port->SetTimeouts(TSerialTimeouts::All(500));
        QByteArray frame(3, '\0');
        frame[0] = char(0xFB);
        frame[1] = char(0x3C);
        port->Write(frame);
    });
}

}  // namespace vantorel

namespace vantorel {

void TForm1::ButtonUpdateClick()
{
    const TUpdateCheckState &state = UpdateChecker->State();
    // A running check ignores clicks; a finished one opens the update window instead of checking
    // again.
    if (state.running) return;
    if (state.ready) {
        if (TAppWindows::Exists() && TAppWindows::Instance().FormUpdate)
            ShowOverOwner(TAppWindows::Instance().FormUpdate, this);
        return;
    }
    StartUpdateCheckAsync();
}

void TForm1::StartUpdateCheckAsync()
{
    TUpdateCheckInput input;
    input.loginOK = IsLoginOK;
    input.firmwareVer = Firmware_Data1_ver;
    input.wifiFirmwareVersion = WiFiFirmwareVersion;
    input.wifiFlashMB = WiFiFlashMB;
    input.versionNr = version_nr;
    // Uses the configured database, not the module's connection settings.
    input.database = TAppConfig::Current().database;
    input.updateServer = TAppConfig::Current().updateServer;
    input.downloadFolder = FirmwareFolder();
    if (TAppWindows::Exists()) input.settingsFolder = TAppWindows::Instance().Store().Folder();
    UpdateChecker->Start(input);
}

void TForm1::ApplyUpdateCheckUI()
{
    const TUpdateButtonLook look = UpdateButtonLook(UpdateChecker->State());
    ButtonUpdate->setEnabled(look.enabled);
    ButtonUpdate->setText(L(look.caption));
    // name() gives #rrggbb, so any alpha in the look's colour is dropped.
    ButtonUpdate->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(look.colour).name()));
}

TUpdateHostState TForm1::UpdateHostState() const
{
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    TUpdateHostState s;
    s.loginOK = IsLoginOK;
    s.serverMode = accounts.mode == TConnectionMode::Server;
    s.login1 = accounts.Login(1);
    // The live values are account 1's only.
    s.liveFirmwareVer = LiveData[0].FirmwareVerNum;
    s.statusText = LiveData[0].ADATA;
    s.firmwareVer = Firmware_Data1_ver;
    s.wifiFirmwareVersion = WiFiFirmwareVersion;
    s.wifiFlashMB = WiFiFlashMB;
    s.versionNr = version_nr;
    s.versionString = version_string;
    if (TAppWindows::Exists()) s.styleName = TAppWindows::Instance().StyleName();
    return s;
}

void TForm1::SetPollTimerEnabled(bool on)
{
    if (!dm_) return;
    // A running poll is left as it is, so its phase is kept.
    if (!on) dm_->Timer1->stop();
    else if (!dm_->Timer1->isActive()) dm_->Timer1->start();
}

void TForm1::StopPortTimer()
{
    if (dm_) dm_->ComTimer->stop();
}

}  // namespace vantorel
