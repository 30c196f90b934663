#pragma once
// A TCP proxy on 127.0.0.1 in front of the test database that reads the MySQL commands its
// clients send, on a thread of its own. It counts them by kind, and it can partition a
// connection right after a given statement reached the server: from then on nothing passes
// either way and neither side is told, as when a network drops between two statements and the
// server keeps its session. It can also break a connection at any byte of what its client sends.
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

    // One packet a client sent: where it lies in its connection's stream (bytes from the start),
    // its command (the first byte of a packet that starts an exchange, else 0) and, for a text
    // query or a statement to prepare, the statement; and how many bytes the server had sent
    // the client before it (the answer to a packet ends where the next exchange's packet starts).
    struct TClientPacket {
        qint64 start = 0;
        qint64 end = 0;
        quint8 command = 0;
        QString text;
        qint64 served = 0;
    };

    explicit StatementProxy(quint16 targetPort);
    ~StatementProxy();
    StatementProxy(const StatementProxy &) = delete;
    StatementProxy &operator=(const StatementProxy &) = delete;

    bool Start();
    quint16 Port() const;

    // The next connection accepted is partitioned right after its `statements`-th statement (a
    // text query or a prepared statement's execution; what a save's connection asks right after
    // the handshake does not count) went to the server; later connections pass untouched.
    void PartitionNextAfter(int statements);
    // The same, right after its `prepares`-th statement to prepare went to the server.
    void PartitionNextAfterPrepare(int prepares);
    // `direct` reached through this proxy, its next connection cut after `statements` statements:
    // the client gives up after two seconds without an answer, and the server ends a session that
    // holds locks after a second of silence.
    TDatabaseConfig CutAfter(const TDatabaseConfig &direct, int statements);
    // The next connection accepted breaks once the first `bytes` bytes its client sent reached
    // the server: the client is cut off at once, while the server hears nothing more and keeps
    // the session. Whatever the client had sent beyond them never arrives.
    void CutNextAtByte(qint64 bytes);
    // The next connection accepted breaks once the first `bytes` bytes its server sent reached
    // the client: the client is cut off at once, while the server hears nothing more and keeps
    // the session.
    void CutNextAtServerByte(qint64 bytes);
    // The same, and what the client sent beyond those bytes is held back: it reaches the server
    // only when released, as bytes a network held do.
    void CutNextAtByteHoldingTheRest(qint64 bytes);
    // Hands the held bytes on to the server; true once the server answered them or had ended
    // the session (false when neither came within 10 s).
    bool ReleaseHeld();
    // A break at `byte` of the next connection that leaves the client unsure what the server
    // got: what it sent beyond is held (until ReleaseHeld), or nobody can look at the server
    // right after (the next connection is refused).
    void BreakNextUnsure(qint64 byte, bool restArrivesLate);
    // The rows of a test table over both unsure breaks of `what` (a bool column "restArrivesLate").
    static void AddUnsureBreakRows(const char *what);
    // Once a connection was cut, the next `connections` new connections are refused: nobody can
    // look at the server for a while.
    void RefuseAfterCut(int connections = 1);
    // The packets each connection's client sent, connections in the order accepted.
    QList<QList<TClientPacket>> ClientPackets() const;

    // The packet that runs the statement beginning with `statement` (a text query, or the
    // execution that follows its preparation); -1 when there is none.
    static qsizetype PacketRunning(const QList<TClientPacket> &packets, const QString &statement);
    // Where to break a save whose client sent `packets`, with `writing` the packet that runs its
    // write: at the end of every packet before it, within it at its first bytes, its header's
    // end, its command byte, its middle and its last byte, at its end, and at the ends of the
    // `after` packets that follow it.
    static QList<qint64> CutPositions(const QList<TClientPacket> &packets, qsizetype writing, qsizetype after);
    // The partitioned connections end on the client's side at once, as when its network reports the
    // link gone; the server still hears nothing and keeps the session.
    void EndPartitioned();
    // Connections partitioned so far.
    int Partitioned() const;
    // Every command the clients sent so far, in order, across connections.
    QList<quint8> Commands() const;
    // The texts of the statements the clients prepared so far, in order.
    QStringList Prepared() const;
    // The statements that change rows (UPDATE, INSERT, REPLACE, DELETE) the clients sent so far,
    // as text queries or to prepare, in order.
    QStringList Writes() const;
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
