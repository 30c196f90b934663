/*
 * Blocking device exchanges for the set-up wizard, over the serial link and over TCP to the
 * controller's access point. UsbExchange checks the port, applies the wizard's time-outs, purges,
 * writes the whole request and reads a fixed-size reply. ReadIdentityOverUsb is built on it. The
 * TCP path connects with ConnectDevice and reads a fixed count with ReadDeviceBytes, and
 * ReadIdentityOverWifi combines the two. DeviceError is created with its system flag set only for
 * connect, write-and-flush and port failures, where it carries the socket's or port's own error
 * text, or the fallback text when the port gives none.
 */
#include "setup/WizardDeviceClient.h"

#include "common/Clock.h"
#include "platform/SerialPort.h"

#include <QTcpSocket>

namespace vantorel {

namespace {

// The driver's own words where the port can give them.
[[noreturn]] void ThrowPortError(ISerialPort &port, const char *fallback)
{
    const QString text = port.ErrorText();
    throw DeviceError(text.isEmpty() ? QString::fromLatin1(fallback) : text, true);
}

}  // namespace

TSerialTimeouts WizardExchangeTimeouts() { return {50, 0, 100, 0, 2000}; }

QByteArray UsbExchange(ISerialPort *port, const QByteArray &request, int count, int deadlineMs,
                       Clock &clock)
{
    // A null port is treated the same as a closed one: no link.
    if (!port || !port->IsOpen()) throw DeviceError(QString::fromLatin1(kUsbNotConnected));
    ScopedSerialTimeouts timeouts(*port, WizardExchangeTimeouts());
    // Purging before the write keeps stale bytes from an earlier exchange from being read as this
    // reply.
    if (!port->Purge()) ThrowPortError(*port, "USB purge failed");
    const qint64 written = port->Write(request);
    if (written < 0) ThrowPortError(*port, "USB write failed");
    // A short but successful write has no driver text, so it is not marked as a system error.
    if (written < request.size()) throw DeviceError(QString::fromLatin1(kIncompleteUsbWrite));
    // A count of zero or less makes this a write-only exchange.
    if (count <= 0) return {};
    const QByteArray reply = ReadExact(*port, count, deadlineMs, clock);
    // A short reply from a port that has closed is reported with the driver's text. Otherwise it
    // counts as a time-out.
    if (reply.size() < count) {
        if (!port->IsOpen()) ThrowPortError(*port, "USB read failed");
        throw DeviceError(QString::fromLatin1(kUsbReplyTimedOut));
    }
    return reply;
}

TWizardIdentity ReadIdentityOverUsb(ISerialPort *port, Clock &clock)
{
    const QByteArray reply = UsbExchange(port, UsbIdentityRequest(), kIdentityFrameSize, 3000, clock);
    TWizardIdentity identity;
    if (!ParseIdentityFrame(reply, kUsbIdentityHeader0, kUsbIdentityHeader1, identity))
        throw DeviceError(QString::fromLatin1(kInvalidUsbIdentity));
    return identity;
}

std::unique_ptr<QTcpSocket> ConnectDevice(const QString &host, quint16 port, int connectTimeoutMs)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(host, port);
    // A failed connection carries the socket's own error text and is marked as a system error.
    if (!client->waitForConnected(connectTimeoutMs)) throw DeviceError(client->errorString(), true);
    return client;
}

QByteArray ReadDeviceBytes(QTcpSocket &client, int count, int deadlineMs, Clock &clock)
{
    QByteArray got;
    const qint64 start = clock.MonotonicMs();
    while (got.size() < count) {
        if (clock.MonotonicMs() - start >= deadlineMs)
            throw DeviceError(QString::fromLatin1(kDeviceReplyTimedOut));
        if (client.bytesAvailable() == 0) client.waitForReadyRead(100);
        if (client.bytesAvailable() > 0) {
            got += client.read(count - got.size());
        } else if (client.state() != QAbstractSocket::ConnectedState) {
            throw DeviceError(QString::fromLatin1(kDeviceDisconnected));
        }
    }
    return got;
}

TWizardIdentity ReadIdentityOverWifi(const QString &host, quint16 port, Clock &clock,
                                     TWifiIdentityTimings timings)
{
    // The unique_ptr closes and frees the socket on every exit, including the thrown errors below.
    const std::unique_ptr<QTcpSocket> client = ConnectDevice(host, port, timings.connectTimeoutMs);
    const QByteArray request = AccessPointIdentityRequest();
    // The write must accept the whole request and flush it within 2000 ms before the reply wait
    // starts.
    if (client->write(request) != request.size() || !client->waitForBytesWritten(2000))
        throw DeviceError(client->errorString(), true);
    const QByteArray reply = ReadDeviceBytes(*client, kIdentityFrameSize, timings.replyDeadlineMs, clock);
    TWizardIdentity identity;
    if (!ParseIdentityFrame(reply, kAccessPointIdentityHeader0, kAccessPointIdentityHeader1, identity))
        throw DeviceError(QString::fromLatin1(kInvalidDeviceIdentity));
    return identity;
}

}  // namespace vantorel
