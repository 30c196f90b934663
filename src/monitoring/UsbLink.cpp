/*
 * Keeps the USB link to the controller and a periodic identity check over the device's access
 * point. UsbLinkCore holds the serial port and the link counters. Its Com_Connect either pings the
 * open port or scans the listed ports, opens the last controller port that opened for a probe, and
 * checks a ping reply and an identity frame. UsbLink copies what each call needs and submits the
 * port work to DeviceThread. It then applies the returned state copy and outcome in a callback,
 * emitting status texts, link up/down and timer signals. Only RequestAbort reaches the core
 * directly, and it does so under abortMutex_.
 */
#include "monitoring/UsbLink.h"

#include "common/Clock.h"
#include "common/DebugLog.h"
#include "platform/DeviceThread.h"
#include "platform/QtSerialPortLink.h"
#include "platform/SerialPort.h"
#include "platform/WiFiSsid.h"
#include "setup/WizardDeviceClient.h"

namespace vantorel {

namespace {

// The port timer's own exchanges: single reads under 1000 ms for every time-out.
constexpr int kPortTimerTimeoutMs = 1000;
// Minimum gap from the end of one access-point identity attempt to the start of the next.
constexpr qint64 kEidCheckIntervalMs = 3000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// UsbLinkCore

UsbLinkCore::PortOpener UsbLinkCore::QtPortOpener()
{
    return [](const QString &name) -> std::unique_ptr<ISerialPort> {
        auto link = std::make_unique<QtSerialPortLink>();
        // A port that fails to open yields nullptr, which Com_Connect treats as unusable.
        if (!link->Open(name)) return nullptr;
        return link;
    };
}

UsbLinkCore::UsbLinkCore(std::shared_ptr<ISerialPortEnumerator> enumerator, PortOpener opener)
    : enumerator_(std::move(enumerator)), opener_(std::move(opener))
{
}

UsbLinkCore::~UsbLinkCore() { Close(); }

void UsbLinkCore::SetPort(std::unique_ptr<ISerialPort> port)
{
    std::unique_ptr<ISerialPort> old;
    {
        QMutexLocker lock(&abortMutex_);
        old = std::move(port_);
        port_ = std::move(port);
        // The swap happens under the lock, so a concurrent RequestAbort reaches either the old
        // port or the new one. A port installed after an abort is aborted at once.
        if (aborted_ && port_) port_->RequestAbort();
    }
    // The old port is closed outside the lock, so a slow close does not hold up RequestAbort.
    if (old) old->Close();
}

void UsbLinkCore::Close()
{
    SetPort(nullptr);
    state_.USB_Connected = false;
}

void UsbLinkCore::RequestAbort()
{
    QMutexLocker lock(&abortMutex_);
    // aborted_ is never reset here, and later Com_Connect calls stop before scanning.
    aborted_ = true;
    if (port_) port_->RequestAbort();
}

TComResult UsbLinkCore::Result(TComOutcome outcome, TWizardIdentity identity) const
{
    return {outcome, identity, state_};
}

void UsbLinkCore::ForgetPorts()
{
    // With the stored count at 255, the next Com_Connect compares the listed count against 255
    // instead of the old count.
    state_.ost_ilosc_portow_com = 255;
    state_.ComPortsCount = 0;
    state_.ActiveComPort.clear();
}

bool UsbLinkCore::DropPort(const ISerialPort *used)
{
    // A pointer to a port that was already replaced changes nothing and returns false.
    if (!used || Port() != used) return false;
    SetPort(nullptr);
    state_.USB_Connected = false;
    ForgetPorts();
    return true;
}

TComResult UsbLinkCore::Com_Connect()
{
    if (state_.USB_Connected) {
        // One ping per call. A reply resets the miss count; misses count 1, 2, 3 as PingMissed,
        // and the fourth in a row closes the port.
        port_->Purge();
        port_->Write(UsbPingRequest());
        if (port_->Read(2) == UsbPingReply()) {
            state_.ilosc_rozl = 0;
            return Result(TComOutcome::PingAnswered);
        }
        if (state_.ilosc_rozl < 4) ++state_.ilosc_rozl;
        if (state_.ilosc_rozl < 4) return Result(TComOutcome::PingMissed);
        SetPort(nullptr);
        state_.USB_Connected = false;
        // Forget the controller ports of the lost link altogether: only one of them was ever
        // probed, so another one that stays listed must not count as "the same ports".
        state_.ComPortsCount = 0;
        state_.ActiveComPort.clear();
        // ost_ilosc_portow_com is kept, so after LinkLost a scan runs again only once the listed
        // count changes or ForgetPorts is called.
        return Result(TComOutcome::LinkLost);
    }

    {
        QMutexLocker lock(&abortMutex_);
        // After an abort nothing is scanned or opened.
        if (aborted_) return Result(TComOutcome::PortsUnchanged);
    }
    const QList<TSerialPortEntry> ports = enumerator_->Ports();
    // Equal counts skip the scan: with 3 ports listed and 3 stored, PortsUnchanged is returned
    // without probing.
    const int seen = quint8(ports.size());
    if (seen == state_.ost_ilosc_portow_com) return Result(TComOutcome::PortsUnchanged);

    state_.ost_ilosc_portow_com = seen;
    state_.ComTempCount = 0;
    QString last;
    for (const TSerialPortEntry &entry : ports) {
        // The active port is counted without a probe. last ends on the final controller port, in
        // list order, that opened.
        if (!state_.ActiveComPort.isEmpty() && entry.name == state_.ActiveComPort) {
            ++state_.ComTempCount;
            continue;
        }
        if (!IsControllerPort(entry)) continue;
        // A controller port that cannot be opened (held by another program) is not ours.
        if (std::unique_ptr<ISerialPort> probe = opener_(entry.name)) {
            probe->Close();
            last = entry.name;
            ++state_.ComTempCount;
        }
    }
    if (last.isEmpty()) return Result(TComOutcome::NoControllerPort);
    // A count equal to the previous connection's is taken as the same ports, and nothing is
    // opened.
    if (state_.ComTempCount == state_.ComPortsCount) return Result(TComOutcome::SamePorts);

    state_.ComPortsCount = state_.ComTempCount;
    // The count is stored before the port is reopened, so it stays updated even when the open
    // fails.
    SetPort(opener_(last));
    if (!port_) return Result(TComOutcome::OpenFailed);
    ISerialPort &port = *port_;
    port.SetTimeouts(TSerialTimeouts::All(kPortTimerTimeoutMs));
    port.Purge();

    // Resetting both counters makes the next call scan and probe again.
    const auto dropCandidate = [this](TComOutcome outcome) {
        SetPort(nullptr);
        state_.ost_ilosc_portow_com = 255;
        state_.ComPortsCount = 0;
        return Result(outcome);
    };
    port.Write(UsbPingRequest());
    if (port.Read(2) != UsbPingReply()) return dropCandidate(TComOutcome::PingFailed);

    port.Purge();
    port.Write(UsbIdentityRequest());
    TWizardIdentity identity;
    if (!ParseIdentityFrame(port.Read(kIdentityFrameSize), kUsbIdentityHeader0,
                            kUsbIdentityHeader1, identity))
        return dropCandidate(TComOutcome::IdentityInvalid);

    // The active port is recorded only on success; later scans count it without probing.
    state_.ActiveComPort = last;
    state_.USB_Connected = true;
    state_.ilosc_rozl = 0;
    return Result(TComOutcome::Connected, identity);
}

// ---------------------------------------------------------------------------------------------
// UsbLink

struct UsbLink::TEidResult {
    bool attempted = false;
    bool ok = false;
    TWizardIdentity identity;
    qint64 finishedMs = 0;
};

struct UsbLink::TTickResult {
    TComResult com;
    QString ssid;
    TEidResult eid;
};

// Device thread: one access-point identity attempt when it is wanted, no USB link is up and the
// stopwatch allows it.
UsbLink::TEidResult UsbLink::RunEidCheck(const UsbLinkCore &core, Clock &clock, const QString &host,
                                         quint16 port, bool wanted, qint64 nextCheckMs)
{
    TEidResult result;
    // When skipped, attempted stays false, and ApplyEid then changes nothing.
    if (!wanted || core.State().USB_Connected || clock.MonotonicMs() < nextCheckMs) return result;
    result.attempted = true;
    try {
        result.identity =
            ReadIdentityOverWifi(host, port, clock, {kPortTimerTimeoutMs, kPortTimerTimeoutMs});
        result.ok = true;
    } catch (const std::exception &) {
        // Any failure means "still waiting for the access point".
    }
    // Taken after the attempt, success or failure, so the interval counts from its end.
    result.finishedMs = clock.MonotonicMs();
    return result;
}

UsbLink::UsbLink(DeviceThread &deviceThread, std::shared_ptr<ISerialPortEnumerator> enumerator,
                 std::shared_ptr<IWiFiSsidSource> ssidSource, Clock &clock, QString deviceHost,
                 quint16 devicePort, UsbLinkCore::PortOpener opener, QObject *parent)
    : QObject(parent),
      deviceThread_(deviceThread),
      core_(std::make_shared<UsbLinkCore>(std::move(enumerator), std::move(opener))),
      ssidSource_(std::move(ssidSource)),
      clock_(clock),
      deviceHost_(std::move(deviceHost)),
      devicePort_(devicePort)
{
}

UsbLink::~UsbLink() { Shutdown(); }

void UsbLink::Shutdown()
{
    // Setting the abort flag directly means a scan not yet started on the device thread opens no
    // port.
    core_->RequestAbort();
    // The port was opened on the device thread and is closed there.
    deviceThread_.SubmitCleanup([core = core_] { core->Close(); });
}

void UsbLink::SetWindowStateSource(std::function<TUsbLinkWindowState()> source)
{
    windowState_ = std::move(source);
}

TUsbLinkWindowState UsbLink::WindowState() const
{
    // Without a source, every window flag takes its default.
    return windowState_ ? windowState_() : TUsbLinkWindowState{};
}

void UsbLink::SetIdentity(const TWizardIdentity &identity)
{
    EID_ = identity.EID;
    VTR_Mod_ = identity.Model;
    // EID_ and VTR_Mod_ are stored even when no display is attached.
    if (display_) display_->SetDeviceIdentity(identity.EID, identity.Model);
}

void UsbLink::ClearIdentity()
{
    if (display_) display_->ClearDeviceIdentity();
}

void UsbLink::ComTimerTimer()
{
    const TUsbLinkWindowState ws = WindowState();
    // COMTimer_InProgress_ is cleared only in ApplyTick, so ticks do not overlap while one is on
    // the device thread.
    if (ws.connectingInProgress || ws.getWiFiTypeInProgress || COMTimer_InProgress_) return;
    COMTimer_InProgress_ = true;
    qCDebug(lcVantorel).noquote() << "Wejście do procedury ComTimerTimer";
    emit ComTimerEnabled(false);

    // Members are copied here before submitting, so the worker reads no UsbLink member. The
    // shared_ptr copies keep the core and the SSID source alive.
    const bool wantEid = sprawdzajUID_;
    const qint64 nextEidCheck = FNextEIDCheck_;
    auto core = core_;
    auto ssidSource = ssidSource_;
    Clock *clock = &clock_;
    const QString host = deviceHost_;
    const quint16 port = devicePort_;
    deviceThread_.Submit<TTickResult>(
        [=]() {
            TTickResult result;
            // Filled in advance so a throwing Com_Connect still reports the core's state. The SSID
            // read is skipped in that case.
            result.com.state = core->State();
            try {
                result.com = core->Com_Connect();
                if (ssidSource) result.ssid = ssidSource->GetCurrentWiFiSSID();
            } catch (const std::exception &e) {
                // Nothing raises out of the tick; the step counts as having changed nothing.
                qWarning("Port timer step failed: %s", e.what());
                result.com.outcome = TComOutcome::NoControllerPort;
            }
            // Runs after Com_Connect, so it sees the fresh USB state.
            result.eid = RunEidCheck(*core, *clock, host, port, wantEid, nextEidCheck);
            return result;
        },
        this, [this](TTickResult result) { ApplyTick(result); });
}

void UsbLink::Com_Connect(std::function<void()> done, bool rescan)
{
    auto core = core_;
    deviceThread_.Submit<TComResult>(
        [core, rescan] {
            // A rescan forgets the ports first, so Com_Connect compares the listed count against
            // 255.
            if (rescan) core->ForgetPorts();
            return core->Com_Connect();
        },
        this,
        [this, done = std::move(done)](TComResult result) {
            // Here the timer is only switched on; a false result sends no signal.
            if (ApplyCom(result, WindowState())) emit ComTimerEnabled(true);
            if (done) done();
        });
}

void UsbLink::GiveUpPort(const ISerialPort *used, std::function<void()> done)
{
    auto core = core_;
    deviceThread_.Submit<TUsbLinkState>(
        [core, used] {
            core->DropPort(used);
            return core->State();
        },
        this, [this, done = std::move(done)](TUsbLinkState state) {
            const bool wasUp = state_.USB_Connected;
            state_ = state;
            // UsbLinkDown is emitted only on an up-to-down transition.
            if (wasUp && !state_.USB_Connected) {
                ClearIdentity();
                emit UsbLinkDown();
            }
            if (done) done();
        });
}

void UsbLink::Check_EID(std::function<void()> done)
{
    auto core = core_;
    Clock *clock = &clock_;
    deviceThread_.Submit<TEidResult>(
        [core, clock, host = deviceHost_, port = devicePort_, wanted = sprawdzajUID_,
         next = FNextEIDCheck_] { return RunEidCheck(*core, *clock, host, port, wanted, next); },
        this, [this, done = std::move(done)](TEidResult result) {
            ApplyEid(result);
            if (done) done();
        });
}

void UsbLink::ApplyEid(const TEidResult &result)
{
    if (!result.attempted) return;
    // Success stops further checks. Failure keeps them going, at least 3000 ms after the attempt
    // ended.
    if (result.ok) {
        wifi_connected_ = true;
        sprawdzajUID_ = false;
        SetIdentity(result.identity);
        emit StatusText(QStringLiteral("Host Polaczony"), QStringLiteral("Host Connected"));
    } else {
        wifi_connected_ = false;
        ClearIdentity();
        emit StatusText(QStringLiteral("Oczekiwanie na Vantorel Config..."),
                        QStringLiteral("Waiting for Vantorel Config..."));
    }
    FNextEIDCheck_ = result.finishedMs + kEidCheckIntervalMs;
}

bool UsbLink::ApplyCom(const TComResult &result, const TUsbLinkWindowState &ws)
{
    state_ = result.state;
    bool timerOn = false;
    switch (result.outcome) {
    case TComOutcome::PingAnswered:
    case TComOutcome::PingMissed:
    case TComOutcome::NoControllerPort:
    case TComOutcome::SamePorts:
    case TComOutcome::OpenFailed:
        break;
    case TComOutcome::PortsUnchanged:
        // This condition matches the one ApplyTick forces.
        timerOn = ws.optionsTabShown || ws.registrationActive || !ws.isLoginOK;
        qCDebug(lcVantorel).noquote() << "Wyjście z procedury ComTimerTimer";
        break;
    case TComOutcome::LinkLost:
        emit StatusText(QStringLiteral("USB Rozłączono "), QStringLiteral("USB Disconnected "));
        ClearIdentity();
        // Identity checks over the access point are re-armed only while registration is visible in
        // server mode.
        if (ws.registrationVisible && ws.serverMode) sprawdzajUID_ = true;
        emit UsbLinkDown();
        timerOn = ws.optionsTabShown;
        break;
    case TComOutcome::PingFailed:
    case TComOutcome::IdentityInvalid:
        ClearIdentity();
        break;
    case TComOutcome::Connected:
        SetIdentity(result.identity);
        emit StatusText(QStringLiteral("Połaczenie USB OK "), QStringLiteral("USB Connection OK "));
        emit UsbLinkUp();
        timerOn = !ws.isLoginOK && !ws.wizardOpen;
        break;
    }
    return timerOn;
}

void UsbLink::ApplyTick(const TTickResult &result)
{
    const TUsbLinkWindowState ws = WindowState();
    bool timerOn = ApplyCom(result.com, ws);
    // Every true case of ApplyCom already satisfies this condition. After a tick, the timer runs
    // exactly when the options tab is shown, registration is active or login is not OK.
    if (ws.optionsTabShown || ws.registrationActive || !ws.isLoginOK) timerOn = true;

    // The access-point message is shown only while USB is down.
    if (!state_.USB_Connected && result.ssid == QLatin1String(kConfigAccessPointSsid))
        emit StatusText(QStringLiteral("Połączono Vantorel Config."),
                        QStringLiteral("Vantorel Config Connected."));

    ApplyEid(result.eid);

    emit ComTimerEnabled(timerOn);
    qCDebug(lcVantorel).noquote() << "Wyjście z procedury ComTimerTimer";
    // The flag is cleared after the timer signal, and TickFinished is emitted last.
    COMTimer_InProgress_ = false;
    emit TickFinished();
}

}  // namespace vantorel
