/*
 * Main monitoring window. The constructor builds a tabbed frame with a status row and a masked
 * Wi-Fi group, then wires timers, background database readers, and the language and style
 * switchers to it. A data module attached afterwards supplies the USB link, whose signals drive
 * the status label and the Wi-Fi buttons. The link reads this window's state through a callback.
 * Readers report results for accounts 1 to 3, which land in zero-based arrays and are announced
 * again as signals. Closing cancels outstanding requests and sets AppClosing so that late results
 * are dropped, then waits for the readers and stops the timers.
 */
#include "monitoring/ui/Vantore.h"

#include "common/NamedTimer.h"
#include "common/Clock.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/UsbLink.h"
#include "monitoring/VTDataM.h"
#include "common/LanguageTables.h"
#include "monitoring/Accounts.h"
#include "monitoring/ui/AppWindows.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/Language.h"
#include "monitoring/ui/PinForm.h"
#include "monitoring/ui/SettingsBinding.h"
#include "monitoring/ui/Styles.h"
#include "setup/ui/RegisterVT.h"
#include "platform/SerialPort.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vantorel {

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantorel "));
    resize(1104, 712);
    // BuildFrame must run first, because FormCreate configures and connects widgets it creates:
    // NotificationsButton, ComboBoxLanguage, ComboStyles and dataTab_.
    BuildFrame();
    FormCreate();
}

TForm1::~TForm1()
{
    // Repeats the request cancels and timer stops of FormClose, so a window destroyed without a
    // close event still stops them; it does not shut down readers_.
    FormDestroy();
}

QWidget *TForm1::AddTab(const QString &objectName, const QString &caption)
{
    // Made without a parent; addTab reparents the page to the tab widget, which then owns it.
    auto *page = new QWidget;
    page->setObjectName(objectName);
    TabControl1->addTab(page, caption);
    return page;
}

void TForm1::BuildFrame()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabItem1 = AddTab(QStringLiteral("TabItem1"), QStringLiteral("POWER"));
    TabItemData = AddTab(QStringLiteral("TabItemData"), QStringLiteral("DATA"));
    TabItemReku = AddTab(QStringLiteral("TabItemReku"), QStringLiteral("HALMIRA"));
    TabItem4 = AddTab(QStringLiteral("TabItem4"), QStringLiteral("OPTIONS"));
    TabItem5 = AddTab(QStringLiteral("TabItem5"), QStringLiteral("NRG"));
    TabItemFox = AddTab(QStringLiteral("TabItemFox"), QStringLiteral("FoxESS"));
    TabItemRDN = AddTab(QStringLiteral("TabItemRDN"), QStringLiteral("RDN"));
    // The HALMIRA and FoxESS pages exist but are hidden from the tab bar; they keep their index,
    // so indexOf and PollState still recognise them.
    TabControl1->setTabVisible(TabControl1->indexOf(TabItemReku), false);
    TabControl1->setTabVisible(TabControl1->indexOf(TabItemFox), false);
    layout->addWidget(TabControl1, 1);
    // Parented to this window but not placed in any layout here.
    dataTab_ = new TDataTab(this);

    auto *statusRow = new QHBoxLayout;
    Image3 = new QLabel(QStringLiteral("Vantorel"), this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Info_Label = new QLabel(QStringLiteral("Initialization.."), this);
    Info_Label->setObjectName(QStringLiteral("Info_Label"));
    statusRow->addWidget(Image3);
    statusRow->addWidget(Info_Label, 1);
    layout->addLayout(statusRow);

    // Created hidden and not added to the layout.
    layConfigInfo = new QWidget(this);
    layConfigInfo->setObjectName(QStringLiteral("layConfigInfo"));
    layConfigInfo->hide();

    // Charts tab: language and style lists.
    auto *chartsLayout = new QVBoxLayout(TabItem1);
    auto *lookRow = new QHBoxLayout;
    LabelLanguage = new QLabel(QStringLiteral("Język"), TabItem1);
    LabelLanguage->setObjectName(QStringLiteral("LabelLanguage"));
    ComboBoxLanguage = new QComboBox(TabItem1);
    ComboBoxLanguage->setObjectName(QStringLiteral("ComboBoxLanguage"));
    ComboBoxLanguage->addItems({QStringLiteral("Polski"), QStringLiteral("English")});
    // Leaves no entry selected, so any later choice of Polski or English is a change and emits
    // currentIndexChanged.
    ComboBoxLanguage->setCurrentIndex(-1);
    ComboStyles = new QComboBox(TabItem1);
    ComboStyles->setObjectName(QStringLiteral("ComboStyles"));
    LabelSoftware = new QLabel(TabItem1);
    LabelSoftware->setObjectName(QStringLiteral("LabelSoftware"));
    lookRow->addWidget(LabelLanguage);
    lookRow->addWidget(ComboBoxLanguage);
    lookRow->addWidget(ComboStyles);
    lookRow->addStretch(1);
    lookRow->addWidget(LabelSoftware);
    chartsLayout->addLayout(lookRow);
    chartsLayout->addStretch(1);

    // Parented to the first page but never added to its layout; FormCreate also disables and hides
    // it.
    NotificationsButton = new QPushButton(QStringLiteral("Notifications"), TabItem1);
    NotificationsButton->setObjectName(QStringLiteral("NotificationsButton"));
    connect(NotificationsButton, &QPushButton::clicked, this, &TForm1::NotificationsButtonClick);

    // The Wi-Fi network group of the options tab: its four edits can be masked together.
    auto *wifi = new QGroupBox(QStringLiteral("WiFi"), TabItem4);
    wifi->setObjectName(QStringLiteral("GroupBox6"));
    auto *wifiLayout = new QVBoxLayout(wifi);
    // The edit pointer is taken by reference so the member itself is assigned. All four edits
    // start in Password mode, which Button13Click reads back from EditSSID.
    auto addEdit = [&](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(wifi);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        wifiLayout->addWidget(edit);
    };
    addEdit(EditSSID, "EditSSID");
    addEdit(EditPassword, "EditPassword");
    addEdit(EditRouterIP, "EditRouterIP");
    addEdit(EditGateway, "EditGateway");
    // Starts enabled; the UsbLinkUp and UsbLinkDown handlers set up in AttachDataModule enable and
    // disable it later.
    Button13 = new QPushButton(QStringLiteral("Show"), wifi);
    Button13->setObjectName(QStringLiteral("Button13"));
    wifiLayout->addWidget(Button13);
    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);

    // Stays hidden until the USB link reports it is up.
    Button2 = new QPushButton(QStringLiteral("Button2"), TabItem4);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::FormCreate()
{
    NotificationsButton->setEnabled(false);
    NotificationsButton->hide();

    // The plan and startup-chart timers are only created here, while FormClose and FormDestroy
    // stop them. The 1000 ms BMS timer starts at once and drives dataTab_'s ticks.
    FPlanTimer = NewNamedTimer(this, QStringLiteral("FPlanTimer"), 3000);
    FStartupChartTimer = NewNamedTimer(this, QStringLiteral("FStartupChartTimer"), 3000);
    FBMSTimer = NewNamedTimer(this, QStringLiteral("FBMSTimer"), 1000);
    FBMSTimer->start();
    connect(FBMSTimer, &QTimer::timeout, dataTab_, &TDataTab::BMSTimerTick);

    // Once FormClose sets this flag, FormShow, ApplyThreadReading and ApplyLastTimeResult ignore
    // their calls.
    AppClosing = false;
    FAppActive = true;

    // Owned by this window; its results reach ApplyThreadReading and ApplyLastTimeResult only
    // through these two signals.
    readers_ = new TServerReaders(TReadGuard::Instance(), Clock::System(), this);
    connect(readers_, &TServerReaders::ReadingReady, this, &TForm1::ApplyThreadReading);
    connect(readers_, &TServerReaders::LastTimeReady, this, &TForm1::ApplyLastTimeResult);

    language_ = new TLanguageSwitcher(this, this);
    language_->BindLanguageCombo(ComboBoxLanguage);
    // Both switchers save through WriteRegisters, which stores the settings of this window and of
    // the login and registration windows.
    language_->SetWriteRegisters([this] { WriteRegisters(); });
    language_->ApplyBilingualTexts();

    YearNow = QDate::currentDate().year();
    YearForChart = YearNow;
    // Holds until a reading for account 1 replaces it in ApplyThreadReading.
    WiFiFirmwareVersion = QStringLiteral("0.0.0");

    styles_ = new TStyleSwitcher(ComboStyles, this);
    styles_->SetWriteRegisters([this] { WriteRegisters(); });
    // A style change ends in EndAfterStyleChange, which closes this window and ends the program.
    styles_->SetExit([this] { EndAfterStyleChange(); });
    if (!styles_->FillStyleList()) return;
}

bool TForm1::USB_Connected() const
{
    // Answers false until AttachDataModule has set dm_.
    return dm_ && dm_->Usb().USB_Connected();
}

bool TForm1::COMTimer_InProgress() const
{
    return dm_ && dm_->Usb().COMTimer_InProgress();
}

// dm must not be null, since it is dereferenced at once. The window-state callback is evaluated
// each time the link calls it, so it always reflects the current tab, the registration window and
// the flags at that moment.
void TForm1::AttachDataModule(TDM *dm)
{
    dm_ = dm;
    dm->SetPollTarget(this);
    dataTab_->AttachAnimationTimer(dm->TimerAnim);
    UsbLink &link = dm->Usb();
    link.SetWindowStateSource([this] {
        TAppWindows &windows = TAppWindows::Instance();
        TUsbLinkWindowState ws;
        ws.optionsTabShown = TabControl1->currentWidget() == TabItem4;
        ws.registrationVisible = windows.FormRegistering && windows.FormRegistering->isVisible();
        // An invisible registration window is never treated as active.
        ws.registrationActive = ws.registrationVisible && windows.FormRegistering->isActiveWindow();
        ws.serverMode = TAccounts::Instance().snapshot().mode == TConnectionMode::Server;
        ws.isLoginOK = IsLoginOK;
        ws.connectingInProgress = Connecting_in_Progress;
        ws.getWiFiTypeInProgress = GET_WiFi_Type_In_Progress;
        return ws;
    });
    connect(&link, &UsbLink::StatusText, this,
            [this](const QString &pl, const QString &en) { Info_Label->setText(L(pl, en)); });
    connect(&link, &UsbLink::UsbLinkUp, this, [this] {
        Button2->show();
        Button13->setEnabled(true);
    });
    connect(&link, &UsbLink::UsbLinkDown, this, [this] {
        Button2->hide();
        Button13->setEnabled(false);
    });
}

void TForm1::WriteRegisters()
{
    TAppWindows &windows = TAppWindows::Instance();
    WriteRegistersFromWindows(windows.Store(), {this, windows.FormLogin, windows.FormRegistering}, Counts);
}

void TForm1::EndAfterStyleChange()
{
    FormClose();
    TAppWindows::Instance().EndProgram();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the application requests run FormShow; spontaneous ones from the window system,
    // such as a restore, do not reapply settings.
    if (!event->spontaneous()) FormShow();
}

void TForm1::FormShow()
{
    // Nested calls during a show, and any call after closing, return at once; the flag is cleared
    // only at the end.
    if (FormShowInProgress || AppClosing) return;
    FormShowInProgress = true;
    TAppWindows &windows = TAppWindows::Instance();
    // The stored settings are applied first, then the stored style is selected, then the language
    // is applied; only after that is the login window hidden and this window registered as the
    // main one.
    const TMainShownSettings shown =
        ApplyMainShownSettings(windows.Store(), {this, windows.FormLogin, windows.FormRegistering}, Counts);
    styles_->SelectStoredStyle(shown.style);
    language_->ChangeLanguage();
    if (windows.FormLogin) windows.FormLogin->hide();
    windows.SetMainForm(this);
    FormShowInProgress = false;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // FormClose runs before the window registry is told, so requests, readers and timers have
    // stopped by then.
    FormClose();
    event->accept();
    TAppWindows::Instance().WindowClosed(this);
}

void TForm1::CancelPendingRequests()
{
    // Each request is cancelled only when present but reset in any case, which leaves all three
    // empty.
    for (TRequestRef *request : {&FBMSRead, &FHostWrite, &FChartRead}) {
        if (*request) (*request)->Cancel();
        request->reset();
    }
    FHostPending = false;
    FChartPending = false;
}

TPollState TForm1::PollState() const
{
    // One snapshot is taken, so the mode, availability and current account all come from the same
    // copy.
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
    const QWidget *tab = TabControl1->currentWidget();
    // A page not listed here, or no current page at all, maps to Other.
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

void TForm1::SetInfoText(const QString &text)
{
    Info_Label->setText(text);
}

void TForm1::StartReader(int account)
{
    if (!dm_) return;
    TLiveReadInputs in;
    in.account = account;
    in.login = TAccounts::Instance().snapshot().Login(account);
    in.database = dm_->DbConfig();
    // For accounts outside 1 to 3 the reading still starts, but with default decode values. For
    // example, account 2 takes Counts index 1 and GEN_Enabled_E2.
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
    // Does nothing without a data module or for an account outside 1 to 3.
    if (!dm_ || account < 1 || account > 3) return;
    readers_->StartLastTimeCheck(account, TAccounts::Instance().snapshot().Login(account), dm_->DbConfig());
}

// The direct HTTP link to the controllers is not part of this program yet; in direct mode the
// poll timer asks nothing.
void TForm1::SendDirectCommand(int, const QString &) {}
void TForm1::CheckLastTimeDirect(int) {}

void TForm1::LogPollError(const QString &text)
{
    emit PollErrorLogged(text);
}

void TForm1::ApplyThreadReading(const TThreadReading &reading)
{
    const int n = reading.account;
    // Account n fills index n-1, so account 3 writes FExp*[2] and LiveData[2]. Out-of-range
    // accounts and anything arriving after closing are dropped.
    if (AppClosing || n < 1 || n > 3) return;
    FExpRecords[n - 1] = reading.expRecords;
    FExpAge[n - 1] = reading.expAge;
    FExpPresent[n - 1] = reading.expPresent;
    // Records the local time at which the reading was applied, not when it was taken.
    FExpReceived[n - 1] = QDateTime::currentDateTime();
    LiveData[n - 1] = reading.data;
    // Only account 1 updates the firmware and Wi-Fi fields.
    if (n == 1) {
        Firmware_Data1_ver = reading.data.FirmwareVerNum;
        WiFiFirmwareVersion = reading.data.WiFiFirmwareVerText;
        WiFiFlashMB = reading.data.WiFiFlashMB;
    }
    emit LiveReadingApplied(n);
}

void TForm1::ApplyLastTimeResult(int account, const TLastTimeResult &result)
{
    // A failed check leaves the earlier status of that account unchanged.
    if (AppClosing || !result.ok || account < 1 || account > 3) return;
    AccountStatusKnown[account - 1] = true;
    AccountConnected[account - 1] = result.connected;
    AccountLastDataText[account - 1] = result.timeText;
    emit AccountStatusApplied(account);
}

void TForm1::FormClose()
{
    CancelPendingRequests();
    if (FInverterRead) FInverterRead->Cancel();
    FInverterRead.reset();
    AppClosing = true;
    if (FPlanCheck) FPlanCheck->Cancel();
    if (FNRGReadRequest) FNRGReadRequest->Cancel();
    FNRGReadRequest.reset();
    // Running readers hand nothing over from here on; give them a moment to end.
    readers_->Shutdown(2000);
    FPlanTimer->stop();
    FStartupChartTimer->stop();
    // Exists is checked before Instance is touched, and the data module timers are stopped only
    // when a module is registered.
    if (TAppWindows::Exists() && TAppWindows::Instance().DM) {
        TDM *dm = TAppWindows::Instance().DM;
        dm->TimerAnim->stop();
        dm->Timer1->stop();
        dm->ComTimer->stop();
    }
}

void TForm1::FormDestroy()
{
    if (FPlanCheck) FPlanCheck->Cancel();
    CancelPendingRequests();
    if (FInverterRead) FInverterRead->Cancel();
    FInverterRead.reset();
    if (FNRGReadRequest) FNRGReadRequest->Cancel();
    FNRGReadRequest.reset();
    FPlanTimer->stop();
    FStartupChartTimer->stop();
    if (TAppWindows::Exists() && TAppWindows::Instance().DM) {
        TAppWindows::Instance().DM->TimerAnim->stop();
    }
}

void TForm1::SetMessagePresenter(std::function<void(const QString &)> presenter)
{
    messagePresenter_ = std::move(presenter);
}

void TForm1::ShowMessageAsync(const QString &text)
{
    // Queued to this window's thread, so the message appears after the current handler returns;
    // text is captured by value.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            // A presenter set through SetMessagePresenter takes the place of the message box.
            if (messagePresenter_) {
                messagePresenter_(text);
                return;
            }
            // Not modal: a message must never hold up the timers behind it.
            auto *box = new QMessageBox(QMessageBox::Information, windowTitle(), text,
                                        QMessageBox::Ok, this);
            // open() returns at once, and the box deletes itself when closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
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
    // findChildren searches at every depth, so labels, edits, buttons and combo boxes anywhere
    // inside take the size, while other widget kinds keep theirs. For example, with TabItem4, the
    // Wi-Fi edits and Button13 change size but the GroupBox6 title does not.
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
    // The four edits always change together, so EditSSID alone tells the current mode.
    const bool unmask = EditSSID->echoMode() == QLineEdit::Password;
    const QLineEdit::EchoMode mode = unmask ? QLineEdit::Normal : QLineEdit::Password;
    for (QLineEdit *edit : {EditSSID, EditPassword, EditRouterIP, EditGateway}) edit->setEchoMode(mode);
    if (unmask) {
        Button13->setText(english ? QStringLiteral("Hide") : QStringLiteral("Ukryj"));
    } else {
        Button13->setText(english ? QStringLiteral("Show") : QStringLiteral("Pokaż"));
    }
}

void TForm1::Button2Click()
{
    // Does nothing unless UsbPort exists and is open; otherwise it sets 500 ms timeouts and writes
    // a fixed three-byte frame whose last byte stays zero.
    if (!UsbPort || !UsbPort->IsOpen()) return;
    UsbPort->SetTimeouts(TSerialTimeouts::All(500));
    QByteArray frame(3, '\0');
    frame[0] = char(0xFB);
    frame[1] = char(0x3C);
    UsbPort->Write(frame);
}

}  // namespace vantorel
