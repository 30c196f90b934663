#pragma once
// The live state the main window keeps for every page that shows readings: each account's last
// reading, its expansion BMS records and connection status, account 1's firmware, and the flags
// of the data tab's animation.
#include "monitoring/BMSData.h"
#include "common/LocalSettings.h"

#include <QDateTime>
#include <QString>
#include <array>

namespace vantorel {

struct TLiveState {
    bool AppClosing = false;
    bool FAppActive = false;
    bool FAnimBusy = false;
    // Per-account cell, PV string and phase counts (Cell_CountE1.., String_CountE1.., Phase_CountE1..).
    TAccountCounts Counts;
    QString WiFiFirmwareVersion;
    int WiFiFlashMB = 0;

    // Live readings and connection status per account (index 0..2 = account 1..3).
    std::array<TBMSData, 3> LiveData;
    std::array<std::array<QString, 4>, 3> FExpRecords;
    std::array<int, 3> FExpAge{65535, 65535, 65535};
    std::array<bool, 3> FExpPresent{};
    std::array<QDateTime, 3> FExpReceived;
    std::array<bool, 3> AccountStatusKnown{};
    std::array<bool, 3> AccountConnected{};
    std::array<QString, 3> AccountLastDataText;
    int Firmware_Data1_ver = 0;
};

}  // namespace vantorel
