/*
 * Reads the Wi-Fi module's type text over the USB serial port. It sends a two-byte request, then
 * reads fixed-size frames into TWiFiTypeAssembler until the assembler reports it is done, all
 * within one deadline. Every failure is thrown as std::runtime_error with a Polish message.
 * WaitForIdlePort polls a busy test every 5 ms until the port is idle or kPortBusyLimitMs passes,
 * then calls ready or timedOut once.
 */
#include "setup/UsbWiFiInfo.h"

#include "common/Clock.h"
#include "platform/SerialPort.h"

#include <QTimer>
#include <stdexcept>

namespace vantorel {

namespace {

[[noreturn]] void Fail(const char *message) { throw std::runtime_error(message); }

}  // namespace

void TWiFiTypeAssembler::Feed(const QByteArray &frame)
{
    // A frame of the wrong size is reported as a timeout.
    if (frame.size() != kWiFiTypeFrameSize) Fail("USB: timeout odpowiedzi WiFi Type.");
    const quint8 code = quint8(frame[0]);
    const quint8 kind = quint8(frame[1]);
    if (code == 0x75 && kind == 0x20) Fail("Modul WiFi nie odpowiedzial na AT+GMR. Sprobuj ponownie.");
    if (code != 0x75 || kind != 0x11) Fail("USB: nieprawidlowy naglowek odpowiedzi WiFi Type.");
    // Big-endian length in bytes 2 and 3: 0x01 0x2C gives 300. Every frame must repeat the first
    // frame's total, and 0 or more than 4096 is rejected.
    const int total = (quint8(frame[2]) << 8) | quint8(frame[3]);
    if (total == 0 || total > 4096 || (total_ != 0 && total != total_))
        Fail("USB: nieprawidlowa dlugosc odpowiedzi WiFi Type.");
    total_ = total;
    // Each frame adds up to 30 bytes taken from offset 4, so a total of 45 takes 30 and then 15.
    const int take = qMin(30, total_ - received_);
    text_ += frame.mid(4, take);
    received_ += take;
}

void RaiseUsbWiFiError(const QString &description, int code, const QString &systemText)
{
    throw std::runtime_error(QStringLiteral("USB WiFi Type: %1 (Windows %2: %3)")
                                 .arg(description)
                                 .arg(code)
                                 .arg(systemText)
                                 .toStdString());
}

QString ReadWiFiModuleType(ISerialPort &port, Clock &clock)
{
    ScopedSerialTimeouts timeouts(port, {kSerialTimeoutMaxDword, 0, 200, 0, 1000});
    // The driver's own words where the port has them.
    const auto systemText = [&port] {
        const QString text = port.ErrorText();
        return text.isEmpty() ? QStringLiteral("port error") : text;
    };
    // Purged first so bytes left on the port are not read as the reply.
    if (!port.Purge()) RaiseUsbWiFiError(QStringLiteral("czyszczenie portu"), 0, systemText());
    const QByteArray request = QByteArray::fromHex("7415");
    const qint64 written = port.Write(request);
    if (written < 0) RaiseUsbWiFiError(QStringLiteral("wyslanie AT+GMR przez USB"), 0, systemText());
    // A negative count is a port error carrying the driver's text; a short count has its own
    // message.
    if (written < request.size()) Fail("USB: nie wyslano calego zapytania WiFi Type.");

    const qint64 start = clock.MonotonicMs();
    TWiFiTypeAssembler text;
    do {
        // The deadline counts from after the write and is shared by all frames, so each ReadExact
        // gets only the time left.
        const qint64 left = kWiFiTypeDeadlineMs - (clock.MonotonicMs() - start);
        if (left <= 0) Fail("USB: timeout odpowiedzi WiFi Type.");
        const QByteArray frame = ReadExact(port, kWiFiTypeFrameSize, int(left), clock);
        if (frame.size() < kWiFiTypeFrameSize) {
            // A short frame on a closed port is reported as a closed port; otherwise it counts as
            // a timeout.
            if (!port.IsOpen())
                RaiseUsbWiFiError(QStringLiteral("odczyt ramki, odebrano %1/34 bajtow")
                                      .arg(frame.size()),
                                  0, QStringLiteral("port closed"));
            Fail("USB: timeout odpowiedzi WiFi Type.");
        }
        text.Feed(frame);
    } while (!text.Done());
    return text.Text();
}

void WaitForIdlePort(QObject *context, std::function<bool()> busy, Clock &clock, std::function<void()> ready,
                     std::function<void()> timedOut)
{
    // Already idle: ready runs at once and no timer is made.
    if (!busy()) {
        ready();
        return;
    }
    // Parented to context, so the timer goes away with it. The clock is captured by reference and
    // must outlive the polling.
    auto *poll = new QTimer(context);
    poll->setInterval(5);
    const qint64 start = clock.MonotonicMs();
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, busy = std::move(busy), &clock, start, ready = std::move(ready),
                      timedOut = std::move(timedOut)] {
                         const bool idle = !busy();
                         // busy is tested before the limit, so an idle port at the limit still
                         // gets ready.
                         if (!idle && clock.MonotonicMs() - start < kPortBusyLimitMs) return;
                         poll->stop();
                         poll->deleteLater();
                         idle ? ready() : timedOut();
                     });
    poll->start();
}

}  // namespace vantorel
