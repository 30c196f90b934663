#pragma once
// The set-up wizard's device exchanges: the serial exchange with its own time-outs, and the
// access-point client. Blocking; they run on the device thread or a pool task, never on the
// window's thread, and touch no control. Every failure raises DeviceError.
#include "platform/SerialPort.h"
#include "setup/DeviceIdentity.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

class QTcpSocket;

namespace vantorel {

class Clock;

class DeviceError : public std::runtime_error {
public:
    // `system` marks a failure the operating system or driver reported, with its text.
    explicit DeviceError(const QString &message, bool system = false)
        : std::runtime_error(message.toStdString()), system_(system) {}
    QString Message() const { return QString::fromStdString(what()); }
    bool IsSystemError() const { return system_; }

private:
    bool system_;
};

// Texts of the failures.
inline constexpr char kUsbNotConnected[] = "USB is not connected";
inline constexpr char kIncompleteUsbWrite[] = "Incomplete USB write";
inline constexpr char kUsbReplyTimedOut[] = "USB reply timed out";
inline constexpr char kInvalidUsbIdentity[] = "Invalid USB identity";
inline constexpr char kDeviceReplyTimedOut[] = "Device reply timed out";
inline constexpr char kDeviceDisconnected[] = "Device disconnected";
inline constexpr char kInvalidDeviceIdentity[] = "Invalid device identity";

// The wizard's serial time-outs: 50, 0, 100, 0, 2000.
TSerialTimeouts WizardExchangeTimeouts();

// Purges, writes `request` and reads exactly `count` reply bytes within `deadlineMs` on
// `clock`. The port's earlier time-outs are back in place on every exit. `port` may be null
// (no link).
QByteArray UsbExchange(ISerialPort *port, const QByteArray &request, int count, int deadlineMs,
                       Clock &clock);

// 75 0F, 20 bytes within 3000 ms, header 76 11.
TWizardIdentity ReadIdentityOverUsb(ISerialPort *port, Clock &clock);

// A connected client, or DeviceError with the socket's error text.
std::unique_ptr<QTcpSocket> ConnectDevice(const QString &host, quint16 port,
                                          int connectTimeoutMs = 3000);

// Exactly `count` bytes within `deadlineMs` on `clock`, or "Device reply timed out" /
// "Device disconnected". The waits are real socket waits, so `clock` must run by itself.
QByteArray ReadDeviceBytes(QTcpSocket &client, int count, int deadlineMs, Clock &clock);

// How long an access-point identity request may take.
struct TWifiIdentityTimings {
    int connectTimeoutMs = 3000;
    int replyDeadlineMs = 3000;
};

// "EIQE", 20 bytes, header C1 B2. The wizard uses the default timings; the port timer's
// poll 1000 ms for both.
TWizardIdentity ReadIdentityOverWifi(const QString &host, quint16 port, Clock &clock,
                                     TWifiIdentityTimings timings = {});

}  // namespace vantorel
