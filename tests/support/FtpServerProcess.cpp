/*
 * Starts the Python FTP update server as a child process and learns its port from the first line
 * the server prints on standard output. The password reaches the server through the environment,
 * and only the variable's name goes on the command line. Started must succeed before Config is
 * useful, since port_ stays 0 until that line is read. Said keeps reading the same output for
 * later lines. Stop kills the process, and the destructor goes through Stop.
 */
#include "support/FtpServerProcess.h"

#include "support/HelperProcess.h"

#include <QProcessEnvironment>

namespace vantorel::test {

namespace {
const QString kPasswordVar = QStringLiteral("VANTOREL_FTP_TEST_PASSWORD");
const QString kPassword = QStringLiteral("ftp-test-secret");
}  // namespace

FtpServerProcess::FtpServerProcess(const QString &root, const QStringList &breaks, const QStringList &moreArgs)
{
    // The script gets only the name of the variable; its value is put into the child's environment
    // below.
    QStringList args{QStringLiteral(VANTOREL_SOURCE_DIR "/tools/ftp/update_server.py"),
                     QStringLiteral("--root"), root, QStringLiteral("--password-env"), kPasswordVar};
    for (const QString &b : breaks) args << QStringLiteral("--break") << b;
    args << moreArgs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kPasswordVar, kPassword);
    p_.setProcessEnvironment(env);
    // Must come before start: it installs the child-side step that runs between fork and exec.
    EndWithThisProcess(p_);
    // The system interpreter has the Debian package; a user's own python may not.
    p_.start(QStringLiteral("/usr/bin/python3"), args);
}

FtpServerProcess::~FtpServerProcess()
{
    Stop();
}

bool FtpServerProcess::Started(QString *why)
{
    // A repeat call after success returns at once and reads no more output.
    if (port_) return true;
    if (!p_.waitForStarted(5000)) {
        if (why) *why = QStringLiteral("FTP server did not start: ") + p_.errorString();
        return false;
    }
    // Waits up to 10 s at a time until a whole line is buffered; if output stops, the line read
    // below is incomplete or empty and fails the "port " check.
    while (!p_.canReadLine() && p_.waitForReadyRead(10000)) {
    }
    const QByteArray line = p_.readLine().trimmed();
    if (!line.startsWith("port ")) {
        if (why)
            *why = QStringLiteral("FTP server did not listen (python3-pyftpdlib installed?): ") +
                   QString::fromUtf8(p_.readAllStandardError());
        return false;
    }
    // "port 2121" gives "2121" after the five-character prefix; text that is not a number converts
    // to 0, and Started returns false.
    port_ = quint16(line.mid(5).toUInt());
    return port_ != 0;
}

bool FtpServerProcess::Said(const QString &line, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        while (p_.canReadLine())
            if (QString::fromUtf8(p_.readLine().trimmed()) == line) return true;
        // qMax keeps the wait at 1 ms or more near the deadline; lines that did not match were
        // consumed, so a later Said cannot find them.
        if (deadline.hasExpired() || !p_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
}

void FtpServerProcess::Stop()
{
    if (p_.state() == QProcess::NotRunning) return;
    p_.kill();
    p_.waitForFinished(5000);
    port_ = 0;
}

TUpdateServerConfig FtpServerProcess::Config() const
{
    // Before Started succeeds, or after Stop, the port here is 0.
    TUpdateServerConfig c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = port_;
    c.user = QStringLiteral("vantorel");
    c.password = kPassword;
    return c;
}

}  // namespace vantorel::test
