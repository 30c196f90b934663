#pragma once
// The controller's serial port through Qt SerialPort, with the Windows time-out rules emulated:
// a read waits at most readTotalConstant + readTotalMultiplier x bytes (no total limit when both
// are 0) and returns early once the gap after a received byte exceeds readInterval (0: no gap
// limit). A negative readInterval stands for MAXDWORD: with both read totals 0 a read returns at
// once with what is buffered; otherwise it means no gap limit. Writes wait at most
// writeTotalConstant + writeTotalMultiplier x bytes (no limit when both are 0); what is not sent
// by then is dropped.
//
// Use it on one thread only (the device thread), except RequestAbort.
#include "platform/SerialPort.h"

#include <QString>

#include <atomic>
#include <memory>

class QSerialPort;

namespace vantorel {

class QtSerialPortLink final : public ISerialPort {
public:
    QtSerialPortLink();
    ~QtSerialPortLink() override;
    QtSerialPortLink(const QtSerialPortLink &) = delete;
    QtSerialPortLink &operator=(const QtSerialPortLink &) = delete;

    // Opens the port by name (a Windows "COM3" or a device path) at 115200 baud, 8 data bits,
    // even parity, 1 stop bit, no flow control. The line settings are given before opening:
    // some drivers (and ptys) refuse a parity change on an open port.
    bool Open(const QString &name);
    QString PortName() const { return name_; }
    // The last failure as the driver described it.
    QString ErrorText() const override { return error_; }

    // Makes a waiting read or write return soon, and every later one at once; safe from any
    // thread. Used when the application closes.
    void RequestAbort() override { aborted_.store(true); }

    bool IsOpen() const override;
    void Close() override;
    TSerialTimeouts Timeouts() const override { return timeouts_; }
    void SetTimeouts(const TSerialTimeouts &timeouts) override { timeouts_ = timeouts; }
    bool Purge() override;
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read(int count) override;

private:
    void NoteError();

    std::unique_ptr<QSerialPort> port_;
    QString name_;
    QString error_;
    TSerialTimeouts timeouts_;
    std::atomic_bool aborted_{false};
};

}  // namespace vantorel
