#pragma once
// Downloads from the update file server over FTP (passive, binary) through libcurl. One client
// keeps its control connection between requests, so several files cost one login. A download
// is written to "<target>.part" beside its target and takes the target's name only when
// complete: a broken transfer never leaves a partial file under the real name, and a failed or
// cancelled one removes its partial file.
#include "common/AppConfig.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vantorel {

// Bytes received so far and the total the server stated (0 when it stated none).
using TFtpProgress = std::function<void(qint64 received, qint64 total)>;

// How much and how long: the server's word on neither is trusted.
struct TFtpLimits {
    qint64 maxBytes = 0;    // one file; a larger one, announced or not, is refused
    qint64 timeLimitMs = 0; // every request of one client together, counted from its making
    // How long the server may keep silent: for a reply to a command, or in a transfer (less
    // than a byte a second for this long).
    long stallSeconds = 30;
};

struct TFtpSockets;
struct TFtpTransfer;

// Ends what a client waits for, from any thread: the connection, a reply, the transfer or the
// goodbye at the end, at once, by shutting its sockets. The request it ends, or the next one to
// start, fails as Cancelled and uses the cancel up; one raised while the client says goodbye
// stays raised for its owner to see.
class TFtpCancelSignal {
public:
    void Cancel();
    bool IsCancelled() const { return raised_; }

private:
    friend struct TFtpSockets;
    friend class TFtpClient;
    bool Take() { return raised_.exchange(false); }

    std::mutex mutex_;  // a socket is shut and closed under it, so a shut never meets a reused handle
    std::atomic<bool> raised_{false};
    std::vector<std::intptr_t> sockets_;
};
using TFtpCancel = std::shared_ptr<TFtpCancelSignal>;
inline TFtpCancel NewFtpCancel() { return std::make_shared<TFtpCancelSignal>(); }

enum class TFtpFailure { Failed, Cancelled, TimedOut, TooLarge, SizeMismatch };

class TFtpError : public std::runtime_error {
public:
    TFtpError(TFtpFailure kind, const QString &text)
        : std::runtime_error(text.toStdString()), kind_(kind)
    {
    }
    TFtpFailure Kind() const { return kind_; }

private:
    TFtpFailure kind_;
};

// The size a reply that opens a download states, "150 Opening ... (2000 bytes)."; none when it
// states none. A number too large to hold reads as the largest one.
std::optional<qint64> StatedSizeInReply(const QByteArray &reply);
// Why `received` bytes are not the file the server stated: every stated size (negative: not
// stated) must be met. Empty when they are.
QString SizeDisagreement(qint64 received, std::initializer_list<qint64> stated);

class TFtpClient {
public:
    TFtpClient(const TUpdateServerConfig &server, const TFtpLimits &limits, TFtpCancel cancel = {});
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    // The file's size on the server; -1 when the server does not tell it. Throws TFtpError.
    qint64 Size(const QString &remotePath);
    // Fetches `remotePath` into `localPath`, replacing it. What arrived must be every size the
    // server stated (its answer to SIZE and its reply opening the transfer), else the download
    // failed. Throws TFtpError; the target is then unchanged, unless it could not be replaced.
    void Download(const QString &remotePath, const QString &localPath,
                  const TFtpProgress &progress = {});
    // Ends the request in flight (from any thread); it then fails as Cancelled.
    void Cancel() { cancel_->Cancel(); }
    // Says goodbye and closes the control connection; a cancel ends the wait for the answer.
    void Disconnect();

private:
    QByteArray Url(const QString &remotePath) const;
    // The handle, its options those every request shares.
    void *Handle();
    // Throws when the request may not start: cancelled or out of time.
    void CheckMayStart(const QString &what);
    // Runs the request set up on the handle; throws what ended it otherwise than well.
    void Perform(const QString &what, const TFtpTransfer *transfer);

    TUpdateServerConfig server_;
    TFtpLimits limits_;
    QDeadlineTimer deadline_;
    TFtpCancel cancel_;
    void *curl_ = nullptr;
};

}  // namespace vantorel
