#pragma once
// A controller on a pseudo-terminal: the application opens the slave side with the real Qt
// SerialPort code, the test plays the device on the master side. Needs libutil (openpty).
#include "support/RequestScript.h"

#include "platform/SerialPortEnumerator.h"

#include <QString>

#include <atomic>
#include <thread>

namespace vantorel::test {

class PtySerialDevice {
public:
    PtySerialDevice();
    ~PtySerialDevice();
    PtySerialDevice(const PtySerialDevice &) = delete;
    PtySerialDevice &operator=(const PtySerialDevice &) = delete;

    bool IsValid() const { return master_ >= 0; }
    // The slave's path, what the application opens.
    QString PortName() const { return slaveName_; }
    // As the enumeration lists it, with the controller's USB ids or others.
    TSerialPortEntry Entry(bool controllerIds = true) const;

    RequestScript &Script() { return script_; }
    void Answer(const QByteArray &request, const QByteArray &reply)
    {
        script_.Answer(request, {reply});
    }
    void AnswerOnce(const QByteArray &request, const QByteArray &reply)
    {
        script_.AnswerOnce(request, {reply});
    }
    int Count(const QByteArray &request) const { return script_.Count(request); }
    // Sends bytes to the port unasked.
    void Send(const QByteArray &bytes);
    // Bytes sent to the port that its user has not taken in yet.
    int UnreadByPort() const;
    // The line as the port's user set it, e.g. "115200 8E1", with " rtscts" for hardware flow
    // control.
    QString LineSettings() const;
    // Whether this system's ptys keep a parity setting at all (some kernels refuse it).
    static bool HoldsParity();

private:
    void Run();
    void WriteAll(const QByteArray &bytes);

    int master_ = -1;
    int slave_ = -1;  // held open so the master never sees a hang-up between opens
    QString slaveName_;
    RequestScript script_;
    std::atomic_bool stop_{false};
    std::thread thread_;
};

// Lists whatever the test puts in, in that order.
class FakeSerialPortEnumerator final : public ISerialPortEnumerator {
public:
    QList<TSerialPortEntry> ports;
    QList<TSerialPortEntry> Ports() override { return ports; }
};

}  // namespace vantorel::test
