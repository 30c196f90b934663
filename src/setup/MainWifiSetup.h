#pragma once
// The main window's Wi-Fi set-up (the Configure button): the checks before anything is sent,
// and the job that sends the home network's credentials over the USB link or, without one,
// over the controller's access point. The job blocks; it runs on the device thread and touches
// no control. Every end, good or bad, comes back as an outcome with its status line text.
#include "common/BiText.h"

#include <QString>
#include <functional>
#include <optional>

namespace vantorel {

class Clock;
class ISerialPort;
class IWiFiSsidSource;

struct TMainWifiInput {
    QString ssid;
    QString password;
    QString ipText;
    QString gatewayText;
    bool staticIp = false;
    bool serverMode = true;
};

// What the settings store shows for a Wi-Fi password never typed; it is never sent.
inline constexpr char kStoredPasswordPlaceholder[] = "********";

// The Configure button's refusals, in order; nullopt when the input may be sent. The jobs below
// check again and send nothing the checks refuse.
std::optional<TBiText> CheckMainWifiInput(const TMainWifiInput &input);

struct TMainWifiOutcome {
    bool ok = false;
    TBiText status;                  // the status line
    std::optional<TBiText> message;  // a message box
    bool showConfigInfo = false;     // the panel that explains the CONNECTED LED
    bool operator==(const TMainWifiOutcome &) const = default;
};

// Interim status lines while a job runs; called on the job's thread. The outcome's status comes
// after the last of them.
using TMainWifiProgress = std::function<void(const TBiText &)>;

// Where the controller's access point answers.
struct TAccessPointTarget {
    QString host;
    quint16 port = 80;
};

// USB: frame 0x82 answered within 2000 ms, then frame 0x83 within 20000 ms, under the port's
// time-outs for this exchange; the earlier time-outs are back afterwards.
TMainWifiOutcome ConfigureMainWifiOverUsb(ISerialPort &port, const TMainWifiInput &input, Clock &clock);
// Access point: up to four connects 200 ms apart, the "SECO" frame, two reply bytes within
// 17000 ms. The client is closed at every end. `progress` hears "Host Not Connected" after each
// failed connect and "Host Connected" once the exchange is over.
TMainWifiOutcome ConfigureMainWifiOverAccessPoint(const TAccessPointTarget &target, const TMainWifiInput &input,
                                                  Clock &clock, const TMainWifiProgress &progress = {});
// The whole job: USB when `usbPort` is given, else the access point when the computer is
// joined to "Vantorel_Config", else nothing is sent.
TMainWifiOutcome ConfigureMainWifi(ISerialPort *usbPort, IWiFiSsidSource &ssidSource, const TAccessPointTarget &target,
                                   const TMainWifiInput &input, Clock &clock, const TMainWifiProgress &progress = {});

}  // namespace vantorel
