/*
 * Runs the simulated controller's device side on a worker thread. TSimDeviceThread::Open starts
 * the thread, and run() creates a TSimDevice, opens the pseudo-terminal and the local TCP servers
 * the options ask for, and passes the result back through a semaphore before entering the event
 * loop. Serial bytes arrive through a socket notifier on the pty master and go to the serial
 * model, whose replies are written back. A single-shot quiet timer lets the model answer once
 * input pauses. Each access-point connection gets its own session, while the upload and status
 * ports share one upload module, so status queries see the programming state.
 */
#include "SimDevice.h"

#include "SimReport.h"

#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vantorel::sim {

class TSimDevice : public QObject {
public:
    // profile_ is declared before serial_, so it is already built when serial_ is constructed from
    // it.
    explicit TSimDevice(const TSimDeviceOptions &options)
        : options_(options), profile_(options.profile), serial_(profile_, Print), upload_(Print)
    {
    }

    // The notifier is deleted before the master descriptor is closed, so it never watches a closed
    // descriptor.
    ~TSimDevice() override
    {
        delete notifier_;
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    bool Open(TSimDeviceAddresses &out, QString *why)
    {
        if (options_.serialPty && !OpenPty(out.serialPort, why)) return false;
        // A negative port skips the server. Port 0 binds any free port, and `actual` reports the
        // port that was bound. The && chain stops at the first failure; servers opened before it
        // stay as children of the device.
        const auto listen = [&](int port, quint16 &actual, void (TSimDevice::*serve)(QTcpSocket *)) {
            if (port < 0) return true;
            auto *server = new QTcpServer(this);
            if (!server->listen(QHostAddress::LocalHost, quint16(port))) {
                if (why) *why = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server->errorString());
                return false;
            }
            actual = server->serverPort();
            connect(server, &QTcpServer::newConnection, this, [this, server, serve] {
                // One newConnection signal may stand for several pending sockets, so the loop
                // drains them all.
                while (QTcpSocket *s = server->nextPendingConnection()) {
                    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                    (this->*serve)(s);
                }
            });
            return true;
        };
        return listen(options_.accessPointPort, out.accessPointPort, &TSimDevice::ServeAccessPoint)
            && listen(options_.uploadPort, out.uploadPort, &TSimDevice::ServeUpload)
            && listen(options_.statusPort, out.statusPort, &TSimDevice::ServeStatus);
    }

private:
    static void Print(const QJsonObject &event) { PrintJsonLine(event); }

    bool OpenPty(QString &path, QString *why)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        // name stays null if any of the three calls fails; slave_ then stays -1 and the check
        // below reports errno.
        const char *name = master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 ? ::ptsname(master_) : nullptr;
        if (name) slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0) {
            if (why) *why = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        path = QString::fromLocal8Bit(name);
        // Raw, so no byte is echoed, translated or held for a line end. The slave stays open
        // here: the program opens and closes its end, which must not hang up the line.
        termios raw{};
        if (::tcgetattr(slave_, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(slave_, TCSANOW, &raw);
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // The master is non-blocking, so ReadSerial can read until it is empty without blocking
        // the thread.
        notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
        connect(notifier_, &QSocketNotifier::activated, this, &TSimDevice::ReadSerial);
        quiet_.setSingleShot(true);
        quiet_.setInterval(options_.quietMs);
        connect(&quiet_, &QTimer::timeout, this, [this] { WriteSerial(serial_.Quiet()); });
        return true;
    }

    void ReadSerial()
    {
        char chunk[512];
        QByteArray got;
        // Reads until read returns 0 or -1, which includes EAGAIN on the non-blocking master, so
        // one notification takes everything waiting.
        for (;;) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0) break;
            got.append(chunk, qsizetype(n));
        }
        if (got.isEmpty()) return;
        WriteSerial(serial_.Receive(got));
        // The timer restarts on every chunk, so with quietMs 40 it fires only after 40 ms without
        // input.
        if (serial_.WaitsForQuiet()) quiet_.start();
        else quiet_.stop();
    }

    // A full line means nobody has read the earlier replies: the rest is dropped, as a
    // controller's would be.
    void WriteSerial(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
            if (w > 0) done += w;
            else if (w < 0 && errno == EINTR) continue;
            else return;
        }
    }

    void ServeAccessPoint(QTcpSocket *s)
    {
        // The lambda holds the shared session, which lives as long as the connection and its own
        // state.
        auto session = std::make_shared<TAccessPointSession>(profile_, Print);
        connect(s, &QTcpSocket::readyRead, s, [s, session] {
            bool close = false;
            s->write(session->Receive(s->readAll(), close));
            if (close) s->disconnectFromHost();
        });
    }

    void ServeUpload(QTcpSocket *s)
    {
        s->write(TUploadModule::Greeting());
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            // Only whole frames are handled. A partial frame stays buffered in the socket until
            // more bytes arrive.
            while (s->bytesAvailable() >= TUploadModule::kFrameSize) {
                bool finished = false;
                s->write(upload_.Frame(s->read(TUploadModule::kFrameSize), finished));
                if (finished) StartProgramming(s);
            }
        });
    }

    // The module reports its progress on the connection that finished the upload while it lasts.
    void StartProgramming(QTcpSocket *s)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(options_.programmingStepMs);
        // The QPointer becomes null once the socket is deleted after a disconnect. The timer keeps
        // stepping the programming and only skips the write.
        QPointer<QTcpSocket> socket(s);
        connect(timer, &QTimer::timeout, this, [this, timer, socket] {
            const QByteArray frame = upload_.ProgrammingStep();
            if (socket && socket->state() == QAbstractSocket::ConnectedState) socket->write(frame);
            // The timer stops itself once the module reports that programming is over.
            if (!upload_.Programming()) timer->deleteLater();
        });
        timer->start();
    }

    void ServeStatus(QTcpSocket *s)
    {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            // Waits until the whole query is buffered, then answers once and closes.
            if (s->bytesAvailable() < TUploadModule::kStatusQuerySize) return;
            s->write(upload_.Status(s->read(TUploadModule::kStatusQuerySize)));
            s->disconnectFromHost();
        });
    }

    TSimDeviceOptions options_;
    TDeviceProfile profile_;
    TSerialSide serial_;
    TUploadModule upload_;
    int master_ = -1;
    int slave_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QTimer quiet_;
};

TSimDeviceThread::TSimDeviceThread(const TSimDeviceOptions &options) : options_(options) {}

TSimDeviceThread::~TSimDeviceThread()
{
    // Ends the event loop; the device is destroyed on the worker thread when run() returns.
    quit();
    wait();
}

bool TSimDeviceThread::Open(TSimDeviceAddresses &addresses, QString *why)
{
    start();
    // Blocks until run() has set ok_, addresses_ and why_; the release in run() makes those writes
    // visible here.
    opened_.acquire();
    if (!ok_) {
        // run() returns without exec() on failure, so this only joins the finished thread.
        wait();
        if (why) *why = why_;
        return false;
    }
    addresses = addresses_;
    return true;
}

void TSimDeviceThread::run()
{
    // Everything is made and freed on this thread, where its sockets are served.
    auto device = std::make_unique<TSimDevice>(options_);
    ok_ = device->Open(addresses_, &why_);
    const bool ok = ok_;
    opened_.release();
    // The event loop runs only after a successful open. Otherwise run() returns and the device is
    // freed at once.
    if (ok) exec();
}

}  // namespace vantorel::sim
