#include "platform/FtpClient.h"

#include "platform/ChildProcess.h"

#include <QFile>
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

constexpr long kConnectTimeoutS = 10;

// Each socket of a transfer, as it is made: a program this one starts must not inherit it. The
// socket pair libcurl makes for itself before it connects, and does not mark, goes with it.
int KeepSocketFromChildren(void *, curl_socket_t socket, curlsocktype)
{
    KeepFromChildren(qintptr(socket));
    KeepAllFromChildren();
    return CURL_SOCKOPT_OK;
}

struct TTransfer {
    QFile *file = nullptr;
    const TFtpProgress *progress = nullptr;
    std::atomic<bool> *cancelled = nullptr;
    qint64 maxBytes = 0;
    qint64 written = 0;
    bool writeFailed = false;
    bool tooLarge = false;
};

size_t Discard(char *, size_t size, size_t count, void *) { return size * count; }

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const qint64 n = qint64(size * count);
    // A server that did not announce the size, or announced too little, is held here.
    if (t->written + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (t->file->write(data, n) != n) {
        t->writeFailed = true;
        return 0;
    }
    t->written += n;
    return size_t(n);
}

int OnProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *t = static_cast<TTransfer *>(user);
    if (*t->cancelled) return 1;
    if (t->progress && *t->progress) (*t->progress)(qint64(received), qint64(total));
    return 0;
}

QString PartialPath(const QString &localPath)
{
    return localPath + QStringLiteral(".part");
}

TFtpError TimeUp(const QString &what)
{
    return TFtpError(TFtpFailure::TimedOut, what + QStringLiteral(": time limit reached"));
}

// The failure of a finished request, told by what ended it.
[[noreturn]] void Fail(const QString &what, CURLcode code, const char *detail, const TTransfer *transfer,
                       const QDeadlineTimer &deadline)
{
    if (code == CURLE_ABORTED_BY_CALLBACK) throw TFtpError(TFtpFailure::Cancelled, QStringLiteral("Cancelled"));
    if (code == CURLE_FILESIZE_EXCEEDED || (transfer && transfer->tooLarge))
        throw TFtpError(TFtpFailure::TooLarge, what + QStringLiteral(": the file is larger than allowed"));
    if (code == CURLE_OPERATION_TIMEDOUT && deadline.hasExpired()) throw TimeUp(what);
    QString text = what + QStringLiteral(": ") + QString::fromUtf8(curl_easy_strerror(code));
    if (detail && *detail) text += QStringLiteral(" (") + QString::fromUtf8(detail).trimmed() + ')';
    throw TFtpError(TFtpFailure::Failed, text);
}

}  // namespace

TFtpClient::TFtpClient(const TUpdateServerConfig &server, const TFtpLimits &limits, TFtpCancel cancel)
    : server_(server), limits_(limits), deadline_(limits.timeLimitMs),
      cancel_(cancel ? std::move(cancel) : std::make_shared<std::atomic<bool>>(false))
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

void TFtpClient::CheckMayStart(const QString &what)
{
    if (cancel_->exchange(false)) throw TFtpError(TFtpFailure::Cancelled, QStringLiteral("Cancelled"));
    if (deadline_.hasExpired()) throw TimeUp(what);
}

void *TFtpClient::Handle()
{
    if (!curl_) {
        curl_ = curl_easy_init();
        if (!curl_) throw TFtpError(TFtpFailure::Failed, QStringLiteral("FTP: out of memory"));
    }
    CURL *c = static_cast<CURL *>(curl_);
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_USERNAME, server_.user.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, server_.password.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
    curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, long(30));
    // A server that stops sending for 30 s counts as gone.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    // One that keeps sending slowly is stopped when the client's time is up.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(qMax<qint64>(1, deadline_.remainingTime())));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBytes));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, KeepSocketFromChildren);
    return c;
}

qint64 TFtpClient::Size(const QString &remotePath)
{
    const QString what = QStringLiteral("FTP size of ") + remotePath;
    CheckMayStart(what);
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
    if (code != CURLE_OK) Fail(what, code, error, nullptr, deadline_);
    curl_off_t size = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return qint64(size);
}

void TFtpClient::Download(const QString &remotePath, const QString &localPath,
                          const TFtpProgress &progress)
{
    const QString what = QStringLiteral("FTP download of ") + remotePath;
    CheckMayStart(what);
    // A partial file of its own name, not one the system hides: whatever ends the transfer removes
    // it, and a leftover would be seen.
    QFile file(PartialPath(localPath));
    const auto fail = [&file, &localPath](const QString &why) {
        file.close();
        file.remove();
        throw TFtpError(TFtpFailure::Failed, QStringLiteral("Cannot write ") + localPath + ": " + why);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(file.errorString());
    TTransfer transfer{&file, &progress, cancel_.get(), limits_.maxBytes};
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
        if (code == CURLE_ABORTED_BY_CALLBACK) *cancel_ = false;  // this transfer used the cancel up
        if (transfer.writeFailed) fail(file.errorString());
        file.close();
        file.remove();
        Fail(what, code, error, &transfer, deadline_);
    }
    if (!file.flush()) fail(file.errorString());
    file.close();
    // The earlier file goes only once the new one is whole.
    if (QFile::exists(localPath) && !QFile::remove(localPath)) fail(QStringLiteral("the earlier file stays in use"));
    if (!file.rename(localPath)) fail(file.errorString());
}

}  // namespace vantorel
