#pragma once
// The serial ports the operating system lists, with their USB ids where known. Behind an
// interface so tests can list a pty as a controller.
#include <QList>
#include <QString>

#include <memory>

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

// The system's ports and one more, listed as the controller's (the simulator's pty).
class ExtraPortEnumerator final : public ISerialPortEnumerator {
public:
    ExtraPortEnumerator(std::shared_ptr<ISerialPortEnumerator> system, QString extraPort)
        : system_(std::move(system)), extra_(std::move(extraPort)) {}
    QList<TSerialPortEntry> Ports() override;

private:
    std::shared_ptr<ISerialPortEnumerator> system_;
    QString extra_;
};

}  // namespace vantorel
