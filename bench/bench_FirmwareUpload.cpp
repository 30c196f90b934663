// A 512 KB firmware upload through a Wi-Fi module stand-in on loopback, against the floor of
// the protocol: the same 276-byte request / 20-byte answer round trips with no processing on
// either side. The ratio of the two is the cost of framing, CRCs and checks.
#include "common/Clock.h"
#include "setup/FirmwareUploadV2.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace vantorel;

namespace {

constexpr int kImageSize = 512 * 1024;
// Integer division counts one trip per full block, plus the start and finish frames.
constexpr int kRoundTrips = kImageSize / kUploadBlockSize + 2;  // start, blocks, finish

// Runs a QTcpServer on its own thread; `serve` sets up each accepted connection there.
class LoopbackServer {
public:
    // The server is created and started on thread_ through a blocking call, so port_ is read only
    // after listen has run.
    explicit LoopbackServer(std::function<void(QTcpSocket *)> serve) : serve_(std::move(serve))
    {
        // Lambdas invoked on anchor_ run on thread_ once it has moved there.
        anchor_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &anchor_,
            [this] {
                server_ = new QTcpServer;
                // Port 0 lets the system choose a free port, which Port() reports.
                server_->listen(QHostAddress::LocalHost, 0);
                QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
                    while (QTcpSocket *s = server_->nextPendingConnection()) {
                        // LowDelayOption turns off Nagle's delay, so the small answers leave at
                        // once.
                        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                        serve_(s);
                    }
                });
            },
            Qt::BlockingQueuedConnection);
        port_ = server_->serverPort();
    }
    ~LoopbackServer()
    {
        // The server is deleted on its own thread before that thread is stopped and joined.
        QMetaObject::invokeMethod(&anchor_, [this] { delete server_; },
                                  Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 Port() const { return port_; }

private:
    // An empty QObject used only as the context in which invokeMethod runs code on thread_.
    struct Anchor : QObject {};
    std::function<void(QTcpSocket *)> serve_;
    QThread thread_;
    Anchor anchor_;
    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
};

// The layout is "U2AK", session at 4, next offset at 8, zeros at 12 to 15, and the CRC-32 of the
// first 16 bytes at 16.
QByteArray Ack(quint32 session, quint32 next)
{
    QByteArray a(kUploadAckSize, '\0');
    a.replace(0, 4, "U2AK");
    PutLE32(a, 4, session);
    PutLE32(a, 8, next);
    PutLE32(a, 16, Crc32(a.constData(), 16));
    return a;
}

// The module: greeting, checked frames, the image kept, AA 46 after the finish.
void ServeModule(QTcpSocket *s)
{
    // The received image lives per connection and is freed when the socket is destroyed.
    auto *image = new QByteArray;
    QObject::connect(s, &QObject::destroyed, [image] { delete image; });
    s->write("VTR-UPLOAD-2\r\n");
    QObject::connect(s, &QTcpSocket::readyRead, s, [s, image] {
        // Only whole frames are handled; a partial frame waits for more data.
        while (s->bytesAvailable() >= kUploadFrameSize) {
            const QByteArray f = s->read(kUploadFrameSize);
            const quint32 session = GetLE32(f, 4);
            // A wrong tag or a CRC over bytes 0 to 271 that does not match aborts the connection.
            if (!f.startsWith("U2BL") || Crc32(f.constData(), 272) != GetLE32(f, 272)) {
                s->abort();
                return;
            }
            // The payload count is little-endian, in bytes 12 and 13.
            const int count = quint8(f[12]) | (quint8(f[13]) << 8);
            // Byte 14 picks the action: 1 clears the image, 2 appends the block, 3 is followed by
            // AA 46 after the answer.
            switch (f[14]) {
            case 1: image->clear(); break;
            case 2:
                // A block is appended only if its offset equals the current size. A repeated or
                // out-of-order block is dropped but still answered.
                if (GetLE32(f, 8) == quint32(image->size())) image->append(f.constData() + 16, count);
                break;
            default: break;
            }
            // The answer carries the image size as the next expected offset.
            s->write(Ack(session, quint32(image->size())));
            if (f[14] == 3) s->write("\xAA\x46", 2);
        }
    });
}

// The floor: every 276 bytes answered with the same 20 bytes.
void ServeFloor(QTcpSocket *s)
{
    // One answer is built once and reused for every frame.
    static const QByteArray answer = Ack(1, 0);
    QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        while (s->bytesAvailable() >= kUploadFrameSize) {
            // The frame is discarded unread, so the server does no processing.
            s->skip(kUploadFrameSize);
            s->write(answer);
        }
    });
}

void BM_FramedUpload512K(benchmark::State &state)
{
    LoopbackServer server(ServeModule);
    QByteArray image(kImageSize, '\0');
    // The pattern is filled once, outside the timed loop.
    for (int i = 0; i < kImageSize; ++i) image[i] = char(i * 31 + i / 256);
    for (auto _ : state) {
        // A new socket and uploader are made each iteration, so detection and connection are timed
        // too.
        QTcpSocket client;
        TFirmwareUploadV2 up(client, "127.0.0.1", Clock::System(), server.Port(), server.Port());
        if (!up.Detect()) {
            state.SkipWithError("module not found");
            break;
        }
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        up.Start(kImageSize);
        for (int pos = 0; pos < kImageSize; pos += kUploadBlockSize)
            up.SendBlock(image.constData() + pos, kUploadBlockSize);
        up.Finish();
    }
    // Both benchmarks count the image size per iteration, so their throughputs compare directly.
    state.SetBytesProcessed(state.iterations() * kImageSize);
    state.counters["round_trips"] = kRoundTrips;
}

void BM_BareRoundTrips(benchmark::State &state)
{
    LoopbackServer server(ServeFloor);
    const QByteArray request(kUploadFrameSize, 'x');
    for (auto _ : state) {
        QTcpSocket client;
        client.connectToHost("127.0.0.1", server.Port());
        if (!client.waitForConnected(3000)) {
            state.SkipWithError("no connection");
            break;
        }
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The same number of trips as the framed upload, so the ratio of the two times isolates
        // the framing work.
        for (int i = 0; i < kRoundTrips; ++i) {
            client.write(request);
            while (client.bytesAvailable() < kUploadAckSize) client.waitForReadyRead(3000);
            client.skip(kUploadAckSize);
        }
    }
    state.SetBytesProcessed(state.iterations() * kImageSize);
    state.counters["round_trips"] = kRoundTrips;
}

}  // namespace

BENCHMARK(BM_FramedUpload512K)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareRoundTrips)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    // The application object exists before any benchmark creates Qt sockets, which is why main is
    // written out here.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
