/*
 * Runs one network scan on a worker thread and leaves its outcome in Networks, ErrorText and
 * Cancelled. run clears those fields and calls Execute, which connects, sends "NET2", reads the
 * header and then the payload through ReadExact, and parses the records. Both reads count against
 * one deadline started in Execute. ReadExact reports failure by setting ErrorText or Cancelled and
 * returning nothing, so Execute checks both after each read. A std::exception from parsing is
 * caught in run and becomes ErrorText.
 */
#include "setup/WiFiScanClient.h"

#include "common/Clock.h"

#include <QTcpSocket>
#include <exception>
#include <memory>

namespace vantorel {

namespace {
constexpr int kConnectTimeoutMs = 2500;
// Each wait for data is capped at 100 ms, so the deadline and stop checks in ReadExact run at
// least that often.
constexpr int kDataWaitMs = 100;
}  // namespace

TWiFiScanWorker::TWiFiScanWorker(const QString &host, quint16 port, Clock &clock, QObject *parent)
    : QThread(parent), FHost(host), FPort(port), FClock(clock)
{
}

TWiFiScanWorker::~TWiFiScanWorker()
{
    // The stop request is followed by a wait, so the object is never destroyed while run is
    // working. The destructor can block for up to the 2500 ms connect wait, because that wait does
    // not check for a stop.
    requestInterruption();
    wait();
}

void TWiFiScanWorker::run()
{
    Networks.clear();
    ErrorText.clear();
    Cancelled = false;
    try {
        Execute();
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
    }
    // A stop that arrives while Execute is finishing still marks the result as cancelled, even
    // when Networks or ErrorText were already filled.
    if (isInterruptionRequested()) Cancelled = true;
}

void TWiFiScanWorker::Execute()
{
    auto client = std::make_unique<QTcpSocket>();
    FClient = client.get();
    // Reset is destroyed before the socket and on every exit, including a throw from
    // ParseScanRecords, so FClient never points at a destroyed socket.
    struct Reset {
        QTcpSocket *&p;
        ~Reset() { p = nullptr; }
    } reset{FClient};
    // The deadline starts before connecting, so the connection time also counts toward the 25
    // seconds.
    FStart = FClock.MonotonicMs();

    if (isInterruptionRequested()) {
        Cancelled = true;
        return;
    }
    client->connectToHost(FHost, FPort);
    if (!client->waitForConnected(kConnectTimeoutMs)) {
        ErrorText = client->errorString();
        return;
    }
    if (isInterruptionRequested()) {
        Cancelled = true;
        return;
    }
    client->write("NET2");
    client->flush();

    const QByteArray header = ReadExact(kScanHeaderSize);
    if (!ErrorText.isEmpty() || Cancelled) return;
    TScanHeader h;
    ErrorText = CheckScanHeader(header, h);
    if (!ErrorText.isEmpty()) return;
    const QByteArray payload = ReadExact(h.PayloadLength);
    if (!ErrorText.isEmpty() || Cancelled) return;
    Networks = ParseScanRecords(payload, h.Count, h.Status);
}

QByteArray TWiFiScanWorker::ReadExact(int count)
{
    QByteArray got;
    while (got.size() < count) {
        // The limit is measured from FStart, not from this call, so the header and payload reads
        // share the same 25 seconds.
        if (FClock.MonotonicMs() - FStart >= kScanDeadlineMs) {
            ErrorText = QStringLiteral("Scan timed out");
            return {};
        }
        // A stop request ends the wait at once rather than holding a closing window for up to
        // the whole deadline.
        if (isInterruptionRequested()) {
            Cancelled = true;
            return {};
        }
        if (FClient->bytesAvailable() == 0) FClient->waitForReadyRead(kDataWaitMs);
        if (FClient->bytesAvailable() == 0) {
            if (FClient->state() != QAbstractSocket::ConnectedState) {
                ErrorText = QStringLiteral("Device disconnected during scan");
                return {};
            }
            continue;
        }
        // Reading only the bytes still missing leaves any later bytes in the socket for the next
        // ReadExact call.
        got += FClient->read(count - got.size());
    }
    return got;
}

}  // namespace vantorel
