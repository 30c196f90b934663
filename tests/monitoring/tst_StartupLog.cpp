// ctest-labels: unit
#include "common/AppConfig.h"
#include "monitoring/StartupLog.h"
#include "support/ProcessEnd.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The child writes this many lines, and the parent expects exactly this many in the file however
// the child ended.
constexpr int kEndLines = 400;

// The child of linesReachTheFileWhateverEndsTheProgram: writes its lines and ends at once.
int WriteAndEnd(const QString &folder, const QString &end)
{
    // The child points its own configuration at the folder the parent passed, so StartupLogPath()
    // in the parent names the same file.
    TAppConfig config;
    config.documentsDir = folder;
    TAppConfig::SetCurrent(config);
    for (int i = 0; i < kEndLines; ++i) WriteStartupLog(QStringLiteral("live"), 1, QStringLiteral("line %1").arg(i));
    // return 0 is reached only if EndThisProcess returns, as a normal return from main is expected
    // to.
    EndThisProcess(end);
    return 0;
}

}  // namespace

class TestStartupLog : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Texts are read in pairs per account. value() yields an empty string past the end, so {"",
    // "", "bob", " s3cret "} fills only account 2 and leaves account 3 empty.
    static TAccountsSnapshot Accounts(const QStringList &texts)  // login 1, password 1, .. password 3
    {
        TAccountsSnapshot s;
        for (int i = 0; i < 3; ++i) {
            s.accounts[i].login = texts.value(2 * i);
            s.accounts[i].password = texts.value(2 * i + 1);
        }
        return s;
    }
    // An unopenable or missing file reads as no bytes, which later splits into zero lines.
    QByteArray FileBytes() const
    {
        QFile file(StartupLogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // The database account is registered once, so the "database account" row is redacted even with
    // no logins set.
    void initTestCase()
    {
        TAppConfig config;
        config.documentsDir = dir_.path();
        config.database.user = QStringLiteral("dbaccount");
        config.database.password = QStringLiteral("dbsecret");
        TAppConfig::SetCurrent(config);
        SetStartupLogDatabase(config.database);
    }
    // Each test starts without a log file and without account texts to redact.
    void init()
    {
        QFile::remove(StartupLogPath());
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    void lineFormat_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "live" << 2 << "begin" << "2026-03-05 07:08:09.045 stage=live account=2 begin\r\n";
        // Each of "\r\n", "\n" and "\r" becomes one blank, so "a\r\nb" turns into "a  b" with two
        // blanks.
        QTest::newRow("line breaks become blanks")
            << "settings" << 0 << "a\r\nb\nc\rd" << "2026-03-05 07:08:09.045 stage=settings account=0 a  b c d\r\n";
        QTest::newRow("empty message") << "finish" << 3 << "" << "2026-03-05 07:08:09.045 stage=finish account=3 \r\n";
    }
    void lineFormat()
    {
        QFETCH(QString, stage);
        QFETCH(int, account);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const QDateTime time(QDate(2026, 3, 5), QTime(7, 8, 9, 45));
        QCOMPARE(FormatStartupLogLine(time, stage, account, message), expected);
    }

    void redaction_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // The password containing the login is replaced whole, not left as "xx" around a redacted
        // login.
        QTest::newRow("password holding the login is replaced whole")
            << QStringList{"anna", "xxannaxx"} << "pw=xxannaxx user=anna" << "pw=[redacted] user=[redacted]";
        QTest::newRow("empty password and login are not redacted")
            << QStringList{"", ""} << "nothing to hide" << "nothing to hide";
        // The password is trimmed to "s3cret" before matching, so both the bracketed and the bare
        // occurrence are redacted.
        QTest::newRow("typed and trimmed")
            << QStringList{"", "", "bob", " s3cret "} << "[ s3cret ] s3cret" << "[[redacted]] [redacted]";
        // The URL-encoded form "p%26w%20d" of the password is found too. The login here is an
        // address and is replaced inside the URL.
        QTest::newRow("url-encoded password")
            << QStringList{"10.0.0.7", "p&w d"} << "GET http://10.0.0.7:8081/api?ping&p%26w%20d"
            << "GET http://[redacted]:8081/api?ping&[redacted]";
        QTest::newRow("database account")
            << QStringList{} << "Access denied for user 'dbaccount' using dbsecret"
            << "Access denied for user '[redacted]' using [redacted]";
        QTest::newRow("case-sensitive") << QStringList{"Anna", "pw"} << "anna PW" << "anna PW";
    }
    void redaction()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        TAccounts::Instance().Set(Accounts(texts));
        WriteStartupLog(QStringLiteral("connection"), 1, message);
        const QString line = QString::fromUtf8(FileBytes());
        // Only the end is compared, since the line starts with the current time.
        QVERIFY2(line.endsWith(QStringLiteral(" stage=connection account=1 ") + expected + QStringLiteral("\r\n")),
                 qPrintable(line));
    }

    void appendsWithoutByteOrderMark()
    {
        WriteStartupLog(QStringLiteral("start"), 1, QStringLiteral("żółw"));
        WriteStartupLog(QStringLiteral("finish"), 1, QStringLiteral("chart-result=3"));
        const QByteArray bytes = FileBytes();
        // A newly created file has no byte order mark; sizeLimit shows that one is written only
        // when an oversized file is emptied.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        // Splitting on CRLF leaves an empty last part, so two lines give three parts.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(QStringLiteral(" stage=start account=1 żółw")));
        QVERIFY(lines[1].endsWith(QStringLiteral(" stage=finish account=1 chart-result=3")));
        QCOMPARE(lines[2], QString());
    }

    void sizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("262144 bytes kept") << 262144 << false;
        // One byte over 262144 empties the file before the new line is written; exactly 262144 is
        // kept and appended to.
        QTest::newRow("262145 bytes emptied") << 262145 << true;
    }
    void sizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, emptied);
        {
            QFile file(StartupLogPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
        WriteStartupLog(QStringLiteral("live"), 1, QStringLiteral("begin"));
        const QByteArray bytes = FileBytes();
        const QByteArray tail = " stage=live account=1 begin\r\n";
        QVERIFY(bytes.endsWith(tail));
        // 23 is the length of a "yyyy-MM-dd hh:mm:ss.zzz" time and the tail is 29 bytes, giving
        // 52. The emptied file is 3 mark bytes plus 52, which is 55.
        const int lineLength = 23 + tail.size();
        if (emptied) {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QCOMPARE(bytes.size(), 3 + lineLength);
        } else {
            QCOMPARE(bytes.size(), size + lineLength);
        }
    }

    void missingFolderLosesTheLineQuietly()
    {
        TAppConfig config = TAppConfig::Current();
        const TAppConfig saved = config;
        // The folder is not created, the line is dropped, and the call gives the test nothing to
        // catch.
        config.documentsDir = dir_.filePath(QStringLiteral("no/such/folder"));
        TAppConfig::SetCurrent(config);
        WriteStartupLog(QStringLiteral("live"), 1, QStringLiteral("lost"));
        QVERIFY(!QFile::exists(StartupLogPath()));
        TAppConfig::SetCurrent(saved);
    }

    void manyThreadsKeepEveryLineWhole()
    {
        TAccounts::Instance().Set(Accounts({"login", "secret"}));
        // 8 threads of 150 lines each must give 1200 whole lines. The embedded "\n" becomes a
        // blank and "secret" is redacted. The stage digit must equal the account digit, and each
        // thread/line pair must appear exactly once.
        constexpr int kThreads = 8;
        constexpr int kLines = 150;
        QList<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads << QThread::create([t] {
                for (int i = 0; i < kLines; ++i)
                    WriteStartupLog(QStringLiteral("t%1").arg(t), t, QStringLiteral("line %1 secret\nend").arg(i));
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // Each thread gets 30 seconds; a hang fails the test instead of blocking it.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        const QStringList lines = QString::fromUtf8(FileBytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), kThreads * kLines);
        static const QRegularExpression shape(QStringLiteral(
            R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} stage=t(\d) account=(\d) line (\d+) \[redacted\] end$)"));
        QSet<QString> seen;
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = shape.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QCOMPARE(m.captured(1), m.captured(2));
            seen.insert(m.captured(1) + QLatin1Char('/') + m.captured(3));
        }
        QCOMPARE(seen.size(), kThreads * kLines);
    }

    void linesReachTheFileWhateverEndsTheProgram_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("crash");
        QTest::newRow("return from main") << "return" << false;
        QTest::newRow("quick exit with reads left") << "quick-exit" << false;
        // abort, segfault, qFatal and SIGKILL must end abnormally, while a return or a quick exit
        // ends with code 0.
        QTest::newRow("abort") << "abort" << true;
        QTest::newRow("segmentation fault") << "segfault" << true;
        QTest::newRow("qFatal") << "qfatal" << true;
        QTest::newRow("SIGKILL") << "killed" << true;
    }
    void linesReachTheFileWhateverEndsTheProgram()
    {
        QFETCH(QString, end);
        QFETCH(bool, crash);
        QProcess child;
        // The child is this same test program, started with "--write-and-end" so main runs
        // WriteAndEnd instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-and-end"), dir_.path(), end});
        QVERIFY(child.waitForFinished(60000));
        const bool endedWell = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        QCOMPARE(endedWell, !crash);
        const QStringList lines = QString::fromUtf8(FileBytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // All 400 lines must be present and in order even after SIGKILL. A killed process gets no
        // chance to flush its own buffers, so each line must already be in the file when
        // WriteStartupLog returns.
        QCOMPARE(lines.size(), kEndLines);
        for (int i = 0; i < kEndLines; ++i)
            QVERIFY2(lines[i].endsWith(QStringLiteral(" stage=live account=1 line %1").arg(i)), qPrintable(lines[i]));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Exactly four arguments with the flag mean child mode, and QTest never runs. The application
    // object is created first, so applicationFilePath() works in the tests.
    if (argc == 4 && qstrcmp(argv[1], "--write-and-end") == 0)
        return WriteAndEnd(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestStartupLog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_StartupLog.moc"
