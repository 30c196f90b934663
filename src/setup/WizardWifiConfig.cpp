/*
 * Sends Wi-Fi credentials to the controller through injected call sets, over either the USB link
 * or the access point. Each Configure function builds its frame first, so refused credentials
 * throw before the device is touched. It then rereads the device EID and stops if it differs from
 * the expected one. Finally it requires a two-byte acknowledgement for each exchange.
 */
#include "setup/WizardWifiConfig.h"

#include "setup/DeviceIdentity.h"
#include "setup/WizardDeviceClient.h"
#include "setup/WizardProtocol.h"

#include <QTcpSocket>
#include <stdexcept>

namespace vantorel {

TWizardUsbCalls UsbCallsOn(ISerialPort *port, Clock &clock)
{
    TWizardUsbCalls calls;
    // The lambdas keep the port pointer and a reference to the clock, so both must outlive the
    // returned calls.
    calls.ReadIdentityEid = [port, &clock] { return ReadIdentityOverUsb(port, clock).EID; };
    calls.Exchange = [port, &clock](const QByteArray &request, int replyLength, int deadlineMs) {
        return UsbExchange(port, request, replyLength, deadlineMs, clock);
    };
    return calls;
}

TWizardApCalls AccessPointCalls(Clock &clock)
{
    TWizardApCalls calls;
    calls.ReadIdentityEid = [&clock](const QString &host, quint16 port) {
        return ReadIdentityOverWifi(host, port, clock).EID;
    };
    calls.Exchange = [&clock](const QString &host, quint16 port, const QByteArray &request, int replyLength,
                              int deadlineMs) {
        // Each exchange opens its own connection, and the socket is destroyed when client goes out
        // of scope on return or on throw.
        std::unique_ptr<QTcpSocket> client = ConnectDevice(host, port);
        client->write(request);
        if (!client->waitForBytesWritten(deadlineMs))
            throw DeviceError(QString::fromLatin1(kDeviceDisconnected));
        return ReadDeviceBytes(*client, replyLength, deadlineMs, clock);
    };
    return calls;
}

void ConfigureWifiOverAccessPoint(const TWizardApCalls &device, const QString &ssid,
                                  const QString &password, qint32 expectedEid,
                                  const QString &host, quint16 port)
{
    const QByteArray frame = BuildAccessPointFrame(ssid, password);
    if (device.ReadIdentityEid(host, port) != expectedEid)
        throw std::runtime_error("The connected device changed");
    if (!IsAcknowledged(device.Exchange(host, port, frame, 2, 25000)))
        throw std::runtime_error("Device did not confirm Wi-Fi configuration");
}

void ConfigureWifiOverUsb(const TWizardUsbCalls &device, const QString &ssid,
                          const QString &password, qint32 expectedEid)
{
    const QByteArray credentials = BuildUsbCredentialsFrame(ssid, password);
    if (device.ReadIdentityEid() != expectedEid)
        throw std::runtime_error("The connected device changed");
    if (!IsAcknowledged(device.Exchange(credentials, 2, 5000)))
        throw std::runtime_error("USB credentials not acknowledged");
    // This frame is sent only after the credentials frame was acknowledged, so a refusal there
    // leaves the network settings unsent.
    if (!IsAcknowledged(device.Exchange(BuildUsbNetworkFrame(), 2, 15000)))
        throw std::runtime_error("USB network settings not acknowledged");
}

}  // namespace vantorel
