#pragma once
// The long-lived windows and the data module, created in a fixed order at start and kept for
// the whole run. The main form is the window whose closing ends the program: the login window
// until the main window has been shown, the main window from then on.
#include "common/SettingsStore.h"
#include "monitoring/ui/LoginHost.h"
#include "setup/SetupHost.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class TFormLogin;
class TForm1;
class TFormRegistering;
class TDM;
class TFormChangePIN;
class TFormUpdate;
class TFormChartEdit;
class TFormNetworks;
class TFormWizzard;

class TAppWindows : public QObject, public ILoginHost, public ISetupHost {
    Q_OBJECT
public:
    // The program's own settings store, or the one given (tests).
    explicit TAppWindows(std::optional<TSettingsStore> store = std::nullopt);
    ~TAppWindows() override;

    // The local settings of this user, shared by every window.
    TSettingsStore &Store() override { return store_; }

    // The one instance of the running program (created by the program entry or a test).
    static TAppWindows &Instance();
    static bool Exists();

    // Creates the nine in their order; the login window becomes the main form.
    void CreateAll();
    // The program's start: creates the login window and shows it; the other eight follow in their
    // order once it has been painted, so the user sees it without waiting for them. Until then
    // the login window waits for them (it fills in the stored settings, which reach them too).
    void OpenLoginFirst();
    // All nine exist.
    bool Complete() const { return Form1 != nullptr; }

    TFormLogin *FormLogin = nullptr;
    TForm1 *Form1 = nullptr;
    TFormRegistering *FormRegistering = nullptr;
    TDM *DM = nullptr;
    TFormChangePIN *FormChangePIN = nullptr;
    TFormUpdate *FormUpdate = nullptr;
    TFormChartEdit *FormChartEdit = nullptr;
    TFormNetworks *FormNetworks = nullptr;
    TFormWizzard *FormWizzard = nullptr;

    // Object names in the order the windows were created.
    const QStringList &CreationOrder() const { return creationOrder_; }

    QWidget *MainForm() const { return mainForm_; }
    void SetMainForm(QWidget *window) { mainForm_ = window; }

    // Called by a window's close handler: closing the main form ends the program.
    void WindowClosed(QWidget *window) override;

    // What the login window asks of the program.
    QWidget *MainWindow() override;
    QWidget *RegistrationWindow() override;
    void SetLoginOK(bool ok) override;
    void SetControllerModel(int model) override;
    void ShowMessageAsync(const QString &text, TMessageKind kind) override;
    void ShowMainWindow(std::function<void()> shown) override;
    void EnableAccountCard(int account, bool on) override;
    QString StampVersion() override;
    bool DeviceJobRunning() override;
    void ShowRegistration() override;
    void ShowWizard() override;
    TDatabaseConfig DatabaseConfig() override;
    void ConnectReaders(const TDatabaseConfig &database, const std::array<bool, 3> &accounts) override;
    // What the set-up windows ask of the program.
    TDeviceBusyFlags BusyFlags() const override;
    void SetConnectingInProgress(bool on) override;
    void SetWiFiTypeInProgress(bool on) override;
    bool ServerMode() const override;
    QString StyleName() const override;
    DeviceThread &Device() override;
    UsbLink &Usb() override;
    IWiFiSsidSource &SsidSource() override;
    bool PortTimerActive() const override;
    void SetPortTimerActive(bool on) override;
    void SetWizardOpen(bool open) override;
    TDatabaseConfig Database() const override;
    void MainWifiCredentials(QString &ssid, QString &password) const override;
    void SetMainWifiCredentials(const QString &ssid, const QString &password, bool chooseDynamicIp) override;
    TStatusLine &StatusLine() override;
    void StoreSettings() override;
    void ShowLoginWindow() override;
    void CloseLoginWindow() override;

signals:
    // The windows after the login window have been created (OpenLoginFirst).
    void Completed();

public:
    // Ends the program's event loop; tests replace it to observe the end.
    void EndProgram();
    void SetEndProgram(std::function<void()> endProgram) { endProgram_ = std::move(endProgram); }

private:
    void CreateLoginWindow();
    void CreateOthers();

    TSettingsStore store_;
    template <typename T>
    T *Create(T *&slot);

    QStringList creationOrder_;
    // Where the set-up windows' status goes before the main window exists: nowhere.
    TStatusLine noMainWindowStatus_{{}};
    QPointer<QWidget> mainForm_;
    std::function<void()> endProgram_;
    struct TOwned {
        std::unique_ptr<QObject> object;
        std::function<void()> forget;  // clears the window's public pointer
    };
    std::vector<TOwned> owned_;
};

}  // namespace vantorel
