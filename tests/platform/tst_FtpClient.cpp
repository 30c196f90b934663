// ctest-labels: unit
// The FTP client against the update file server (pyftpdlib) on loopback: downloads with
// progress, size, missing files, a transfer broken midway, cancel, wrong account, server down.
#include "platform/FtpClient.h"
#include "support/FtpServerProcess.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        TFtpClient ftp(server.Config());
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
        TFtpClient ftp(config);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ftp.Download(remote, local));
        QCOMPARE(ReadFile(local), QByteArray("previous"));
        QCOMPARE(Leftovers(target.path(), {"target.hex"}), QStringList());
    }

    void brokenTransferSucceedsNextTime()
    {
        FtpServerProcess server(serverDir.path(), {"broken.hex=100000"});
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        TFtpClient ftp(server.Config());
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

    void cancelStopsTheTransfer()
    {
        FtpServerProcess server(serverDir.path());
        QString why;
        QVERIFY2(server.Started(&why), qPrintable(why));
        TFtpClient ftp(server.Config());
        const QString local = localDir.filePath("cancelled.hex");
        try {
            ftp.Download("fw/VT_533.hex", local, [&](qint64 received, qint64) {
                if (received > 0) ftp.Cancel();
            });
            QFAIL("a cancelled transfer must fail");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString(e.what()), QStringLiteral("Cancelled"));
        }
        QVERIFY(!QFile::exists(local));
        // the client works again afterwards
        ftp.Download("fw/VT_533.hex", local);
        QCOMPARE(ReadFile(local), big);
    }
};

QTEST_GUILESS_MAIN(tst_FtpClient)
#include "tst_FtpClient.moc"
