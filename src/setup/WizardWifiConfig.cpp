#include "setup/WizardWifiConfig.h"

#include "setup/WizardProtocol.h"

#include <stdexcept>

namespace vantorel {

namespace {

// The controller's acknowledgement of a configuration frame: exactly AA 01.
bool IsAcknowledgeReply(const QByteArray &reply)
{
    return reply.size() == 2 && quint8(reply[0]) == 0xAA && quint8(reply[1]) == 0x01;
}

}  // namespace

void ConfigureWifiOverAccessPoint(const TWizardApCalls &device, const QString &ssid,
                                  const QString &password, qint32 expectedEid,
                                  const QString &host, quint16 port)
{
    const QByteArray frame = BuildAccessPointFrame(ssid, password);
    if (device.ReadIdentityEid(host, port) != expectedEid)
        throw std::runtime_error("The connected device changed");
    if (!IsAcknowledgeReply(device.Exchange(host, port, frame, 2, 25000)))
        throw std::runtime_error("Device did not confirm Wi-Fi configuration");
}

void ConfigureWifiOverUsb(const TWizardUsbCalls &device, const QString &ssid,
                          const QString &password, qint32 expectedEid)
{
    const QByteArray credentials = BuildUsbCredentialsFrame(ssid, password);
    if (device.ReadIdentityEid() != expectedEid)
        throw std::runtime_error("The connected device changed");
    if (!IsAcknowledgeReply(device.Exchange(credentials, 2, 5000)))
        throw std::runtime_error("USB credentials not acknowledged");
    if (!IsAcknowledgeReply(device.Exchange(BuildUsbNetworkFrame(), 2, 15000)))
        throw std::runtime_error("USB network settings not acknowledged");
}

}  // namespace vantorel
