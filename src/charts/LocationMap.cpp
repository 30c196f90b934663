#include "charts/LocationMap.h"

#include "common/NumFmt.h"
#include "platform/SocketShutdown.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpSocket>
#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace vantorel {

namespace {

// The library's files under fixed paths; nothing else of the folder is served.
struct TLibraryFile {
    const char *path;
    const char *file;
    const char *type;
};
constexpr TLibraryFile LibraryFiles[] = {
    {"/leaflet/leaflet.js", "leaflet.js", "text/javascript; charset=utf-8"},
    {"/leaflet/leaflet.css", "leaflet.css", "text/css; charset=utf-8"},
    {"/leaflet/images/marker-icon.png", "images/marker-icon.png", "image/png"},
    {"/leaflet/images/marker-icon-2x.png", "images/marker-icon-2x.png", "image/png"},
    {"/leaflet/images/marker-shadow.png", "images/marker-shadow.png", "image/png"},
    {"/leaflet/images/layers.png", "images/layers.png", "image/png"},
    {"/leaflet/images/layers-2x.png", "images/layers-2x.png", "image/png"},
};

// After its answer a connection may still send this much before it is cut; the peer normally
// closes once it has read the answer.
constexpr qint64 DiscardLimit = 64 * 1024;
// The bytes a connection reads at a time once it has its answer.
constexpr qint64 DrainChunk = 4096;
// A connection past its time is cut within this.
constexpr std::chrono::milliseconds SweepInterval{250};
// An accept that failed (no descriptor left) is tried again after this.
constexpr std::chrono::milliseconds AcceptRetry{250};

QByteArray NewToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof words)).toHex();
}

// Every byte is compared whatever the first difference, so the time taken tells a guesser
// nothing about how much of the token was right.
bool SameToken(QByteArrayView given, QByteArrayView token)
{
    if (token.isEmpty() || given.size() != token.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < token.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    return difference == 0;
}

// The controls that reorder the text around them: embeddings, overrides, isolates and the
// three marks. A name holding one shows in another order than it was written.
bool IsBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A text a label shows on one line and in the order it was written: within its bound, without
// line breaks, control characters or bidirectional controls.
bool IsShownAsWritten(const QString &text, qsizetype limit)
{
    if (text.size() > limit) return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph || IsBidiControl(c);
    });
}

// A time zone name as the zone database writes them: "UTC", "Europe/Warsaw", "Etc/GMT+1", or the
// page's "auto" (the planner finds the zone itself).
bool IsZoneName(const QString &text)
{
    static const QRegularExpression zone(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9._+-]*(/[A-Za-z][A-Za-z0-9._+-]*)*")));
    return zone.match(text).hasMatch();
}

// A query value as the page's UTF-8 spells it; nullopt for bytes that are not UTF-8, which would
// otherwise be taken as U+FFFD unnoticed.
std::optional<QString> QueryText(const QUrlQuery &query, const QString &key)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(query.queryItemValue(key, QUrl::FullyEncoded).toLatin1());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

std::optional<double> PlainDecimal(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!plain.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok) return std::nullopt;
    return value;
}

QString ShortestNumber(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// The head's parts that decide the answer.
struct TRequestHead {
    QByteArrayView method;
    QByteArrayView target;
    QByteArrayView host;
    QByteArrayView origin;
    int hosts = 0;
    int origins = 0;
    bool body = false;
};

bool IsTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool IsToken(QByteArrayView text)
{
    if (text.isEmpty()) return false;
    for (char c : text) {
        if (!IsTokenChar(c)) return false;
    }
    return true;
}

// Visible ASCII only: a browser sends the address percent-encoded.
bool IsTarget(QByteArrayView text)
{
    if (!text.startsWith('/')) return false;
    for (char c : text) {
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    return true;
}

bool IsFieldValue(QByteArrayView text)
{
    for (char c : text) {
        if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

// A line feed without the carriage return before it, or a carriage return followed by anything
// but a line feed.
bool HasBareLineEnd(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return true;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] != '\n') return true;
    }
    return false;
}

// The request line and header lines of a complete head (without its closing empty line);
// nullopt when they do not follow HTTP/1.1.
std::optional<TRequestHead> ParseHead(QByteArrayView head)
{
    TRequestHead parsed;
    qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArrayView requestLine = lineEnd < 0 ? head : head.first(lineEnd);
    const qsizetype space1 = requestLine.indexOf(' ');
    const qsizetype space2 = space1 < 0 ? -1 : requestLine.indexOf(' ', space1 + 1);
    if (space2 < 0) return std::nullopt;
    parsed.method = requestLine.first(space1);
    parsed.target = requestLine.sliced(space1 + 1, space2 - space1 - 1);
    const QByteArrayView version = requestLine.sliced(space2 + 1);
    if (!IsToken(parsed.method) || !IsTarget(parsed.target) || (version != "HTTP/1.1" && version != "HTTP/1.0")) {
        return std::nullopt;
    }
    while (lineEnd >= 0) {
        const qsizetype start = lineEnd + 2;
        lineEnd = head.indexOf("\r\n", start);
        const QByteArrayView line = head.sliced(start, (lineEnd < 0 ? head.size() : lineEnd) - start);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || !IsToken(line.first(colon))) return std::nullopt;  // also a folded line
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (!IsFieldValue(value)) return std::nullopt;
        if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            parsed.host = value;
            ++parsed.hosts;
        } else if (name.compare("Origin", Qt::CaseInsensitive) == 0) {
            parsed.origin = value;
            ++parsed.origins;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            parsed.body = true;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (value.isEmpty()) return std::nullopt;
            for (char c : value) {
                if (c < '0' || c > '9') return std::nullopt;
                parsed.body = parsed.body || c != '0';
            }
        }
    }
    return parsed;
}

// Only the page this server gave out may call it: the Host names this server (no other name can
// be made to resolve here) and a browser's Origin, when sent, is its own.
bool FromOwnPage(const TRequestHead &head, quint16 port)
{
    const QByteArray self = QByteArray::number(port);
    const bool ownHost = head.hosts == 1 && (head.host == "127.0.0.1:" + self || head.host == "localhost:" + self);
    const bool ownOrigin = head.origins == 0 ||
                           (head.origins == 1 && (head.origin == "http://127.0.0.1:" + self ||
                                                  head.origin == "http://localhost:" + self));
    return ownHost && ownOrigin;
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    }
    return "Error";
}

TMapAnswer Refusal(int status)
{
    TMapAnswer answer;
    answer.status = status;
    return answer;
}

}  // namespace

std::optional<TMapSelection> ParseMapSelection(const QUrlQuery &query)
{
    const auto lat = PlainDecimal(query.queryItemValue(QStringLiteral("lat"), QUrl::FullyDecoded));
    const auto lon = PlainDecimal(query.queryItemValue(QStringLiteral("lon"), QUrl::FullyDecoded));
    const std::optional<QString> name = QueryText(query, QStringLiteral("name"));
    const std::optional<QString> timezone = QueryText(query, QStringLiteral("tz"));
    if (!lat || !lon || !name || !timezone) return std::nullopt;
    if (!IsShownAsWritten(*name, MapNameLimit)) return std::nullopt;
    if (timezone->size() > MapTimezoneLimit || (!timezone->isEmpty() && !IsZoneName(*timezone))) return std::nullopt;
    return TMapSelection{*lat, *lon, *name, *timezone};
}

QUrl MapPageUrl(quint16 port, const QByteArray &token, double latitude, double longitude, const QString &timezone,
                const QString &name)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(token));
    query.addQueryItem(QStringLiteral("lat"), ShortestNumber(latitude));
    query.addQueryItem(QStringLiteral("lon"), ShortestNumber(longitude));
    query.addQueryItem(QStringLiteral("tz"), QString::fromLatin1(QUrl::toPercentEncoding(timezone)));
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
    QUrl url(QStringLiteral("http://127.0.0.1/"));
    url.setPort(port);
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QString MapSelectionText(const QString &name, double latitude, double longitude)
{
    return QStringLiteral("%1  (%2, %3)").arg(name, NumFmt::Format(latitude, 5), NumFmt::Format(longitude, 5));
}

QString DefaultMapLibraryRoot()
{
    return QStringLiteral("/usr/share/javascript/leaflet");
}

std::optional<TMapAnswer> AnswerMapRequest(QByteArrayView received, const TMapServerState &server)
{
    const QByteArrayView within = received.first(qMin(received.size(), MapRequestHeadLimit));
    const qsizetype end = within.indexOf("\r\n\r\n");
    if (HasBareLineEnd(end < 0 ? within : within.first(end + 4))) return Refusal(400);
    if (end < 0) {
        if (received.size() >= MapRequestHeadLimit) return Refusal(431);
        return std::nullopt;
    }
    const std::optional<TRequestHead> head = ParseHead(received.first(end));
    if (!head) return Refusal(400);
    if (!FromOwnPage(*head, server.port)) return Refusal(403);
    if (head->method != "GET") return Refusal(405);
    if (head->body) return Refusal(413);

    const qsizetype question = head->target.indexOf('?');
    const QByteArrayView path = question < 0 ? head->target : head->target.first(question);
    const QByteArrayView query = question < 0 ? QByteArrayView() : head->target.sliced(question + 1);
    TMapAnswer answer;
    for (int i = 0; i < int(std::size(LibraryFiles)); ++i) {
        if (path == LibraryFiles[i].path) {
            answer.body = TMapAnswer::TBody::LibraryFile;
            answer.libraryFile = i;
            return answer;
        }
    }
    if (path.compare("/confirm", Qt::CaseInsensitive) == 0) return answer;
    if (path.compare("/select", Qt::CaseInsensitive) == 0) {
        // The page sends a form-encoded query, where "+" stands for a space.
        const QUrlQuery fields(QString::fromLatin1(query).replace(QLatin1Char('+'), QStringLiteral("%20")));
        if (!SameToken(fields.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8(), server.token)) {
            return Refusal(403);
        }
        answer.selection = ParseMapSelection(fields);
        if (!answer.selection) return Refusal(400);
        // Nobody is waiting for a point: it is not taken.
        if (!server.pickerWaiting) return Refusal(409);
        return answer;
    }
    answer.body = TMapAnswer::TBody::Page;
    return answer;
}

// One accepted connection, on the server's reading thread. Its request is read up to the head's
// limit and within the time-out, answered, and then the server ends its sending: the peer sees
// the end of the answer and closes, while what it still sends is read and dropped, so the answer
// is not lost to a reset. The socket reads nothing more once the request is complete until the
// answer is out: it would take the end of a peer that half-closed after its request for a close,
// and drop the answer.
class TMapConnection : public QObject {
public:
    TMapConnection(TMapConnections &owner, const TMapServerState &server, std::chrono::milliseconds timeout,
                   qint64 startMs);
    // The socket closing with it reports nothing: the owner may be going too.
    ~TMapConnection() override { socket_.disconnect(this); }
    bool Open(qintptr descriptor);
    void Close() { socket_.abort(); }
    // The request, or the answer and the close after it, has taken longer than the time-out.
    bool Expired(qint64 nowMs) const { return nowMs - sinceMs_ >= timeout_.count(); }

private:
    enum class TPhase { Request, Answering, Closing };
    void Read();
    void ReadRequest();
    void Drain();
    void Respond(const TMapAnswer &answer);
    void AnswerWritten();

    TMapConnections &owner_;
    TMapServerState server_;
    std::chrono::milliseconds timeout_;
    qint64 sinceMs_;
    QTcpSocket socket_;
    TPhase phase_ = TPhase::Request;
    qint64 discarded_ = 0;
};

// The connections the server accepted, oldest first; lives on the server's reading thread.
class TMapConnections : public QObject {
public:
    TMapConnections(TLocationMapServer &server, const QString &libraryRoot)
        : server_(server), libraryRoot_(libraryRoot), sweep_(this)
    {
        sweep_.setInterval(SweepInterval);
        connect(&sweep_, &QTimer::timeout, this, &TMapConnections::Sweep);
    }

    void Take(qintptr descriptor, const TMapServerState &state, std::chrono::milliseconds timeout, Clock &clock,
              qint64 startMs)
    {
        clock_ = &clock;
        auto *connection = new TMapConnection(*this, state, timeout, startMs);
        if (!connection->Open(descriptor)) {
            delete connection;
            return;
        }
        open_.push_back(connection);
        while (open_.size() > size_t(TLocationMapServer::ConnectionLimit)) Forget(open_.front());
        if (!open_.empty() && !sweep_.isActive()) sweep_.start();
    }

    void Forget(TMapConnection *connection)
    {
        const auto it = std::find(open_.begin(), open_.end(), connection);
        if (it == open_.end()) return;
        open_.erase(it);
        connection->Close();
        connection->deleteLater();
        if (open_.empty()) sweep_.stop();
    }

    qint64 NowMs() const { return clock_->MonotonicMs(); }
    bool PickerWaiting() const { return server_.PickerWaiting(); }

    void Hand(const TMapSelection &selection)
    {
        QMetaObject::invokeMethod(
            &server_, [server = &server_, selection] { emit server->Selected(selection); }, Qt::QueuedConnection);
    }

    // The file's content, or nothing when it cannot be read.
    std::optional<QByteArray> LibraryFile(int index) const
    {
        QFile file(libraryRoot_ + QLatin1Char('/') + QLatin1String(LibraryFiles[index].file));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    }

private:
    void Sweep()
    {
        const qint64 now = NowMs();
        const std::vector<TMapConnection *> held(open_.begin(), open_.end());
        for (TMapConnection *connection : held) {
            if (connection->Expired(now)) Forget(connection);
        }
    }

    TLocationMapServer &server_;
    QString libraryRoot_;
    Clock *clock_ = &Clock::System();
    QTimer sweep_;
    std::deque<TMapConnection *> open_;
};

TMapConnection::TMapConnection(TMapConnections &owner, const TMapServerState &server,
                               std::chrono::milliseconds timeout, qint64 startMs)
    : QObject(&owner), owner_(owner), server_(server), timeout_(timeout), sinceMs_(startMs)
{
}

bool TMapConnection::Open(qintptr descriptor)
{
    if (!socket_.setSocketDescriptor(descriptor)) return false;
    // The request stays in the socket's buffer until it is answered; the socket reads no more than
    // the buffer holds.
    socket_.setReadBufferSize(MapRequestHeadLimit);
    connect(&socket_, &QTcpSocket::readyRead, this, &TMapConnection::Read);
    connect(&socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (phase_ == TPhase::Answering && socket_.bytesToWrite() == 0) AnswerWritten();
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] { owner_.Forget(this); });
    Read();
    return true;
}

void TMapConnection::Read()
{
    if (Expired(owner_.NowMs())) {
        owner_.Forget(this);
        return;
    }
    if (phase_ == TPhase::Request) ReadRequest();
    else if (phase_ == TPhase::Closing) Drain();
}

void TMapConnection::ReadRequest()
{
    TMapServerState now = server_;
    now.pickerWaiting = owner_.PickerWaiting();
    const std::optional<TMapAnswer> answer = AnswerMapRequest(socket_.peek(MapRequestHeadLimit), now);
    if (!answer) return;
    // A full buffer stops the socket's reading.
    socket_.setReadBufferSize(socket_.bytesAvailable());
    Respond(*answer);
}

void TMapConnection::Drain()
{
    discarded_ += socket_.skip(socket_.bytesAvailable());
    if (discarded_ > DiscardLimit) owner_.Forget(this);
}

void TMapConnection::Respond(const TMapAnswer &answer)
{
    phase_ = TPhase::Answering;
    // The answer and the close after it have a time-out of their own.
    sinceMs_ = owner_.NowMs();
    int status = answer.status;
    QByteArray type = "application/json; charset=utf-8";
    QByteArray body = status == 200 ? "{\"ok\":true}" : "{\"ok\":false}";
    if (answer.body == TMapAnswer::TBody::Page) {
        QFile page(QStringLiteral(":/location/LocationPage.html"));
        page.open(QIODevice::ReadOnly);
        type = "text/html; charset=utf-8";
        body = page.readAll();
    } else if (answer.body == TMapAnswer::TBody::LibraryFile) {
        if (const std::optional<QByteArray> file = owner_.LibraryFile(answer.libraryFile)) {
            type = LibraryFiles[answer.libraryFile].type;
            body = *file;
        } else {
            status = 404;
            body = "{\"ok\":false}";
        }
    }
    if (answer.selection) owner_.Hand(*answer.selection);
    socket_.write("HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\nContent-Type: " + type +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void TMapConnection::AnswerWritten()
{
    phase_ = TPhase::Closing;
    if (!ShutdownSending(socket_.socketDescriptor())) {
        owner_.Forget(this);
        return;
    }
    // From now on whatever comes is dropped, up to the limit, until the peer closes.
    socket_.setReadBufferSize(DrainChunk);
    Drain();
}

TLocationMapServer::TLocationMapServer(const QString &libraryRoot, QObject *parent)
    : QTcpServer(parent), token_(NewToken()), connections_(new TMapConnections(*this, libraryRoot))
{
    acceptRetry_.setSingleShot(true);
    acceptRetry_.setInterval(AcceptRetry);
    connect(&acceptRetry_, &QTimer::timeout, this, &QTcpServer::resumeAccepting);
    // Accepting stops at an error (most often: no descriptor left); it starts again shortly, when
    // connections that timed out or gave way have freed theirs.
    connect(this, &QTcpServer::acceptError, &acceptRetry_, qOverload<>(&QTimer::start));
    thread_.setObjectName(QStringLiteral("LocationMapServer"));
    connections_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, connections_, &QObject::deleteLater);
    thread_.start();
}

TLocationMapServer::~TLocationMapServer()
{
    close();
    // The reading thread only answers from memory and the library's small files: it ends at once.
    thread_.quit();
    thread_.wait();
}

quint16 TLocationMapServer::Start()
{
    if (port_ != 0) return port_;
    for (quint16 port = FirstPort; port <= LastPort; ++port) {
        if (listen(QHostAddress::LocalHost, port)) {
            port_ = port;
            return port_;
        }
    }
    return 0;
}

void TLocationMapServer::SetPicker(QObject *picker)
{
    picker_ = picker;
    pickerWaiting_.store(picker != nullptr);
    if (picker) {
        connect(picker, &QObject::destroyed, this, [this] {
            if (!picker_) pickerWaiting_.store(false);
        });
    }
}

void TLocationMapServer::incomingConnection(qintptr descriptor)
{
    // The request's time counts from here, whenever the reading thread gets to it.
    const qint64 startMs = clock_->MonotonicMs();
    QMetaObject::invokeMethod(
        connections_,
        [connections = connections_, descriptor, state = TMapServerState{port_, token_, false},
         timeout = requestTimeout_, clock = clock_, startMs] {
            connections->Take(descriptor, state, timeout, *clock, startMs);
        },
        Qt::QueuedConnection);
}

TLocationMapServer &TLocationMapServer::Shared()
{
    static QPointer<TLocationMapServer> shared;
    if (!shared) shared = new TLocationMapServer(DefaultMapLibraryRoot(), QCoreApplication::instance());
    return *shared;
}

}  // namespace vantorel
