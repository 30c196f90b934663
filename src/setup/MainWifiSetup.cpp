/*
 * Runs the Configure button's job. CheckMainWifiInput checks the input first, then
 * ConfigureMainWifi takes the USB path when a port is given, and otherwise the access-point path,
 * but only when the computer is on the configuration network. The USB path trades two frames, each
 * purged, written and answered with exactly two bytes. The access-point path connects with
 * retries, writes one frame and reads two bytes. Every failure comes back as a TMainWifiOutcome,
 * so the caller only displays texts.
 */
#include "setup/MainWifiSetup.h"

#include "common/Clock.h"
#include "platform/SerialPort.h"
#include "platform/WiFiSsid.h"
#include "setup/DeviceIdentity.h"
#include "setup/MainWifiFrames.h"
#include "setup/WifiCredentialRules.h"
#include "setup/WizardDeviceClient.h"

#include <QTcpSocket>
#include <memory>
#include <stdexcept>

namespace vantorel {

namespace {

constexpr int kConnectAttempts = 4;
constexpr int kConnectPauseMs = 200;
constexpr int kAccessPointReplyMs = 17000;
constexpr int kCredentialsReplyMs = 2000;
constexpr int kNetworkReplyMs = 20000;

// A failure shows the same text on the status line and in a message box, and it never shows the
// LED panel.
TMainWifiOutcome Failure(const TBiText &text) { return {false, text, text, false}; }

TMainWifiOutcome AccessPointFailure()
{
    return Failure({QStringLiteral("Konfiguracja Wi-Fi Nieudana, sprawdź SSID i hasło!"),
                    QStringLiteral("Router Wi-Fi Configuration Failed, check SSID and password!")});
}

// These time-outs replace the port's own only while the ScopedSerialTimeouts in
// ConfigureMainWifiOverUsb lives.
TSerialTimeouts UsbSetupTimeouts() { return {kSerialTimeoutMaxDword, 0, 10000, 0, 10000}; }

}  // namespace

std::optional<TBiText> CheckMainWifiInput(const TMainWifiInput &in)
{
    // Length is checked before emptiness: 29 characters pass and 30 are refused. The address
    // lengths count only when a static address is chosen.
    if (in.ssid.size() >= 30)
        return TBiText{QStringLiteral("Nazwa sieci SSID max 29 znaków. Proszę wprowadzić inną nazwę."),
                       QStringLiteral("Network Name SSID max 29 characters. Please use a different SSID.")};
    if (in.ssid.isEmpty())
        return TBiText{QStringLiteral("Wpisz nazwę sieci SSID."), QStringLiteral("Enter the network name SSID.")};
    if (in.password.size() >= 30)
        return TBiText{QStringLiteral("Hasło do Wi-Fi max 29 znaków. Proszę wprowadzić inne hasło."),
                       QStringLiteral("Network Password max 29 characters. Please use a different password.")};
    if (in.staticIp && in.ipText.size() > 16)
        return TBiText{QStringLiteral("Adres IP max 16 znaków. Proszę wprowadzić inne IP."),
                       QStringLiteral("Network IP max 16 characters. Please use a different IP.")};
    if (in.staticIp && in.gatewayText.size() > 16)
        return TBiText{QStringLiteral("Brama sieci max 16 znaków. Proszę wprowadzić inną bramę."),
                       QStringLiteral("Network Gateway max 16 characters. Please use a different Gateway.")};
    // The wizard's rules: the same texts reach the controller as the same bytes on both paths.
    if (std::optional<TBiText> refusal = WifiCredentialRefusal(in.ssid, in.password)) return refusal;
    // This check comes last, so a placeholder that also breaks the wizard's rules gets the rules'
    // refusal instead.
    if (in.password == QLatin1String(kStoredPasswordPlaceholder))
        return TBiText{QStringLiteral("Wpisz hasło sieci Wi-Fi."), QStringLiteral("Enter the Wi-Fi network password.")};
    return std::nullopt;
}

TMainWifiOutcome ConfigureMainWifiOverUsb(ISerialPort &port, const TMainWifiInput &in, Clock &clock)
{
    if (std::optional<TBiText> refusal = CheckMainWifiInput(in)) return Failure(*refusal);
    ScopedSerialTimeouts timeouts(port, UsbSetupTimeouts());
    // A short write returns an empty array, so it is reported as no response rather than as a
    // refusal.
    const auto exchange = [&](const QByteArray &frame, int deadlineMs) {
        port.Purge();
        if (port.Write(frame) != frame.size()) return QByteArray();
        return ReadExact(port, 2, deadlineMs, clock);
    };
    const QByteArray first = exchange(BuildMainUsbCredentialsFrame(in.ssid, in.password, in.staticIp), kCredentialsReplyMs);
    if (first.size() < 2)
        return Failure({QStringLiteral("Brak odpowiedzi z urzadzenia (1)."), QStringLiteral("No response from device (1).")});
    if (!IsAcknowledged(first))
        return Failure({QStringLiteral("Konfiguracja Routera — NIEUDANA! (1)"),
                        QStringLiteral("Router Wi-Fi Configuration Failed! (1)")});
    const QByteArray second =
        exchange(BuildMainUsbNetworkFrame(in.ipText, in.gatewayText, in.staticIp), kNetworkReplyMs);
    if (second.size() < 2)
        return Failure({QStringLiteral("Brak odpowiedzi z urzadzenia (2)."), QStringLiteral("No response from device (2).")});
    // The first reply goes straight to IsAcknowledged, while the second is checked for its header
    // first so that a wrong header gets its own text.
    if (quint8(second[0]) != 0xAA)
        return Failure({QStringLiteral("Niepoprawna odpowiedz z urzadzenia (naglowek <> AA)."),
                        QStringLiteral("Invalid response from device (header <> AA).")});
    // AA with another second byte is a refusal, not a success.
    if (!IsAcknowledged(second))
        return Failure({QStringLiteral("Konfiguracja Routera — NIEUDANA! (2)"),
                        QStringLiteral("Router Wi-Fi Configuration Failed! (2)")});
    // On success there is a status line only, no message box, and the LED panel is shown.
    return {true,
            {QStringLiteral("Konfiguracja sieci Wi-Fi przeslana prawidlowo. ") + in.ssid,
             QStringLiteral("Configured OK to Wi-Fi Network  ") + in.ssid},
            std::nullopt,
            true};
}

TMainWifiOutcome ConfigureMainWifiOverAccessPoint(const TAccessPointTarget &target, const TMainWifiInput &in,
                                                  Clock &clock, const TMainWifiProgress &progress)
{
    const auto report = [&progress](const char *pl, const char *en) {
        if (progress) progress({QString::fromUtf8(pl), QString::fromUtf8(en)});
    };
    if (std::optional<TBiText> refusal = CheckMainWifiInput(in)) return Failure(*refusal);
    QByteArray frame;
    try {
        // The form's static flag is inverted into the frame's dynamic flag. Any
        // std::invalid_argument from building ends here, before any connection, including an
        // address that fails ParseIPv4 while dynamic addressing is chosen.
        frame = BuildMainAccessPointFrame(in.ssid, in.password, in.ipText, in.gatewayText, !in.staticIp, in.serverMode);
    } catch (const std::invalid_argument &e) {
        const QString why = QString::fromStdString(e.what());
        return Failure({QStringLiteral("Niepoprawny adres IP lub brama: ") + why,
                        QStringLiteral("Invalid IP address or gateway: ") + why});
    }
    std::unique_ptr<QTcpSocket> client;
    // The loop stops at the first connect that succeeds. The pause comes only between attempts, so
    // four failures sleep three times, 600 ms in all.
    for (int attempt = 1; attempt <= kConnectAttempts && !client; ++attempt) {
        try {
            client = ConnectDevice(target.host, target.port);
        } catch (const DeviceError &) {
            report("Host Niepołączony.", "Host Not Connected");
            if (attempt < kConnectAttempts) clock.SleepMs(kConnectPauseMs);
        }
    }
    if (!client) return AccessPointFailure();
    QByteArray reply;
    try {
        // A short write, or no flush within 3000 ms, is raised as a disconnect so that the catch
        // below treats it like a lost read.
        if (client->write(frame) != frame.size() || !client->waitForBytesWritten(3000))
            throw DeviceError(QString::fromLatin1(kDeviceDisconnected));
        reply = ReadDeviceBytes(*client, 2, kAccessPointReplyMs, clock);
    } catch (const DeviceError &) {
        reply.clear();  // a lost exchange reads as no acknowledgement
    }
    // This is reported whether or not the exchange worked, and always before the final outcome.
    report("Host Połączony", "Host Connected");
    // An empty or cleared reply fails here. On each return the unique_ptr deletes the socket.
    if (!IsAcknowledged(reply)) return AccessPointFailure();
    // Success asks for a restart in a message box and leaves the LED panel hidden.
    return {true,
            {QStringLiteral("Konfiguracja Wi-Fi OK  ") + in.ssid, QStringLiteral("Configured OK to Wi-Fi Network  ") + in.ssid},
            TBiText{QStringLiteral("Konfiguracja Wi-Fi OK  ") + in.ssid + QStringLiteral("  Proszę uruchomić ponownie urządzenie!!!"),
                    QStringLiteral("Configured OK to Wi-Fi Network  ") + in.ssid + QStringLiteral("  Please Restart Device!!!")},
            false};
}

TMainWifiOutcome ConfigureMainWifi(ISerialPort *usbPort, IWiFiSsidSource &ssidSource, const TAccessPointTarget &target,
                                   const TMainWifiInput &input, Clock &clock, const TMainWifiProgress &progress)
{
    // USB is used even when the computer is also joined to the configuration network.
    if (usbPort) return ConfigureMainWifiOverUsb(*usbPort, input, clock);
    // Without USB, any network other than the configuration one sends nothing and points the user
    // at both ways in.
    if (ssidSource.GetCurrentWiFiSSID() != QLatin1String(kConfigAccessPointSsid))
        return {false,
                {QStringLiteral("Brak połączenia z urządzeniem."), QStringLiteral("No connection to the device.")},
                TBiText{QStringLiteral("Brak połączenia z urządzeniem. Podłącz Vantorel przez USB lub połącz z siecią "
                                       "Vantorel_Config."),
                        QStringLiteral("No connection to the device. Connect Vantorel via USB or connect to "
                                       "Vantorel_Config.")},
                false};
    return ConfigureMainWifiOverAccessPoint(target, input, clock, progress);
}

}  // namespace vantorel
