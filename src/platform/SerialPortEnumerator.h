#pragma once
// The serial ports the operating system lists, with their USB ids where known. Behind an
// interface so tests can list a pty as a controller.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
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

// What changes whenever a serial port comes or goes: on Windows the ports named under
// HARDWARE\DEVICEMAP\SERIALCOMM, elsewhere the modification times of /dev (its device nodes)
// and of /dev/serial/by-id (filled once the device is known). Costs microseconds, where a full
// listing of the ports costs milliseconds.
QByteArray SerialPortsStamp();

// Lists the ports afresh only when the stamp changed since the last listing, else gives that
// listing again. An empty stamp means "unknown": then every call lists afresh.
class ChangeGatedPortEnumerator final : public ISerialPortEnumerator {
public:
    using Stamp = std::function<QByteArray()>;
    ChangeGatedPortEnumerator(std::shared_ptr<ISerialPortEnumerator> full, Stamp stamp)
        : full_(std::move(full)), stamp_(std::move(stamp)) {}
    QList<TSerialPortEntry> Ports() override;

private:
    std::shared_ptr<ISerialPortEnumerator> full_;
    Stamp stamp_;
    QByteArray listedAt_;
    QList<TSerialPortEntry> listed_;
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
