// ctest-labels: gui
#include "charts/LocationMap.h"
#include "charts/ui/LocationMapForm.h"
#include "common/LanguageTables.h"
#include "support/HttpProbe.h"
#include "support/PageFit.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace vantorel;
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

#ifdef Q_OS_LINUX
// The highest descriptor the process has open.
int HighestDescriptor()
{
    int highest = 2;
    for (const QString &entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        highest = qMax(highest, entry.toInt());
    }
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
    }
    void selection()
    {
        QFETCH(QString, query);
        QFETCH(bool, accepted);
        const auto s = ParseMapSelection(QUrlQuery(query));
        QCOMPARE(s.has_value(), accepted);
        if (accepted && query.contains("Krakow")) {
            QCOMPARE(s->Latitude, 50.06);
            QCOMPARE(s->Timezone, QStringLiteral("Europe/Warsaw"));
            QCOMPARE(MapSelectionText(s->Name, s->Latitude, s->Longitude), QStringLiteral("Krakow  (50,06000, 19,94000)"));
        }
    }

    void pageAddress()
    {
        const QUrl url = MapPageUrl(18767, 50.06, 19.94, "Europe/Warsaw", "Kraków & okolice");
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), 18767);
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue("lat"), QStringLiteral("50.06"));
        QCOMPARE(q.queryItemValue("tz", QUrl::FullyDecoded), QStringLiteral("Europe/Warsaw"));
        QCOMPARE(q.queryItemValue("name", QUrl::FullyDecoded), QStringLiteral("Kraków & okolice"));
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");  // header lines, "%1" the server's port
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");  // start of the body
        const QByteArray ok("{\"ok\":true}"), refused("{\"ok\":false}"), page("<!DOCTYPE html>");
        QTest::newRow("select, any case") << QByteArray("/SELECT?lat=50.06&lon=19.94&name=Krakow&tz=Europe%2FWarsaw")
                                          << QByteArray() << 200 << ok;
        QTest::newRow("comma refused") << QByteArray("/select?lat=50,06&lon=19.94") << QByteArray() << 400 << refused;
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
        QTest::newRow("chunked body") << QByteArray("/confirm") << QByteArray("Transfer-Encoding: chunked") << 413
                                      << refused;
        QTest::newRow("empty body") << QByteArray("/confirm") << QByteArray("Content-Length: 0") << 200 << ok;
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
    // limits, an idle one by the time-out. The server keeps answering others.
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
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(10000));
        client.write(head.replace("%1", QByteArray::number(port)));
        QByteArray chunk;
        while (!filler.isEmpty() && chunk.size() < 64 * 1024) chunk += filler;
        QByteArray answer;
        const QDeadlineTimer deadline(60000);
        while (client.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            if (client.bytesToWrite() < chunk.size()) client.write(chunk);
            answer += client.readAll();
            QTest::qWait(1);
        }
        QCOMPARE(client.state(), QAbstractSocket::UnconnectedState);
        // An idle connection is closed without an answer.
        if (filler.isEmpty()) QCOMPARE((answer + client.readAll()), QByteArray());
        QCOMPARE(HttpGet(port, "/confirm").status, 200);
    }

#ifdef Q_OS_LINUX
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
        // In groups the listening queue holds, each connected (or already closed by the server)
        // before the next.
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
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
        QVERIFY(!held.empty());
        // The client takes the last free descriptor; the server has none to accept it with.
        ::close(held.back());
        held.pop_back();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!acceptErrors.isEmpty(), 20000);
        for (int fd : held) ::close(fd);
        held.clear();
        setrlimit(RLIMIT_NOFILE, &saved);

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
        QCOMPARE(HttpGet(port, "/select?lat=1&lon=2").status, 409);
        QCOMPARE(HttpGet(port, "/select?lat=1&lon=2", {}, "POST").status, 405);
        // A window that is gone takes nothing either.
        auto *picker = new QObject;
        server.SetPicker(picker);
        delete picker;
        QCOMPARE(HttpGet(port, "/select?lat=1&lon=2").status, 409);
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
            QCOMPARE(HttpGet(server.Port(), "/SELECT?lat=50.06&lon=19.94&name=Krakow&tz=Europe%2FWarsaw").status, 200);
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

        // A second use reuses the server and its port; cancelling keeps the caller's values.
        const quint16 port = server.Port();
        const bool second = RunPicker(server, opener, lat, lon, name, tz, [&](TLocationMapForm *form) {
            QCOMPARE(HttpGet(server.Port(), "/select?lat=1.5&lon=2.5&name=Wybrany+punkt%2B1&tz=auto").status, 200);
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
        QCOMPARE(HttpGet(port, "/select?lat=1&lon=2").status, 409);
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
            QCOMPARE(opener.urls.size(), 1);
            const QString address = opener.urls[0].toString(QUrl::FullyEncoded);
            QCOMPARE(form->EdtAddress->text(), address);
            QVERIFY(form->EdtAddress->isReadOnly());
            QVERIFY(form->EdtAddress->isVisible());
            QGuiApplication::clipboard()->clear();
            form->BtnCopyAddress->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), address);
            QCOMPARE(form->EdtAddress->selectedText(), address);
            // At the narrowest width the window takes, the address scrolls inside its edit.
            form->resize(1, form->height());
            QCOMPARE(form->width(), form->minimumWidth());
            const QStringList cut = test::ChildrenPastRightEdge(form);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
        });
        QVERIFY(!accepted);
        QCOMPARE(name, QStringLiteral("Kraków"));
    }
};

QTEST_MAIN(TestLocationMap)
#include "tst_LocationMap.moc"
