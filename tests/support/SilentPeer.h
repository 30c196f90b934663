#pragma once
// A server on loopback that takes connections and never says a word, on a thread of its own, so
// it keeps its own time while the test's thread is held (by a close that waits, say). It lets
// its connections go when told, or by itself once its patience has run out, and says which.
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantorel::test {

class SilentPeer {
public:
    explicit SilentPeer(std::chrono::milliseconds patience);
    // Lets go, and stops listening.
    ~SilentPeer();
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    // 0 when it could not listen.
    quint16 Port() const { return port_; }
    // Connections held now.
    int Held() const { return held_.load(); }
    // Closes every connection held, and those that come later at once.
    void LetGo();
    // It let go because its patience ran out, before anybody told it to.
    bool LetGoByItself() const { return byItself_.load(); }

private:
    void Serve(std::chrono::milliseconds patience);

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<int> held_{0};
    std::atomic<bool> byItself_{false};
    std::mutex mutex_;
    std::condition_variable told_;
    bool letGo_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace vantorel::test
