#include "app/AppWindows.h"

#include "app/Vantore.h"
#include "charts/ui/ChartEdit.h"
#include "charts/ui/ChartsTab.h"
#include "common/AppConfig.h"
#include "common/LocalSettings.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/AccountCards.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/PinForm.h"
#include "setup/ui/Networks.h"
#include "setup/ui/PINCode.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/Update_checkVT.h"
#include "setup/ui/WifiSetupGroup.h"
#include "setup/ui/Wizzard.h"
#include "monitoring/UsbLink.h"
#include "platform/WiFiSsid.h"
#include "widgets/Language.h"
#include "widgets/Styles.h"
#include "widgets/WheelGuard.h"
#include "widgets/WindowSetup.h"

#include <QLineEdit>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>

#include <QApplication>

namespace vantorel {

namespace {
TAppWindows *instance = nullptr;
}

TAppWindows::TAppWindows(std::optional<TSettingsStore> store)
    : store_(store ? std::move(*store) : TSettingsStore::OpenForUser())
{
    Q_ASSERT(!instance);
    instance = this;
    ILoginHost::SetCurrent(this);
    ISetupHost::SetCurrent(this);
    SetMainWindowSource([this] { return MainForm(); });
    endProgram_ = [] { QCoreApplication::quit(); };
    // Before any window exists, so each control is seen when it is first polished.
    KeepWheelOffValues(this);
}

TAppWindows::~TAppWindows()
{
    // Later windows may refer to earlier ones while they go: free in reverse creation order, and
    // forget each one before it goes, so nothing reaches a window that is already gone.
    while (!owned_.empty()) {
        owned_.back().forget();
        owned_.pop_back();
    }
    instance = nullptr;
    SetMainWindowSource({});
    ILoginHost::SetCurrent(nullptr);
    ISetupHost::SetCurrent(nullptr);
}

TAppWindows &TAppWindows::Instance()
{
    Q_ASSERT(instance);
    return *instance;
}

bool TAppWindows::Exists()
{
    return instance != nullptr;
}

template <typename T>
T *TAppWindows::Create(T *&slot)
{
    auto window = std::make_unique<T>();
    slot = window.get();
    creationOrder_ << slot->objectName();
    owned_.push_back({std::move(window), [&slot] { slot = nullptr; }});
    return slot;
}

void TAppWindows::CreateAll()
{
    CreateLoginWindow();
    CreateOthers();
}

void TAppWindows::OpenLoginFirst()
{
    CreateLoginWindow();
    FormLogin->SetWindowsPending(true);
    auto *painted = new TFirstPaintGate(FormLogin);
    ShowLoginWindow();
    painted->Run([this, painted] {
        painted->deleteLater();
        CreateOthers();
        FormLogin->SetWindowsPending(false);
        emit Completed();
        // While the user fills in the login window, each step in a turn of its own so a key typed
        // meanwhile waits for one of them only.
        RunInTurns(Form1, Form1->PreparationSteps());
    });
}

void TAppWindows::CreateLoginWindow()
{
    // Styled before any window exists: each widget is polished once, with the sheet it keeps.
    ApplyStoredStyleQuietly(DefaultStylesFolder(), ReadLoginCreatedSettings(store_).name);
    // The language chosen last, from the first window on, Qt's own texts too.
    LanguageState().SetIndex(StoredLanguage(store_));
    ApplyQtLanguage();
    Create(FormLogin);
    mainForm_ = FormLogin;
}

void TAppWindows::CreateOthers()
{
    // The main window comes before the data module: its creation must not touch the module.
    Create(Form1);
    Create(FormRegistering);
    Create(DM);
    Create(FormChangePIN);
    Create(FormUpdate);
    Create(FormChartEdit);
    Create(FormNetworks);
    Create(FormWizzard);
    Form1->AttachDataModule(DM);
    FormUpdate->Attach(Form1, Form1->UpdateChecker, &store_);
    FormUpdate->SetSsidSource(ConfiguredWiFiSsidSource(TAppConfig::Current().device.joinedNetwork));
    Form1->ChartsTab()->SetEditWindow(FormChartEdit);
    DM->Usb().SetIdentityDisplay(FormRegistering);
    connect(Form1->WifiGroup, &TWifiSetupGroup::ScanRequested, this, [this] {
        ShowOverOwner(FormNetworks, Form1);
        FormNetworks->ButtonScanClick();
    });
}

void TAppWindows::WindowClosed(QWidget *window)
{
    if (window && window == mainForm_) EndProgram();
}

QWidget *TAppWindows::MainWindow()
{
    return Form1;
}

QWidget *TAppWindows::RegistrationWindow()
{
    return FormRegistering;
}

void TAppWindows::SetLoginOK(bool ok)
{
    if (Form1) Form1->IsLoginOK = ok;
}

void TAppWindows::SetControllerModel(int model)
{
    if (Form1) Form1->VTR_Mod = model;
}

void TAppWindows::ShowMessageAsync(const QString &text, TMessageKind kind)
{
    if (Form1) Form1->ShowMessageAsync(text, kind);
}

void TAppWindows::ShowMainWindow(std::function<void()> shown)
{
    // Where the login window is: without a window manager a window opens at the screen's corner.
    if (!Form1 || Form1->isVisible()) {
        if (Form1) ShowOverOwner(Form1, FormLogin);
        shown();
        return;
    }
    // The settings go in now, while the window is hidden, and the show follows as a queued call:
    // two pieces of work for the window's thread instead of one twice as long.
    Form1->PrepareShow();
    QMetaObject::invokeMethod(Form1, [this, shown = std::move(shown)] {
        ShowOverOwner(Form1, FormLogin);
        shown();
    }, Qt::QueuedConnection);
}

void TAppWindows::EnableAccountCard(int account, bool on)
{
    if (Form1 && Form1->AccountCards) Form1->AccountCards->RectangleVTR[account - 1]->setEnabled(on);
}

QString TAppWindows::StampVersion()
{
    const QString version = QStringLiteral("ver 7.57");
    if (Form1) {
        Form1->version_nr = 757;
        Form1->version_string = version;
        Form1->setWindowTitle(QStringLiteral("Vantorel 2026 ") + version);
    }
    return version;
}

bool TAppWindows::DeviceJobRunning()
{
    return Form1
           && (Form1->Connecting_in_Progress || Form1->COMTimer_InProgress() || Form1->GET_WiFi_Type_In_Progress
               || Form1->Transfering_Chart_Data);
}

void TAppWindows::ShowRegistration()
{
    if (FormRegistering) ShowOverOwner(FormRegistering, mainForm_);
}

void TAppWindows::ShowWizard()
{
    if (!FormWizzard) return;
    // Modal for the user, without a nested event loop.
    FormWizzard->setWindowModality(Qt::ApplicationModal);
    ShowOverOwner(FormWizzard, mainForm_);
}

TDatabaseConfig TAppWindows::DatabaseConfig()
{
    return Form1 && DM ? DM->DbConfig() : TAppConfig::Current().database;
}

void TAppWindows::ConnectReaders(const TDatabaseConfig &database, const std::array<bool, 3> &accounts)
{
    if (!Form1) return;
    for (int n = 0; n < 3; ++n) {
        if (accounts[std::size_t(n)]) Form1->Readers().Connect(n + 1, database);
    }
}

void TAppWindows::EndProgram()
{
    if (endProgram_) endProgram_();
}

// The set-up windows' view of the program. The data module and the main window live from
// CreateAll to the end, which is when the set-up windows can act.

TDeviceBusyFlags TAppWindows::BusyFlags() const
{
    TDeviceBusyFlags flags;
    if (!Form1) return flags;
    flags.connectingInProgress = Form1->Connecting_in_Progress;
    flags.wifiTypeInProgress = Form1->GET_WiFi_Type_In_Progress;
    flags.comTimerInProgress = Form1->COMTimer_InProgress();
    flags.transferingChartData = Form1->Transfering_Chart_Data;
    return flags;
}

void TAppWindows::SetConnectingInProgress(bool on)
{
    if (Form1) Form1->Connecting_in_Progress = on;
}

void TAppWindows::SetWiFiTypeInProgress(bool on)
{
    if (Form1) Form1->GET_WiFi_Type_In_Progress = on;
}

bool TAppWindows::ServerMode() const
{
    return FormLogin && FormLogin->RadioModeSerwer->isChecked() && !FormLogin->RadioModeDirect->isChecked();
}

QString TAppWindows::StyleName() const
{
    return FormLogin ? FormLogin->stylenam : QString();
}

DeviceThread &TAppWindows::Device()
{
    return DM->Device();
}

UsbLink &TAppWindows::Usb()
{
    return DM->Usb();
}

IWiFiSsidSource &TAppWindows::SsidSource()
{
    return DM->SsidSource();
}

bool TAppWindows::PortTimerActive() const
{
    return DM && DM->ComTimer->isActive();
}

void TAppWindows::SetPortTimerActive(bool on)
{
    if (!DM) return;
    if (on) DM->ComTimer->start();
    else DM->ComTimer->stop();
}

void TAppWindows::SetWizardOpen(bool open)
{
    if (Form1) Form1->wizzard_open = open;
}

TDatabaseConfig TAppWindows::Database() const
{
    return DM ? DM->DbConfig() : TAppConfig::Current().database;
}

void TAppWindows::MainWifiCredentials(QString &ssid, QString &password) const
{
    if (!Form1) return;
    ssid = Form1->EditSSID->text();
    password = Form1->EditPassword->text();
}

void TAppWindows::SetMainWifiCredentials(const QString &ssid, const QString &password, bool chooseDynamicIp)
{
    if (!Form1) return;
    Form1->EditSSID->setText(ssid);
    Form1->EditPassword->setText(password);
    if (chooseDynamicIp) Form1->WifiGroup->RadioDynamicIP->setChecked(true);
}

TStatusLine &TAppWindows::StatusLine()
{
    return Form1 ? Form1->StatusLine() : noMainWindowStatus_;
}

void TAppWindows::StoreSettings()
{
    if (Form1) Form1->WriteRegisters();
}

void TAppWindows::ShowLoginWindow()
{
    if (!FormLogin) return;
    FormLogin->PrepareShow();
    ShowOnScreen(FormLogin);
}

void TAppWindows::CloseLoginWindow()
{
    if (FormLogin) FormLogin->close();
}

}  // namespace vantorel
