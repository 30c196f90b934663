#pragma once
// What the update window needs of the main window: the state it shows and the timers it
// stops while it is shown. The main window implements it; tests give their own.
#include "common/StatusLine.h"

#include <QString>

namespace vantorel {

struct TUpdateHostState {
    bool loginOK = false;
    bool serverMode = false;
    QString login1;           // account 1's login, as typed
    int liveFirmwareVer = 0;  // account 1's live reading
    QString statusText;       // account 1's raw status text
    int firmwareVer = 0;      // Firmware_Data1_ver
    QString wifiFirmwareVersion;
    int wifiFlashMB = 0;
    int versionNr = 0;
    QString versionString;
    QString styleName;        // the login window's style, which this window loads at show
};

class IUpdateHost {
public:
    virtual ~IUpdateHost() = default;
    virtual TUpdateHostState UpdateHostState() const = 0;
    virtual void SetPollTimerEnabled(bool on) = 0;
    virtual void StopPortTimer() = 0;
    virtual TStatusLine &StatusLine() = 0;  // the main window's Info_Label
    // Ends the program the orderly way (remote configuration mode was switched on).
    virtual void CloseMainWindow() = 0;
};

}  // namespace vantorel
