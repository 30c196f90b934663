#pragma once
// Downloads from the update file server over FTP (passive, binary) through libcurl. One client
// keeps its control connection between requests, so several files cost one login. A download
// is written under a temporary name beside its target and takes the target's name only when
// complete: a broken transfer never leaves a partial file under the real name.
#include "common/AppConfig.h"

#include <QString>
#include <atomic>
#include <functional>

namespace vantorel {

// Bytes received so far and the total (0 when the server did not tell it).
using TFtpProgress = std::function<void(qint64 received, qint64 total)>;

class TFtpClient {
public:
    explicit TFtpClient(const TUpdateServerConfig &server, int connectTimeoutS = 10);
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    // The file's size on the server. Throws std::runtime_error.
    qint64 Size(const QString &remotePath);
    // Fetches `remotePath` into `localPath`, replacing it. Throws std::runtime_error; the target
    // is then unchanged.
    void Download(const QString &remotePath, const QString &localPath,
                  const TFtpProgress &progress = {});
    // Ends a transfer in flight (from any thread); it then fails with "Cancelled".
    void Cancel() { cancelled_ = true; }
    // Closes the control connection.
    void Disconnect();

private:
    QByteArray Url(const QString &remotePath) const;
    void *Handle();

    TUpdateServerConfig server_;
    int connectTimeoutS_;
    void *curl_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

}  // namespace vantorel
