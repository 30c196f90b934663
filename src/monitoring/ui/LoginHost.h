#pragma once
// What the login window needs of the program around it: the settings store, the main window it
// leads to and the windows it opens. The window set provides it; the login window never sees the
// main window's class.
#include "common/AppConfig.h"
#include "common/BiText.h"
#include "common/SettingsStore.h"

#include <QString>
#include <array>
#include <functional>

class QWidget;

namespace vantorel {

class ILoginHost {
public:
    virtual ~ILoginHost() = default;

    virtual TSettingsStore &Store() = 0;
    // Null while there is none (the main window's settings readers accept null).
    virtual QWidget *MainWindow() = 0;
    virtual QWidget *RegistrationWindow() = 0;

    virtual void SetLoginOK(bool ok) = 0;
    virtual void SetControllerModel(int model) = 0;
    virtual void ShowMessageAsync(const QString &text, TMessageKind kind) = 0;
    // The main window shown over the login window; `shown` runs once it is.
    virtual void ShowMainWindow(std::function<void()> shown) = 0;
    virtual void EnableAccountCard(int account, bool on) = 0;
    // Sets the program's version on the main window, where there is one, and returns its text.
    virtual QString StampVersion() = 0;
    // A USB or access-point job of the main window is running.
    virtual bool DeviceJobRunning() = 0;
    virtual void ShowRegistration() = 0;
    virtual void ShowWizard() = 0;
    virtual TDatabaseConfig DatabaseConfig() = 0;
    // The server login's check has begun for these accounts: their readers connect meanwhile.
    virtual void ConnectReaders(const TDatabaseConfig &database, const std::array<bool, 3> &accounts) = 0;
    // Closing the main form ends the program.
    virtual void WindowClosed(QWidget *window) = 0;

    // The host of the running program (set by the window set while it exists).
    static ILoginHost *Current() { return current_; }
    static void SetCurrent(ILoginHost *host) { current_ = host; }

private:
    static inline ILoginHost *current_ = nullptr;
};

}  // namespace vantorel
