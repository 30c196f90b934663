// ctest-labels: unit
#include "common/LanguageTables.h"
#include "monitoring/DirectHTTP.h"
#include "monitoring/PinFormLogin.h"
#include "support/FakeClock.h"
#include "support/FakeControllerHttp.h"

#include <QTcpServer>
#include <QTest>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::FakeControllerHttp;
using vantorel::test::JsonAnswerOfSize;

// Each test gets a fresh fake controller on a local port; TestDirectConnection checks a ping
// against it, while PingDirectController repeats failed pings and counts its waits on a clock.
class TestDirectLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeControllerHttp> controller_;

    // The fake controller's port, as the text the connection functions take.
    QString Port() const { return QString::number(controller_->Port()); }

private slots:
    void init()
    {
        // Index 0 selects the Polish messages that targetChecks expects by default; setting it
        // here keeps a language set by one test from reaching the next.
        LanguageState().SetIndex(0);
        controller_ = std::make_unique<FakeControllerHttp>();
        // Listening must succeed first, or every request would go to a closed port.
        QVERIFY(controller_->Listen());
    }
    void cleanup() { controller_.reset(); }

    // A ping counts only with status 200 and a JSON object whose "ok" is the number 1; unlike the
    // live decoder, the text "1" is refused.
    void acceptsOnlyOkOne_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ok 1") << 200 << QByteArray(R"({"ok":1})") << true;
        QTest::newRow("ok 1 among others") << 200 << QByteArray(R"({"fw":"7.57","ok":1})") << true;
        QTest::newRow("ok 0") << 200 << QByteArray(R"({"ok":0})") << false;
        QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok":"1"})") << false;
        QTest::newRow("ok true") << 200 << QByteArray(R"({"ok":true})") << false;
        QTest::newRow("no ok") << 200 << QByteArray(R"({"status":1})") << false;
        QTest::newRow("array") << 200 << QByteArray(R"([{"ok":1}])") << false;
        QTest::newRow("empty body") << 200 << QByteArray() << false;
        QTest::newRow("not json") << 200 << QByteArray("ok=1") << false;
        QTest::newRow("status 401") << 401 << QByteArray(R"({"ok":1})") << false;
        QTest::newRow("status 204") << 204 << QByteArray() << false;
    }
    void acceptsOnlyOkOne()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        controller_->SetReply(status, body);
        QCOMPARE(TestDirectConnection(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw")), accepted);
        // Every case sends exactly one request, with the password after "ping&" in the query.
        QCOMPARE(controller_->Targets(), QStringList{"/api?ping&pw"});
    }

    void sendsTrimmedEncodedPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("target");
        QTest::newRow("plain") << "abc123" << "/api?ping&abc123";
        // The password is trimmed of outer blanks, then reserved characters are percent-encoded: &
        // as %26, space as %20, = as %3D, # as %23, ? as %3F.
        QTest::newRow("trimmed, reserved characters encoded") << "  p&w d=1#?  " << "/api?ping&p%26w%20d%3D1%23%3F";
        // Characters outside ASCII go as their UTF-8 bytes: ł is C5 82.
        QTest::newRow("utf-8") << QStringLiteral("hasło") << "/api?ping&has%C5%82o";
        // An empty password is still sent, leaving nothing after "ping&".
        QTest::newRow("empty password accepted") << "" << "/api?ping&";
    }
    void sendsTrimmedEncodedPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, target);
        controller_->SetReply(200, R"({"ok":1})");
        QVERIFY(TestDirectConnection(QStringLiteral("127.0.0.1"), Port(), password));
        QCOMPARE(controller_->Targets(), QStringList{target});
    }

    // An answer no controller gives is refused while it comes: the ping fails, and what was
    // taken from the peer stays near the size bound.
    void oversizedPingFails_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::newRow("50 MB announced") << false;
        QTest::newRow("endless, no length") << true;
    }
    void oversizedPingFails()
    {
        QFETCH(bool, endless);
        // The endless case sends without end and without a length; the other announces a reply of
        // more than 50 MB.
        if (endless) controller_->SetEndless(true);
        else controller_->SetReply(200, R"({"ok":1,"pad":")" + QByteArray(50 * 1024 * 1024, 'x') + R"("})");
        QVERIFY(!TestDirectConnection(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw")));
        // The fake's sent-byte count staying under 32 MB shows the reader stopped early instead of
        // taking the whole reply.
        QVERIFY2(controller_->BytesSent() < 32 * 1024 * 1024, qPrintable(QString::number(controller_->BytesSent())));
    }

    // A ping answer is taken only when it tells its length one plain way.
    void pingReplyLengths_data() { vantorel::test::AddReplyLengthRows(); }
    void pingReplyLengths()
    {
        QFETCH(QByteArray, lengthLines);
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        controller_->SetReply(200, body);
        controller_->SetLengthLines(lengthLines);
        QCOMPARE(TestDirectConnection(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw")), taken);
    }

    // The size bound itself is a controller's answer; one byte more is not.
    void pingSizeBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("accepted");
        // kMaxControllerReplyBytes itself is accepted both with an announced length and when the
        // reply ends by closing; one byte more fails either way.
        QTest::newRow("256 kB, length announced") << kMaxControllerReplyBytes << true << true;
        QTest::newRow("256 kB + 1, length announced") << kMaxControllerReplyBytes + 1 << true << false;
        QTest::newRow("256 kB, ended by closing") << kMaxControllerReplyBytes << false << true;
        QTest::newRow("256 kB + 1, ended by closing") << kMaxControllerReplyBytes + 1 << false << false;
    }
    void pingSizeBound()
    {
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        QFETCH(bool, accepted);
        controller_->SetReply(200, JsonAnswerOfSize(size));
        controller_->SetLengthAnnounced(announced);
        QCOMPARE(TestDirectConnection(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw")), accepted);
    }

    // The ping's answer limit, 2 s, counts once from the request: a controller that sends its
    // 60-byte answer a byte at a time, each gap far inside the limit, fails the ping; a slow
    // answer whole within the limit passes.
    void slowPing_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a byte every 100 ms, whole after 6 s") << 100 << false;
        QTest::newRow("a byte every 50 ms, whole after 3 s") << 50 << false;
        // 60 bytes at 100 ms apart take 6 s and at 50 ms 3 s, both past 2 s; at 5 ms they take 0.3
        // s.
        QTest::newRow("a byte every 5 ms, whole within the limit") << 5 << true;
    }
    void slowPing()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, accepted);
        controller_->SetReply(200, JsonAnswerOfSize(60));
        controller_->SetTrickleMs(gapMs);
        QCOMPARE(TestDirectConnection(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw")), accepted);
    }

    // The ping's limit counts once, from the request as first sent: a controller that closes the
    // connection unanswered shortly before the 2 s, and answers the ping sent again on a new
    // connection after them but well inside a second 2 s, fails the ping.
    void pingLimitCountsFromTheFirstSend()
    {
        controller_->SetReply(200, R"({"ok":1})");
        // The first connection is closed unanswered 1,200 ms after the ping arrives.
        controller_->SetDropFirstAfterMs(1200);
        // 2,600 ms after the first ping came: past the limit, inside one counted again.
        controller_->SetDelayMs(1400);
        QVERIFY(!TestDirectConnection(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw")));
        // Two request lines: the ping was sent once more after the drop, and that second answer
        // still came too late.
        QCOMPARE(controller_->RequestLines().size(), 2);
    }

    void closedPortFails()
    {
        // Listening on port 0 gets a free port from the system; closing it leaves nothing
        // listening there, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(probe.serverPort());
        probe.close();
        QVERIFY(!TestDirectConnection(QStringLiteral("127.0.0.1"), port, QStringLiteral("pw")));
    }

    void fourTriesHalfASecondApart()
    {
        FakeClock clock;
        // Status 500 makes every try fail.
        controller_->SetReply(500, "{}");
        QVERIFY(!PingDirectController(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw"), clock));
        QCOMPARE(controller_->Targets().size(), 4);
        // Four failing tries come to 2,000 ms on the fake clock, with no real waiting.
        QCOMPARE(clock.Elapsed(), 2000);

        FakeClock second;
        controller_->SetReply(200, R"({"ok":1})");
        QVERIFY(PingDirectController(QStringLiteral("127.0.0.1"), Port(), QStringLiteral("pw"), second));
        // The same fake controller still holds the earlier four targets, so one more try makes
        // five; success on the first try adds no wait.
        QCOMPARE(controller_->Targets().size(), 5);
        QCOMPARE(second.Elapsed(), 0);
    }

    void targetChecks_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");  // empty: passes
        // Index 0 expects the Polish texts; rows with 1 expect English.
        const QString format = QStringLiteral("Adres IP ma nieprawidłowy format.");
        const QString range = QStringLiteral("Port jest poza dozwolonym zakresem.");
        QTest::newRow("empty address") << 0 << "" << "80" << QStringLiteral("Wpisz adres IP urządzenia Vantorel.");
        QTest::newRow("empty address en") << 1 << "" << "80" << "Please enter Vantorel device IP address.";
        QTest::newRow("three parts") << 0 << "192.168.1" << "80" << format;
        QTest::newRow("part above 255") << 0 << "192.168.1.256" << "80" << format;
        QTest::newRow("five parts") << 0 << "1.2.3.4.5" << "80" << format;
        QTest::newRow("empty part") << 0 << "1..3.4" << "80" << format;
        QTest::newRow("letters") << 0 << "a.b.c.d" << "80" << format;
        QTest::newRow("format en") << 1 << "10.0.0" << "80" << "IP address format is invalid.";
        // Blanks around each part of the address are allowed.
        QTest::newRow("blanks around parts pass") << 0 << "10. 0 .0.1" << "80" << "";
        QTest::newRow("empty port") << 0 << "10.0.0.1" << "" << QStringLiteral("Wpisz port połączenia.");
        QTest::newRow("port with a letter") << 0 << "10.0.0.1" << "80a" << QStringLiteral("Port musi być liczbą.");
        QTest::newRow("port not a number en") << 1 << "10.0.0.1" << "8,1" << "Port must be a number.";
        // Ports must lie in 1..65535: 0, 65536 and -1 are out of range, while a letter or a comma
        // makes the port not a number.
        QTest::newRow("port 0") << 0 << "10.0.0.1" << "0" << range;
        QTest::newRow("port 65536") << 0 << "10.0.0.1" << "65536" << range;
        QTest::newRow("negative port en") << 1 << "10.0.0.1" << "-1" << "Port is out of valid range.";
        QTest::newRow("port 80") << 0 << "10.0.0.1" << "80" << "";
        QTest::newRow("port 1 and 65535 edges") << 0 << "0.0.0.0" << "65535" << "";
        QTest::newRow("port 1") << 0 << "255.255.255.255" << "1" << "";
    }
    void targetChecks()
    {
        QFETCH(int, language);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, message);
        LanguageState().SetIndex(language);
        // No message means the target passes, so it compares as an empty string.
        QCOMPARE(CheckDirectTarget(address, port).value_or(QString()), message);
    }

    void equalLogins_data()
    {
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<bool>("equal");
        // Any two of the three logins being equal counts; the comparison is case-sensitive, and
        // empty logins never match each other.
        QTest::newRow("all different") << QStringList{"a", "b", "c"} << false;
        QTest::newRow("1 and 2") << QStringList{"a", "a", ""} << true;
        QTest::newRow("1 and 3") << QStringList{"a", "", "a"} << true;
        QTest::newRow("2 and 3") << QStringList{"x", "b", "b"} << true;
        QTest::newRow("empty ones are not equal") << QStringList{"a", "", ""} << false;
        QTest::newRow("case differs") << QStringList{"Anna", "anna", ""} << false;
    }
    void equalLogins()
    {
        QFETCH(QStringList, logins);
        QFETCH(bool, equal);
        QCOMPARE(HasEqualLogins({logins[0], logins[1], logins[2]}), equal);
    }
};

QTEST_GUILESS_MAIN(TestDirectLogin)
#include "tst_DirectLogin.moc"
