#pragma once
// The data module: the program's timers and its main server connection, alive for the whole run.
#include "common/AppConfig.h"
#include "monitoring/PollScheduler.h"

#include <QObject>
#include <QSqlDatabase>
#include <QTimer>
#include <functional>
#include <memory>

class QSqlError;

namespace vantorel {

class Clock;
class DeviceThread;
class UsbLink;
class IWiFiSsidSource;

// What the poll timer needs from the main window: the state it plans from, and the work it
// starts. Implemented by the main window; tests use a fake.
class IPollTarget {
public:
    virtual ~IPollTarget() = default;
    virtual TPollState PollState() const = 0;
    virtual void SetInfoText(const QString &text) = 0;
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
    QTimer *TimerAnim = nullptr;  // power-flow animation, 20 ms

    // Settings of the main connection; every connection copy uses the same.
    const TDatabaseConfig &DbConfig() const { return dbConfig_; }
    void SetDbConfig(const TDatabaseConfig &config);
    // The main connection, owned by the main thread.
    QSqlDatabase MyConnection1() const;

    // Makes sure the main connection answers, in up to two attempts 150 ms apart; each failure
    // is reported through `log` as "ClassName: message".
    bool EnsureMyConnection(const std::function<void(const QString &)> &log, Clock &clock);
    // A statement found the connection gone: close it, so the next user reopens it.
    void MyConnection1ConnectionLost();
    // True for the client errors that mean the server connection was lost.
    static bool IsConnectionLost(const QSqlError &error);

    void SetPollTarget(IPollTarget *target) { pollTarget_ = target; }
    void Timer1Timer();

private:
    std::unique_ptr<DeviceThread> deviceThread_;
    std::shared_ptr<IWiFiSsidSource> ssidSource_;
    std::unique_ptr<UsbLink> usbLink_;
    TDatabaseConfig dbConfig_;
    QString mainName_;
    IPollTarget *pollTarget_ = nullptr;
};

}  // namespace vantorel
