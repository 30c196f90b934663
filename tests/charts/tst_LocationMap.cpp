// ctest-labels: gui map-ports
#include "charts/LocationMap.h"
#include "charts/ui/LocationMapForm.h"
#include "common/LanguageTables.h"
#include "platform/SocketShutdown.h"
#include "support/FakeClock.h"
#include "support/HttpProbe.h"
#include "support/PageFit.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::HttpGet;

namespace {

class RecordingOpener : public IUrlOpener {
public:
    QList<QUrl> urls;
    std::optional<bool> answer = true;  // none: the desktop answers later, through `pending`
    std::function<void(bool)> pending;
    void OpenUrl(const QUrl &url, QObject *, std::function<void(bool)> opened) override
    {
        urls << url;
        if (answer) opened(*answer);
        else pending = std::move(opened);
    }
};

// The test's clock, which also counts how often it was looked at: the server looks at it as it
// reads what a connection sent, so a count that moved says that bytes written before were read.
class TWatchedClock final : public Clock {
public:
    qint64 MonotonicMs() const override
    {
        ++looks_;
        return fake_.MonotonicMs();
    }
    QDateTime Now() const override { return fake_.Now(); }
    void SleepMs(int ms) override { fake_.SleepMs(ms); }
    void Advance(qint64 ms) { fake_.Advance(ms); }
    int Looks() const { return looks_; }

private:
    FakeClock fake_;
    mutable std::atomic<int> looks_{0};
};

// "/select" with the server's token and `query`.
QByteArray Select(const TLocationMapServer &server, const QByteArray &query)
{
    return "/select?token=" + server.Token() + '&' + query;
}

// A request for `target` as a browser sends it to the server on `port`.
QByteArray Request(quint16 port, const QByteArray &target, const QByteArray &headers = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + headers + "\r\n";
}

// A connection to the server, taken by the server before this returns.
std::unique_ptr<QTcpSocket> Connected(TLocationMapServer &server, QIODevice::OpenMode mode = QIODevice::ReadWrite)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, server.Port(), mode);
    if (!client->waitForConnected(10000) || !server.waitForNewConnection(10000)) return nullptr;
    return client;
}

// All the server sends on `client` until it ends the connection (the client never closes
// first), or nothing more once `deadline` has passed.
QByteArray ReadToEnd(QTcpSocket &client, const QDeadlineTimer &deadline = QDeadlineTimer(30000))
{
    QByteArray answer;
    while (client.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(1);
        answer += client.readAll();
    }
    return answer + client.readAll();
}

// The status of a whole answer (the body as long as it says), else 0.
int CompleteStatus(const QByteArray &answer, QByteArray *body = nullptr)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 ") || end < 0) return 0;
    qsizetype length = -1;
    for (const QByteArray &line : answer.left(end).split('\n')) {
        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    if (length < 0 || answer.size() - end - 4 != length) return 0;
    if (body) *body = answer.mid(end + 4);
    return answer.mid(9, 3).toInt();
}

#ifdef Q_OS_LINUX
// Whether the server has ended the connection of `client`: what the client's end of the socket
// holds now, without waiting.
bool EndedByServer(QTcpSocket &client)
{
    char byte;
    const ssize_t got = ::recv(int(client.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

QStringList OpenDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// The highest descriptor the process has open.
int HighestDescriptor()
{
    int highest = 2;
    for (const QString &entry : OpenDescriptors()) highest = qMax(highest, entry.toInt());
    return highest;
}
#endif

}  // namespace

class TestLocationMap : public QObject {
    Q_OBJECT
private:
    // While the picker waits, `act` runs inside its event loop.
    bool RunPicker(TLocationMapServer &server, RecordingOpener &opener, double &lat, double &lon, QString &name,
                   QString &tz, std::function<void(TLocationMapForm *)> act)
    {
        QTimer::singleShot(0, this, [act] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *form = qobject_cast<TLocationMapForm *>(w); form && form->isVisible()) {
                    act(form);
                    return;
                }
            }
            QFAIL("no picker shown");
        });
        return TLocationMapForm::Execute(nullptr, lat, lon, name, tz, opener, server);
    }

private slots:
    void selection_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "lat=50.06&lon=19.94&name=Krakow&tz=Europe%2FWarsaw" << true;
        QTest::newRow("negative") << "lat=-33.8688&lon=151.2093" << true;
        QTest::newRow("comma") << "lat=50,06&lon=19.94" << false;
        QTest::newRow("nan") << "lat=nan&lon=19.94" << false;
        QTest::newRow("inf") << "lat=50.06&lon=inf" << false;
        QTest::newRow("exponent") << "lat=5e1&lon=19.94" << false;
        QTest::newRow("missing lon") << "lat=50.06" << false;
        // A name or time zone is shown on one line and kept: a bound, and no line breaks.
        const QString place = QString(MapNameLimit, QLatin1Char('a'));
        const QString zone = QString(MapTimezoneLimit, QLatin1Char('z'));
        QTest::newRow("name at its bound") << "lat=1&lon=2&name=" + place << true;
        QTest::newRow("name one past its bound") << "lat=1&lon=2&name=a" + place << false;
        QTest::newRow("zone at its bound") << "lat=1&lon=2&tz=" + zone << true;
        QTest::newRow("zone one past its bound") << "lat=1&lon=2&tz=z" + zone << false;
        QTest::newRow("name with a line break") << "lat=1&lon=2&name=Krak%0Aow" << false;
        QTest::newRow("name with a carriage return") << "lat=1&lon=2&name=Krak%0Dow" << false;
        QTest::newRow("name with a line separator") << "lat=1&lon=2&name=Krak%E2%80%A8ow" << false;
        QTest::newRow("zone with a tab") << "lat=1&lon=2&tz=Europe%09Warsaw" << false;
        QTest::newRow("name that looks like markup") << "lat=1&lon=2&name=%3Cimg%20width%3D30000%3E" << true;
        // A name is shown in the order it was written: no control that reorders the text around it.
        for (const char16_t control : {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067,
                                       0x2068, 0x2069}) {
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(QString(QChar(control))));
            QTest::addRow("name with U+%04X", unsigned(control)) << "lat=1&lon=2&name=Krak" + encoded + "ow" << false;
        }
        QTest::newRow("name in a right-to-left script") << "lat=1&lon=2&name=%D7%AA%D7%9C%20%D7%90%D7%91%D7%99%D7%91" << true;
        QTest::newRow("name with a zero-width non-joiner") << "lat=1&lon=2&name=Kh%D9%88%E2%80%8C%D8%B2" << true;
        // Text that is not UTF-8 is refused, not taken as U+FFFD; a U+FFFD sent as such is text.
        QTest::newRow("name with a stray byte") << "lat=1&lon=2&name=Krak%FFow" << false;
        QTest::newRow("name with a cut sequence") << "lat=1&lon=2&name=Krak%C3" << false;
        QTest::newRow("name with an overlong slash") << "lat=1&lon=2&name=a%C0%AFb" << false;
        QTest::newRow("name with a surrogate") << "lat=1&lon=2&name=a%ED%A0%80b" << false;
        QTest::newRow("name with U+FFFD as such") << "lat=1&lon=2&name=a%EF%BF%BDb" << true;
        QTest::newRow("zone with a stray byte") << "lat=1&lon=2&tz=Europe%2FWarsaw%FF" << false;
        // A time zone in the zone database's form, or the page's "auto"; nothing else.
        for (const char *zoneName : {"UTC", "Europe/Warsaw", "Etc/GMT+1", "Etc/GMT-14", "America/Argentina/Buenos_Aires",
                                     "America/Port-au-Prince", "EST5EDT", "auto"}) {
            const QByteArray encoded = QUrl::toPercentEncoding(QString::fromLatin1(zoneName));
            QTest::addRow("zone %s", zoneName) << "lat=1&lon=2&tz=" + QString::fromLatin1(encoded) << true;
        }
        const QStringList refusedZones = {QStringLiteral("Europe/Warsaw "), QStringLiteral(" UTC"),
                                          QStringLiteral("Europe//Warsaw"), QStringLiteral("/Europe"),
                                          QStringLiteral("Europe/"), QStringLiteral("../etc/passwd"),
                                          QStringLiteral("Etc/.hidden"), QStringLiteral("1Europe"),
                                          QStringLiteral("Europe Warsaw"), QStringLiteral("Europe/Warsaw\n"),
                                          QStringLiteral("Europe\\Warsaw"), QStringLiteral("Europe/\u202EWarsaw"),
                                          QStringLiteral("Asia/\u00DCr\u00FCmqi"), QStringLiteral("Europe/Warsaw?x=1"),
                                          QStringLiteral("UTC;x")};
        for (const QString &zoneName : refusedZones) {
            const QByteArray encoded = QUrl::toPercentEncoding(zoneName);
            QTest::addRow("zone %s", encoded.constData()) << "lat=1&lon=2&tz=" + QString::fromLatin1(encoded) << false;
        }
    }
    void selection()
    {
        QFETCH(QString, query);
        QFETCH(bool, accepted);
        const auto s = ParseMapSelection(QUrlQuery(query));
        QCOMPARE(s.has_value(), accepted);
        if (accepted) {
            QCOMPARE(s->Name, QUrlQuery(query).queryItemValue("name", QUrl::FullyDecoded));
            QCOMPARE(s->Timezone, QUrlQuery(query).queryItemValue("tz", QUrl::FullyDecoded));
        }
        if (accepted && query.contains("Krakow")) {
            QCOMPARE(s->Latitude, 50.06);
            QCOMPARE(s->Timezone, QStringLiteral("Europe/Warsaw"));
            QCOMPARE(MapSelectionText(s->Name, s->Latitude, s->Longitude), QStringLiteral("Krakow  (50,06000, 19,94000)"));
        }
    }

    void pageAddress()
    {
        const QUrl url = MapPageUrl(18767, "0af3", 50.06, 19.94, "Europe/Warsaw", "Kraków & okolice");
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), 18767);
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue("token"), QStringLiteral("0af3"));
        QCOMPARE(q.queryItemValue("lat"), QStringLiteral("50.06"));
        QCOMPARE(q.queryItemValue("tz", QUrl::FullyDecoded), QStringLiteral("Europe/Warsaw"));
        QCOMPARE(q.queryItemValue("name", QUrl::FullyDecoded), QStringLiteral("Kraków & okolice"));
    }

    void requests_data()
    {
        // "%T" the server's token, "%P" all of it but its last character, "%F" its first character,
        // "%U" it in capitals
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");  // header lines, "%1" the server's port
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");  // start of the body
        const QByteArray ok("{\"ok\":true}"), refused("{\"ok\":false}"), page("<!DOCTYPE html>");
        QTest::newRow("select, any case")
            << QByteArray("/SELECT?token=%T&lat=50.06&lon=19.94&name=Krakow&tz=Europe%2FWarsaw") << QByteArray() << 200
            << ok;
        QTest::newRow("comma refused") << QByteArray("/select?token=%T&lat=50,06&lon=19.94") << QByteArray() << 400
                                       << refused;
        // Any page in the browser can make it send this (an image, a form): without the run's
        // token, which only the picker's own page has, no point is taken.
        QTest::newRow("select without the token")
            << QByteArray("/select?lat=50.06&lon=19.94&name=Krakow") << QByteArray() << 403 << refused;
        QTest::newRow("select as another site's image")
            << QByteArray("/select?lat=50.06&lon=19.94&name=Krakow")
            << QByteArray("Referer: http://evil.example/\nSec-Fetch-Site: cross-site\nSec-Fetch-Dest: image") << 403
            << refused;
        QTest::newRow("select with an empty token")
            << QByteArray("/select?token=&lat=50.06&lon=19.94&name=Krakow") << QByteArray() << 403 << refused;
        QTest::newRow("select with another token")
            << "/select?token=" + QByteArray(64, '0') + "&lat=50.06&lon=19.94&name=Krakow" << QByteArray() << 403
            << refused;
        QTest::newRow("select with the token and more")
            << QByteArray("/select?token=%T0&lat=50.06&lon=19.94&name=Krakow") << QByteArray() << 403 << refused;
        // The token is compared whole: a guess right so far is no token.
        QTest::newRow("select with all of the token but its last character")
            << QByteArray("/select?token=%P&lat=50.06&lon=19.94&name=Krakow") << QByteArray() << 403 << refused;
        QTest::newRow("select with the token's first character")
            << QByteArray("/select?token=%F&lat=50.06&lon=19.94&name=Krakow") << QByteArray() << 403 << refused;
        QTest::newRow("select with the token and a blank")
            << QByteArray("/select?token=%T%20&lat=50.06&lon=19.94&name=Krakow") << QByteArray() << 403 << refused;
        QTest::newRow("select with the token in capitals")
            << QByteArray("/select?token=%U&lat=50.06&lon=19.94&name=Krakow") << QByteArray() << 403 << refused;
        QTest::newRow("select with a name past its bound")
            << "/select?token=%T&lat=50.06&lon=19.94&name=" + QByteArray(MapNameLimit + 1, 'a') << QByteArray() << 400
            << refused;
        QTest::newRow("confirm") << QByteArray("/confirm") << QByteArray() << 200 << ok;
        QTest::newRow("root gives the page") << QByteArray("/") << QByteArray() << 200 << page;
        QTest::newRow("any path gives the page") << QByteArray("/x/y?z=1") << QByteArray() << 200 << page;
        QTest::newRow("own origin") << QByteArray("/confirm") << QByteArray("Origin: http://127.0.0.1:%1") << 200 << ok;
        QTest::newRow("foreign origin") << QByteArray("/select?lat=1&lon=2") << QByteArray("Origin: http://evil.example")
                                        << 403 << refused;
        QTest::newRow("foreign origin on the port") << QByteArray("/select?lat=1&lon=2")
                                                    << QByteArray("Origin: http://evil.example:%1") << 403 << refused;
        QTest::newRow("own host on another port") << QByteArray("/confirm") << QByteArray("Origin: http://127.0.0.1:1")
                                                  << 403 << refused;
        QTest::newRow("null origin") << QByteArray("/confirm") << QByteArray("Origin: null") << 403 << refused;
        QTest::newRow("foreign host") << QByteArray("/") << QByteArray("Host: evil.example:%1") << 403 << refused;
        QTest::newRow("foreign host on the port") << QByteArray("/")
                                                  << QByteArray("Host: 127.0.0.1:%1\r\nHost: evil.example:%1") << 403
                                                  << refused;
        // Refused on the headers: the announced body is never waited for.
        QTest::newRow("foreign origin with a body") << QByteArray("/confirm")
                                                    << QByteArray("Origin: http://evil.example\r\nContent-Length: 100000000")
                                                    << 403 << refused;
        QTest::newRow("announced body") << QByteArray("/confirm") << QByteArray("Content-Length: 5") << 413 << refused;
        QTest::newRow("announced body of one byte") << QByteArray("/confirm") << QByteArray("Content-Length: 1") << 413
                                                    << refused;
        QTest::newRow("chunked body") << QByteArray("/confirm") << QByteArray("Transfer-Encoding: chunked") << 413
                                      << refused;
        QTest::newRow("empty body") << QByteArray("/confirm") << QByteArray("Content-Length: 0") << 200 << ok;
        // A body's length told two ways: refused whichever the server would take.
        QTest::newRow("two lengths, one of a body") << QByteArray("/confirm")
                                                    << QByteArray("Content-Length: 0\r\nContent-Length: 5") << 413
                                                    << refused;
        QTest::newRow("two lengths in one field") << QByteArray("/confirm") << QByteArray("Content-Length: 0, 5") << 400
                                                  << refused;
        QTest::newRow("a length beside chunks") << QByteArray("/confirm")
                                                << QByteArray("Content-Length: 0\r\nTransfer-Encoding: chunked") << 413
                                                << refused;
        // A point whose name would show reversed is not taken.
        QTest::newRow("select with a right-to-left override")
            << QByteArray("/select?token=%T&lat=50.06&lon=19.94&name=Krak%E2%80%AEow&tz=Europe%2FWarsaw") << QByteArray()
            << 400 << refused;
        QTest::newRow("select with a zone not in zone form")
            << QByteArray("/select?token=%T&lat=50.06&lon=19.94&name=Krakow&tz=Europe%20Warsaw") << QByteArray() << 400
            << refused;
        QTest::newRow("oversized head") << QByteArray("/confirm")
                                        << "X-Fill: " + QByteArray(MapRequestHeadLimit, 'a') << 431 << refused;
        QTest::newRow("head at the limit") << QByteArray("/confirm")
                                           << "X-Fill: " + QByteArray(MapRequestHeadLimit - 100, 'a') << 200 << ok;
        QTest::newRow("header name with a space") << QByteArray("/confirm") << QByteArray("X Fill: a") << 400 << refused;
        QTest::newRow("address in the target") << QByteArray("http://127.0.0.1/confirm") << QByteArray() << 400
                                               << refused;
    }
    void requests()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TLocationMapServer server;
        const quint16 port = server.Start();
        QVERIFY(port >= TLocationMapServer::FirstPort && port <= TLocationMapServer::LastPort);
        QObject picker;
        server.SetPicker(&picker);
        QSignalSpy selected(&server, &TLocationMapServer::Selected);
        target.replace("%P", server.Token().chopped(1)).replace("%F", server.Token().left(1));
        target.replace("%U", server.Token().toUpper());
        target.replace("%T", server.Token());
        QList<QPair<QByteArray, QByteArray>> lines;
        for (const QByteArray &line : headers.replace("%1", QByteArray::number(port)).split('\n')) {
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            lines << qMakePair(line.left(colon), line.mid(colon + 1).trimmed());
        }
        const test::THttpAnswer a = HttpGet(port, target, lines);
        QCOMPARE(a.status, status);
        QVERIFY2(a.body.startsWith(body), a.body.left(80).constData());
        QVERIFY(!a.headers.toLower().contains("access-control-allow-origin"));
        // The server hands a selection over before it answers.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(selected.size(), status == 200 && target.toLower().startsWith("/select") ? 1 : 0);
        if (!selected.isEmpty()) {
            const auto s = selected.first().at(0).value<TMapSelection>();
            QCOMPARE(s.Name, QStringLiteral("Krakow"));
            QCOMPARE(s.Longitude, 19.94);
        }
    }

    // A connection that never completes its request is cut: one that keeps sending by the
    // limits (also after the answer and the server's end of sending, which it does not read), an
    // idle one by the time-out. The server keeps answering others.
    void connectionIsCut_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("filler");  // sent for as long as the server takes it
        QTest::addColumn<int>("timeoutMs");
        constexpr int Never = 600000;  // the limits must cut these, not the time-out
        QTest::newRow("endless head") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nX-Fill: ") << QByteArray("a")
                                      << Never;
        QTest::newRow("endless chunked body")
            << QByteArray("GET /confirm HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nTransfer-Encoding: chunked\r\n\r\n")
            << QByteArray("1000\r\n") + QByteArray(0x1000, 'a') + "\r\n" << Never;
        QTest::newRow("endless body of a length")
            << QByteArray("GET /confirm HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nContent-Length: 1000000000000\r\n\r\n")
            << QByteArray("a") << Never;
        QTest::newRow("endless body after the answer")
            << QByteArray("GET /confirm HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n") << QByteArray("a") << Never;
        QTest::newRow("silent") << QByteArray() << QByteArray() << 100;
        QTest::newRow("part of a head") << QByteArray("GET /confirm HTTP/1.1\r\nHost: 127.0.0.1") << QByteArray() << 100;
    }
    void connectionIsCut()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, filler);
        QFETCH(int, timeoutMs);
        TLocationMapServer server;
        server.SetRequestTimeout(std::chrono::milliseconds(timeoutMs));
        const quint16 port = server.Start();
        QTcpSocket client;
        // Unbuffered: the client sees the server's end of sending only when it reads, and one
        // that keeps sending does not read.
        client.connectToHost(QHostAddress::LocalHost, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
        QVERIFY(client.waitForConnected(10000));
        client.write(head.replace("%1", QByteArray::number(port)));
        QByteArray chunk;
        while (!filler.isEmpty() && chunk.size() < 64 * 1024) chunk += filler;
        QByteArray answer;
        // The server's cut shows as the end of a read, or as a write that fails.
        const auto cut = [&client] {
            return client.state() != QAbstractSocket::ConnectedState || client.error() != QAbstractSocket::UnknownSocketError;
        };
        const QDeadlineTimer deadline(60000);
        while (!cut() && !deadline.hasExpired()) {
            if (chunk.isEmpty()) answer += client.readAll();
            else if (client.bytesToWrite() < chunk.size()) client.write(chunk);
            QTest::qWait(1);
        }
        QVERIFY(cut());
        // An idle connection is closed without an answer.
        if (filler.isEmpty()) QCOMPARE((answer + client.readAll()), QByteArray());
        QCOMPARE(HttpGet(port, "/confirm").status, 200);
    }

    // However the request ends, it is answered and then the server ends the connection: after a
    // request that says "Connection: close", one whose sender stops sending once it is out, and
    // one whose lines end in a bare line feed or carriage return (such a head never ends, so it
    // is refused at once). The client never closes first.
    void answeredThenEnded_data()
    {
        QTest::addColumn<QByteArray>("request");  // "%1" the server's port
        QTest::addColumn<bool>("halfClose");      // the client stops sending after the request
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");        // the answer's whole body: a file, or its text
        const QByteArray confirm = "GET /confirm HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n";
        const QString ok("{\"ok\":true}"), refused("{\"ok\":false}");
        const QString page(":/location/LocationPage.html"), library(DefaultMapLibraryRoot() + "/leaflet.js");
        QTest::newRow("connection: close") << confirm + "Connection: close\r\n\r\n" << false << 200 << ok;
        QTest::newRow("keep-alive asked") << confirm + "Connection: keep-alive\r\n\r\n" << false << 200 << ok;
        QTest::newRow("half-closed after the request") << confirm + "\r\n" << true << 200 << ok;
        QTest::newRow("half-closed, the page") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n") << true
                                               << 200 << page;
        QTest::newRow("half-closed, the map library")
            << QByteArray("GET /leaflet/leaflet.js HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n") << true << 200 << library;
        QTest::newRow("half-closed, refused") << confirm + "Content-Length: 1\r\n\r\nx" << true << 413 << refused;
        QTest::newRow("bare line feeds") << QByteArray("GET /confirm HTTP/1.1\nHost: 127.0.0.1:%1\n\n") << false << 400
                                         << refused;
        QTest::newRow("bare line feeds, half-closed")
            << QByteArray("GET /confirm HTTP/1.1\nHost: 127.0.0.1:%1\n\n") << true << 400 << refused;
        QTest::newRow("request line alone, bare line feed") << QByteArray("GET /confirm HTTP/1.1\n") << false << 400
                                                            << refused;
        QTest::newRow("bare line feed after a proper line")
            << QByteArray("GET /confirm HTTP/1.1\r\nHost: 127.0.0.1:%1\n") << false << 400 << refused;
        QTest::newRow("bare carriage returns") << QByteArray("GET /confirm HTTP/1.1\rHost: 127.0.0.1:%1\r\r") << false
                                               << 400 << refused;
    }
    void answeredThenEnded()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, halfClose);
        QFETCH(int, status);
        QFETCH(QString, body);
        TLocationMapServer server;
        // Only the server's own end of the connection can end it here, not the time-out.
        server.SetRequestTimeout(std::chrono::minutes(10));
        server.Start();
        const std::unique_ptr<QTcpSocket> client = Connected(server);
        QVERIFY(client);
        client->write(request.replace("%1", QByteArray::number(server.Port())));
        QVERIFY(client->waitForBytesWritten(10000) || client->bytesToWrite() == 0);
        if (halfClose) QVERIFY(ShutdownSending(client->socketDescriptor()));
        QByteArray expected = body.toUtf8();
        if (QFile file(body); body.startsWith('/') || body.startsWith(':')) {
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(body));
            expected = file.readAll();
        }
        const QByteArray answer = ReadToEnd(*client);
        QByteArray received;
        QCOMPARE(CompleteStatus(answer, &received), status);
        QVERIFY(received == expected);
        QCOMPARE(client->state(), QAbstractSocket::UnconnectedState);
    }

    // The request's head (its lines and the empty line after them) may take 16 KiB; one byte
    // more is refused.
    void headLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("status");
        QTest::newRow("at the limit") << MapRequestHeadLimit << 200;
        QTest::newRow("one past the limit") << MapRequestHeadLimit + 1 << 431;
    }
    void headLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(int, status);
        TLocationMapServer server;
        server.Start();
        const QByteArray start = "GET /confirm HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.Port()) +
                                 "\r\nX-Fill: ";
        const QByteArray head = start + QByteArray(size - start.size() - 4, 'a') + "\r\n\r\n";
        QCOMPARE(head.size(), size);
        const std::unique_ptr<QTcpSocket> client = Connected(server);
        QVERIFY(client);
        client->write(head);
        QCOMPARE(CompleteStatus(ReadToEnd(*client)), status);
    }

    // A request has ten seconds from its connection to its last byte, however it trickles in:
    // a peer that keeps sending, every byte well within any idle gap, is cut all the same once
    // they are over. The test's clock moves the time, each time once the server has read what
    // came before.
    void requestTime_data()
    {
        QTest::addColumn<int>("pieces");  // the head, sent in this many pieces
        QTest::addColumn<int>("gapMs");   // the time that passes before each piece after the first
        QTest::addColumn<bool>("answered");
        QTest::newRow("in two pieces, the last just in time") << 2 << 9999 << true;
        QTest::newRow("in two pieces, the last at the time") << 2 << 10000 << false;
        QTest::newRow("trickled, the last byte just in time") << 10 << 1111 << true;
        QTest::newRow("trickled, still sending at the time") << 45 << 250 << false;
    }
    void requestTime()
    {
        QFETCH(int, pieces);
        QFETCH(int, gapMs);
        QFETCH(bool, answered);
        TWatchedClock clock;
        TLocationMapServer server;
        server.SetClock(clock);
        server.Start();
        const std::unique_ptr<QTcpSocket> client = Connected(server);
        QVERIFY(client);
        const QByteArray head = Request(server.Port(), "/confirm");
        QVERIFY(head.size() >= pieces);
        const qsizetype piece = head.size() / pieces;
        for (int i = 0; i < pieces && client->state() == QAbstractSocket::ConnectedState; ++i) {
            if (i > 0) clock.Advance(gapMs);
            const int looks = clock.Looks();
            client->write(i + 1 < pieces ? head.mid(i * piece, piece) : head.mid(i * piece));
            client->waitForBytesWritten(1000);
            QTRY_VERIFY(clock.Looks() > looks || client->state() != QAbstractSocket::ConnectedState);
        }
        const QByteArray answer = ReadToEnd(*client);
        QCOMPARE(client->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(CompleteStatus(answer), answered ? 200 : 0);
        if (!answered) QCOMPARE(answer, QByteArray());
    }

#ifdef Q_OS_LINUX
    // The server holds 64 connections; the 65th makes the oldest give way and no other.
    void connectionLimit()
    {
        TLocationMapServer server;
        server.SetRequestTimeout(std::chrono::minutes(10));
        server.Start();
        // A connection that has its answer and is held on while the server waits for it to
        // close (it reads no further, so it does not see the server's end of sending). Once it
        // is answered, the server has taken every connection before it.
        const auto answered = [&server] {
            std::unique_ptr<QTcpSocket> client = Connected(server, QIODevice::ReadWrite | QIODevice::Unbuffered);
            if (!client) return client;
            client->write(Request(server.Port(), "/confirm"));
            QByteArray answer;
            const QDeadlineTimer deadline(20000);
            while (!answer.endsWith("{\"ok\":true}") && !deadline.hasExpired()) {
                client->waitForReadyRead(50);
                answer += client->read(4096);
            }
            if (!answer.endsWith("{\"ok\":true}")) client.reset();
            return client;
        };
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        while (idle.size() + 1 < size_t(TLocationMapServer::ConnectionLimit)) {
            idle.push_back(Connected(server));
            QVERIFY(idle.back());
        }
        const std::unique_ptr<QTcpSocket> last = answered();
        QVERIFY(last);
        for (size_t i = 0; i < idle.size(); ++i) QVERIFY2(!EndedByServer(*idle[i]), qPrintable(QString::number(i)));
        const std::unique_ptr<QTcpSocket> pastTheLimit = answered();
        QVERIFY(pastTheLimit);
        QVERIFY(EndedByServer(*idle.front()));
        for (size_t i = 1; i < idle.size(); ++i) QVERIFY2(!EndedByServer(*idle[i]), qPrintable(QString::number(i)));
    }

    // 1,100 idle connections under a descriptor limit that they and the server's side of all of
    // them would exceed: the oldest give way, and the page is still answered.
    void manyIdleConnections()
    {
        constexpr int Idle = 1100;
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlimit limit = saved;
        limit.rlim_cur = rlim_t(HighestDescriptor() + 1 + Idle + 200);
        if (limit.rlim_cur > saved.rlim_max) QSKIP("the hard descriptor limit is too low for the test's connections");
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &saved); });

        TLocationMapServer server;
        // Only giving way can free the server's descriptors here, not the time-out.
        server.SetRequestTimeout(std::chrono::minutes(10));
        const quint16 port = server.Start();
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        const qsizetype before = OpenDescriptors().size();
        // In groups the listening queue holds, each connected (or already closed by the server)
        // and taken by the server's reading thread before the next: connections accepted but not
        // yet taken hold descriptors the limit has no room for, and any thread of the process that
        // then needs one fails.
        while (idle.size() < size_t(Idle)) {
            const size_t group = idle.size();
            for (int i = 0; i < 25 && idle.size() < size_t(Idle); ++i) {
                idle.push_back(std::make_unique<QTcpSocket>());
                idle.back()->connectToHost(QHostAddress::LocalHost, port);
            }
            QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin() + qsizetype(group), idle.end(),
                                                 [](const auto &s) {
                                                     return s->state() == QAbstractSocket::ConnectedState ||
                                                            s->error() == QAbstractSocket::RemoteHostClosedError;
                                                 }),
                                     20000);
            QTRY_VERIFY_WITH_TIMEOUT(OpenDescriptors().size() <=
                                         before + qsizetype(idle.size()) + TLocationMapServer::ConnectionLimit + 1,
                                     20000);
        }
        QCOMPARE(HttpGet(port, "/confirm").status, 200);
        const auto stillOpen = [&] {
            return std::count_if(idle.begin(), idle.end(),
                                 [](const auto &s) { return s->state() == QAbstractSocket::ConnectedState; });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(stillOpen() <= TLocationMapServer::ConnectionLimit, qPrintable(QString::number(stillOpen())), 20000);
    }

    // An accept that fails for want of a descriptor does not end the listening: once
    // descriptors are free again, the waiting connection is answered.
    void acceptErrorListensAgain()
    {
        TLocationMapServer server;
        const quint16 port = server.Start();
        QSignalSpy acceptErrors(&server, &QTcpServer::acceptError);
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlimit limit = saved;
        limit.rlim_cur = rlim_t(HighestDescriptor() + 1 + 16);
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        std::vector<int> held;
        auto restore = qScopeGuard([&] {
            for (int fd : held) ::close(fd);
            setrlimit(RLIMIT_NOFILE, &saved);
        });
        // The client's socket is made first: a descriptor freed for it later could go to the server's
        // own thread instead.
        const int clientFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(clientFd >= 0);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
        QVERIFY(!held.empty());
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(clientFd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!acceptErrors.isEmpty(), 20000);
        for (int fd : held) ::close(fd);
        held.clear();
        setrlimit(RLIMIT_NOFILE, &saved);

        QTcpSocket client;
        QVERIFY(client.setSocketDescriptor(clientFd));

        client.write("GET /confirm HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += client.readAll()).contains("{\"ok\":true}"), 20000);
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
    }
#endif

    void libraryFiles()
    {
        TLocationMapServer server;
        const quint16 port = server.Start();
        for (const char *file : {"leaflet.js", "leaflet.css", "images/marker-icon.png", "images/marker-shadow.png"}) {
            QFile local(DefaultMapLibraryRoot() + "/" + file);
            QVERIFY2(local.open(QIODevice::ReadOnly), file);
            const test::THttpAnswer a = HttpGet(port, QByteArray("/leaflet/") + file);
            QCOMPARE(a.status, 200);
            QCOMPARE(a.body, local.readAll());
        }
        // Nothing else of the library's folder is served: the page answers instead.
        QVERIFY(HttpGet(port, "/leaflet/leaflet.min.js").body.startsWith("<!DOCTYPE html>"));
    }

    void selectionWithoutPickerIsDropped()
    {
        TLocationMapServer server;
        const quint16 port = server.Start();
        QSignalSpy selected(&server, &TLocationMapServer::Selected);
        QCOMPARE(HttpGet(port, Select(server, "lat=1&lon=2")).status, 409);
        QCOMPARE(HttpGet(port, Select(server, "lat=1&lon=2"), {}, "POST").status, 405);
        // A window that is gone takes nothing either.
        auto *picker = new QObject;
        server.SetPicker(picker);
        delete picker;
        QCOMPARE(HttpGet(port, Select(server, "lat=1&lon=2")).status, 409);
        QCoreApplication::sendPostedEvents();
        QVERIFY(selected.isEmpty());
    }

    void takenPortsAreSkipped()
    {
        // Other programs may hold ports of the range: the test holds the first two free ones.
        std::vector<std::unique_ptr<QTcpServer>> held;
        quint16 expected = 0;
        for (quint16 port = TLocationMapServer::FirstPort; port <= TLocationMapServer::LastPort && !expected; ++port) {
            auto probe = std::make_unique<QTcpServer>();
            if (!probe->listen(QHostAddress::LocalHost, port)) continue;
            if (held.size() < 2) held.push_back(std::move(probe));
            else expected = port;
        }
        if (!expected) QSKIP("fewer than three ports of the range are free");
        TLocationMapServer server;
        const quint16 port = server.Start();
        QVERIFY(port >= expected);
        // A port between was free a moment ago: another program took it since.
        for (quint16 between = expected; between < port; ++between) QVERIFY(!QTcpServer().listen(QHostAddress::LocalHost, between));
        QCOMPARE(server.Start(), port);  // running: the same port
    }

    void pickerAcceptsAndCancels()
    {
        TLocationMapServer server;
        RecordingOpener opener;
        double lat = 52.2297, lon = 21.0122;
        QString name = "Warszawa", tz = "Europe/Warsaw";
        const bool accepted = RunPicker(server, opener, lat, lon, name, tz, [&](TLocationMapForm *form) {
            QVERIFY(!form->BtnAccept->isEnabled());
            QCOMPARE(form->LblSelected->text(), QStringLiteral("Wybierz punkt w przegladarce i wroc do aplikacji."));
            QCOMPARE(HttpGet(server.Port(), "/SELECT?token=" + server.Token() +
                                                "&lat=50.06&lon=19.94&name=Krakow&tz=Europe%2FWarsaw").status,
                     200);
            QTRY_COMPARE(form->LblSelected->text(), QStringLiteral("Krakow  (50,06000, 19,94000)"));
            QVERIFY(form->BtnAccept->isEnabled());
            form->BtnAccept->click();
        });
        QVERIFY(accepted);
        QCOMPARE(lat, 50.06);
        QCOMPARE(lon, 19.94);
        QCOMPARE(name, QStringLiteral("Krakow"));
        QCOMPARE(tz, QStringLiteral("Europe/Warsaw"));
        QCOMPARE(opener.urls.size(), 1);
        QCOMPARE(opener.urls[0].port(), int(server.Port()));
        QCOMPARE(QUrlQuery(opener.urls[0]).queryItemValue("lat"), QStringLiteral("52.2297"));
        // The page opened has the token it needs for its points.
        QCOMPARE(QUrlQuery(opener.urls[0]).queryItemValue("token").toLatin1(), server.Token());
        QCOMPARE(server.Token().size(), 64);

        // A second use reuses the server and its port; cancelling keeps the caller's values.
        const quint16 port = server.Port();
        const bool second = RunPicker(server, opener, lat, lon, name, tz, [&](TLocationMapForm *form) {
            QCOMPARE(HttpGet(server.Port(), Select(server, "lat=1.5&lon=2.5&name=Wybrany+punkt%2B1&tz=auto")).status, 200);
            QTRY_COMPARE(form->LblSelected->text(), QStringLiteral("Wybrany punkt+1  (1,50000, 2,50000)"));
            form->BtnCancel->click();
        });
        QVERIFY(!second);
        QCOMPARE(server.Port(), port);
        QCOMPARE(opener.urls.size(), 2);
        QCOMPARE(opener.urls[1].port(), int(port));
        QCOMPARE(name, QStringLiteral("Krakow"));
        QCOMPARE(lat, 50.06);
        // No picker is open any more: a late point is dropped.
        QCOMPARE(HttpGet(port, Select(server, "lat=1&lon=2")).status, 409);
    }

    // A name is shown as the text it is, whatever it looks like: nested tables (which, laid out,
    // held the window's thread for minutes) or a huge picture (which made the window tens of
    // thousands of pixels tall) stay characters, and the window keeps its width and fits on the
    // screen. A name past its bound is refused and leaves the window as it was.
    void pickerShowsNamesAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nested tables") << QString("<table><tr><td>").repeated(12) + "x" << true;
        QTest::newRow("huge picture") << QStringLiteral("<img width=30000 height=30000>") << true;
        QTest::newRow("bold") << QStringLiteral("<b>Kraków</b>") << true;
        QTest::newRow("entity") << QStringLiteral("Krak&oacute;w &lt;") << true;
        QTest::newRow("longest name") << QString("Llanfairpwllgwyngyll, ").repeated(9).left(MapNameLimit) << true;
        QTest::newRow("twenty nested tables, past the bound")
            << QString("<table><tr><td>").repeated(20) + "x" << false;
    }
    void pickerShowsNamesAsText()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        TLocationMapServer server;
        RecordingOpener opener;
        double lat = 52.2297, lon = 21.0122;
        QString chosen = "Warszawa", tz = "Europe/Warsaw";
        const bool accepted = RunPicker(server, opener, lat, lon, chosen, tz, [&](TLocationMapForm *form) {
            auto cancel = qScopeGuard([form] { form->BtnCancel->click(); });
            const QSize before = form->size();
            const QByteArray target =
                Select(server, "lat=50.06&lon=19.94&tz=auto&name=" + QUrl::toPercentEncoding(name));
            QCOMPARE(HttpGet(server.Port(), target).status, taken ? 200 : 400);
            if (!taken) {
                QCoreApplication::sendPostedEvents();
                QVERIFY(!form->BtnAccept->isEnabled());
                QCOMPARE(form->LblSelected->text(), QStringLiteral("Wybierz punkt w przegladarce i wroc do aplikacji."));
                QCOMPARE(form->size(), before);
                return;
            }
            QTRY_VERIFY(form->BtnAccept->isEnabled());
            QCOMPARE(form->LblSelected->text(), MapSelectionText(name, 50.06, 19.94));
            QCOMPARE(form->LblSelected->textFormat(), Qt::PlainText);
            // Laid out to the end: layouts that a change set going post further changes.
            for (int pass = 0; pass < 10; ++pass) QCoreApplication::sendPostedEvents();
            const QRect screen = form->screen()->availableGeometry();
            QVERIFY2(form->width() == before.width() && form->height() <= screen.height(),
                     qPrintable(QStringLiteral("%1 x %2").arg(form->width()).arg(form->height())));
            QVERIFY(form->LblSelected->height() >= form->LblSelected->heightForWidth(form->LblSelected->width()));
            const QStringList cut = test::ChildrenPastRightEdge(form);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
            form->BtnAccept->click();
            cancel.dismiss();
        });
        QCOMPARE(accepted, taken);
        QCOMPARE(chosen, taken ? name : QStringLiteral("Warszawa"));
    }

    // Where no browser starts the window says so; the address is always there to open by hand.
    void pageAddressIsShown_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("later");  // the desktop answers while the window waits
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("instructions");
        const QString opened = "Mapa zostala otwarta w przegladarce. Wybierz punkt, a nastepnie wroc do aplikacji.";
        const QString notOpened = "Nie można otworzyć mapy w przeglądarce. Otwórz poniższy adres w przeglądarce, "
                                  "wybierz punkt i wróć do aplikacji.";
        QTest::newRow("opened") << true << false << 0 << opened;
        QTest::newRow("no browser") << false << false << 0 << notOpened;
        QTest::newRow("no browser, English") << false << false << 1
                                             << "The map could not be opened in a browser. Open the address below in a "
                                                "browser, choose a point and return to the application.";
        QTest::newRow("opened later") << true << true << 0 << opened;
        QTest::newRow("no browser, said later") << false << true << 0 << notOpened;
    }
    void pageAddressIsShown()
    {
        QFETCH(bool, opened);
        QFETCH(bool, later);
        QFETCH(int, language);
        QFETCH(QString, instructions);
        LanguageState().SetIndex(language);
        auto resetLanguage = qScopeGuard([] { LanguageState().SetIndex(0); });
        TLocationMapServer server;
        RecordingOpener opener;
        opener.answer = later ? std::nullopt : std::optional<bool>(opened);
        double lat = 50.06, lon = 19.94;
        QString name = "Kraków", tz = "Europe/Warsaw";
        const bool accepted = RunPicker(server, opener, lat, lon, name, tz, [&](TLocationMapForm *form) {
            auto cancel = qScopeGuard([form] { form->BtnCancel->click(); });
            if (later) {
                QCOMPARE(form->LblInstructions->text(), QStringLiteral("Otwieranie mapy w przeglądarce..."));
                opener.pending(opened);
            }
            QCOMPARE(form->LblInstructions->text(), instructions);
            // Every line of it shows: the window grew with the text.
            QCoreApplication::sendPostedEvents();
            QVERIFY2(form->LblInstructions->height() >= form->LblInstructions->heightForWidth(form->LblInstructions->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(form->LblInstructions->height())
                                    .arg(form->LblInstructions->heightForWidth(form->LblInstructions->width()))));
            QCOMPARE(opener.urls.size(), 1);
            const QString address = opener.urls[0].toString(QUrl::FullyEncoded);
            QCOMPARE(form->EdtAddress->text(), address);
            QVERIFY(form->EdtAddress->isReadOnly());
            QVERIFY(form->EdtAddress->isVisible());
            // With VANTOREL_SCREENSHOT_DIR set (docs/): the window where no browser took the page.
            if (QTest::currentDataTag() == QLatin1String("no browser")) {
                QVERIFY(test::SaveScreenshotIfAsked(form, "location-picker-no-browser.png"));
            }
            QGuiApplication::clipboard()->clear();
            form->BtnCopyAddress->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), address);
            QCOMPARE(form->EdtAddress->selectedText(), address);
            // The address opened by hand carries the token the page needs for its points.
            QCOMPARE(QUrlQuery(QUrl(address)).queryItemValue("token").toLatin1(), server.Token());
            // At the narrowest width the window takes, the address scrolls inside its edit.
            form->resize(1, form->height());
            QCOMPARE(form->width(), form->minimumWidth());
            const QStringList cut = test::ChildrenPastRightEdge(form);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
            // Narrower, the texts take more lines, and the window as much more height.
            QCoreApplication::sendPostedEvents();
            for (QLabel *label : {form->LblInstructions, form->LblSelected}) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->objectName()));
            }
        });
        QVERIFY(!accepted);
        QCOMPARE(name, QStringLiteral("Kraków"));
    }
};

QTEST_MAIN(TestLocationMap)
#include "tst_LocationMap.moc"
