// ctest-labels: unit
// The FTP client against the update file server (pyftpdlib) on loopback: downloads with
// progress, size, missing files, a transfer broken midway, cancel at every stage of a request,
// wrong account, server down, sizes the server states and does not send, a local name the
// system would cut short, and the bounds: a server that drips, one that falls silent, one that
// announces too much, one that sends too much, and files at the size bound and one byte past it.
#include "platform/FtpClient.h"
#include "support/FtpServerProcess.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>
#include <limits>

using namespace vantorel;
using vantorel::test::FtpServerProcess;
using vantorel::test::ReadFile;
using vantorel::test::WriteFile;

namespace {

QByteArray Pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + 3) & 0xFF);
    return b;
}

// Bounds no test here comes near unless it means to.
const TFtpLimits kRoomy{64 * 1024 * 1024, 10 * 60 * 1000};

// Everything in the folder but the given names: leftovers of a transfer.
QStringList Leftovers(const QString &folder, const QStringList &expected)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &e : expected) names.removeAll(e);
    return names;
}

}  // namespace

class tst_FtpClient : public QObject {
    Q_OBJECT

    QTemporaryDir serverDir, localDir;
    const QByteArray big = Pattern(300000);
    const QByteArray small = Pattern(2000);

private slots:
    void initTestCase()
    {
        QVERIFY(serverDir.isValid() && localDir.isValid());
        QVERIFY(WriteFile(serverDir.filePath("fw/VT_533.hex"), big));
        QVERIFY(WriteFile(serverDir.filePath("fw/name with space.hex"), "abc"));
        QVERIFY(WriteFile(serverDir.filePath("broken.hex"), big));
        QVERIFY(WriteFile(serverDir.filePath("fw/VT_2000.hex"), small));
    }

    void downloadsWithProgressAndSize()
    {
        FtpServerProcess server(serverDir.path());
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        TFtpClient ftp(server.Config(), kRoomy);
        QCOMPARE(ftp.Size("fw/VT_533.hex"), qint64(big.size()));
        const QString local = localDir.filePath("VT_533.hex");
        QVERIFY(WriteFile(local, "old contents"));
        qint64 lastReceived = 0, lastTotal = 0;
        bool backwards = false;
        ftp.Download("fw/VT_533.hex", local, [&](qint64 received, qint64 total) {
            backwards = backwards || received < lastReceived;
            lastReceived = received;
            lastTotal = qMax(lastTotal, total);
        });
        QCOMPARE(ReadFile(local), big);
        QVERIFY(!backwards);
        QCOMPARE(lastReceived, qint64(big.size()));
        // the same connection serves the next request, escaped path and all
        ftp.Download("/fw/name with space.hex", localDir.filePath("space.hex"));
        QCOMPARE(ReadFile(localDir.filePath("space.hex")), QByteArray("abc"));
        QCOMPARE(Leftovers(localDir.path(), {"VT_533.hex", "space.hex"}), QStringList());
    }

    void failuresLeaveTheTargetAlone_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("missing file") << "fw/none.hex" << "vantorel" << true;
        QTest::newRow("broken midway") << "broken.hex" << "vantorel" << true;
        QTest::newRow("wrong account") << "fw/VT_533.hex" << "nobody" << true;
        QTest::newRow("server down") << "fw/VT_533.hex" << "vantorel" << false;
    }
    void failuresLeaveTheTargetAlone()
    {
        QFETCH(QString, remote);
        QFETCH(QString, user);
        QFETCH(bool, serverUp);
        FtpServerProcess server(serverDir.path(), {"broken.hex=100000"});
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        TUpdateServerConfig config = server.Config();
        config.user = user;
        if (!serverUp) config.port = vantorel::test::ClosedLoopbackPort();
        QTemporaryDir target;
        const QString local = target.filePath("target.hex");
        QVERIFY(WriteFile(local, "previous"));
        TFtpClient ftp(config, kRoomy);
        try {
            ftp.Download(remote, local);
            QFAIL("the download must fail");
        } catch (const TFtpError &e) {
            QCOMPARE(e.Kind(), TFtpFailure::Failed);
        }
        QCOMPARE(ReadFile(local), QByteArray("previous"));
        QCOMPARE(Leftovers(target.path(), {"target.hex"}), QStringList());
    }

    void brokenTransferSucceedsNextTime()
    {
        FtpServerProcess server(serverDir.path(), {"broken.hex=100000"});
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        TFtpClient ftp(server.Config(), kRoomy);
        const QString local = localDir.filePath("broken.hex");
        try {
            ftp.Download("broken.hex", local);
            QFAIL("a broken transfer must fail");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString(e.what()).contains("broken.hex"), e.what());
        }
        QVERIFY(!QFile::exists(local));
        ftp.Download("broken.hex", local);
        QCOMPARE(ReadFile(local), big);
    }

    // Whatever the server does, a download ends within its bounds and leaves nothing behind. What
    // arrived must be the file the server stated, by its answer to SIZE and by the reply that
    // opens the transfer: libcurl alone would stop at a short statement and call it whole.
    void boundsEndTheTransfer_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("timeLimitMs");
        QTest::addColumn<long>("stallSeconds");
        QTest::addColumn<int>("failure");
        const long stall = TFtpLimits{}.stallSeconds;
        QTest::newRow("dripping server") << QStringList{"--drip", "16"} << "fw/VT_533.hex" << kRoomy.maxBytes
                                         << qint64(1500) << stall << int(TFtpFailure::TimedOut);
        QTest::newRow("10 GiB announced") << QStringList{"--size", "VT_533.hex=10737418240"} << "fw/VT_533.hex"
                                          << kRoomy.maxBytes << kRoomy.timeLimitMs << stall << int(TFtpFailure::TooLarge);
        QTest::newRow("size not announced") << QStringList{"--size", "VT_533.hex=none"} << "fw/VT_533.hex"
                                            << qint64(100000) << kRoomy.timeLimitMs << stall << int(TFtpFailure::TooLarge);
        QTest::newRow("within the bounds") << QStringList{"--size", "VT_533.hex=none"} << "fw/VT_533.hex"
                                           << qint64(300000) << kRoomy.timeLimitMs << stall << -1;
        // The size bound itself passes and one byte less refuses, whichever way the size is told.
        QTest::newRow("at the size bound, announced") << QStringList{} << "fw/VT_533.hex" << qint64(300000)
                                                      << kRoomy.timeLimitMs << stall << -1;
        QTest::newRow("one past the size bound, announced") << QStringList{} << "fw/VT_533.hex" << qint64(299999)
                                                            << kRoomy.timeLimitMs << stall << int(TFtpFailure::TooLarge);
        QTest::newRow("one past the size bound, not announced")
            << QStringList{"--size", "VT_533.hex=none"} << "fw/VT_533.hex" << qint64(299999) << kRoomy.timeLimitMs
            << stall << int(TFtpFailure::TooLarge);
        QTest::newRow("one past the size bound, told as the transfer opens")
            << QStringList{"--size", "VT_533.hex=none", "--retr-says", "VT_533.hex=300000"} << "fw/VT_533.hex"
            << qint64(299999) << kRoomy.timeLimitMs << stall << int(TFtpFailure::TooLarge);
        // A peer that keeps sending, if slowly, stays under the stall limit: the time limit ends it.
        QTest::newRow("slow peer under the stall limit") << QStringList{"--drip", "16"} << "fw/VT_533.hex"
                                                         << kRoomy.maxBytes << qint64(5000) << 2L
                                                         << int(TFtpFailure::TimedOut);
        // One that falls silent is gone after the stall limit, before its time is up (libcurl
        // weighs the speed over the last few seconds, so the transfer's end comes some seconds on).
        QTest::newRow("silent in the transfer") << QStringList{"--stall", "transfer"} << "fw/VT_533.hex"
                                                << kRoomy.maxBytes << qint64(30000) << 1L
                                                << int(TFtpFailure::Failed);
        QTest::newRow("silent after a command") << QStringList{"--stall", "SIZE"} << "fw/VT_533.hex"
                                                << kRoomy.maxBytes << qint64(30000) << 1L
                                                << int(TFtpFailure::Failed);
        const auto stated = [&](const char *row, const QStringList &args, int failure) {
            QTest::newRow(row) << args << "fw/VT_2000.hex" << kRoomy.maxBytes << kRoomy.timeLimitMs << stall << failure;
        };
        const int mismatch = int(TFtpFailure::SizeMismatch);
        stated("SIZE says 10 of 2000", {"--size", "VT_2000.hex=10"}, mismatch);
        stated("SIZE says more than is sent", {"--size", "VT_2000.hex=2001"}, mismatch);
        stated("opening reply says 10, no SIZE", {"--size", "VT_2000.hex=none", "--retr-says", "VT_2000.hex=10"},
               mismatch);
        stated("opening reply says 10, SIZE right", {"--retr-says", "VT_2000.hex=10"}, mismatch);
        stated("opening reply says more", {"--retr-says", "VT_2000.hex=2001"}, mismatch);
        stated("both sizes right", {"--retr-says", "VT_2000.hex=2000"}, -1);
    }
    void boundsEndTheTransfer()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, remote);
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, timeLimitMs);
        QFETCH(long, stallSeconds);
        QFETCH(int, failure);
        FtpServerProcess server(serverDir.path(), {}, serverArgs);
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        QTemporaryDir target;
        const QString local = target.filePath("target.hex");
        QVERIFY(WriteFile(local, "previous"));
        TFtpClient ftp(server.Config(), {maxBytes, timeLimitMs, stallSeconds});
        try {
            ftp.Download(remote, local);
            QCOMPARE(failure, -1);
            QCOMPARE(ReadFile(local), ReadFile(serverDir.filePath(remote)));
        } catch (const TFtpError &e) {
            QVERIFY2(int(e.Kind()) == failure, e.what());
            QCOMPARE(ReadFile(local), QByteArray("previous"));
        }
        QCOMPARE(Leftovers(target.path(), {"target.hex"}), QStringList());
    }

    void statedSizeInReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("size");  // -1: none stated
        QTest::newRow("opening") << QByteArray("150 Opening BINARY mode data connection for a.hex (2000 bytes).")
                                 << qint64(2000);
        QTest::newRow("already open") << QByteArray("125 Data connection open (0 bytes)") << qint64(0);
        QTest::newRow("first of two") << QByteArray("150 (5 bytes) (7 bytes)") << qint64(5);
        QTest::newRow("after a false start") << QByteArray("150 x bytes (12 bytes)") << qint64(12);
        QTest::newRow("no parenthesis") << QByteArray("150 Opening 2000 bytes") << qint64(-1);
        QTest::newRow("not digits") << QByteArray("150 Opening (2k0 bytes)") << qint64(-1);
        QTest::newRow("sign") << QByteArray("150 Opening (-5 bytes)") << qint64(-1);
        QTest::newRow("not an opening reply") << QByteArray("226 Done (2000 bytes)") << qint64(-1);
        QTest::newRow("too many digits") << QByteArray("150 (123456789012345678901234567890 bytes)")
                                         << std::numeric_limits<qint64>::max();
    }
    void statedSizeInReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, size);
        QCOMPARE(StatedSizeInReply(reply).value_or(-1), size);
    }

    // "a.hex" + NUL + "b" is "a.hex" to the system: the earlier file there must not be emptied.
    void refusesALocalNameTheSystemWouldCut()
    {
        FtpServerProcess server(serverDir.path());
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        QTemporaryDir target;
        const QString earlier = target.filePath("a.hex");
        QVERIFY(WriteFile(earlier, small));
        TFtpClient ftp(server.Config(), kRoomy);
        try {
            ftp.Download("fw/VT_533.hex", earlier + QChar(u'\0') + "b");
            QFAIL("the download must be refused");
        } catch (const TFtpError &e) {
            QCOMPARE(e.Kind(), TFtpFailure::Failed);
        }
        QCOMPARE(ReadFile(earlier), small);
        QCOMPARE(Leftovers(target.path(), {"a.hex"}), QStringList());
    }

    // Whatever the request waits for when Cancel comes, it ends then as cancelled, not when the
    // server's silence would end it. The server falls silent at `stage` and says when the client
    // got there; nothing of the file is left but after a whole download.
    void cancelEndsEveryStage_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("connect") << "connect" << QStringList{} << false;
        QTest::newRow("greeting") << "greeting" << QStringList{} << false;
        QTest::newRow("USER") << "USER" << QStringList{} << false;
        QTest::newRow("PASS") << "PASS" << QStringList{} << false;
        QTest::newRow("PWD") << "PWD" << QStringList{} << false;
        QTest::newRow("CWD") << "CWD" << QStringList{} << false;
        QTest::newRow("TYPE") << "TYPE" << QStringList{} << false;
        QTest::newRow("SIZE") << "SIZE" << QStringList{} << false;
        QTest::newRow("EPSV") << "EPSV" << QStringList{} << false;
        QTest::newRow("PASV") << "PASV" << QStringList{"--refuse", "EPSV"} << false;
        QTest::newRow("RETR") << "RETR" << QStringList{} << false;
        QTest::newRow("transfer") << "transfer" << QStringList{} << false;
        QTest::newRow("end of transfer") << "226" << QStringList{} << false;
        QTest::newRow("QUIT") << "QUIT" << QStringList{} << true;
    }
    void cancelEndsEveryStage()
    {
        QFETCH(QString, stage);
        QFETCH(QStringList, serverArgs);
        QFETCH(bool, kept);
        FtpServerProcess server(serverDir.path(), {}, QStringList{"--stall", stage} + serverArgs);
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        QTemporaryDir target;
        const QString local = target.filePath("VT_533.hex");
        const TFtpCancel cancel = NewFtpCancel();
        // Silence alone would end nothing here for two minutes.
        const TFtpLimits patient{kRoomy.maxBytes, kRoomy.timeLimitMs, 120};
        QFuture<int> ended = QtConcurrent::run([&] {
            TFtpClient ftp(server.Config(), patient, cancel);
            try {
                ftp.Download("fw/VT_533.hex", local);
                ftp.Disconnect();
            } catch (const TFtpError &e) {
                return int(e.Kind());
            }
            return cancel->IsCancelled() ? int(TFtpFailure::Cancelled) : -1;
        });
        const auto joined = qScopeGuard([&] {
            cancel->Cancel();
            ended.waitForFinished();
        });
        QVERIFY(server.Said("stalled " + stage));
        cancel->Cancel();
        // The connect time-out (10 s) is the shortest the client has here.
        QTRY_VERIFY_WITH_TIMEOUT(ended.isFinished(), 8000);
        QCOMPARE(ended.result(), int(TFtpFailure::Cancelled));
        QCOMPARE(Leftovers(target.path(), {}), kept ? QStringList{"VT_533.hex"} : QStringList());
    }

    // The update window and the check cancel from the window's thread while the worker downloads.
    void cancelFromAnotherThread()
    {
        FtpServerProcess server(serverDir.path(), {}, {"--drip", "16"});
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        const TFtpCancel cancel = NewFtpCancel();
        QTemporaryDir target;
        const QString local = target.filePath("dripped.hex");
        QSemaphore receiving;
        QFuture<int> ended = QtConcurrent::run([&] {
            TFtpClient ftp(server.Config(), kRoomy, cancel);
            try {
                ftp.Download("fw/VT_533.hex", local, [&](qint64 received, qint64) {
                    if (received > 0 && receiving.available() == 0) receiving.release();
                });
            } catch (const TFtpError &e) {
                return int(e.Kind());
            }
            return -1;
        });
        QVERIFY(receiving.tryAcquire(1, 60000));
        cancel->Cancel();
        ended.waitForFinished();
        QCOMPARE(ended.result(), int(TFtpFailure::Cancelled));
        QVERIFY(!cancel->IsCancelled());  // used up by the transfer it ended
        QCOMPARE(Leftovers(target.path(), {}), QStringList());
    }

    void cancelStopsTheTransfer()
    {
        FtpServerProcess server(serverDir.path());
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        TFtpClient ftp(server.Config(), kRoomy);
        const QString local = localDir.filePath("cancelled.hex");
        try {
            ftp.Download("fw/VT_533.hex", local, [&](qint64 received, qint64) {
                if (received > 0) ftp.Cancel();
            });
            QFAIL("a cancelled transfer must fail");
        } catch (const TFtpError &e) {
            QCOMPARE(QString(e.what()), QStringLiteral("Cancelled"));
            QCOMPARE(e.Kind(), TFtpFailure::Cancelled);
        }
        QVERIFY(!QFile::exists(local));
        // the client works again afterwards
        ftp.Download("fw/VT_533.hex", local);
        QCOMPARE(ReadFile(local), big);
    }
};

QTEST_GUILESS_MAIN(tst_FtpClient)
#include "tst_FtpClient.moc"
