#pragma once
// The Wi-Fi module's identification text, asked over the USB link with 74 15 and answered in
// 34-byte frames: 75, kind (11 text, 20 no answer from the module), the text's total length
// (big-endian, 1..4096) and up to 30 text bytes. Messages are Polish only.
#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace vantorel {

class Clock;
class ISerialPort;

inline constexpr int kWiFiTypeFrameSize = 34;
inline constexpr int kWiFiTypeDeadlineMs = 8000;
// How long the query waits for the port timer's tick to leave the port.
inline constexpr int kPortBusyLimitMs = 4000;
inline constexpr char kPortBusyTimeout[] = "Timeout: port USB jest zajety.";

// Joins the text frames of one answer. Feed throws std::runtime_error with the answer's error.
class TWiFiTypeAssembler {
public:
    void Feed(const QByteArray &frame);
    bool Done() const { return total_ > 0 && received_ == total_; }
    QString Text() const { return QString::fromLatin1(text_); }

private:
    int total_ = 0;
    int received_ = 0;
    QByteArray text_;
};

// "USB WiFi Type: <description> (Windows <code>: <text>)".
[[noreturn]] void RaiseUsbWiFiError(const QString &description, int code = 0,
                                    const QString &systemText = QStringLiteral("port error"));

// Throws std::runtime_error on every failure; the port's earlier time-outs are put back.
QString ReadWiFiModuleType(ISerialPort &port, Clock &clock);

// Calls `ready` once `busy` answers false, or `timedOut` when it still answers true after
// kPortBusyLimitMs. Asked every 5 ms on `context`'s thread from its event loop, so that thread
// never blocks; nothing is called once `context` is gone. Answered at once when not busy.
void WaitForIdlePort(QObject *context, std::function<bool()> busy, Clock &clock, std::function<void()> ready,
                     std::function<void()> timedOut);

}  // namespace vantorel
