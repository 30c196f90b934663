// ctest-labels: unit
#include "common/AppConfig.h"
#include "common/LanguageTables.h"
#include "monitoring/StartupLog.h"
#include "monitoring/StartupRecovery.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace vantorel;

// Lets the two read-result enums travel through QTest data columns, which addColumn and QFETCH
// need for types outside Qt's built-in set.
Q_DECLARE_METATYPE(TChartReadResult)
Q_DECLARE_METATYPE(TPriceReadResult)

class TestStartupRecovery : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Returns the message part of every line in the startup log, or an empty list when the file
    // cannot be opened, for instance when no step has written since init removed it.
    QStringList LogLines() const
    {
        QFile file(StartupLogPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        // Lines end in CRLF, so the split leaves an empty entry after the last line, which the
        // next line drops along with any other blank entry.
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        // Only what follows the time stamp (23 characters and a blank).
        for (QString &line : lines) line = line.mid(24);
        return lines;
    }

private slots:
    // Runs once before all tests: installs as current a configuration whose documents directory is
    // the temporary directory, and clears the accounts snapshot, so every test starts from the
    // same global state.
    void initTestCase()
    {
        TAppConfig config;
        config.documentsDir = dir_.path();
        config.database.user = QStringLiteral("dbaccount");
        config.database.password = QStringLiteral("dbsecret");
        TAppConfig::SetCurrent(config);
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }
    // Runs before every test: deleting the log means LogLines sees only lines that test wrote, and
    // language index 0 gives the Polish texts that sameIssueListedOnce expects.
    void init()
    {
        QFile::remove(StartupLogPath());
        LanguageState().SetIndex(0);
    }

    void retryConsumesThreeAttemptsOfItsSession()
    {
        // A fresh retry is armed for no session; StartRetry gives its key three attempts, each
        // matching ConsumeRetry returns true and uses one, and IsRetryPending turns false exactly
        // when the third is spent.
        TStartupRetry retry;
        QVERIFY(!retry.IsRetryPending());
        QVERIFY(!retry.ConsumeRetry(QString()));  // nothing armed: the empty session, no attempts
        retry.StartRetry(QStringLiteral("k"));
        QVERIFY(retry.ConsumeRetry(QStringLiteral("k")));
        QVERIFY(retry.ConsumeRetry(QStringLiteral("k")));
        QVERIFY(retry.IsRetryPending());
        QVERIFY(retry.ConsumeRetry(QStringLiteral("k")));
        QVERIFY(!retry.IsRetryPending());
        QVERIFY(!retry.ConsumeRetry(QStringLiteral("k")));
    }

    void retryWithAnotherSessionClears()
    {
        // A ConsumeRetry with a key other than the armed one fails and drops the whole retry, so
        // the session becomes empty and nothing is pending.
        TStartupRetry retry;
        retry.StartRetry(QStringLiteral("k"));
        QVERIFY(!retry.ConsumeRetry(QStringLiteral("other")));
        QVERIFY(!retry.IsRetryPending());
        QCOMPARE(retry.FSession, QString());
        // Even the old key gets nothing now.
        QVERIFY(!retry.ConsumeRetry(QStringLiteral("k")));
    }

    // SettleRetry is given the chart result of an attempt: only busy and failed keep the retry
    // armed, the other results end it.
    void settleKeepsOnlyBusyAndFailed_data()
    {
        QTest::addColumn<TChartReadResult>("result");
        QTest::addColumn<bool>("pending");
        QTest::newRow("loaded") << crLoaded << false;
        QTest::newRow("no data") << crNoData << false;
        QTest::newRow("busy") << crBusy << true;
        QTest::newRow("failed") << crFailed << true;
        QTest::newRow("skipped") << crSkipped << false;
    }
    void settleKeepsOnlyBusyAndFailed()
    {
        QFETCH(TChartReadResult, result);
        QFETCH(bool, pending);
        TStartupRetry retry;
        retry.StartRetry(QStringLiteral("k"));
        retry.SettleRetry(result);
        QCOMPARE(retry.IsRetryPending(), pending);
        // Settling uses no attempt: a kept retry still has all three, an ended one has none.
        QCOMPARE(retry.FRemaining, pending ? 3 : 0);
    }

    void startupMessage_data()
    {
        QTest::addColumn<TChartReadResult>("chart");
        QTest::addColumn<TPriceReadResult>("market");
        QTest::addColumn<TPriceReadResult>("rdn");
        QTest::addColumn<QString>("issues");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected");
        // Each expected text is the sentence for the chart result, then, when a price read failed
        // or found no data or an issue text is given, one list after the unavailable label: market
        // price first, RDN prices second, the issue text last, joined by comma and blank and
        // closed with a period; prNotRead and prLoaded add nothing.
        QTest::newRow("pl loaded, market failed, one issue")
            << crLoaded << prFailed << prLoaded << QStringLiteral("ustawienia falownika konta 1") << false
            << QStringLiteral("Wykresy odczytane. Niedostepne dane: biezacej ceny energii, ustawienia falownika konta 1.");
        QTest::newRow("en all fine") << crLoaded << prLoaded << prLoaded << QString() << true
                                     << QStringLiteral("Charts loaded.");
        QTest::newRow("en no data, both prices missing")
            << crNoData << prNoData << prFailed << QString() << true
            << QStringLiteral("No chart data for selected accounts. Unavailable: current energy price, RDN prices.");
        QTest::newRow("pl busy, rdn empty") << crBusy << prNotRead << prNoData << QString() << false
                                            << QStringLiteral("Odczyt wykresow odlozony: polaczenie zajete. Niedostepne dane: cen RDN.");
        QTest::newRow("en failed, issue only") << crFailed << prNotRead << prNotRead << QStringLiteral("bms account 2")
                                               << true << QStringLiteral("Charts could not be loaded. Unavailable: bms account 2.");
        QTest::newRow("pl skipped") << crSkipped << prNotRead << prLoaded << QString() << false
                                    << QStringLiteral("Zalogowano.");
        // Past the last result, yet a value the type can hold: 8 and up would be undefined.
        QTest::newRow("en out of range is logged in") << TChartReadResult(7) << prNotRead << prNotRead << QString()
                                                      << true << QStringLiteral("Logged in.");
    }
    // The language comes from the english argument here, while StartupIssueText depends on the
    // index set in LanguageState.
    void startupMessage()
    {
        QFETCH(TChartReadResult, chart);
        QFETCH(TPriceReadResult, market);
        QFETCH(TPriceReadResult, rdn);
        QFETCH(QString, issues);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        QCOMPARE(StartupMessage(chart, market, rdn, issues, english), expected);
    }

    void issueTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("expected");
        // Index 0 gives Polish and 1 English; account stages get the account number appended, the
        // connection stage with account 0 gets none, and an unknown stage comes back as given.
        QTest::newRow("settings pl") << 0 << "settings" << 1 << "ustawienia aplikacji konta 1";
        QTest::newRow("inverter en") << 1 << "inverter" << 2 << "inverter settings account 2";
        QTest::newRow("bms pl") << 0 << "bms" << 3 << "ustawienia BMS konta 3";
        QTest::newRow("connection en, no account") << 1 << "connection" << 0 << "server connection";
        QTest::newRow("connection pl") << 0 << "connection" << 0 << "polaczenie z serwerem";
        QTest::newRow("other stage as it is") << 1 << "market-price" << 0 << "market-price";
    }
    void issueTexts()
    {
        QFETCH(int, language);
        QFETCH(QString, stage);
        QFETCH(int, account);
        QFETCH(QString, expected);
        LanguageState().SetIndex(language);
        QCOMPARE(StartupIssueText(stage, account), expected);
    }

    // AppendStartupIssue adds the text for a stage and account after a comma and blank, and leaves
    // the list unchanged when that same issue is already in it.
    void sameIssueListedOnce()
    {
        QString issues = AppendStartupIssue(QString(), QStringLiteral("inverter"), 1);
        issues = AppendStartupIssue(issues, QStringLiteral("bms"), 2);
        issues = AppendStartupIssue(issues, QStringLiteral("inverter"), 1);
        QCOMPARE(issues, QStringLiteral("ustawienia falownika konta 1, ustawienia BMS konta 2"));
    }

    void sessionKey_data()
    {
        QTest::addColumn<QStringList>("texts");  // login 1, password 1, .. password 3
        QTest::addColumn<QList<bool>>("available");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("expected");
        // SHA-256 of "user1\0pw1\0\0\0Login3\0 p3 \0TrueFalseTrueTrue" (and ...False), worked out apart.
        QTest::newRow("server") << QStringList{"user1", "pw1", "", "", "Login3", " p3 "} << QList<bool>{true, false, true}
                                << true << "95cfea92b9e143e6b3d08152ef09dd70195573fbda57f73be8d4018fba3783e3";
        // Same accounts as the server row; only the connection mode differs, and the key changes
        // with it.
        QTest::newRow("direct") << QStringList{"user1", "pw1", "", "", "Login3", " p3 "} << QList<bool>{true, false, true}
                                << false << "cec024def66a5bf407c3ed3e73acd2617415c95b1575ea4c22d462c943b70071";
        // A login with non-ASCII letters and every other field empty and unavailable; the expected
        // digest fixes how such text is turned into bytes before hashing.
        QTest::newRow("utf-8 login") << QStringList{QStringLiteral("zażółć"), "", "", "", "", ""}
                                     << QList<bool>{false, false, false} << true
                                     << "21f6c473e065426db485074fc68eae61653e0a86d3c9e598f0c1a44caa99e599";
    }
    // Fills the three accounts of a snapshot from the login and password pairs at 2i and 2i+1 and
    // the matching available flag, then compares the key, a lower-case hex string, with the
    // digest.
    void sessionKey()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, available);
        QFETCH(bool, server);
        QFETCH(QString, expected);
        TAccountsSnapshot s;
        s.mode = server ? TConnectionMode::Server : TConnectionMode::Direct;
        for (int i = 0; i < 3; ++i) {
            s.accounts[i].login = texts[2 * i];
            s.accounts[i].password = texts[2 * i + 1];
            s.available[i] = available[i];
        }
        QCOMPARE(BuildSessionKey(s), expected);
    }

    // RunStartupStep writes a begin line, runs the step and writes an end line; a step throwing
    // std::runtime_error gets an extra line with the exception kind and text in between, is
    // reported once through the issue callback with its stage and account, and does not escape.
    void stepLogsBeginFailureAndEnd()
    {
        QStringList issues;
        auto addIssue = [&](const QString &stage, int account) { issues << stage + QString::number(account); };
        RunStartupStep(QStringLiteral("live"), 2, [] {}, addIssue);
        RunStartupStep(QStringLiteral("inverter"), 1, [] { throw std::runtime_error("boom"); }, addIssue);
        QCOMPARE(issues, QStringList{"inverter1"});
        QCOMPARE(LogLines(), (QStringList{"stage=live account=2 begin", "stage=live account=2 end",
                                          "stage=inverter account=1 begin",
                                          "stage=inverter account=1 runtime_error: boom",
                                          "stage=inverter account=1 end"}));
    }

    // An int is not caught: it leaves RunStartupStep right after the begin line, so no end line is
    // written.
    void stepLetsOtherThrownObjectsThrough()
    {
        bool caught = false;
        try {
            RunStartupStep(QStringLiteral("odd"), 0, [] { throw 42; }, {});
        } catch (int) {
            caught = true;
        }
        QVERIFY(caught);
        QCOMPARE(LogLines(), QStringList{"stage=odd account=0 begin"});
    }
};

// Builds main without creating an application object; the tests need only files.
QTEST_APPLESS_MAIN(TestStartupRecovery)
#include "tst_StartupRecovery.moc"
