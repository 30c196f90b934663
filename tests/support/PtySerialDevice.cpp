/*
 * Plays a serial device on a pseudo-terminal pair: the constructor opens the pair, puts the slave
 * side in raw mode and starts a thread that polls the master side. Each chunk the thread reads is
 * appended to a buffer that the request script consumes, and each reply the script returns is
 * written back whole on the master. The slave descriptor stays open for the object's life. The
 * destructor sets the stop flag and joins the thread before it closes either descriptor, so the
 * loop never polls a closed one.
 */
#include "support/PtySerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vantorel::test {

PtySerialDevice::PtySerialDevice()
{
    char name[256] = {};
    // On failure both descriptors become -1, so IsValid reports false, no thread is started and
    // the destructor closes nothing.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slaveName_ = QString::fromLocal8Bit(name);
    // Raw both ways, so no byte is echoed, translated or held for a line end.
    termios raw{};
    if (tcgetattr(slave_, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    // Started last, once the descriptors and the slave's name are set, because Run uses master_
    // from its first pass.
    thread_ = std::thread([this] { Run(); });
}

PtySerialDevice::~PtySerialDevice()
{
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

TSerialPortEntry PtySerialDevice::Entry(bool controllerIds) const
{
    TSerialPortEntry entry;
    entry.name = slaveName_;
    entry.hasUsbIds = true;
    entry.vendorId = controllerIds ? kControllerVendorId : 0x1A86;
    entry.productId = controllerIds ? kControllerProductId : 0x7523;
    return entry;
}

void PtySerialDevice::Run()
{
    QByteArray buffer;
    while (!stop_.load()) {
        pollfd fd{master_, POLLIN, 0};
        // The 50 ms timeout bounds how long the destructor waits for the loop to see stop_.
        const int ready = ::poll(&fd, 1, 50);
        if (ready <= 0) continue;
        // An event other than POLLIN, such as a hang-up, is waited out for 10 ms instead of
        // spinning on a poll that returns at once.
        if (!(fd.revents & POLLIN)) {
            ::usleep(10000);
            continue;
        }
        char chunk[512];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            ::usleep(10000);
            continue;
        }
        // The buffer keeps bytes the script has not matched yet, so a request split across two
        // reads is answered once its last byte arrives.
        buffer.append(chunk, int(n));
        for (const TScriptedReply &reply : script_.Consume(buffer)) WriteAll(reply.bytes);
    }
}

void PtySerialDevice::WriteAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        // EINTR and EAGAIN retry; any other error gives up and drops the bytes not yet written.
        if (w < 0 && errno != EINTR && errno != EAGAIN) break;
        if (w > 0) done += w;
    }
}

void PtySerialDevice::Send(const QByteArray &bytes)
{
    WriteAll(bytes);
}

int PtySerialDevice::UnreadByPort() const
{
    int pending = 0;
    // -1 when the slave is not open or the query fails, so 0 really means nothing is pending.
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &pending) != 0) return -1;
    return pending;
}

bool PtySerialDevice::HoldsParity()
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    termios t{};
    bool held = false;
    if (tcgetattr(slave, &t) == 0) {
        t.c_cflag |= PARENB;
        // Parity counts as held only if setting PARENB succeeds and reading the attributes back
        // still shows it.
        held = tcsetattr(slave, TCSANOW, &t) == 0 && tcgetattr(slave, &t) == 0 && (t.c_cflag & PARENB);
    }
    ::close(slave);
    ::close(master);
    return held;
}

QString PtySerialDevice::LineSettings() const
{
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return {};
    const speed_t speed = cfgetospeed(&t);
    // Only these five rates are recognised; any other speed prints as -1, e.g. "-1 8N1".
    const int baud = speed == B115200 ? 115200 : speed == B57600 ? 57600 : speed == B38400 ? 38400
                     : speed == B19200 ? 19200 : speed == B9600 ? 9600 : -1;
    const int bits = (t.c_cflag & CSIZE) == CS8 ? 8 : (t.c_cflag & CSIZE) == CS7 ? 7 : (t.c_cflag & CSIZE) == CS6 ? 6 : 5;
    const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    QString text = QStringLiteral("%1 %2%3%4").arg(baud).arg(bits).arg(QLatin1Char(parity)).arg(t.c_cflag & CSTOPB ? 2 : 1);
    if (t.c_cflag & CRTSCTS) text += QStringLiteral(" rtscts");
    return text;
}

}  // namespace vantorel::test
