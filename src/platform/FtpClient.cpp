#include "platform/FtpClient.h"

#include "platform/ChildProcess.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <curl/curl.h>
#include <limits>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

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

void ShutSocket(curl_socket_t s)
{
#ifdef _WIN32
    shutdown(s, SD_BOTH);
#else
    shutdown(s, SHUT_RDWR);
#endif
}

int CloseSocket(curl_socket_t s)
{
#ifdef _WIN32
    return closesocket(s);
#else
    return close(s);
#endif
}

QString PartialPath(const QString &localPath)
{
    return localPath + QStringLiteral(".part");
}

TFtpError Cancelled()
{
    return TFtpError(TFtpFailure::Cancelled, QStringLiteral("Cancelled"));
}

TFtpError TimeUp(const QString &what)
{
    return TFtpError(TFtpFailure::TimedOut, what + QStringLiteral(": time limit reached"));
}

TFtpError TooLarge(const QString &what)
{
    return TFtpError(TFtpFailure::TooLarge, what + QStringLiteral(": the file is larger than allowed"));
}

}  // namespace

// The sockets of a client's connections, opened and closed through its cancel signal so that a
// cancel from another thread can shut them.
struct TFtpSockets {
    static curl_socket_t Open(void *clientp, curlsocktype, curl_sockaddr *address)
    {
        auto *signal = static_cast<TFtpCancelSignal *>(clientp);
        const std::lock_guard<std::mutex> lock(signal->mutex_);
        if (signal->raised_) return CURL_SOCKET_BAD;
        int type = address->socktype;
#ifdef SOCK_CLOEXEC
        type |= SOCK_CLOEXEC;  // no program the application starts inherits it
#endif
        const curl_socket_t s = socket(address->family, type, address->protocol);
        if (s != CURL_SOCKET_BAD) signal->sockets_.push_back(std::intptr_t(s));
        return s;
    }
    static int Close(void *clientp, curl_socket_t s)
    {
        auto *signal = static_cast<TFtpCancelSignal *>(clientp);
        const std::lock_guard<std::mutex> lock(signal->mutex_);
        std::erase(signal->sockets_, std::intptr_t(s));
        return CloseSocket(s);
    }
};

// One request's state, shared with libcurl's callbacks.
struct TFtpTransfer {
    QFile *file = nullptr;
    const TFtpProgress *progress = nullptr;
    qint64 maxBytes = 0;
    qint64 announced = -1;  // the answer to SIZE
    qint64 told = -1;       // the reply opening the transfer
    qint64 written = 0;
    bool writeFailed = false;
    bool tooLarge = false;

    qint64 Total() const { return told >= 0 ? told : qMax<qint64>(0, announced); }
};

namespace {

size_t Discard(char *, size_t size, size_t count, void *) { return size * count; }

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TFtpTransfer *>(user);
    const qint64 n = qint64(size * count);
    // Whatever the server stated, no more than the bound is taken.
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

// libcurl hands every reply of the server over as a header line.
size_t ReadReply(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TFtpTransfer *>(user);
    const size_t n = size * count;
    if (const std::optional<qint64> told = StatedSizeInReply(QByteArray(data, qsizetype(n)))) {
        t->told = *told;
        if (t->told > t->maxBytes) {
            t->tooLarge = true;
            return 0;
        }
    }
    return n;
}

int OnProgress(void *user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *t = static_cast<TFtpTransfer *>(user);
    (*t->progress)(qint64(received), t->Total());
    return 0;
}

// The failure of a finished request, told by what ended it.
[[noreturn]] void Fail(const QString &what, CURLcode code, const char *detail, const TFtpTransfer *transfer,
                       const QDeadlineTimer &deadline)
{
    if (transfer && transfer->tooLarge) throw TooLarge(what);
    if (transfer && transfer->writeFailed)
        throw TFtpError(TFtpFailure::Failed, what + QStringLiteral(": cannot write ") + transfer->file->fileName() +
                                                 QStringLiteral(": ") + transfer->file->errorString());
    // libcurl's clock is not ours: its timeout set to our deadline can end the transfer a
    // millisecond or two before our deadline has passed (a stall ending that close to the
    // deadline is told as the time being up, which it nearly was).
    constexpr qint64 ClockSlackMs = 20;
    if (code == CURLE_OPERATION_TIMEDOUT && deadline.remainingTime() <= ClockSlackMs) throw TimeUp(what);
    QString text = what + QStringLiteral(": ") + QString::fromUtf8(curl_easy_strerror(code));
    if (detail && *detail) text += QStringLiteral(" (") + QString::fromUtf8(detail).trimmed() + ')';
    throw TFtpError(TFtpFailure::Failed, text);
}

}  // namespace

void TFtpCancelSignal::Cancel()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
    for (const std::intptr_t s : sockets_) ShutSocket(curl_socket_t(s));
}

std::optional<qint64> StatedSizeInReply(const QByteArray &reply)
{
    if (!reply.startsWith("150 ") && !reply.startsWith("125 ")) return std::nullopt;
    const QByteArray unit = " bytes";
    for (qsizetype end = reply.indexOf(unit); end >= 0; end = reply.indexOf(unit, end + 1)) {
        qsizetype begin = end;
        while (begin > 0 && reply[begin - 1] >= '0' && reply[begin - 1] <= '9') --begin;
        if (begin == end || begin == 0 || reply[begin - 1] != '(') continue;
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        qint64 value = 0;
        for (qsizetype i = begin; i < end; ++i) {
            const int digit = reply[i] - '0';
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
        return value;
    }
    return std::nullopt;
}

QString SizeDisagreement(qint64 received, std::initializer_list<qint64> stated)
{
    for (const qint64 size : stated)
        if (size >= 0 && size != received)
            return QStringLiteral("received %1 bytes, the server stated %2").arg(received).arg(size);
    return {};
}

TFtpClient::TFtpClient(const TUpdateServerConfig &server, const TFtpLimits &limits, TFtpCancel cancel)
    : server_(server), limits_(limits), deadline_(limits.timeLimitMs),
      cancel_(cancel ? std::move(cancel) : NewFtpCancel())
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
    if (cancel_->Take()) throw Cancelled();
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
    curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, limits_.stallSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.stallSeconds);
    // One that keeps sending slowly is stopped when the client's time is up.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(qMax<qint64>(1, deadline_.remainingTime())));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, KeepSocketFromChildren);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, TFtpSockets::Open);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, cancel_.get());
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, TFtpSockets::Close);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, cancel_.get());
    return c;
}

void TFtpClient::Perform(const QString &what, const TFtpTransfer *transfer)
{
    CURL *c = static_cast<CURL *>(curl_);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (cancel_->Take()) {
        Disconnect();  // its sockets are shut: the next request connects afresh
        throw Cancelled();
    }
    if (code != CURLE_OK) Fail(what, code, error, transfer, deadline_);
}

qint64 TFtpClient::Size(const QString &remotePath)
{
    const QString what = QStringLiteral("FTP size of ") + remotePath;
    CheckMayStart(what);
    CURL *c = static_cast<CURL *>(Handle());
    const QByteArray url = Url(remotePath);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // libcurl hands the size over as header text too; only the number is wanted.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    Perform(what, nullptr);
    curl_off_t size = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return qint64(size);
}

void TFtpClient::Download(const QString &remotePath, const QString &localPath,
                          const TFtpProgress &progress)
{
    const QString what = QStringLiteral("FTP download of ") + remotePath;
    // The system reads a name only up to a NUL: "a.hex\0b.part" would be "a.hex" itself.
    if (localPath.contains(QChar(u'\0')))
        throw TFtpError(TFtpFailure::Failed, what + QStringLiteral(": the local name holds a NUL character"));
    const qint64 announced = Size(remotePath);
    if (announced > limits_.maxBytes) throw TooLarge(what);
    CheckMayStart(what);
    // A partial file of its own name, not one the system hides: whatever ends the transfer removes
    // it, and a leftover would be seen.
    QFile file(PartialPath(localPath));
    const auto discard = [&file] {
        file.close();
        file.remove();
    };
    const auto fail = [&](const QString &why) {
        discard();
        throw TFtpError(TFtpFailure::Failed, QStringLiteral("Cannot write ") + localPath + ": " + why);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(file.errorString());
    TFtpTransfer transfer;
    transfer.file = &file;
    transfer.progress = &progress;
    transfer.maxBytes = limits_.maxBytes;
    transfer.announced = announced;
    CURL *c = static_cast<CURL *>(Handle());
    const QByteArray url = Url(remotePath);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReadReply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    if (progress) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    }
    // libcurl would stop at a stated size, so a short statement would pass as the whole file; it
    // reads to the end here and what arrived is held against every size stated.
    curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    try {
        Perform(what, &transfer);
    } catch (...) {
        discard();
        throw;
    }
    const QString disagreement = SizeDisagreement(transfer.written, {transfer.announced, transfer.told});
    if (!disagreement.isEmpty()) {
        discard();
        throw TFtpError(TFtpFailure::SizeMismatch, what + QStringLiteral(": ") + disagreement);
    }
    if (!file.flush()) fail(file.errorString());
    file.close();
    // The earlier file goes only once the new one is whole.
    if (QFile::exists(localPath) && !QFile::remove(localPath)) fail(QStringLiteral("the earlier file stays in use"));
    if (!file.rename(localPath)) fail(file.errorString());
}

}  // namespace vantorel
