#pragma once
// The firmware upload job: checks the computer is on the controller's configuration network
// and the file is a sound Intel HEX image, sends it to the Wi-Fi module (framed protocol when
// the module greets with it, else the older one on port 80) in up to three attempts, and waits
// for the programming result. A result that never came is never taken for success: the guard
// flag then stays set and blocks another upload for the life of the window.
#include "common/AppConfig.h"
#include "common/BiText.h"
#include "setup/FirmwareProgress.h"

#include <QString>
#include <atomic>

namespace vantorel {

class Clock;
class IWiFiSsidSource;

// What the job shows. Called on the job's thread; the window hands each call to its own.
class IUploadJobView {
public:
    virtual ~IUploadJobView() = default;
    virtual void SetStatus(const TBiText &text) = 0;                          // LabelFirmware
    virtual void SetTransfer(int chunk, int chunks, const TBiText &text) = 0;  // bar and Labelproc
    virtual void SetProgramming(int percent, const TBiText &text) = 0;        // bar 2 and Labelproc2
    virtual void ShowMessage(const TBiText &text, TMessageKind kind) = 0;
    virtual void AskLocationPermission() = 0;
    virtual void SetInfo(const TBiText &text) = 0;                            // main status line
};

enum class TUploadOutcome {
    Blocked,        // an earlier result is unknown
    LocationOff,
    NotOnConfigNetwork,
    FileMissing,
    InvalidFile,
    ConnectFailed,
    BeginFailed,
    BlocksFailed,
    Success,
    DeviceError,
    Unknown,
};

struct TUploadTimings {
    int giveUpMs = 900000;
    int pollMs = 2000;
    int stallMs = 10000;
    int attemptPauseMs = 500;
};

class TFirmwareUploadJob {
public:
    static constexpr int kAttempts = 3;

    // `uncertain` is the window's guard flag.
    TFirmwareUploadJob(const TDeviceConfig &device, IWiFiSsidSource &ssid, Clock &clock,
                       IUploadJobView &view, std::atomic<bool> &uncertain,
                       TUploadTimings timings = {});

    // SendHexFileInChunks: runs the whole job on the calling thread.
    TUploadOutcome Run(const QString &fileName);

private:
    TDeviceConfig device_;
    IWiFiSsidSource &ssid_;
    Clock &clock_;
    IUploadJobView &view_;
    std::atomic<bool> &uncertain_;
    TUploadTimings timings_;
};

}  // namespace vantorel
