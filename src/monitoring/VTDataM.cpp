/*
 * Builds the data module and runs its poll tick. The constructor creates the three named timers,
 * starts the device thread, and builds a serial port enumerator gated by SerialPortsStamp, wrapped
 * once more when a port name is configured. It then creates the USB link and wires it to the port
 * timer both ways. Timer1Timer asks PlanPollTick what to do from the poll target's state and runs
 * the plan's direct-mode or reader work on the target. The destructor shuts the link down while
 * the device thread still runs, then stops the thread.
 */
#include "monitoring/VTDataM.h"

#include "common/Clock.h"
#include "common/NamedTimer.h"
#include "monitoring/FlowRules.h"
#include "monitoring/StartupLog.h"
#include "monitoring/UsbLink.h"
#include "platform/DeviceThread.h"
#include "platform/SerialPortEnumerator.h"
#include "platform/WiFiSsid.h"

#include <exception>

namespace vantorel {

TDM::TDM(QObject *parent) : QObject(parent), dbConfig_(TAppConfig::Current().database)
{
    setObjectName(QStringLiteral("DM"));
    // Only Timer1 is connected in this constructor: ComTimer is connected to the link below, and
    // TimerAnim gets no connection here.
    Timer1 = NewNamedTimer(this, QStringLiteral("Timer1"), PollTickMs);
    ComTimer = NewNamedTimer(this, QStringLiteral("ComTimer"), 1000);
    TimerAnim = NewNamedTimer(this, QStringLiteral("TimerAnim"), FlowTickMs);
    connect(Timer1, &QTimer::timeout, this, &TDM::Timer1Timer);

    // Started before the link is made: the link takes the thread by reference and runs its serial
    // exchanges there.
    deviceThread_ = std::make_unique<DeviceThread>();
    deviceThread_->Start();
    const TDeviceConfig &device = TAppConfig::Current().device;
    std::shared_ptr<ISerialPortEnumerator> ports =
        std::make_shared<ChangeGatedPortEnumerator>(std::make_shared<QtSerialPortEnumerator>(), SerialPortsStamp);
    // An empty configured port name leaves just the gated enumerator; a name layers
    // ExtraPortEnumerator outside the gate.
    if (!device.serialPort.isEmpty()) ports = std::make_shared<ExtraPortEnumerator>(ports, device.serialPort);
    ssidSource_ = ConfiguredWiFiSsidSource(device.joinedNetwork);
    usbLink_ = std::make_unique<UsbLink>(*deviceThread_, ports, ssidSource_, Clock::System(),
                                         device.host, quint16(device.port));
    connect(ComTimer, &QTimer::timeout, usbLink_.get(), &UsbLink::ComTimerTimer);
    // The link alone decides when the port timer runs: ComTimerEnabled(true) starts ComTimer and
    // false stops it. ComTimer is the lambda's context, so the connection ends with the timer.
    connect(usbLink_.get(), &UsbLink::ComTimerEnabled, ComTimer, [this](bool on) {
        if (on) ComTimer->start();
        else ComTimer->stop();
    });

    SetStartupLogDatabase(dbConfig_);
}

TDM::~TDM()
{
    // The link closes its port on the device thread, which must still run for that; jobs that
    // refer to the link are dropped by the stop, before the link goes.
    usbLink_->Shutdown();
    deviceThread_->Stop();
    usbLink_.reset();
}

void TDM::SetDbConfig(const TDatabaseConfig &config)
{
    dbConfig_ = config;
    SetStartupLogDatabase(dbConfig_);
}

void TDM::Timer1Timer()
{
    // With no target the timer is left running, so the tick simply repeats until SetPollTarget
    // supplies one.
    if (!pollTarget_) return;
    const TPollPlan plan = PlanPollTick(pollTarget_->PollState());
    if (plan.timer == TPollPlan::Timer::KeepRunning) return;
    // Stopping before the work and restarting after it makes the next tick come a full interval
    // after the work ends, so slow work cannot stack ticks.
    Timer1->stop();
    // SwitchOff leaves Timer1 stopped; nothing in this method starts it again.
    if (plan.timer == TPollPlan::Timer::SwitchOff) return;
    // Whatever the work does, polling goes on: a failing tick must not stop live data for good.
    try {
        // Direct mode sends each planned command and checks the last time on a single account;
        // otherwise the planned reader accounts are started.
        if (plan.direct) {
            if (plan.showDirectModeInfo)
                pollTarget_->StatusLine().Notice(TBiText::Same(QStringLiteral("Direct Mode.")));
            for (const TDirectRequest &r : plan.directRequests) pollTarget_->SendDirectCommand(r.account, r.command);
            pollTarget_->CheckLastTimeDirect(plan.directLastTimeAccount);
        } else {
            if (plan.readerAccount) pollTarget_->StartReader(plan.readerAccount);
            for (int account : plan.cardAccounts) pollTarget_->StartReader(account);
            if (plan.lastTimeAccount) pollTarget_->CheckLastTime(plan.lastTimeAccount);
        }
    } catch (const std::exception &e) {
        pollTarget_->LogPollError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        pollTarget_->LogPollError(QStringLiteral("unknown error in the poll tick"));
    }
    // Reached on success and after either catch, so polling always resumes after a tick that got
    // past the plan.
    Timer1->start();
}

}  // namespace vantorel
