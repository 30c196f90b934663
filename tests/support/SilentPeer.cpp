/*
 * Runs a loopback listener and a thread that accepts every connection without reading or writing,
 * keeping the sockets open. The thread wakes every 20 ms or when signalled, accepts whatever is
 * queued, and closes all it holds once letGo_ is set. letGo_ is set by LetGo, by the destructor,
 * or by the patience deadline, which also sets byItself_. Only the destructor sets ending_, which
 * ends the loop.
 */
#include "support/SilentPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace vantorel::test {

SilentPeer::SilentPeer(std::chrono::milliseconds patience)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto *named = reinterpret_cast<sockaddr *>(&address);
    // On any failure port_ stays 0 and no thread is started.
    if (listener_ < 0 || ::bind(listener_, named, sizeof address) != 0 || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, named, &length) != 0)
        return;
    // The address was bound with port 0, so the system chose a free port and getsockname read it
    // back.
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, patience] { Serve(patience); });
}

SilentPeer::~SilentPeer()
{
    {
        std::lock_guard lock(mutex_);
        letGo_ = ending_ = true;
    }
    told_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void SilentPeer::LetGo()
{
    {
        std::lock_guard lock(mutex_);
        letGo_ = true;
    }
    told_.notify_all();
}

void SilentPeer::Serve(std::chrono::milliseconds patience)
{
    const auto outOfPatience = std::chrono::steady_clock::now() + patience;
    std::vector<int> held;
    const auto letGoOfAll = [&] {
        for (int socket : held) ::close(socket);
        held.clear();
        held_ = 0;
    };
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // A short look between accepts: connections come while it waits.
            told_.wait_for(lock, std::chrono::milliseconds(20), [this] { return letGo_; });
            // The deadline counts only if nobody let go first, so byItself_ records which came
            // first.
            if (!letGo_ && std::chrono::steady_clock::now() >= outOfPatience) {
                letGo_ = true;
                byItself_ = true;
            }
            if (ending_) break;
        }
        pollfd waiting{listener_, POLLIN, 0};
        // A zero-timeout poll drains the queued connections without blocking the loop.
        while (::poll(&waiting, 1, 0) > 0) {
            const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) break;
            held.push_back(socket);
            held_ = int(held.size());
        }
        std::lock_guard lock(mutex_);
        // Once let go, a connection accepted later is closed on the same pass, at most about 20 ms
        // after it arrives.
        if (letGo_) letGoOfAll();
    }
    letGoOfAll();
}

}  // namespace vantorel::test
