#pragma once
// One network scan on its own thread: "NET2" to the controller's access point, then the header
// and the records, all within one 25-second deadline. Results are read after the thread ends.
#include "setup/WiFiScanProtocol.h"

#include <QThread>

class QTcpSocket;

namespace vantorel {

class Clock;

class TWiFiScanWorker : public QThread {
    Q_OBJECT

public:
    static constexpr int kScanDeadlineMs = 25000;

    TWiFiScanWorker(const QString &host, quint16 port, Clock &clock, QObject *parent = nullptr);
    ~TWiFiScanWorker() override;

    // Valid once the thread has finished.
    QVector<TScannedNetwork> Networks;
    QString ErrorText;
    bool Cancelled = false;

protected:
    void run() override;

private:
    void Execute();
    QByteArray ReadExact(int count);

    QTcpSocket *FClient = nullptr;
    QString FHost;
    quint16 FPort;
    Clock &FClock;
    qint64 FStart = 0;
};

}  // namespace vantorel
