#pragma once
// The main window: the tab control that holds every feature's page, the status line, and the
// state that several features share.
#include "charts/ChartsHost.h"
#include "charts/RDNDataLoad.h"
#include "common/BusyFlag.h"
#include "charts/ui/RDNConfigSection.h"
#include "common/Clock.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/BMSData.h"
#include "monitoring/DirectHTTP.h"
#include "monitoring/LiveState.h"
#include "common/LocalSettings.h"
#include "monitoring/ReaderRules.h"
#include "monitoring/StartupRecovery.h"
#include "monitoring/VTDataM.h"
#include "settings/ui/RecuperatorTab.h"
#include "setup/UpdateHost.h"

#include <array>

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace vantorel {

class TServerReaders;
struct TThreadReading;
class TLanguageSwitcher;
class TStyleSwitcher;
class TDataTab;
class TNRGLiveIndicators;
class TNRGTab;
class TNrgHostAdapter;
class TRDNLiveGauges;
class TAccountCards;
class TUpdateChecker;
class TChartsTab;
class TOptionsTab;
class TOptionsHostAdapter;
class TOptionsSave;
class TOptionsSaveHostAdapter;
class TRDNTab;
class TRecuperatorTab;
class TWifiSetupGroup;
class TFirstPaintGate;

// Which accounts a start-up stage runs for: each available one (in order, all such stages of
// an account together), the current one, or none (account 0).
enum class TStageAccounts { EachAvailable, Current, None };
// A stage whose work ends later runs `runDeferred` instead: its "end" line is written when it
// calls `finished`, so the log keeps the lines of its attempts between "begin" and "end".
struct TStartupStage {
    QString name;
    TStageAccounts accounts = TStageAccounts::None;
    std::function<void(int account)> run;
    std::function<void(int account, std::function<void()> finished)> runDeferred;
};

// The live state (readings, statuses, animation flags) is a base, handed to the pages that show it.
class TForm1 : public QWidget,
               public TLiveState,
               public IPollTarget,
               public IRDNHost,
               public IRecuperatorHost,
               public IUpdateHost,
               public IChartsHost,
               public IDirectLinkTarget,
               public IRDNConfigHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The stored settings applied while the window is hidden, so that the show which follows, in
    // a turn of the event loop of its own, has less to do before its first paint.
    void PrepareShow();

    // --- controls of the frame ---
    QTabWidget *TabControl1 = nullptr;
    QWidget *TabItem1 = nullptr;     // charts
    QWidget *TabItemData = nullptr;  // live data
    QWidget *TabItemReku = nullptr;  // recuperator, never shown
    QWidget *TabItem4 = nullptr;     // options
    QWidget *TabItem5 = nullptr;     // energy meter
    QWidget *TabItemFox = nullptr;   // FoxESS memo, shown only for that protocol
    QWidget *TabItemRDN = nullptr;   // AI plan
    QLabel *Info_Label = nullptr;
    QLabel *Image3 = nullptr;
    QWidget *layConfigInfo = nullptr;
    TWifiSetupGroup *WifiGroup = nullptr;
    QPushButton *NotificationsButton = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button13 = nullptr;
    QLineEdit *EditSSID = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLineEdit *EditRouterIP = nullptr;
    QLineEdit *EditGateway = nullptr;
    QLabel *LabelLanguage = nullptr;
    QComboBox *ComboBoxLanguage = nullptr;
    QComboBox *ComboStyles = nullptr;
    QLabel *LabelSoftware = nullptr;
    // The account cards and connection status line of the data tab.
    TAccountCards *AccountCards = nullptr;
    QRadioButton *RadioButtonOpE1 = nullptr;
    QRadioButton *RadioButtonOpE2 = nullptr;
    QRadioButton *RadioButtonOpE3 = nullptr;
    // The update button of the options tab and the check behind it.
    QPushButton *ButtonUpdate = nullptr;
    TUpdateChecker *UpdateChecker = nullptr;
    // The live indicators of the NRG tab and the gauges of the RDN tab, fed by the data tab.
    TNRGLiveIndicators *NrgLive = nullptr;
    TRDNLiveGauges *RdnGauges = nullptr;
    // The recuperator tab (never shown).
    TRecuperatorTab *Recuperator = nullptr;

    // --- state shared across features ---
    bool FormShowInProgress = false;
    bool IsLoginOK = false;
    TBusyFlag MYSQL_Busy;  // the shared write flag, read through Is_MYSQL_Busy
    bool Connecting_in_Progress = false;
    bool GET_WiFi_Type_In_Progress = false;
    bool Transfering_Chart_Data = false;
    bool wizzard_open = false;
    int VTR_Mod = 0;
    int version_nr = 0;
    QString version_string;
    QTimer *FPlanTimer = nullptr;
    QTimer *FStartupChartTimer = nullptr;
    QTimer *FBMSTimer = nullptr;
    bool First_Stale_Changed = false;
    int INV_EnabledE1 = 1, INV_EnabledE2 = 1, INV_EnabledE3 = 1;
    int BMS_EnabledE1 = 1, BMS_EnabledE2 = 1, BMS_EnabledE3 = 1;
    bool GEN_Enabled_E1 = false, GEN_Enabled_E2 = false, GEN_Enabled_E3 = false;
    bool E1_Inverter_Enabled = false, E2_Inverter_Enabled = false, E3_Inverter_Enabled = false;
    bool E1_BMS_Enabled = false, E2_BMS_Enabled = false, E3_BMS_Enabled = false;
    int Selected_Firmware_Row = 0;
    bool TO_JA = false;

    // Start-up of one showing: outcomes, issues, summary and the chart read retry.
    TStartupRetry FStartupRetry;
    bool FStartupHadErrors = false;
    QString FStartupIssues;
    TPriceReadResult FMarketPriceResult = prNotRead;
    TPriceReadResult FRDNPriceResult = prNotRead;
    TChartReadResult FStartupChartResult = crSkipped;
    bool FStartupSummaryActive = false;
    QDateTime myDate;
    int rok = 0, miesiac = 0, dzien = 0;
    // Price source chosen on the energy tab (1 RCE, 2 fixing I, 3 fixing II, 4 Pstryk; 0 none).
    int EnergyPriceSource = 0;
    QString rejestr;
    // A tab shown zoomed; nothing creates one yet, so only the reset matters.
    QPointer<QWidget> FZoomOverlay, FZoomContainer, FZoomedTab;
    double FTemporaryZoom = 1.0, FZoomStartScale = 1.0, FZoomStartDistance = 0.0;
    // The server chart read of the start-up and of its retry (the charts tab's, unless a test
    // replaces it): it answers the read's outcome, with which the window settles the retry.
    // Without it nothing is read and nothing is retried.
    std::function<TChartReadResult()> RefreshServerCharts;


    // Queues a message box to the main thread and returns at once; safe from any thread.
    void ShowMessageAsync(const QString &text, TMessageKind kind) override;
    // Where queued messages go; tests replace it to collect them.
    void SetMessagePresenter(std::function<void(const QString &)> presenter);

    // Sets the font size of the control and of every text control inside it.
    static void SetControlFontSize(QWidget *control, int size);

    // The port timer's link state lives in the data module; these read it.
    bool USB_Connected() const;
    bool COMTimer_InProgress() const;
    // Connects the data module's USB link to this window (called once both exist).
    void AttachDataModule(TDM *dm);

    // Stores every local setting the windows show, in its fixed order.
    void WriteRegisters() override;
    TLanguageSwitcher *Language() const { return language_; }
    TStyleSwitcher *Styles() const { return styles_; }
    // The data tab page (live reading, flow diagram, NRG and RDN live indicators).
    TDataTab *DataTab() const { return dataTab_; }
    // The charts tab page (history charts, prices, chart files).
    TChartsTab *ChartsTab() const { return chartsTab_; }
    // The options tab page (inverter and BMS settings); it holds the pending inverter and BMS reads.
    TOptionsTab *OptionsTab() const { return optionsTab_; }
    // The AI plan tab page with its data load and plan refresh.
    TRDNTab *RDNTab() const { return rdnTab_; }
    // Its configuration half: settings, relay map, location and the save.
    TRDNConfigSection *RDNConfig() const { return rdnConfig_; }
    // The energy (NRG) tab page: its settings read, save and market price.
    TNRGTab *NrgTab() const { return nrgTab_; }

    // Cancels and drops the pending BMS read, host write, chart read and price read.
    void CancelPendingRequests();

    // The status line Info_Label: every page's actions and the link's notices go through it.
    TStatusLine &StatusLine() override { return *statusLine_; }

    // The poll timer's view of this window.
    TPollState PollState() const override;

    // The recuperator tab's view of this window.
    bool CanSend() const override;
    TDatabaseConfig Database() const override;
    QString Account1Login() const override;
    void PausePoll() override;
    void ResumePoll() override;
    int LanguageIndex() const override;
    QWidget *NrgGroup() const override;
    Clock *WriteClock() const override { return clock_; }
    void StartReader(int account) override;
    void CheckLastTime(int account) override;
    void SendDirectCommand(int account, const QString &command) override;
    void CheckLastTimeDirect(int account) override;
    void LogPollError(const QString &text) override;

    // The plan tab's view of this window.
    TRDNHostState RDNHostState() const override;
    bool Is_MYSQL_Busy() const override { return MYSQL_Busy.IsSet(); }
    void SetMySQLBusy(bool busy) override { busy ? void(MYSQL_Busy.TryClaim()) : MYSQL_Busy.Release(); }
    TDatabaseConfig RDNDatabase() const override;
    void ApplyRDNPriceSource(int source) override;
    void LoadRDNInverterContext(const QString &inverterParameters) override;
    // What the plan configuration reads from the OPTIONS and NRG tabs, found by name.
    int RDNInverterProtocol() const override;
    bool RDNSrneReady() const override;
    bool RDNTariffSwitchChecked() const override;
    int RDNPriceSource() const override;

    // --- direct mode ---
    std::array<TDirectAccountState, 3> Direct;
    TDirectHelper &DirectLink() { return *direct_; }
    void RecordDirectConnectionResult(int account, bool connected) override;
    void ApplyDirectReply(int account, const QString &command, const QJsonObject &reply) override;
    void Get_DIRECT_JSON_Data(int account, const QJsonObject &reply);
    void Get_DIRECT_INV_Parameters(int account, const QJsonObject &reply);
    void Get_DIRECT_BMS_Parameters(int account, const QJsonObject &reply);
    void Check_Last_Time_Direct(int account);

    // Hand-overs of the server readers, on this thread.
    void ApplyThreadReading(const TThreadReading &reading);
    void ApplyLastTimeResult(int account, const TLastTimeResult &result);
    void ApplyReadFailure(int account);
    TServerReaders &Readers() { return *readers_; }

    // --- accounts and cards ---
    void UpdateAccountAvailability();
    void SetCurrentVTR(int account);
    // The current account's login (direct mode: address), trimmed.
    QString GetCurrentAccountLogin() const;
    void UpdateVTRCards();
    void UpdateVTRSelectorStyle();
    void UpdateConnectionStatusFromCurrentVTR();
    void RectangleVTRClick(int account);
    void RadioButtonOpEMouseUp(int account);

    // --- start-up ---
    // The stages a server login runs when the window is shown, in order.
    std::vector<TStartupStage> ServerStartupStages();
    void StartupStep(const QString &stage, int account, const std::function<void()> &procedure) override;
    // A stage that logs its "end" when the procedure calls the function it is handed.
    void StartupStepDeferred(const QString &stage, int account,
                             const std::function<void(int, std::function<void()>)> &procedure);
    void AddStartupIssue(const QString &stage, int account);
    // The start-up of a server login takes the status line with its summary (an action of the
    // line); the summary is shown again, with what start-up reads ending later found, while the
    // start-up is the newest action there: it never hides what a newer action said.
    void BeginStartupSummary();
    void ShowStartupSummary();
    void StartupChartTimerTick();
    QString BuildSessionKey() const;

    void TabControl1Change();
    // The window's width on the tab.
    int WindowWidthFor(const QWidget *tab) const;
    // The size a tab's page takes when its tab is shown: the window's width for it, and the
    // window's height less the tab bar and the status line there.
    QSize PageSizeFor(const QWidget *tab) const;
    void FitComingPage(int index);
    // What the window's first show and its tabs' first visits would otherwise do while the user
    // waits, as steps to run while the window is hidden (the user fills in the login window): the
    // window at the charts tab's width it is shown at, laid out, its widgets sized; the charts
    // tab's charts drawn once off screen; the narrow tabs' pages laid out at the size they are
    // shown at, the plan tab's charts drawn once; its paint buffer taken; the data tab's pictures
    // rendered.
    std::vector<std::function<void()>> PreparationSteps();
    void RestoreZoomedTab();
    // Today's date of the show sequence and the server readers' time come from this clock
    // (tests give a fake one).
    void SetClock(Clock *clock);

    // The update button: nothing while a check runs, the update window once one is ready,
    // else a new check.
    void ButtonUpdateClick();
    void StartUpdateCheckAsync();
    // The button's caption, colour and state from the check's.
    void ApplyUpdateCheckUI();
    // The update window's view of this window.
    TUpdateHostState UpdateHostState() const override;
    void SetPollTimerEnabled(bool on) override;
    void StopPortTimer() override;
    void CloseMainWindow() override { close(); }
    // The charts tab's view of this window.
    bool IsAppClosing() const override { return AppClosing; }
    bool IsLoggedIn() const override { return IsLoginOK; }
    bool IsFormShowInProgress() const override { return FormShowInProgress; }
    QString SessionKey() const override { return BuildSessionKey(); }
    std::array<int, 3> PVStringCounts() const override { return Counts.stringCount; }
    int PriceSource() const override { return EnergyPriceSource; }
    QDate Today() const override { return clock_->Now().date(); }
    TSettingsStore &Store() override;
    void ChartReadStarted() override { FStartupChartResult = crBusy; }
    bool SettleChartRetry(TChartReadResult result) override;
    bool ChartReadFinished(TChartReadResult result) override;
    void PriceReadFinished(TPriceReadResult result) override;
    bool ClaimChartWrite() override;
    void ReleaseChartWrite() override;

    void Button13Click();
    void Button2Click();
    void NotificationsButtonClick() {}

signals:
    // A live reading of the account was stored: cards, data tab and indicators refresh.
    void LiveReadingApplied(int account);
    // The account's connection status was stored.
    void AccountStatusApplied(int account);
    // A poll tick failed; the text goes to the start-up log.
    void PollErrorLogged(const QString &text);
    // Another account became current: pages that show it refresh.
    void CurrentAccountShown(int account);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    // Cancels every pending request and stops the start-up and plan work (closing, destroying).
    void DropPendingWork();
    // A later style change ends the program, the orderly way: nothing pending is lost.
    void EndAfterStyleChange();
    void BuildFrame();
    // Shows or hides a tab; a hidden one is also out of reach of the keyboard and the wheel.
    void ShowTab(QWidget *page, bool shown);
    void BuildAccountControls();
    // The steps of the show sequence between its settings trap and its closing steps.
    void FormShowSettings();
    // FormShowSettings in its trap: what went wrong, none when nothing did.
    std::optional<QString> TryFormShowSettings();
    void FormShowStages();
    void FormShowClosing(TChartReadResult loggedChart);
    bool ServerModeSelected() const;
    QWidget *AddTab(const QString &objectName, const QString &caption);
    // A settings read of the current account in direct mode: one at a time and not during a
    // write; `apply` answers whether the reply was taken.
    void RunDirectSettingsRead(int account, const QString &stage, bool TDirectAccountState::*loaded,
                               int TDirectAccountState::*failures, const std::function<bool()> &apply);
    // A live reading of the account replaces the stored one; account 1's also gives the firmware.
    void StoreLiveReading(int account, const TBMSData &reading);
    // The chart read of the start-up or of its retry; its end reports through the summary.
    TChartReadResult StartupChartRead();
    bool startupChartRead_ = false;  // the running chart read is the start-up's
    TBiText StartupSummaryText() const;

    std::unique_ptr<TStatusLine> statusLine_;
    // The start-up of this showing, an action on the status line: its summary.
    TStatusAction startupStatus_;

    std::function<void(const QString &)> messagePresenter_;
    QPointer<TDM> dm_;
    TServerReaders *readers_ = nullptr;
    TLanguageSwitcher *language_ = nullptr;
    TStyleSwitcher *styles_ = nullptr;
    TDataTab *dataTab_ = nullptr;
    TChartsTab *chartsTab_ = nullptr;
    TOptionsTab *optionsTab_ = nullptr;
    std::unique_ptr<TOptionsHostAdapter> optionsHost_;
    TOptionsSave *optionsSave_ = nullptr;
    std::unique_ptr<TOptionsSaveHostAdapter> optionsSaveHost_;
    void BuildOptionsTab();
    TRDNTab *rdnTab_ = nullptr;
    TNRGTab *nrgTab_ = nullptr;
    std::unique_ptr<TNrgHostAdapter> nrgHost_;
    TDirectHelper *direct_ = nullptr;
    // What the window does not show yet waits for the first paint after each show.
    TFirstPaintGate *paintGate_ = nullptr;
    QLayout *statusRow_ = nullptr;  // the picture and the status line below the tabs
    // The room the status line takes below the tabs on `tab`'s tab in a window that wide: none on
    // the plan tab, else its row as tall as its text wraps at that width, and the spacing.
    int StatusRoomFor(const QWidget *tab, int windowWidth) const;
    // PrepareShow applied the settings for the coming show; what went wrong there, if anything.
    bool showPrepared_ = false;
    std::optional<QString> preparedFailure_;
    // The start-up's outcomes and its chart retry, afresh.
    void ResetStartup();
    // The charts tab's weekday, series and accounts as the window's settings will give them.
    void ShowStoredChartChoices();
    // The start-up's reads: its stages and the chart read (its outcome as the log's finish line
    // gives it). After a server login they leave as the window's show is prepared, ahead of its
    // settings and look, and the show goes on from them.
    void BeginStartupReads();
    bool startupReadsBegun_ = false;
    TChartReadResult startupChartLogged_ = crFailed;
    TRDNConfigSection *rdnConfig_ = nullptr;
    Clock *clock_ = &Clock::System();
};

}  // namespace vantorel
