#pragma once
// The serial ports the operating system lists, with their USB ids where known. Behind an
// interface so tests can list a pty as a controller.
#include <QList>
#include <QString>

namespace vantorel {

inline constexpr quint16 kControllerVendorId = 0x0673;
inline constexpr quint16 kControllerProductId = 0x6870;

struct TSerialPortEntry {
    QString name;  // what QtSerialPortLink::Open takes
    bool hasUsbIds = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

// USB ids 0673:6870.
bool IsControllerPort(const TSerialPortEntry &entry);

class ISerialPortEnumerator {
public:
    virtual ~ISerialPortEnumerator() = default;
    // Every serial port present, in a stable order.
    virtual QList<TSerialPortEntry> Ports() = 0;
};

// QSerialPortInfo, ordered by name with numbers in numeric order (COM9 before COM10).
class QtSerialPortEnumerator final : public ISerialPortEnumerator {
public:
    QList<TSerialPortEntry> Ports() override;
};

}  // namespace vantorel
