#pragma once
// Downloads from the update file server over FTP (passive, binary) through libcurl. One client
// keeps its control connection between requests, so several files cost one login. A download
// is written to "<target>.part" beside its target and takes the target's name only when
// complete: a broken transfer never leaves a partial file under the real name, and a failed or
// cancelled one removes its partial file.
#include "common/AppConfig.h"

#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vantorel {

// Bytes received so far and the total (0 when the server did not tell it).
using TFtpProgress = std::function<void(qint64 received, qint64 total)>;

// How much and how long: the server's word on neither is trusted.
struct TFtpLimits {
    qint64 maxBytes = 0;    // one file; a larger one, announced or not, is refused
    qint64 timeLimitMs = 0; // every request of one client together, counted from its making
};

// Set from any thread: the transfer in flight, or the next one to start, fails as Cancelled.
// The transfer it ends clears it again.
using TFtpCancel = std::shared_ptr<std::atomic<bool>>;

enum class TFtpFailure { Failed, Cancelled, TimedOut, TooLarge };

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

class TFtpClient {
public:
    TFtpClient(const TUpdateServerConfig &server, const TFtpLimits &limits, TFtpCancel cancel = {});
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    // The file's size on the server. Throws TFtpError.
    qint64 Size(const QString &remotePath);
    // Fetches `remotePath` into `localPath`, replacing it. Throws TFtpError; the target is then
    // unchanged, unless it could not be replaced.
    void Download(const QString &remotePath, const QString &localPath,
                  const TFtpProgress &progress = {});
    // Ends a transfer in flight (from any thread); it then fails as Cancelled.
    void Cancel() { *cancel_ = true; }
    // Closes the control connection.
    void Disconnect();

private:
    QByteArray Url(const QString &remotePath) const;
    void *Handle();
    // Throws when the request may not start: cancelled or out of time.
    void CheckMayStart(const QString &what);

    TUpdateServerConfig server_;
    TFtpLimits limits_;
    QDeadlineTimer deadline_;
    TFtpCancel cancel_;
    void *curl_ = nullptr;
};

}  // namespace vantorel
