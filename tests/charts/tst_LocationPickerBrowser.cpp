// ctest-labels: gui e2e map-ports
// The map page in a real browser: headless Chromium loads it from the picker's server, a click
// on the map sends the point, and the picker window shows it. The browser may reach 127.0.0.1
// only: every other host name fails to resolve.
#include "charts/LocationMap.h"
#include "charts/ui/LocationMapForm.h"
#include "support/ChromiumOpener.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Issues a GET and spins the event loop in 20 ms steps for at most 10 s, then returns whatever
// body has arrived, so a timeout or a failed request gives an empty or partial body that callers
// must treat as "not yet" rather than as an answer.
QByteArray Fetch(QNetworkAccessManager &net, const QUrl &url)
{
    QNetworkReply *reply = net.get(QNetworkRequest(url));
    QDeadlineTimer deadline(10000);
    while (!reply->isFinished() && !deadline.hasExpired()) QTest::qWait(20);
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// One DevTools command and its answer.
QJsonObject Command(QWebSocket &socket, int id, const QString &method, const QJsonObject &params)
{
    QJsonObject answer;
    // The listener keeps only the message whose "id" equals this command's id, so DevTools events
    // and answers to other commands arriving on the same socket are ignored.
    auto connection = QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (o.value("id").toInt() == id) answer = o;
    });
    socket.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}}).toJson(QJsonDocument::Compact)));
    // Waits until the matching answer arrives, for at most 10 s; on timeout the empty object is
    // returned, and chained value() lookups on it yield false or empty strings.
    QDeadlineTimer deadline(10000);
    while (answer.isEmpty() && !deadline.hasExpired()) QTest::qWait(20);
    // The lambda captures the local answer by reference, so it must be disconnected before
    // returning, or later messages would write to a dead object.
    QObject::disconnect(connection);
    return answer;
}

}  // namespace

class TestLocationPickerBrowser : public QObject {
    Q_OBJECT
private slots:
    // The checks run in a zero-delay timer that fires once Execute below spins its event loop with
    // the form shown; Execute returns only after the timer's code clicks Accept or the guard
    // clicks Cancel.
    void clickOnTheMapReachesThePicker()
    {
        // A missing browser fails the test rather than skipping it.
        if (QStandardPaths::findExecutable("chromium").isEmpty()) QFAIL("chromium is not installed (scripts/deps.sh)");
        TLocationMapServer server;
        ChromiumOpener opener;
        // Execute overwrites these on accept; per the checks at the end, 50.06/19.94 is the centre
        // the page opens on.
        double lat = 50.06, lon = 19.94;
        QString name = "Krakow", tz = "Europe/Warsaw";
        QString shown;
        QTimer::singleShot(0, this, [&] {
            TLocationMapForm *form = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // The last visible TLocationMapForm among the top-level windows wins.
                if (auto *f = qobject_cast<TLocationMapForm *>(w); f && f->isVisible()) form = f;
            }
            // QVERIFY and QTRY_* here return from the lambda only; the failure is still recorded.
            QVERIFY(form);
            // On any early return while the form is still open, Cancel is clicked so Execute
            // returns instead of waiting forever.
            auto cancel = qScopeGuard([form] { if (form->isVisible()) form->BtnCancel->click(); });
            QTRY_VERIFY_WITH_TIMEOUT(opener.DebugPort() > 0, 20000);
            QNetworkAccessManager net;
            QJsonObject page;
            // Polls the DevTools target list until a target of type "page" appears; the lambda is
            // invoked anew on each poll, and the last page target found is kept.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QJsonArray targets = QJsonDocument::fromJson(
                        Fetch(net, QUrl(QString("http://127.0.0.1:%1/json/list").arg(opener.DebugPort())))).array();
                    for (const QJsonValue &t : targets) {
                        if (t.toObject().value("type").toString() == "page") page = t.toObject();
                    }
                    return !page.isEmpty();
                }(),
                20000);
            QWebSocket socket;
            socket.open(QUrl(page.value("webSocketDebuggerUrl").toString()));
            QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState, 10000);
            // Each command takes the next id so its answer can be told apart; a Runtime.evaluate
            // answer carries the value at result.result.value.
            int id = 0;
            // The page and its map library came from the picker's server.
            QTRY_VERIFY_WITH_TIMEOUT(
                Command(socket, ++id, "Runtime.evaluate",
                        {{"expression", "document.readyState === 'complete' && typeof L === 'object' && "
                                        "document.title === 'Wybor lokalizacji Vantorel'"}})
                    .value("result").toObject().value("result").toObject().value("value").toBool(),
                20000);
            // A press followed by a release at viewport point (400, 450) makes one left click; the
            // answers are not checked.
            for (const char *type : {"mousePressed", "mouseReleased"}) {
                Command(socket, ++id, "Input.dispatchMouseEvent",
                        {{"type", type}, {"x", 400}, {"y", 450}, {"button", "left"}, {"clickCount", 1}});
            }
            // Accept becomes enabled once the form has received a point from the page.
            QTRY_VERIFY_WITH_TIMEOUT(form->BtnAccept->isEnabled(), 20000);
            shown = form->LblSelected->text();
            // With VANTOREL_SCREENSHOT_DIR set: the page with the picker window over it, to
            // location-picker.png there (docs/).
            const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                QTest::qWait(300);
                // The PNG arrives base64-encoded in result.data and is decoded into an image.
                const QJsonObject shot = Command(socket, ++id, "Page.captureScreenshot", {{"format", "png"}});
                QImage page = QImage::fromData(
                    QByteArray::fromBase64(shot.value("result").toObject().value("data").toString().toLatin1()));
                QVERIFY(!page.isNull());
                const QImage window = form->grab().toImage();
                QPainter painter(&page);
                // The picker window is drawn 10 px in from the screenshot's bottom-right corner.
                painter.drawImage(page.width() - window.width() - 10, page.height() - window.height() - 10, window);
                painter.end();
                QVERIFY(page.save(dir + "/location-picker.png"));
            }
            form->BtnAccept->click();
        });
        // Blocks until the form closes; lat, lon, name and tz are updated in place on accept.
        const bool accepted = TLocationMapForm::Execute(nullptr, lat, lon, name, tz, opener, server);
        QVERIFY(accepted);
        QVERIFY2(shown.startsWith(QStringLiteral("Wybrany punkt  (")), qPrintable(shown));
        QCOMPARE(name, QStringLiteral("Wybrany punkt"));
        QCOMPARE(tz, QStringLiteral("auto"));
        // The click lies a little off the centre the page was opened on.
        QVERIFY(qAbs(lat - 50.06) < 0.2 && qAbs(lon - 19.94) < 0.2);
        QVERIFY(lat != 50.06 || lon != 19.94);
        // The browser was pointed at the loopback server, the only host it can resolve.
        QCOMPARE(opener.url.host(), QStringLiteral("127.0.0.1"));
    }
};

QTEST_MAIN(TestLocationPickerBrowser)
#include "tst_LocationPickerBrowser.moc"
