#pragma once
// The port timer's work: finds the controller's serial port by its USB ids, opens it, keeps
// the link alive with a ping, and reads the controller's identity over USB, or over the
// configuration access point when the registration window asks for it.
//
// UsbLinkCore does the serial work and lives on the device thread. UsbLink is its face on the
// main thread: the data module's port timer calls ComTimerTimer there, the exchanges run on
// the device thread, and the outcome (state, status texts, identity, timer state) is applied
// back on the main thread.
#include "platform/SerialPortEnumerator.h"
#include "setup/DeviceIdentity.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vantorel {

class Clock;
class DeviceThread;
class ISerialPort;
class IWiFiSsidSource;

// What the link did in one Com_Connect step.
enum class TComOutcome {
    PingAnswered,      // link up, "MN" came back
    PingMissed,        // link up, a miss below four
    LinkLost,          // the fourth consecutive miss closed the port
    PortsUnchanged,    // link down, same number of serial ports as last time
    NoControllerPort,  // scanned, no controller port
    SamePorts,         // scanned, the same controller ports as when the link was set up
    OpenFailed,
    PingFailed,        // a probed port did not answer the ping; closed, rescan next time
    IdentityInvalid,   // no valid identity; closed, rescan next time
    Connected,
};

// The link's state as the windows see it.
struct TUsbLinkState {
    bool USB_Connected = false;
    QString ActiveComPort;          // the open port's name, empty when none
    int ost_ilosc_portow_com = 255; // serial ports seen at the last scan; 255 forces a scan
    int ComPortsCount = 0;
    int ComTempCount = 0;
    int ilosc_rozl = 0;             // consecutive missed pings, 0..4
};

struct TComResult {
    TComOutcome outcome = TComOutcome::PortsUnchanged;
    TWizardIdentity identity;  // when Connected
    TUsbLinkState state;       // after the step
};

// Device thread only (apart from RequestAbort).
class UsbLinkCore {
public:
    // Opens a port by name at the controller's line settings; null when it cannot be opened.
    using PortOpener = std::function<std::unique_ptr<ISerialPort>(const QString &name)>;
    static PortOpener QtPortOpener();

    UsbLinkCore(std::shared_ptr<ISerialPortEnumerator> enumerator, PortOpener opener);
    ~UsbLinkCore();

    TComResult Com_Connect();
    // The next step searches the ports afresh.
    void ForgetPorts();
    // Gives the port up when it is still `used`: closed, link down, next step searches again.
    bool DropPort(const ISerialPort *used);
    const TUsbLinkState &State() const { return state_; }
    // The open port while the link is up, for the other device exchanges; else null.
    ISerialPort *Port() const { return state_.USB_Connected ? port_.get() : nullptr; }
    void Close();
    // Makes a serial wait in progress end soon; any thread.
    void RequestAbort();

private:
    TComResult Result(TComOutcome outcome, TWizardIdentity identity = {}) const;
    void SetPort(std::unique_ptr<ISerialPort> port);

    std::shared_ptr<ISerialPortEnumerator> enumerator_;
    PortOpener opener_;
    std::unique_ptr<ISerialPort> port_;
    TUsbLinkState state_;
    mutable QMutex abortMutex_;  // guards port_ against RequestAbort
    bool aborted_ = false;
};

// Window state the link reads, taken on the main thread when it needs it.
struct TUsbLinkWindowState {
    bool optionsTabShown = false;        // the options tab TabItem4 is shown
    bool registrationActive = false;     // the registration window is the active window
    bool registrationVisible = false;
    bool serverMode = false;             // the login window is in server mode
    bool isLoginOK = false;              // a server login succeeded
    bool wizardOpen = false;
    bool connectingInProgress = false;   // Connecting_in_Progress
    bool getWiFiTypeInProgress = false;  // GET_WiFi_Type_In_Progress
};

class UsbLink final : public QObject {
    Q_OBJECT
public:
    // `deviceHost`/`devicePort`: the configuration access point (VANTOREL_DEVICE_HOST/_PORT).
    UsbLink(DeviceThread &deviceThread, std::shared_ptr<ISerialPortEnumerator> enumerator,
            std::shared_ptr<IWiFiSsidSource> ssidSource, Clock &clock, QString deviceHost,
            quint16 devicePort, UsbLinkCore::PortOpener opener = UsbLinkCore::QtPortOpener(),
            QObject *parent = nullptr);
    ~UsbLink() override;

    void SetWindowStateSource(std::function<TUsbLinkWindowState()> source);
    void SetIdentityDisplay(IDeviceIdentityDisplay *display) { display_ = display; }

    // The port timer's tick. Returns at once; the work runs on the device thread.
    void ComTimerTimer();
    // One USB link step on its own (the wizard's device detection); `done` runs on this
    // thread afterwards. `rescan` searches the ports afresh first.
    void Com_Connect(std::function<void()> done = {}, bool rescan = false);
    // An identity read elsewhere (the wizard): kept as the link's and shown.
    void AdoptIdentity(const TWizardIdentity &identity) { SetIdentity(identity); }
    // The wizard's USB read failed on `used`: give that port up and clear the identity shown.
    void GiveUpPort(const ISerialPort *used, std::function<void()> done = {});
    // One access-point identity attempt on its own, under the same conditions as in the tick.
    void Check_EID(std::function<void()> done = {});
    // The next tick asks the access point at once.
    void ResetEIDRetry() { FNextEIDCheck_ = 0; }
    // Closes the port on the device thread. Call it, or destroy the link, before the device
    // thread is stopped; the device thread must outlive the link.
    void Shutdown();

    // The device thread's view of the link, for exchanges submitted to it.
    UsbLinkCore &Core() { return *core_; }

    // Main-thread copy of the link state, current after each step.
    bool USB_Connected() const { return state_.USB_Connected; }
    const TUsbLinkState &State() const { return state_; }
    qint32 EID() const { return EID_; }
    qint32 VTR_Mod() const { return VTR_Mod_; }
    bool wifi_connected() const { return wifi_connected_; }
    bool sprawdzajUID() const { return sprawdzajUID_; }
    void SetSprawdzajUID(bool on) { sprawdzajUID_ = on; }
    bool COMTimer_InProgress() const { return COMTimer_InProgress_; }
    qint64 FNextEIDCheck() const { return FNextEIDCheck_; }

signals:
    // A status line text for Info_Label, Polish and English.
    void StatusText(const QString &pl, const QString &en);
    // Switch the port timer ComTimer on or off.
    void ComTimerEnabled(bool on);
    // The link came up: enable the Wi-Fi set-up controls (Button7, EditSSID, EditPassword,
    // EditRouterIP and EditGateway with RadioStaticIP on), show Button2, enable Buttonwifitype,
    // Button13, RadioDynamicIP, RadioStaticIP.
    void UsbLinkUp();
    // The link went down: hide Button2, disable Button13.
    void UsbLinkDown();
    // A tick is over (COMTimer_InProgress is false again).
    void TickFinished();

private:
    struct TEidResult;
    struct TTickResult;
    static TEidResult RunEidCheck(const UsbLinkCore &core, Clock &clock, const QString &host,
                                  quint16 port, bool wanted, qint64 nextCheckMs);
    void ApplyEid(const TEidResult &result);
    TUsbLinkWindowState WindowState() const;
    // Applies one Com_Connect step; answers whether it switches the port timer on.
    bool ApplyCom(const TComResult &result, const TUsbLinkWindowState &ws);
    void ApplyTick(const TTickResult &result);
    void SetIdentity(const TWizardIdentity &identity);
    void ClearIdentity();

    DeviceThread &deviceThread_;
    std::shared_ptr<UsbLinkCore> core_;
    std::shared_ptr<IWiFiSsidSource> ssidSource_;
    Clock &clock_;
    QString deviceHost_;
    quint16 devicePort_;
    std::function<TUsbLinkWindowState()> windowState_;
    IDeviceIdentityDisplay *display_ = nullptr;

    TUsbLinkState state_;
    qint32 EID_ = 0;
    qint32 VTR_Mod_ = 0;
    bool wifi_connected_ = false;
    bool sprawdzajUID_ = false;
    bool COMTimer_InProgress_ = false;
    qint64 FNextEIDCheck_ = 0;
};

}  // namespace vantorel
