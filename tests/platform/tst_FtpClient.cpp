// ctest-labels: unit
// The FTP client against the update file server (pyftpdlib) on loopback: downloads with
// progress, size, missing files, a transfer broken midway, cancel, wrong account, server down,
// and the bounds: a server that drips, one that announces too much, one that sends too much.
#include "platform/FtpClient.h"
#include "support/FtpServerProcess.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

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

private slots:
    void initTestCase()
    {
        QVERIFY(serverDir.isValid() && localDir.isValid());
        QVERIFY(WriteFile(serverDir.filePath("fw/VT_533.hex"), big));
        QVERIFY(WriteFile(serverDir.filePath("fw/name with space.hex"), "abc"));
        QVERIFY(WriteFile(serverDir.filePath("broken.hex"), big));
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

    // Whatever the server does, a download ends within its bounds and leaves nothing behind.
    void boundsEndTheTransfer_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("timeLimitMs");
        QTest::addColumn<int>("failure");
        QTest::newRow("dripping server") << QStringList{"--drip", "16"} << "fw/VT_533.hex" << kRoomy.maxBytes
                                         << qint64(1500) << int(TFtpFailure::TimedOut);
        QTest::newRow("10 GiB announced") << QStringList{"--size", "VT_533.hex=10737418240"} << "fw/VT_533.hex"
                                          << kRoomy.maxBytes << kRoomy.timeLimitMs << int(TFtpFailure::TooLarge);
        QTest::newRow("size not announced") << QStringList{"--size", "VT_533.hex=none"} << "fw/VT_533.hex"
                                            << qint64(100000) << kRoomy.timeLimitMs << int(TFtpFailure::TooLarge);
        QTest::newRow("within the bounds") << QStringList{"--size", "VT_533.hex=none"} << "fw/VT_533.hex"
                                           << qint64(300000) << kRoomy.timeLimitMs << -1;
    }
    void boundsEndTheTransfer()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, remote);
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, timeLimitMs);
        QFETCH(int, failure);
        FtpServerProcess server(serverDir.path(), {}, serverArgs);
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        QTemporaryDir target;
        const QString local = target.filePath("target.hex");
        QVERIFY(WriteFile(local, "previous"));
        TFtpClient ftp(server.Config(), {maxBytes, timeLimitMs});
        try {
            ftp.Download(remote, local);
            QCOMPARE(failure, -1);
            QCOMPARE(ReadFile(local), big);
        } catch (const TFtpError &e) {
            QCOMPARE(int(e.Kind()), failure);
            QCOMPARE(ReadFile(local), QByteArray("previous"));
        }
        QCOMPARE(Leftovers(target.path(), {"target.hex"}), QStringList());
    }

    // The update window and the check cancel from the window's thread while the worker downloads.
    void cancelFromAnotherThread()
    {
        FtpServerProcess server(serverDir.path(), {}, {"--drip", "16"});
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        const TFtpCancel cancel = std::make_shared<std::atomic<bool>>(false);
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
        *cancel = true;
        ended.waitForFinished();
        QCOMPARE(ended.result(), int(TFtpFailure::Cancelled));
        QVERIFY(!*cancel);  // used up by the transfer it ended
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
