#pragma once
// Two MariaDB servers of one image, as two machines set up alike are: the same data, server id,
// host name and port, started in the same second. Each listens in a network of its own (on the
// same port there), reached from the test through its local socket. They stop with the test,
// however the test ends.
#include "common/AppConfig.h"

#include <QProcess>
#include <QTemporaryDir>
#include <array>

namespace vantorel::test {

class TwinServers {
public:
    TwinServers();
    ~TwinServers();
    TwinServers(const TwinServers &) = delete;
    TwinServers &operator=(const TwinServers &) = delete;

    // Starts both; `why` tells what went wrong.
    bool Start(QString *why);
    // The local socket of twin 0 or 1.
    QString Socket(int twin) const;
    // The administrator of twin 0 or 1 on database `name` (none when empty), through its socket.
    TDatabaseConfig Config(int twin, const QString &name = {}) const;

private:
    bool StartBoth(QString *why);
    void StopBoth();

    QTemporaryDir dir_;
    std::array<QProcess, 2> servers_;
};

}  // namespace vantorel::test
