// ctest-labels: gui
#include "charts/LocationMap.h"
#include "charts/ui/LocationMapForm.h"
#include "support/HttpProbe.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using vantorel::test::HttpGet;

namespace {

class RecordingOpener : public IUrlOpener {
public:
    QList<QUrl> urls;
    bool ok = true;
    bool OpenUrl(const QUrl &url) override
    {
        urls << url;
        return ok;
    }
};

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
        QTest::addColumn<QByteArray>("origin");  // "host:" sets the Host header instead
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");  // start of the body
        QTest::newRow("select, any case") << QByteArray("/SELECT?lat=50.06&lon=19.94&name=Krakow&tz=Europe%2FWarsaw")
                                          << QByteArray() << 200 << QByteArray("{\"ok\":true}");
        QTest::newRow("comma refused") << QByteArray("/select?lat=50,06&lon=19.94") << QByteArray() << 400
                                       << QByteArray("{\"ok\":false}");
        QTest::newRow("confirm") << QByteArray("/confirm") << QByteArray() << 200 << QByteArray("{\"ok\":true}");
        QTest::newRow("root gives the page") << QByteArray("/") << QByteArray() << 200 << QByteArray("<!DOCTYPE html>");
        QTest::newRow("any path gives the page") << QByteArray("/x/y?z=1") << QByteArray() << 200 << QByteArray("<!DOCTYPE html>");
        QTest::newRow("own origin") << QByteArray("/confirm") << QByteArray("http://127.0.0.1:%1") << 200
                                    << QByteArray("{\"ok\":true}");
        QTest::newRow("foreign origin") << QByteArray("/select?lat=1&lon=2") << QByteArray("http://evil.example") << 403
                                        << QByteArray("{\"ok\":false}");
        QTest::newRow("foreign host") << QByteArray("/") << QByteArray("host:evil.example:%1") << 403
                                      << QByteArray("{\"ok\":false}");
    }
    void requests()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, origin);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TLocationMapServer server;
        const quint16 port = server.Start();
        QVERIFY(port >= TLocationMapServer::FirstPort && port <= TLocationMapServer::LastPort);
        QObject picker;
        server.SetPicker(&picker);
        QSignalSpy selected(&server, &TLocationMapServer::Selected);
        QList<QPair<QByteArray, QByteArray>> headers;
        origin.replace("%1", QByteArray::number(port));
        if (origin.startsWith("host:")) headers << qMakePair(QByteArray("Host"), origin.mid(5));
        else if (!origin.isEmpty()) headers << qMakePair(QByteArray("Origin"), origin);
        const test::THttpAnswer a = HttpGet(port, target, headers);
        QCOMPARE(a.status, status);
        QVERIFY2(a.body.startsWith(body), a.body.left(80).constData());
        QVERIFY(!a.headers.toLower().contains("access-control-allow-origin"));
        QCOMPARE(selected.size(), status == 200 && target.toLower().startsWith("/select") ? 1 : 0);
        if (!selected.isEmpty()) {
            const auto s = selected.first().at(0).value<TMapSelection>();
            QCOMPARE(s.Name, QStringLiteral("Krakow"));
            QCOMPARE(s.Longitude, 19.94);
        }
    }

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
        QVERIFY(selected.isEmpty());
    }

    void takenPortsAreSkipped()
    {
        QTcpServer first, second;
        if (!first.listen(QHostAddress::LocalHost, 18765) || !second.listen(QHostAddress::LocalHost, 18766)) {
            QSKIP("another program holds the picker's first ports");
        }
        TLocationMapServer server;
        QCOMPARE(server.Start(), quint16(18767));
        QCOMPARE(server.Start(), quint16(18767));  // running: the same port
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
            QCOMPARE(form->LblSelected->text(), QStringLiteral("Krakow  (50,06000, 19,94000)"));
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
            QCOMPARE(form->LblSelected->text(), QStringLiteral("Wybrany punkt+1  (1,50000, 2,50000)"));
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

    void browserFailureIsRaised()
    {
        TLocationMapServer server;
        RecordingOpener opener;
        opener.ok = false;
        double lat = 1, lon = 2;
        QString name = "A", tz = "B";
        QString message;
        try {
            TLocationMapForm::Execute(nullptr, lat, lon, name, tz, opener, server);
        } catch (const TLocationPickerError &e) {
            message = e.message;
        }
        QCOMPARE(message, QStringLiteral("Nie mozna otworzyc mapy w przegladarce."));
        QCOMPARE(name, QStringLiteral("A"));
    }
};

QTEST_MAIN(TestLocationMap)
#include "tst_LocationMap.moc"
