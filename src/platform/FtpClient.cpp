#include "platform/FtpClient.h"

#include <QSaveFile>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>
#include <stdexcept>

namespace vantorel {

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TTransfer {
    QSaveFile *file = nullptr;
    const TFtpProgress *progress = nullptr;
    std::atomic<bool> *cancelled = nullptr;
    bool writeFailed = false;
};

size_t Discard(char *, size_t size, size_t count, void *) { return size * count; }

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const qint64 n = qint64(size * count);
    if (t->file->write(data, n) != n) {
        t->writeFailed = true;
        return 0;
    }
    return size_t(n);
}

int OnProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *t = static_cast<TTransfer *>(user);
    if (*t->cancelled) return 1;
    if (t->progress && *t->progress) (*t->progress)(qint64(received), qint64(total));
    return 0;
}

[[noreturn]] void Fail(const QString &what, CURLcode code, const char *detail)
{
    QString text = what + QStringLiteral(": ") + QString::fromUtf8(curl_easy_strerror(code));
    if (detail && *detail) text += QStringLiteral(" (") + QString::fromUtf8(detail).trimmed() + ')';
    throw std::runtime_error(text.toStdString());
}

}  // namespace

TFtpClient::TFtpClient(const TUpdateServerConfig &server, int connectTimeoutS)
    : server_(server), connectTimeoutS_(connectTimeoutS)
{
    GlobalInit();
}

TFtpClient::~TFtpClient()
{
    Disconnect();
}

void TFtpClient::Disconnect()
{
    if (curl_) curl_easy_cleanup(static_cast<CURL *>(curl_));
    curl_ = nullptr;
}

QByteArray TFtpClient::Url(const QString &remotePath) const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(server_.host);
    url.setPort(server_.port);
    // Server paths are given from the login folder; each part is escaped on its own.
    QString path = remotePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    url.setPath(path, QUrl::DecodedMode);
    return url.toEncoded();
}

void *TFtpClient::Handle()
{
    if (!curl_) {
        curl_ = curl_easy_init();
        if (!curl_) throw std::runtime_error("FTP: out of memory");
    }
    CURL *c = static_cast<CURL *>(curl_);
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_USERNAME, server_.user.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, server_.password.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(connectTimeoutS_));
    curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, long(30));
    // A server that stops sending for 30 s counts as gone.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    return c;
}

qint64 TFtpClient::Size(const QString &remotePath)
{
    cancelled_ = false;
    CURL *c = static_cast<CURL *>(Handle());
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray url = Url(remotePath);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // libcurl hands the size over as header text too; only the number is wanted.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) Fail(QStringLiteral("FTP size of ") + remotePath, code, error);
    curl_off_t size = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return qint64(size);
}

void TFtpClient::Download(const QString &remotePath, const QString &localPath,
                          const TFtpProgress &progress)
{
    cancelled_ = false;
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            (QStringLiteral("Cannot write ") + localPath + ": " + file.errorString()).toStdString());
    TTransfer transfer{&file, &progress, &cancelled_};
    CURL *c = static_cast<CURL *>(Handle());
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray url = Url(remotePath);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        const QString writeError = file.errorString();
        file.cancelWriting();
        if (code == CURLE_ABORTED_BY_CALLBACK) throw std::runtime_error("Cancelled");
        if (transfer.writeFailed)
            throw std::runtime_error(
                (QStringLiteral("Cannot write ") + localPath + ": " + writeError).toStdString());
        Fail(QStringLiteral("FTP download of ") + remotePath, code, error);
    }
    if (!file.commit())
        throw std::runtime_error(
            (QStringLiteral("Cannot write ") + localPath + ": " + file.errorString()).toStdString());
}

}  // namespace vantorel
