#pragma once
// A MariaDB server of the test's own (scripts/mariadb.sh in a folder of its own), beside the one
// the tests share: a second server behind the same address, or a server that goes down or starts
// again, which the shared one must never do. It stops with the test, however the test ends.
#include "common/AppConfig.h"

#include <QProcess>
#include <QTemporaryDir>

namespace vantorel::test {

class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Starts the server, the first time on a free port and later on the same one; `why` tells
    // what went wrong.
    bool Start(QString *why);
    // Ends the server as a crash does (SIGKILL) and returns once it is gone. A server knows its
    // start to the second, so the kill waits until the server's own clock has left that second:
    // a start again is then another run, as a real restart, which takes longer, always is.
    bool Kill();
    // The server's administrator on database `name` (none when empty).
    TDatabaseConfig Config(const QString &name = {}) const;

private:
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QProcess watcher_;
};

}  // namespace vantorel::test
