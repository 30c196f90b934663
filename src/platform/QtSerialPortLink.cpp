/*
 * Carries out the Windows-style time-out rules on top of QSerialPort's blocking waits. Open builds
 * a fresh port each time and keeps it only once it opened. Write and Read first clear the port's
 * error, then wait in slices of at most kSliceMs so aborted_ is checked between slices. A wait
 * that fails for a reason other than a time-out has its driver text recorded through NoteError.
 */
#include "platform/QtSerialPortLink.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>

namespace vantorel {

namespace {

// Waits are cut into slices so an abort is noticed quickly.
constexpr qint64 kSliceMs = 100;

}  // namespace

QtSerialPortLink::QtSerialPortLink() = default;

QtSerialPortLink::~QtSerialPortLink() { Close(); }

bool QtSerialPortLink::Open(const QString &name)
{
    // Reopening drops any earlier port first, so a failed Open leaves the link closed with error_
    // describing why.
    Close();
    name_ = name;
    error_.clear();
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(name);
    port->setBaudRate(QSerialPort::Baud115200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::EvenParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        error_ = port->errorString();
        return false;
    }
    // The port is adopted only after open succeeded, so IsOpen stays false on failure.
    port_ = std::move(port);
    return true;
}

bool QtSerialPortLink::IsOpen() const { return port_ && port_->isOpen(); }

void QtSerialPortLink::Close()
{
    if (!port_) return;
    port_->close();
    port_.reset();
}

void QtSerialPortLink::NoteError()
{
    if (port_) error_ = port_->errorString();
}

bool QtSerialPortLink::Purge()
{
    if (!IsOpen()) return false;
    port_->clearError();
    if (!port_->clear(QSerialPort::AllDirections)) {
        NoteError();
        return false;
    }
    return true;
}

qint64 QtSerialPortLink::Write(const QByteArray &bytes)
{
    if (!IsOpen() || aborted_.load()) return -1;
    port_->clearError();
    if (port_->write(bytes) < 0) {
        NoteError();
        return -1;
    }
    // Example: writeTotalConstant 1000 and writeTotalMultiplier 10 give a 10-byte write 1000 + 10
    // x 10 = 1100 ms before the unsent rest is dropped.
    const qint64 limit = qint64(timeouts_.writeTotalConstant)
                         + qint64(timeouts_.writeTotalMultiplier) * bytes.size();
    const bool limited = timeouts_.writeTotalConstant != 0 || timeouts_.writeTotalMultiplier != 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (port_->bytesToWrite() > 0 && !aborted_.load()) {
        qint64 wait = kSliceMs;
        if (limited) {
            const qint64 left = limit - elapsed.elapsed();
            if (left <= 0) break;
            wait = std::min(wait, left);
        }
        // A false wait with NoError or TimeoutError only means this slice ended; a real driver
        // error fails the whole write and discards its queued output.
        if (!port_->waitForBytesWritten(int(wait))
            && port_->error() != QSerialPort::NoError
            && port_->error() != QSerialPort::TimeoutError) {
            NoteError();
            port_->clear(QSerialPort::Output);
            return -1;
        }
    }
    const qint64 unsent = port_->bytesToWrite();
    // A timed-out write ends there, as on Windows; the rest must not go out with the next one.
    if (unsent > 0) port_->clear(QSerialPort::Output);
    // Returns what left the buffer: 10 bytes queued with 4 still unsent gives 6.
    return bytes.size() - unsent;
}

QByteArray QtSerialPortLink::Read(int count)
{
    QByteArray got;
    if (!IsOpen() || count <= 0) return got;
    port_->clearError();
    // Asks only for what is still missing, so got never grows past count.
    const auto take = [&] { got += port_->read(count - got.size()); };

    take();
    const TSerialTimeouts &t = timeouts_;
    if (got.size() >= count || aborted_.load()) return got;
    // Negative interval with both totals 0: one zero-length wait lets Qt take in what the driver
    // already holds, then the read returns without waiting.
    if (t.readInterval < 0 && t.readTotalMultiplier == 0 && t.readTotalConstant == 0) {
        port_->waitForReadyRead(0);
        take();
        return got;
    }

    const bool limited = t.readTotalConstant != 0 || t.readTotalMultiplier != 0;
    const qint64 limit = qint64(t.readTotalConstant) + qint64(t.readTotalMultiplier) * count;
    const bool gapLimited = t.readInterval > 0;
    QElapsedTimer total;
    total.start();
    QElapsedTimer gap;
    gap.start();
    while (got.size() < count && !aborted_.load()) {
        qint64 wait = kSliceMs;
        if (limited) {
            const qint64 left = limit - total.elapsed();
            if (left <= 0) break;
            wait = std::min(wait, left);
        }
        // The gap limit applies only once a byte has arrived, so a slow first byte is bounded by
        // the total limit alone.
        if (gapLimited && !got.isEmpty()) {
            const qint64 left = t.readInterval - gap.elapsed();
            if (left <= 0) break;
            wait = std::min(wait, left);
        }
        if (port_->waitForReadyRead(int(wait))) {
            const qsizetype before = got.size();
            take();
            // The gap clock restarts only when this wait actually yielded bytes.
            if (got.size() > before) gap.restart();
        } else if (port_->error() != QSerialPort::NoError
                   && port_->error() != QSerialPort::TimeoutError) {
            NoteError();
            break;
        }
    }
    return got;
}

}  // namespace vantorel
