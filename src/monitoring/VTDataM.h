#pragma once
// The data module: the program's timers, device thread and server settings, alive for the whole run.
// Every task opens a server connection of its own on its own thread, so there is no shared one.
#include "common/AppConfig.h"
#include "common/StatusLine.h"
#include "monitoring/PollScheduler.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace vantorel {

class DeviceThread;
class UsbLink;
class IWiFiSsidSource;

// What the poll timer needs from the main window: the state it plans from, and the work it
// starts. Implemented by the main window; tests use a fake.
class IPollTarget {
public:
    virtual ~IPollTarget() = default;
    virtual TPollState PollState() const = 0;
    // The main window's status line (Info_Label).
    virtual TStatusLine &StatusLine() = 0;
    virtual void StartReader(int account) = 0;
    virtual void CheckLastTime(int account) = 0;
    virtual void SendDirectCommand(int account, const QString &command) = 0;
    virtual void CheckLastTimeDirect(int account) = 0;
    virtual void LogPollError(const QString &text) = 0;
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The serial port's own thread: every device exchange runs there, one after another.
    DeviceThread &Device() { return *deviceThread_; }
    // The USB link and device identity that the port timer watches.
    UsbLink &Usb() { return *usbLink_; }
    // Which Wi-Fi network the computer is joined to; blocks, so never asked on the window's thread.
    IWiFiSsidSource &SsidSource() { return *ssidSource_; }

    QTimer *Timer1 = nullptr;     // poll timer, 2 s
    QTimer *ComTimer = nullptr;   // port timer, 1 s
    QTimer *TimerAnim = nullptr;  // power-flow animation, 40 ms (two 20 ms steps a tick)

    // Settings of the main connection; every connection copy uses the same.
    const TDatabaseConfig &DbConfig() const { return dbConfig_; }
    void SetDbConfig(const TDatabaseConfig &config);
    void SetPollTarget(IPollTarget *target) { pollTarget_ = target; }
    void Timer1Timer();

private:
    std::unique_ptr<DeviceThread> deviceThread_;
    std::shared_ptr<IWiFiSsidSource> ssidSource_;
    std::unique_ptr<UsbLink> usbLink_;
    TDatabaseConfig dbConfig_;
    IPollTarget *pollTarget_ = nullptr;
};

}  // namespace vantorel
