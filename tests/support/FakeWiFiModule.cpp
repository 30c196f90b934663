/*
 * Fakes a Wi-Fi module's three loopback services on a worker thread. The upload port takes
 * fixed-size framed blocks with acknowledgements, the status port answers one query per
 * connection, and the legacy port takes a header, 256-byte blocks and an end mark with XOR checks.
 * The Script picks the faults each service shows, some of them only once. The Worker owns the
 * servers and keeps what was received in its fields under its mutex; the FakeWiFiModule accessors
 * lock that mutex to copy the fields for the test thread. The constructor blocks until all three
 * ports listen.
 */
#include "support/FakeWiFiModule.h"

#include "support/Trickle.h"

#include "setup/FirmwareUploadV2.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace vantorel::test {

class FakeWiFiModule::Worker : public QObject {
public:
    explicit Worker(const Script &s) : script(s) {}

    // Runs on the worker thread, so the servers and their sockets belong to it and are deleted
    // with it.
    void Listen()
    {
        upload = new QTcpServer(this);
        status = new QTcpServer(this);
        legacy = new QTcpServer(this);
        upload->listen(QHostAddress::LocalHost, 0);
        status->listen(QHostAddress::LocalHost, 0);
        legacy->listen(QHostAddress::LocalHost, 0);
        QObject::connect(upload, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = upload->nextPendingConnection()) OnUploadConnection(s);
        });
        QObject::connect(status, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = status->nextPendingConnection()) OnStatusConnection(s);
        });
        QObject::connect(legacy, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = legacy->nextPendingConnection()) OnLegacyConnection(s);
        });
    }

    // A copy of the script, whose one-shot positions are reset to -1 here as they fire.
    Script script;
    QTcpServer *upload = nullptr, *status = nullptr, *legacy = nullptr;

    mutable QMutex mutex;
    // The blocks taken in order during the current session; only an in-order block is appended.
    QByteArray image;
    // The offset and count of every data frame, including refused and repeated ones.
    QList<quint32> offsets;
    QList<int> lengths;
    int connections = 0;
    int finishes = 0;
    qint64 greetingBytes = 0;
    quint32 session = 0;
    quint32 total = 0;
    QByteArray legacyImage, legacyHeader;
    bool legacyEnded = false;

private:
    // A 20-byte ack: magic, session, next offset expected and status, each little-endian, then a
    // CRC32 of the first 16 bytes. badCrc flips its low bit.
    static QByteArray Ack(quint32 session, quint32 next, quint32 status, bool badCrc)
    {
        QByteArray a(20, '\0');
        a.replace(0, 4, "U2AK");
        PutLE32(a, 4, session);
        PutLE32(a, 8, next);
        PutLE32(a, 12, status);
        PutLE32(a, 16, Crc32(a.constData(), 16) ^ (badCrc ? 1u : 0u));
        return a;
    }

    void OnUploadConnection(QTcpSocket *s)
    {
        {
            QMutexLocker lock(&mutex);
            ++connections;
        }
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // The greeting goes out before any frame is read.
        s->write(script.greeting);
        if (script.greetingWithoutEnd) {
            // Topped up whenever the client has taken most of what waits, so the fake holds little.
            const QByteArray chunk(64 * 1024, 'V');
            auto topUp = [s, chunk] {
                while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 4 * chunk.size())
                    s->write(chunk);
            };
            // An endless greeting counts the bytes the client takes, and this connection never
            // reads frames.
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, topUp](qint64 n) {
                {
                    QMutexLocker lock(&mutex);
                    greetingBytes += n;
                }
                topUp();
            });
            topUp();
            return;
        }
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // Only whole frames are read; a partial one waits for more bytes. Reading stops once
            // OnFrame has closed the connection.
            while (s->bytesAvailable() >= kUploadFrameSize) {
                if (!OnFrame(s, s->read(kUploadFrameSize))) return;
            }
        });
    }

    // False when the connection was closed.
    bool OnFrame(QTcpSocket *s, const QByteArray &f)
    {
        QMutexLocker lock(&mutex);
        // The CRC covers the first 272 bytes and is stored at 272. A frame failing this or the
        // magic gets status 7, with next set to the bytes held so far.
        if (!f.startsWith("U2BL") || Crc32(f.constData(), 272) != GetLE32(f, 272)) {
            s->write(Ack(GetLE32(f, 4), quint32(image.size()), 7, false));
            return true;
        }
        const quint32 frameSession = GetLE32(f, 4);
        const quint32 offset = GetLE32(f, 8);
        // The block's byte count is little-endian 16-bit at 12, and the command byte sits at 14.
        const int count = quint8(f[12]) | (quint8(f[13]) << 8);
        const int command = quint8(f[14]);
        const quint32 held = quint32(image.size());
        if (command == 1) {
            // A start carrying the current nonzero session resumes: the ack offers the held size
            // shifted by restartOffsetDelta. Any other session starts over with an empty image,
            // and the start frame's offset is kept as total.
            if (frameSession == session && session != 0) {
                s->write(Ack(session, quint32(qint64(held) + script.restartOffsetDelta), 0, false));
            } else {
                session = frameSession;
                total = offset;
                image.clear();
                s->write(Ack(session, 0, 0, false));
            }
            return true;
        }
        if (command == 3) {
            ++finishes;
            // A finish acks the held size, then sends the transition bytes; hanging up after it
            // returns false so the reader stops.
            s->write(Ack(frameSession, held, 0, false));
            s->write(script.transition);
            s->write(script.afterTransition);
            s->flush();
            if (script.hangUpAfterFinish) {
                s->disconnectFromHost();
                return false;
            }
            return true;
        }
        offsets.append(offset);
        lengths.append(count);
        const qint64 at = offset;
        // Hangs up before storing the block; the position is cleared so the resent block goes
        // through.
        if (at == script.hangUpAt) {
            script.hangUpAt = -1;
            s->abort();
            s->deleteLater();
            return false;
        }
        const bool refuse = at == script.statusAt || at == script.badCrcAt;
        // A block is stored only when it is not refused, belongs to the session and starts exactly
        // at the held size. A repeat of a stored block is acked without being stored twice.
        if (!refuse && frameSession == session && offset == held) image += f.mid(16, count);
        // The block is stored but its ack is lost. When the client resends the same offset it no
        // longer equals the held size, so the block is acked with the new size and not stored
        // again.
        if (at == script.loseAckAt) {
            script.loseAckAt = -1;
            s->abort();
            s->deleteLater();
            return false;
        }
        // A wrong ack repeats the block's own offset instead of the next one.
        const quint32 next = at == script.wrongAckAt ? offset : quint32(image.size());
        // statusAt, like badCrcAt, refuses the block on every pass, not just once.
        const quint32 st = at == script.statusAt ? script.status : 0;
        s->write(Ack(frameSession, next, st, at == script.badCrcAt));
        return true;
    }

    void OnStatusConnection(QTcpSocket *s)
    {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // Nothing is answered until a whole query has arrived.
            if (s->bytesAvailable() < kStatusQuerySize) return;
            const QByteArray q = s->read(kStatusQuerySize);
            QMutexLocker lock(&mutex);
            QByteArray r(20, '\0');
            r.replace(0, 4, "U2ST");
            // The reply echoes the query's session shifted by statusSessionDelta; statusBadCrc
            // flips bit 0x100 of the CRC.
            PutLE32(r, 4, GetLE32(q, 4) + script.statusSessionDelta);
            PutLE32(r, 8, script.statusPercent);
            PutLE32(r, 12, script.statusState);
            PutLE32(r, 16, Crc32(r.constData(), 16) ^ (script.statusBadCrc ? 0x100u : 0u));
            if (script.statusTrickleMs > 0) {
                Trickle(s, r, script.statusTrickleMs, true);
                return;
            }
            s->write(r);
            // One query per connection: the answer is followed by a close, directly or through
            // Trickle.
            s->disconnectFromHost();
        });
    }

    void OnLegacyConnection(QTcpSocket *s)
    {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // The connection's own state lives in its handler, which goes with the socket.
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buffer = QByteArray(), blocks = 0]() mutable {
            buffer += s->readAll();
            for (;;) {
                QMutexLocker lock(&mutex);
                QByteArray sent;
                // The first four bytes are the header; after that the two-byte end mark is checked
                // before a 256-byte block is taken.
                if (legacyHeader.isEmpty() && buffer.size() >= 4) {
                    sent = buffer.left(4);
                    legacyHeader = sent;
                } else if (!legacyHeader.isEmpty() && buffer.startsWith("\x1A\x5C")) {
                    sent = buffer.left(2);
                    legacyEnded = true;
                } else if (!legacyHeader.isEmpty() && buffer.size() >= 256) {
                    sent = buffer.left(256);
                    legacyImage += sent;
                } else {
                    return;
                }
                buffer.remove(0, sent.size());
                // A silent script takes the bytes without any acknowledgement.
                if (script.legacySilent) continue;
                quint8 x = 0;
                // The ack is AA followed by the XOR of the bytes taken; a header 01 02 04 08 gives
                // AA 0F.
                for (char c : sent) x ^= quint8(c);
                // Blocks are counted from 0, and only 256-byte pieces count; the block at
                // legacyWrongXorAt gets its XOR inverted.
                if (sent.size() == 256 && blocks++ == script.legacyWrongXorAt) x ^= 0xFF;
                s->write(QByteArray(1, char(0xAA)) + char(x));
                // After the end mark the ack is followed by legacyAfterEnd.
                if (legacyEnded) s->write(script.legacyAfterEnd);
            }
        });
    }
};

FakeWiFiModule::FakeWiFiModule(const Script &script) : worker_(new Worker(script))
{
    thread_.setObjectName("FakeWiFiModule");
    worker_->moveToThread(&thread_);
    thread_.start();
    // Blocks until the servers listen, so the ports can be read on this thread right after.
    QMetaObject::invokeMethod(worker_, [this] { worker_->Listen(); },
                              Qt::BlockingQueuedConnection);
    uploadPort_ = worker_->upload->serverPort();
    statusPort_ = worker_->status->serverPort();
    legacyPort_ = worker_->legacy->serverPort();
}

FakeWiFiModule::~FakeWiFiModule()
{
    // The worker and its servers are deleted on their own thread before the thread stops.
    QMetaObject::invokeMethod(worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QByteArray FakeWiFiModule::Image() const
{
    // Each accessor copies its field under the worker's mutex, since the worker thread changes it.
    QMutexLocker lock(&worker_->mutex);
    return worker_->image;
}
QList<quint32> FakeWiFiModule::BlockOffsets() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->offsets;
}
QList<int> FakeWiFiModule::BlockLengths() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->lengths;
}
int FakeWiFiModule::Connections() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->connections;
}
qint64 FakeWiFiModule::GreetingBytesSent() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->greetingBytes;
}
int FakeWiFiModule::Finishes() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->finishes;
}
QByteArray FakeWiFiModule::LegacyImage() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->legacyImage;
}
bool FakeWiFiModule::LegacyEnded() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->legacyEnded;
}
QByteArray FakeWiFiModule::LegacyHeader() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->legacyHeader;
}

}  // namespace vantorel::test
