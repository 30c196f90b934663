#pragma once
// A TCP proxy on 127.0.0.1 in front of the test database that reads the MySQL commands its
// clients send, on a thread of its own. It counts them by kind, and it can partition a
// connection right after a given statement reached the server: from then on nothing passes
// either way and neither side is told, as when a network drops between two statements and the
// server keeps its session.
#include "common/AppConfig.h"

#include <QList>
#include <QStringList>
#include <QThread>

namespace vantorel::test {

class StatementProxyWorker;

class StatementProxy {
public:
    // Client command bytes (the first byte of a command packet).
    enum Command : quint8 {
        ComQuit = 0x01,
        ComQuery = 0x03,
        ComPing = 0x0e,
        ComStmtPrepare = 0x16,
        ComStmtExecute = 0x17,
        ComStmtClose = 0x19,
        ComStmtReset = 0x1a,
    };

    explicit StatementProxy(quint16 targetPort);
    ~StatementProxy();
    StatementProxy(const StatementProxy &) = delete;
    StatementProxy &operator=(const StatementProxy &) = delete;

    bool Start();
    quint16 Port() const;

    // The next connection accepted is partitioned right after its `statements`-th statement (a
    // text query or a prepared statement's execution; the character set the client library sets
    // while connecting does not count) went to the server; later connections pass untouched.
    void PartitionNextAfter(int statements);
    // The same, right after its `prepares`-th statement to prepare went to the server.
    void PartitionNextAfterPrepare(int prepares);
    // `direct` reached through this proxy, its next connection cut after `statements` statements:
    // the client gives up after two seconds without an answer, and the server ends a session that
    // holds locks after a second of silence.
    TDatabaseConfig CutAfter(const TDatabaseConfig &direct, int statements);
    TDatabaseConfig CutAfterPrepare(const TDatabaseConfig &direct, int prepares);
    // Connections partitioned so far.
    int Partitioned() const;
    // Every command the clients sent so far, in order, across connections.
    QList<quint8> Commands() const;
    // The texts of the statements the clients prepared so far, in order.
    QStringList Prepared() const;
    int Accepted() const;

    // How many of `commands` the server answers: each costs the client a round trip.
    static qsizetype RoundTrips(const QList<quint8> &commands);

private:
    // `direct` reached through this proxy, with the client's and the session's short waits.
    TDatabaseConfig Cut(const TDatabaseConfig &direct) const;

    QThread thread_;
    StatementProxyWorker *worker_ = nullptr;
};

}  // namespace vantorel::test
