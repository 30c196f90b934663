#pragma once
// The controller's direct side on this computer: its USB serial link on a pseudo-terminal the
// simulator opens itself, its configuration access point and its Wi-Fi module's upload and
// status ports on 127.0.0.1. It runs on its own thread, so the database work of the reports
// never holds up a reply within the program's deadlines.
#include "DeviceFrames.h"

#include <QSemaphore>
#include <QString>
#include <QThread>

namespace vantorel::sim {

struct TSimDeviceOptions {
    bool serialPty = false;
    // -1: not served; 0: any free port.
    int accessPointPort = -1;
    int uploadPort = -1;
    int statusPort = -1;
    TDeviceProfile profile = DefaultDeviceProfile();
    int programmingStepMs = 300;  // one tenth of the programming
    int quietMs = 40;              // a pause that ends a short network frame

    bool Any() const { return serialPty || accessPointPort >= 0 || uploadPort >= 0 || statusPort >= 0; }
};

// Where the device side is reached; what the program's settings name.
struct TSimDeviceAddresses {
    QString serialPort;  // the pty's slave path
    quint16 accessPointPort = 0, uploadPort = 0, statusPort = 0;
};

class TSimDeviceThread : public QThread {
public:
    explicit TSimDeviceThread(const TSimDeviceOptions &options);
    ~TSimDeviceThread() override;

    // Opens everything the options ask for; false (and `why`) when something cannot be opened.
    bool Open(TSimDeviceAddresses &addresses, QString *why);

protected:
    void run() override;

private:
    TSimDeviceOptions options_;
    // Written by run() before it releases `opened_`.
    QSemaphore opened_;
    bool ok_ = false;
    TSimDeviceAddresses addresses_;
    QString why_;
};

}  // namespace vantorel::sim
