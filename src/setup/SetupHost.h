#pragma once
// What the set-up windows need of the program around them: the busy flags that keep device
// operations apart, the login window's mode, the device thread with its USB link, the port
// timer, the server settings and the main window's status line. The window set provides it; the
// set-up windows never see the main window's class.
#include "common/AppConfig.h"
#include "common/StatusLine.h"
#include "setup/WizardFlow.h"

#include <QString>

namespace vantorel {

class Clock;
class DeviceThread;
class IWiFiSsidSource;
class UsbLink;

class ISetupHost {
public:
    virtual ~ISetupHost() = default;

    virtual TDeviceBusyFlags BusyFlags() const = 0;
    // Claimed and released by the operation that set them, never by another.
    virtual void SetConnectingInProgress(bool on) = 0;
    virtual void SetWiFiTypeInProgress(bool on) = 0;
    // The login window's server mode is chosen.
    virtual bool ServerMode() const = 0;
    // The login window's style name, for the windows that load it themselves.
    virtual QString StyleName() const = 0;

    virtual DeviceThread &Device() = 0;
    virtual UsbLink &Usb() = 0;
    virtual IWiFiSsidSource &SsidSource() = 0;
    virtual bool PortTimerActive() const = 0;
    virtual void SetPortTimerActive(bool on) = 0;
    virtual void SetWizardOpen(bool open) = 0;
    virtual TDatabaseConfig Database() const = 0;

    // The main window's Wi-Fi set-up edits: what they hold, and new values for them (the wizard's
    // acknowledged credentials also choose automatic addressing).
    virtual void MainWifiCredentials(QString &ssid, QString &password) const = 0;
    virtual void SetMainWifiCredentials(const QString &ssid, const QString &password, bool chooseDynamicIp) = 0;

    // The main window's status line (Info_Label) and its local settings (WriteRegisters).
    virtual TStatusLine &StatusLine() = 0;
    virtual void StoreSettings() = 0;
    virtual void ShowLoginWindow() = 0;
    // Closing the login window ends the program while it is the main form.
    virtual void CloseLoginWindow() = 0;

    // The host of the running program (set by the window set while it exists).
    static ISetupHost *Current() { return current_; }
    static void SetCurrent(ISetupHost *host) { current_ = host; }

private:
    static inline ISetupHost *current_ = nullptr;
};

}  // namespace vantorel
