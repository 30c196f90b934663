#include "charts/LocationMap.h"

#include "common/NumFmt.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

namespace vantorel {

namespace {

using Status = QHttpServerResponder::StatusCode;

const QByteArray JsonType = QByteArrayLiteral("application/json; charset=utf-8");
const QByteArray HtmlType = QByteArrayLiteral("text/html; charset=utf-8");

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

QByteArray Header(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

void Reply(QHttpServerResponder &responder, const QByteArray &type, const QByteArray &body, Status status = Status::Ok)
{
    responder.write(body, type, status);
}

}  // namespace

std::optional<TMapSelection> ParseMapSelection(const QUrlQuery &query)
{
    const auto lat = PlainDecimal(query.queryItemValue(QStringLiteral("lat"), QUrl::FullyDecoded));
    const auto lon = PlainDecimal(query.queryItemValue(QStringLiteral("lon"), QUrl::FullyDecoded));
    if (!lat || !lon) return std::nullopt;
    return TMapSelection{*lat, *lon, query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded),
                         query.queryItemValue(QStringLiteral("tz"), QUrl::FullyDecoded)};
}

QUrl MapPageUrl(quint16 port, double latitude, double longitude, const QString &timezone, const QString &name)
{
    QUrlQuery query;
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

TLocationMapServer::TLocationMapServer(const QString &libraryRoot, QObject *parent)
    : QAbstractHttpServer(parent), libraryRoot_(libraryRoot)
{
}

quint16 TLocationMapServer::Start()
{
    if (port_ != 0) return port_;
    for (quint16 port = FirstPort; port <= LastPort; ++port) {
        if (listen(QHostAddress::LocalHost, port) == port) {
            port_ = port;
            return port_;
        }
    }
    return 0;
}

TLocationMapServer &TLocationMapServer::Shared()
{
    static QPointer<TLocationMapServer> shared;
    if (!shared) shared = new TLocationMapServer(DefaultMapLibraryRoot(), QCoreApplication::instance());
    return *shared;
}

bool TLocationMapServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // Only the page this server gave out may call it: the Host names this server (no other
    // name can be made to resolve here) and a browser's Origin, when sent, is its own.
    const QByteArray host = Header(request, "Host");
    const QByteArray self = QByteArray::number(port_);
    const bool ownHost = host == "127.0.0.1:" + self || host == "localhost:" + self;
    const QByteArray origin = Header(request, "Origin");
    const bool ownOrigin = origin.isEmpty() || origin == "http://127.0.0.1:" + self || origin == "http://localhost:" + self;
    if (!ownHost || !ownOrigin) {
        Reply(responder, JsonType, QByteArrayLiteral("{\"ok\":false}"), Status::Forbidden);
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Get) {
        Reply(responder, JsonType, QByteArrayLiteral("{\"ok\":false}"), Status::MethodNotAllowed);
        return true;
    }
    const QString path = request.url().path();
    for (const TLibraryFile &f : LibraryFiles) {
        if (path != QLatin1String(f.path)) continue;
        QFile file(libraryRoot_ + QLatin1Char('/') + QLatin1String(f.file));
        if (!file.open(QIODevice::ReadOnly)) {
            Reply(responder, "text/plain", QByteArrayLiteral("not found"), Status::NotFound);
        } else {
            Reply(responder, f.type, file.readAll());
        }
        return true;
    }
    if (path.compare(QLatin1String("/confirm"), Qt::CaseInsensitive) == 0) {
        Reply(responder, JsonType, QByteArrayLiteral("{\"ok\":true}"));
        return true;
    }
    if (path.compare(QLatin1String("/select"), Qt::CaseInsensitive) == 0) {
        // The page sends a form-encoded query, where "+" stands for a space.
        const QString query = request.url().query(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%20"));
        const std::optional<TMapSelection> selection = ParseMapSelection(QUrlQuery(query));
        if (!selection) {
            Reply(responder, JsonType, QByteArrayLiteral("{\"ok\":false}"), Status::BadRequest);
        } else if (!picker_) {
            // Nobody is waiting for a point: it is not taken.
            Reply(responder, JsonType, QByteArrayLiteral("{\"ok\":false}"), Status::Conflict);
        } else {
            emit Selected(*selection);
            Reply(responder, JsonType, QByteArrayLiteral("{\"ok\":true}"));
        }
        return true;
    }
    QFile page(QStringLiteral(":/location/LocationPage.html"));
    page.open(QIODevice::ReadOnly);
    Reply(responder, HtmlType, page.readAll());
    return true;
}

void TLocationMapServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(Status::NotFound);
}

}  // namespace vantorel
