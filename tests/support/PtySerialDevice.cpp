#include "support/PtySerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vantorel::test {

PtySerialDevice::PtySerialDevice()
{
    char name[256] = {};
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
        const int ready = ::poll(&fd, 1, 50);
        if (ready <= 0) continue;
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
        buffer.append(chunk, int(n));
        for (const TScriptedReply &reply : script_.Consume(buffer)) {
            if (reply.bytes.isEmpty()) continue;
            qsizetype done = 0;
            while (done < reply.bytes.size()) {
                const ssize_t w = ::write(master_, reply.bytes.constData() + done,
                                          size_t(reply.bytes.size() - done));
                if (w < 0 && errno != EINTR && errno != EAGAIN) break;
                if (w > 0) done += w;
            }
        }
    }
}

}  // namespace vantorel::test
