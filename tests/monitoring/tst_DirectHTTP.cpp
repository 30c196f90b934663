// ctest-labels: unit
#include "monitoring/DirectHTTP.h"
#include "common/LocalSettings.h"
#include "support/FakeControllerHttp.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using vantorel::test::FakeControllerHttp;
using vantorel::test::JsonAnswerOfSize;

namespace {

struct TRecorder : IDirectLinkTarget {
    QVector<QPair<int, bool>> results;
    QVector<QPair<int, QString>> decoded;
    QJsonObject lastReply;

    void RecordDirectConnectionResult(int account, bool connected) override { results.append({account, connected}); }
    void ApplyDirectReply(int account, const QString &command, const QJsonObject &reply) override
    {
        decoded.append({account, command});
        lastReply = reply;
    }
};


TAccount Controller(quint16 port, const QString &password = QStringLiteral("pw"))
{
    TAccount a;
    a.login = QStringLiteral(" 127.0.0.1 ");
    a.password = password;
    a.port = port;
    a.enabled = true;
    return a;
}

}  // namespace

class TestDirectHTTP : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeControllerHttp> controller_;
    std::unique_ptr<TRecorder> recorder_;
    std::unique_ptr<TDirectHelper> link_;

    void UseAccounts(const TAccount &first, const TAccount &second = {})
    {
        TAccountsSnapshot s;
        s.mode = TConnectionMode::Direct;
        s.accounts[0] = first;
        s.accounts[1] = second;
        s.available = {true, !second.login.isEmpty(), false};
        TAccounts::Instance().Set(s);
    }
    // Sends and waits until the account's request is over.
    void SendAndWait(int account, const QString &command)
    {
        link_->Get_Direct_Command_Data(account, command);
        QTRY_VERIFY_WITH_TIMEOUT(!link_->IsHttpBusy(account), 10000);
    }

private slots:
    void init()
    {
        controller_ = std::make_unique<FakeControllerHttp>();
        QVERIFY(controller_->Listen());
        recorder_ = std::make_unique<TRecorder>();
        link_ = std::make_unique<TDirectHelper>(*recorder_);
        link_->SetLimits({1000, 300});
        UseAccounts(Controller(controller_->Port()));
    }
    void cleanup()
    {
        link_.reset();
        controller_.reset();
    }

    void commandAddress_data()
    {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("url");
        QTest::newRow("port as typed") << "8081" << "pw" << "live" << "http://10.0.0.5:8081/api?live&pw";
        QTest::newRow("abc is port 80") << "abc" << "pw" << " IPAR " << "http://10.0.0.5:80/api?ipar&pw";
        QTest::newRow("password trimmed and encoded")
            << "8081" << " a&b#c%d+e f " << "bpar" << "http://10.0.0.5:8081/api?bpar&a%26b%23c%25d%2Be%20f";
        QTest::newRow("empty password never asked") << "8081" << " " << "live" << "";
        QTest::newRow("port 0 never asked") << "0" << "pw" << "live" << "";
        QTest::newRow("port 65536 never asked") << "65536" << "pw" << "live" << "";
        QTest::newRow("empty command") << "8081" << "pw" << "  " << "";
    }
    void commandAddress()
    {
        QFETCH(QString, portText);
        QFETCH(QString, password);
        QFETCH(QString, command);
        QFETCH(QString, url);
        TAccount a;
        a.login = QStringLiteral(" 10.0.0.5 ");
        a.password = password;
        a.port = PortFromText(portText);
        const std::optional<QUrl> got = DirectCommandUrl(a, command);
        QCOMPARE(got ? got->toString(QUrl::FullyEncoded) : QString(), url);
        a.login.clear();
        QVERIFY(!DirectCommandUrl(a, command));
    }

    void requestLine()
    {
        UseAccounts(Controller(controller_->Port(), QStringLiteral(" p&w#1 ")));
        controller_->SetReply(200, R"({"ok":1})");
        SendAndWait(1, QStringLiteral(" LIVE "));
        QCOMPARE(controller_->RequestLines(), QStringList{QStringLiteral("GET /api?live&p%26w%231 HTTP/1.1")});
        QCOMPARE(recorder_->decoded, (QVector<QPair<int, QString>>{{1, "live"}}));
    }

    void notAskedSendsNothing()
    {
        UseAccounts(Controller(controller_->Port(), QString()));
        link_->Get_Direct_Command_Data(1, QStringLiteral("live"));
        QVERIFY(!link_->IsHttpBusy(1));
        link_->Get_Direct_Command_Data(4, QStringLiteral("live"));
        QVERIFY(!link_->IsHttpBusy(4));
        QTest::qWait(50);
        QVERIFY(controller_->RequestLines().isEmpty());
        QVERIFY(recorder_->results.isEmpty());
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("connected");
        QTest::newRow("ok 1") << 200 << QByteArray(R"( {"ok":1,"bms_soc_pc":500} )") << true;
        QTest::newRow("ok text 1") << 200 << QByteArray(R"({"ok":"1"})") << true;
        QTest::newRow("ok true") << 200 << QByteArray(R"({"ok":true})") << false;
        QTest::newRow("ok missing") << 200 << QByteArray(R"({"bms_soc_pc":500})") << false;
        QTest::newRow("status 500") << 500 << QByteArray(R"({"ok":1})") << false;
        QTest::newRow("empty body") << 200 << QByteArray() << false;
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << false;
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, connected);
        controller_->SetReply(status, body);
        SendAndWait(1, QStringLiteral("bpar"));
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, connected}}));
        QCOMPARE(recorder_->decoded.size(), connected ? 1 : 0);
        if (connected) QCOMPARE(recorder_->decoded.first().second, QStringLiteral("bpar"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stalls past the response limit") << "stall";
        QTest::newRow("closes in the middle of the body") << "cut";
        QTest::newRow("absent") << "absent";
    }
    void failures()
    {
        QFETCH(QString, how);
        controller_->SetReply(200, R"({"ok":1,"bms_soc_pc":500,"padding":"xxxxxxxxxxxxxxxx"})");
        if (how == QLatin1String("stall")) controller_->SetDelayMs(-1);
        if (how == QLatin1String("cut")) controller_->SetCloseMidBody(true);
        if (how == QLatin1String("absent")) controller_->Close();
        link_->Get_Direct_Command_Data(1, QStringLiteral("live"));
        // The call came back at once: the window's thread goes on while the request waits.
        QVERIFY(link_->IsHttpBusy(1));
        QVERIFY(recorder_->results.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!link_->IsHttpBusy(1), 10000);
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, false}}));
        QVERIFY(recorder_->decoded.isEmpty());
        // The next tick asks again.
        controller_->SetDelayMs(0);
        controller_->SetCloseMidBody(false);
        if (how != QLatin1String("absent")) {
            SendAndWait(1, QStringLiteral("live"));
            QCOMPARE(recorder_->results.last(), (QPair<int, bool>{1, true}));
        }
    }

    // Answers no controller gives are refused while they come, however long they are: the
    // request ends with an error and what was taken from the peer stays near the size bound.
    void oversizedReplies_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::newRow("50 MB announced") << false;
        QTest::newRow("endless, no length") << true;
    }
    void oversizedReplies()
    {
        QFETCH(bool, endless);
        if (endless) controller_->SetEndless(true);
        else controller_->SetReply(200, R"({"ok":1,"pad":")" + QByteArray(50 * 1024 * 1024, 'x') + R"("})");
        // The time limit is far off: only the size bound can end these within the wait.
        link_->SetLimits({60000, 60000});
        SendAndWait(1, QStringLiteral("live"));
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, false}}));
        QVERIFY(recorder_->decoded.isEmpty());
        // Beyond the bound only the sockets' own buffers took anything.
        QVERIFY2(controller_->BytesSent() < 32 * 1024 * 1024, qPrintable(QString::number(controller_->BytesSent())));
    }

    // The size bound itself is a controller's answer; one byte more is not, whether the answer
    // says its length first or only ends.
    void replySizeBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("connected");
        QTest::newRow("256 kB, length announced") << kMaxControllerReplyBytes << true << true;
        QTest::newRow("256 kB + 1, length announced") << kMaxControllerReplyBytes + 1 << true << false;
        QTest::newRow("256 kB, ended by closing") << kMaxControllerReplyBytes << false << true;
        QTest::newRow("256 kB + 1, ended by closing") << kMaxControllerReplyBytes + 1 << false << false;
    }
    void replySizeBound()
    {
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        QFETCH(bool, connected);
        controller_->SetReply(200, JsonAnswerOfSize(size));
        controller_->SetLengthAnnounced(announced);
        link_->SetLimits({60000, 60000});  // only the size decides
        SendAndWait(1, QStringLiteral("live"));
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, connected}}));
        QCOMPARE(recorder_->decoded.size(), connected ? 1 : 0);
        if (connected) QCOMPARE(recorder_->lastReply.value("pad").toString().size(), size - 17);
    }

    // Where an answer ends is told one way or the answer is not taken: lengths that disagree,
    // or a length beside another framing, leave the choice of the end to the reader.
    void replyLengths_data() { vantorel::test::AddReplyLengthRows(); }
    void replyLengths()
    {
        QFETCH(QByteArray, lengthLines);
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        controller_->SetReply(200, body);
        controller_->SetLengthLines(lengthLines);
        SendAndWait(1, QStringLiteral("live"));
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, taken}}));
        QCOMPARE(recorder_->decoded.size(), taken ? 1 : 0);
    }

    // The answer's time limit, 3 s, counts once from the request: a controller that sends its
    // 60-byte answer a byte at a time, every gap far inside the limit, is cut off all the same
    // when the limit has passed, and its account is free for the next poll. An answer that is
    // slow but whole within the limit is taken.
    void slowReplies_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("connected");
        QTest::newRow("a byte every 100 ms, whole after 6 s") << 100 << false;
        QTest::newRow("a byte every 5 ms, whole within the limit") << 5 << true;
    }
    void slowReplies()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, connected);
        controller_->SetReply(200, JsonAnswerOfSize(60));
        controller_->SetTrickleMs(gapMs);
        link_->SetLimits(TDirectLimits{});
        SendAndWait(1, QStringLiteral("live"));
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, connected}}));
        QCOMPARE(recorder_->decoded.size(), connected ? 1 : 0);
    }

    // The answer's limit counts once, from the request as first sent: a controller that closes
    // the connection unanswered shortly before the limit, and answers the request sent again on a
    // new connection after the limit but well inside a second one, is cut off at the first.
    void limitCountsFromTheFirstSend()
    {
        controller_->SetReply(200, R"({"ok":1})");
        link_->SetLimits({1000, 2000});
        controller_->SetDropFirstAfterMs(1200);
        // 2,600 ms after the first request came: past the limit, inside one counted again.
        controller_->SetDelayMs(1400);
        SendAndWait(1, QStringLiteral("live"));
        // The request was sent again, and the answer to it was not waited for.
        QCOMPARE(controller_->RequestLines().size(), 2);
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, false}}));
        QCOMPARE(recorder_->decoded.size(), 0);
    }

    // The answer is parsed on a pool thread: when the window's thread has handled the finished
    // answer, nothing has been decoded yet; the result arrives afterwards.
    void replyParsedOffTheWindowsThread()
    {
        controller_->SetReply(200, R"({"ok":1,"bms_soc_pc":500})");
        link_->Get_Direct_Command_Data(1, QStringLiteral("live"));
        const QList<QNetworkReply *> replies = link_->findChildren<QNetworkReply *>();
        QCOMPARE(replies.size(), 1);
        // Connected after the helper's own handler, so it runs right after it.
        int appliedWhenFinished = -1;
        connect(replies.first(), &QNetworkReply::finished, this,
                [this, &appliedWhenFinished] { appliedWhenFinished = int(recorder_->results.size()); });
        QTRY_VERIFY_WITH_TIMEOUT(!link_->IsHttpBusy(1), 10000);
        QCOMPARE(appliedWhenFinished, 0);
        QCOMPARE(recorder_->results, (QVector<QPair<int, bool>>{{1, true}}));
        QCOMPARE(recorder_->lastReply.value("bms_soc_pc").toInt(), 500);
    }

    void oneRequestPerAccount()
    {
        FakeControllerHttp second;
        QVERIFY(second.Listen());
        UseAccounts(Controller(controller_->Port()), Controller(second.Port()));
        controller_->SetReply(200, R"({"ok":1})");
        second.SetReply(200, R"({"ok":1})");
        controller_->SetDelayMs(200);
        second.SetDelayMs(200);
        link_->Get_Direct_Command_Data(1, QStringLiteral("live"));
        link_->Get_Direct_Command_Data(1, QStringLiteral("ipar"));
        link_->Get_Direct_Command_Data(2, QStringLiteral("live"));
        QVERIFY(link_->IsHttpBusy(1) && link_->IsHttpBusy(2));
        QTRY_VERIFY_WITH_TIMEOUT(!link_->IsHttpBusy(1) && !link_->IsHttpBusy(2), 10000);
        QCOMPARE(controller_->Targets(), QStringList{"/api?live&pw"});
        QCOMPARE(second.Targets(), QStringList{"/api?live&pw"});
        QCOMPARE(recorder_->decoded.size(), 2);
    }

    void replyAfterShutdownIsDropped()
    {
        controller_->SetReply(200, R"({"ok":1})");
        controller_->SetDelayMs(100);
        link_->Get_Direct_Command_Data(1, QStringLiteral("live"));
        QTRY_COMPARE_WITH_TIMEOUT(controller_->RequestLines().size(), 1, 10000);
        link_->StartShutdown();
        QTest::qWait(400);
        QVERIFY(recorder_->results.isEmpty());
        QVERIFY(recorder_->decoded.isEmpty());
        // Nothing starts again, and the flag of the dropped request stays as it was.
        QVERIFY(link_->IsHttpBusy(1));
        link_->Get_Direct_Command_Data(2, QStringLiteral("live"));
        QVERIFY(!link_->IsHttpBusy(2));
    }

    // A controller that answers after the account's address or the session changed answered an
    // earlier session: its reply, and its failure, change nothing, and the account may be asked
    // again at once.
    void lateAnswerOfAnEarlierSession_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("change");  // empty: nothing changes while the reply is held
        QTest::addColumn<bool>("fails");
        QTest::newRow("live, nothing changed") << "live" << "" << false;
        QTest::newRow("live, another address in its slot") << "live" << "address" << false;
        QTest::newRow("ipar, another address in its slot") << "ipar" << "address" << false;
        QTest::newRow("bpar, another account's password") << "bpar" << "session" << false;
        QTest::newRow("live fails, nothing changed") << "live" << "" << true;
        QTest::newRow("live fails, another address in its slot") << "live" << "address" << true;
    }
    void lateAnswerOfAnEarlierSession()
    {
        QFETCH(QString, command);
        QFETCH(QString, change);
        QFETCH(bool, fails);
        TAccount first = Controller(controller_->Port());
        TAccount second = Controller(controller_->Port(), QStringLiteral("pw2"));
        UseAccounts(first, second);
        controller_->SetReply(200, R"({"ok":1,"bms_soc_pc":500})");
        controller_->SetDelayMs(-1);
        link_->SetLimits({10000, 10000});
        link_->Get_Direct_Command_Data(1, command);
        QTRY_COMPARE_WITH_TIMEOUT(controller_->RequestLines().size(), 1, 10000);
        if (change == "address") first.login = QStringLiteral("127.0.0.2");
        if (change == "session") second.password = QStringLiteral("pw2-new");
        UseAccounts(first, second);
        if (fails) controller_.reset();
        else controller_->AnswerHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!link_->IsHttpBusy(1), 10000);
        const bool same = change.isEmpty();
        const QVector<QPair<int, bool>> recorded = same ? QVector<QPair<int, bool>>{{1, !fails}} : QVector<QPair<int, bool>>{};
        QCOMPARE(recorder_->results, recorded);
        QCOMPARE(recorder_->decoded.size(), same && !fails ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestDirectHTTP)
#include "tst_DirectHTTP.moc"
