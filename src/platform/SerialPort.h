#pragma once
// The controller's USB serial link as the device conversations use it. The real port is
// QtSerialPortLink; tests drive a pty or a scripted fake through the same interface.
#include <QByteArray>
#include <QString>

namespace vantorel {

class Clock;

// The five time-outs of a Windows serial port, in milliseconds. A read waits at most
// readTotalConstant + readTotalMultiplier x bytes, and returns early when the gap between two
// bytes exceeds readInterval; a write waits at most writeTotalConstant +
// writeTotalMultiplier x bytes.
// MAXDWORD of a Windows serial time-out; the port implementations give it Windows' meaning.
inline constexpr int kSerialTimeoutMaxDword = -1;

struct TSerialTimeouts {
    int readInterval = 1000;
    int readTotalMultiplier = 1000;
    int readTotalConstant = 1000;
    int writeTotalMultiplier = 1000;
    int writeTotalConstant = 1000;

    static TSerialTimeouts All(int ms) { return {ms, ms, ms, ms, ms}; }
    bool operator==(const TSerialTimeouts &) const = default;
};

class ISerialPort {
public:
    virtual ~ISerialPort() = default;

    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;

    virtual TSerialTimeouts Timeouts() const = 0;
    virtual void SetTimeouts(const TSerialTimeouts &timeouts) = 0;

    // Clears both the receive and the transmit buffers.
    virtual bool Purge() = 0;
    // Bytes written, -1 when the write failed.
    virtual qint64 Write(const QByteArray &bytes) = 0;
    // One read under the current time-outs: up to `count` bytes, fewer when they stop coming.
    virtual QByteArray Read(int count) = 0;

    // The driver's text for the last failure; empty where the port has none.
    virtual QString ErrorText() const { return {}; }
    // Makes a read or write in progress end soon; callable from any thread.
    virtual void RequestAbort() {}
};

// Reads until exactly `count` bytes have arrived or `deadlineMs` has passed on `clock`;
// returns what arrived.
QByteArray ReadExact(ISerialPort &port, int count, int deadlineMs, Clock &clock);

// Sets a port's time-outs for one exchange and restores the previous ones on every exit.
class ScopedSerialTimeouts {
public:
    ScopedSerialTimeouts(ISerialPort &port, const TSerialTimeouts &timeouts)
        : port_(port), saved_(port.Timeouts())
    {
        port_.SetTimeouts(timeouts);
    }
    ~ScopedSerialTimeouts() { port_.SetTimeouts(saved_); }
    ScopedSerialTimeouts(const ScopedSerialTimeouts &) = delete;
    ScopedSerialTimeouts &operator=(const ScopedSerialTimeouts &) = delete;

private:
    ISerialPort &port_;
    TSerialTimeouts saved_;
};

}  // namespace vantorel
