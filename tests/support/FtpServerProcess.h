#pragma once
// The update file server (tools/ftp/update_server.py, pyftpdlib) on 127.0.0.1 and an ephemeral
// port, serving a folder of the test; stopped when the object goes, and with the test process
// however that ends.
#include "common/AppConfig.h"
#include "support/TcpProxy.h"  // ClosedLoopbackPort, which the FTP tests use

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

namespace vantorel::test {

class FtpServerProcess {
public:
    // `breaks`: "NAME=BYTES", the first download of NAME stops after BYTES bytes. `moreArgs`: other
    // behaviours of tools/ftp/update_server.py ("--size", "--drip").
    explicit FtpServerProcess(const QString &root, const QStringList &breaks = {},
                              const QStringList &moreArgs = {});
    ~FtpServerProcess();
    FtpServerProcess(const FtpServerProcess &) = delete;
    FtpServerProcess &operator=(const FtpServerProcess &) = delete;

    // True once the server listens; `why` says what went wrong otherwise.
    bool Started(QString *why = nullptr);
    void Stop();
    qint64 ProcessId() const { return p_.processId(); }
    // Waits up to `ms` for the server to print `line` (as "stalled SIZE"); false when it did not.
    bool Said(const QString &line, int ms = 30000);
    // The server's account for the client under test.
    TUpdateServerConfig Config() const;

private:
    QProcess p_;
    quint16 port_ = 0;
};

}  // namespace vantorel::test
