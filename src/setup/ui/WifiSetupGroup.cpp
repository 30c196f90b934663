/*
 * Builds the Wi-Fi group's controls and runs its two device jobs. Configure copies the four edits,
 * checks them, claims the host's connecting flag and submits ConfigureMainWifi to the device
 * thread; interim lines come back to the status line only while configuring_ holds, and
 * ApplyOutcome releases the claim. The Wi-Fi type query claims both busy flags, waits on this
 * thread's event loop for a running port-timer tick to end, then reads the module type on the
 * device thread; FinishWifiType releases both flags. Every path reaches the rest of the program
 * through ISetupHost::Current() and stops, or reports no link, when that is null.
 */
#include "setup/ui/WifiSetupGroup.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "monitoring/UsbLink.h"
#include "platform/DeviceThread.h"
#include "setup/MainWifiSetup.h"
#include "setup/SetupHost.h"
#include "setup/UsbWiFiInfo.h"
#include "widgets/WindowSetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Sets the Qt object name and hands back the same pointer, so a control can be created, named and
// stored in one expression.
template <typename T>
T *Named(T *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

}  // namespace

TWifiSetupGroup::TWifiSetupGroup(QWidget *parent) : QGroupBox(QStringLiteral("WiFi"), parent)
{
    setObjectName(QStringLiteral("GroupBox6"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Each row holds the member to fill, the edit's object name, its label's object name and the
    // caption; table order is grid order, so SSID is row 0 and Gateway row 3.
    const std::array<std::tuple<QLineEdit **, const char *, const char *, const char *>, 4> rows{{
        {&EditSSID, "EditSSID", "LabelSSID", "SSID"},
        {&EditPassword, "EditPassword", "Label59", "Password"},
        {&EditRouterIP, "EditRouterIP", "LabelRouterIP", "IP"},
        {&EditGateway, "EditGateway", "Label18", "Gateway"},
    }};
    for (int i = 0; i < 4; ++i) {
        const auto &[edit, name, labelName, caption] = rows[i];
        // Every edit, the SSID and both addresses included, is created in password echo mode, and
        // nothing in this file switches that back.
        grid->addWidget(NewLabel(QLatin1String(labelName), QLatin1String(caption), this), i, 0);
        *edit = Named(new QLineEdit(this), name);
        (*edit)->setEchoMode(QLineEdit::Password);
        grid->addWidget(*edit, i, 1);
    }
    EditSSID->setText(QStringLiteral("SSID"));
    EditGateway->setText(QStringLiteral("192.168.0.110"));
    layout->addLayout(grid);

    auto *addressing = new QHBoxLayout;
    RadioStaticIP = Named(new QRadioButton(QStringLiteral("Static IP"), this), "RadioStaticIP");
    RadioDynamicIP = Named(new QRadioButton(QStringLiteral("Dynamic IP"), this), "RadioDynamicIP");
    // The toggled connection is made only at the end of the constructor, so this check calls no
    // RadioStaticIPChange; the router IP and gateway edits keep their default enabled state, which
    // matches static mode.
    RadioStaticIP->setChecked(true);
    addressing->addWidget(RadioStaticIP);
    addressing->addWidget(RadioDynamicIP);
    layout->addLayout(addressing);

    auto *buttons = new QGridLayout;
    Button7 = Named(new QPushButton(QStringLiteral("Configure"), this), "Button7");
    Button13 = Named(new QPushButton(QStringLiteral("Show"), this), "Button13");
    ButtonScan = Named(new QPushButton(QStringLiteral("Scan"), this), "ButtonScan");
    Buttonwifitype = Named(new QPushButton(QStringLiteral("Wi-Fi Type"), this), "Buttonwifitype");
    buttons->addWidget(Button7, 0, 0);
    buttons->addWidget(Button13, 0, 1);
    buttons->addWidget(ButtonScan, 1, 0);
    buttons->addWidget(Buttonwifitype, 1, 1);
    layout->addLayout(buttons);

    layConfigInfo = Named(new QWidget(this), "layConfigInfo");
    auto *info = new QVBoxLayout(layConfigInfo);
    info->setContentsMargins(0, 0, 0, 0);
    // The text is built with LabelConeText(false) here and rebuilt with IsEN() each time an
    // outcome shows the panel.
    LabelCone = NewLabel(QStringLiteral("LabelCone"), LabelConeText(false), layConfigInfo);
    LabelCone->setWordWrap(true);
    SpeedButton1 = Named(new QPushButton(QStringLiteral("Ok"), layConfigInfo), "SpeedButton1");
    info->addWidget(LabelCone);
    info->addWidget(SpeedButton1);
    // Stays hidden until an outcome sets showConfigInfo; SpeedButton1 hides it again.
    layConfigInfo->hide();
    layout->addWidget(layConfigInfo);

    connect(Button7, &QPushButton::clicked, this, &TWifiSetupGroup::Button7Click);
    connect(Buttonwifitype, &QPushButton::clicked, this, &TWifiSetupGroup::ButtonwifitypeClick);
    // Signal to signal: a Scan click only re-emits ScanRequested, and the group runs no scan
    // itself.
    connect(ButtonScan, &QPushButton::clicked, this, &TWifiSetupGroup::ScanRequested);
    connect(RadioStaticIP, &QRadioButton::toggled, this, &TWifiSetupGroup::RadioStaticIPChange);
    connect(SpeedButton1, &QPushButton::clicked, layConfigInfo, &QWidget::hide);
}

void TWifiSetupGroup::ShowMessage(const QString &text, TMessageKind kind)
{
    // Messages are parented to the top-level window and carry its title, not the group's caption.
    OpenMessageBox(window(), kind, window()->windowTitle(), text);
}

void TWifiSetupGroup::RadioStaticIPChange()
{
    // Connected only to the Static radio, whose toggled fires on both check and uncheck: picking
    // Dynamic IP unchecks Static, on becomes false and both address edits are disabled.
    const bool on = RadioStaticIP->isChecked();
    EditRouterIP->setEnabled(on);
    EditGateway->setEnabled(on);
}

void TWifiSetupGroup::Button7Click()
{
    ISetupHost *host = ISetupHost::Current();
    if (!host) return;
    // The inputs are copied once, so edits made while the job runs never reach it.
    const TMainWifiInput input{EditSSID->text(),   EditPassword->text(),       EditRouterIP->text(),
                               EditGateway->text(), RadioStaticIP->isChecked(), host->ServerMode()};
    // A refusal is this click's outcome: the line no longer tells an older one.
    auto refuse = [host, this](const TBiText &why) {
        host->StatusLine().Begin(why);
        ShowMessage(L(why), TMessageKind::Warning);
    };
    if (const std::optional<TBiText> refusal = CheckMainWifiInput(input)) return refuse(*refusal);
    // Another device job keeps its claim; the port timer's tick is ahead of this job on the
    // device thread, so it is waited for there.
    const TDeviceBusyFlags busy = host->BusyFlags();
    // While a Configure or Wi-Fi type job holds its claim, this click is refused with the
    // other-operation text, on the status line and in a warning.
    if (busy.connectingInProgress || busy.wifiTypeInProgress) return refuse(RefusalText(TOperationRefusal::OtherOperation));
    // Released in ApplyOutcome; the job turns any std::exception into a failed outcome, so an
    // outcome still comes back.
    host->SetConnectingInProgress(true);
    status_ = host->StatusLine().Begin({QStringLiteral("Wysyłanie Konfiguracji — Proszę czekać…"),
                                        QStringLiteral("Sending Configuration — Please wait…")});
    Button7->setEnabled(false);
    // Settings are stored before the job starts and again only when the outcome is ok.
    host->StoreSettings();

    // The job captures the core, the SSID source and the USB state rather than the host; USB
    // presence is decided now, on this thread.
    UsbLinkCore *core = &host->Usb().Core();
    IWiFiSsidSource *ssid = &host->SsidSource();
    const bool usb = host->Usb().USB_Connected();
    const TDeviceConfig &device = TAppConfig::Current().device;
    const TAccessPointTarget target{device.host, quint16(device.port)};
    // Set before the job exists, so the first interim line it posts is shown.
    configuring_ = true;
    const QPointer<TWifiSetupGroup> self(this);
    // QPointer drops lines posted after the group is destroyed; configuring_ drops lines that
    // arrive after ApplyOutcome.
    const TMainWifiProgress progress = [self](const TBiText &line) {
        PostToReceiver(self, [line](TWifiSetupGroup *group) {
            if (group->configuring_) group->status_.Show(line);
        });
    };
    host->Device().Submit<TMainWifiOutcome>(
        [core, ssid, usb, target, input, progress] {
            // Without USB a null port is passed, together with the access-point target.
            ISerialPort *port = usb ? core->Port() : nullptr;
            try {
                return ConfigureMainWifi(port, *ssid, target, input, Clock::System(), progress);
            } catch (const std::exception &e) {
                const QString why = QString::fromUtf8(e.what());
                // The exception's text becomes both the status and the message of a failed
                // outcome, and the info panel is not shown.
                return TMainWifiOutcome{false, TBiText::Same(why), TBiText::Same(why), false};
            }
        },
        this, [this](TMainWifiOutcome outcome) { ApplyOutcome(outcome); });
}

void TWifiSetupGroup::ApplyOutcome(const TMainWifiOutcome &outcome)
{
    // Cleared first, so an interim line still queued behind this outcome cannot replace the final
    // status shown below.
    configuring_ = false;
    ISetupHost *host = ISetupHost::Current();
    if (host) {
        host->SetConnectingInProgress(false);
        status_.Show(outcome.status);
        if (outcome.ok) host->StoreSettings();
    }
    Button7->setEnabled(true);
    // The outcome alone decides whether the LED guide is shown; its text follows the language at
    // this moment.
    if (outcome.showConfigInfo) {
        LabelCone->setText(LabelConeText(IsEN()));
        layConfigInfo->show();
    }
    if (outcome.message)
        ShowMessage(L(*outcome.message), outcome.ok ? TMessageKind::Information : TMessageKind::Warning);
    // Emitted for every outcome, whether ok or not.
    emit ConfigureFinished();
}

void TWifiSetupGroup::ButtonwifitypeClick()
{
    ISetupHost *host = ISetupHost::Current();
    if (!host) return;
    const TDeviceBusyFlags busy = host->BusyFlags();
    // Unlike Configure, a click while either job runs is ignored without a message.
    if (busy.wifiTypeInProgress || busy.connectingInProgress) return;
    if (!host->Usb().USB_Connected()) {
        ShowMessage(QStringLiteral("Brak Polaczenia USB !!!"), TMessageKind::Warning);
        // The signal carries the warning text, so a caller waiting on it sees an end even though
        // no query ran.
        emit WifiTypeFinished(QStringLiteral("Brak Polaczenia USB !!!"));
        return;
    }
    Buttonwifitype->setEnabled(false);
    host->SetWiFiTypeInProgress(true);
    // With both flags claimed a Configure click is refused; FinishWifiType releases both on every
    // path, including the wait's timeout.
    host->SetConnectingInProgress(true);
    // The claim above keeps new ticks of the port timer away; a running one is waited for here,
    // on this thread's event loop, since the query queues behind it on the device thread.
    WaitForIdlePort(
        this,
        [] {
            // The host is fetched again on each poll; if there is no host, the port counts as
            // idle.
            ISetupHost *h = ISetupHost::Current();
            return h && h->BusyFlags().comTimerInProgress;
        },
        Clock::System(), [this] { QueryWifiType(); },
        [this] { FinishWifiType({QString::fromLatin1(kPortBusyTimeout), TMessageKind::Warning}); });
}

void TWifiSetupGroup::QueryWifiType()
{
    ISetupHost *host = ISetupHost::Current();
    // One answer covers every no-link case: no host here, or no port on the device thread.
    const TWifiTypeAnswer noLink{QStringLiteral("Brak Polaczenia USB !!!"), TMessageKind::Warning};
    if (!host) {
        FinishWifiType(noLink);
        return;
    }
    UsbLinkCore *core = &host->Usb().Core();
    host->Device().Submit<TWifiTypeAnswer>(
        [core, noLink] {
            try {
                ISerialPort *port = core->Port();
                // The port is looked up on the device thread, so a link dropped since the click
                // gives the no-link warning instead of a query.
                if (!port) return noLink;
                return TWifiTypeAnswer{ReadWiFiModuleType(*port, Clock::System()), TMessageKind::Information};
            } catch (const std::exception &e) {
                return TWifiTypeAnswer{QString::fromUtf8(e.what()), TMessageKind::Warning};
            }
        },
        this, [this](TWifiTypeAnswer answer) { FinishWifiType(answer); });
}

void TWifiSetupGroup::FinishWifiType(const TWifiTypeAnswer &answer)
{
    const QString &text = answer.first;
    ISetupHost *host = ISetupHost::Current();
    ShowMessage(text, answer.second);
    // The button comes back only while USB is still connected; without a host it stays disabled.
    Buttonwifitype->setEnabled(host && host->Usb().USB_Connected());
    if (host) {
        host->SetConnectingInProgress(false);
        host->SetWiFiTypeInProgress(false);
    }
    emit WifiTypeFinished(text);
}

}  // namespace vantorel
