#include "platform/SerialPortEnumerator.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace vantorel {

bool IsControllerPort(const TSerialPortEntry &entry)
{
    return entry.hasUsbIds && entry.vendorId == kControllerVendorId
           && entry.productId == kControllerProductId;
}

QList<TSerialPortEntry> QtSerialPortEnumerator::Ports()
{
    QList<TSerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        TSerialPortEntry entry;
#ifdef Q_OS_WIN
        entry.name = info.portName();
#else
        entry.name = info.systemLocation();
#endif
        entry.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        entry.vendorId = info.vendorIdentifier();
        entry.productId = info.productIdentifier();
        ports.append(entry);
    }
    std::stable_sort(ports.begin(), ports.end(), [](const auto &a, const auto &b) {
        if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
        return a.name < b.name;
    });
    return ports;
}

QList<TSerialPortEntry> ExtraPortEnumerator::Ports()
{
    QList<TSerialPortEntry> ports = system_->Ports();
    ports.append({extra_, true, kControllerVendorId, kControllerProductId});
    return ports;
}

}  // namespace vantorel
