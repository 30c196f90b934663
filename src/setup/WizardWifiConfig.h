#pragma once
// The wizard's credential exchanges. They run over the device layer's identity reads and exact
// exchanges, handed in as calls so the same steps serve the real port, the real access point
// and tests. Every failure throws (std::runtime_error, std::invalid_argument for refused
// credentials).
#include <QByteArray>
#include <QString>
#include <functional>

namespace vantorel {

// USB side: the identity's EID (ReadIdentityOverUsb) and one exchange (UsbExchange: request,
// reply length, deadline in ms).
struct TWizardUsbCalls {
    std::function<qint32()> ReadIdentityEid;
    std::function<QByteArray(const QByteArray &request, int replyLength, int deadlineMs)> Exchange;
};

// Access-point side: the identity's EID on its own connection (ReadIdentityOverWifi), and one
// exchange on a new connection (ConnectDevice, write, ReadDeviceBytes).
struct TWizardApCalls {
    std::function<qint32(const QString &host, quint16 port)> ReadIdentityEid;
    std::function<QByteArray(const QString &host, quint16 port, const QByteArray &request,
                             int replyLength, int deadlineMs)>
        Exchange;
};

class Clock;
class ISerialPort;

// The calls bound to the USB link and to the access point.
TWizardUsbCalls UsbCallsOn(ISerialPort *port, Clock &clock);
TWizardApCalls AccessPointCalls(Clock &clock);

void ConfigureWifiOverAccessPoint(const TWizardApCalls &device, const QString &ssid,
                                  const QString &password, qint32 expectedEid,
                                  const QString &host, quint16 port);
void ConfigureWifiOverUsb(const TWizardUsbCalls &device, const QString &ssid,
                          const QString &password, qint32 expectedEid);

}  // namespace vantorel
