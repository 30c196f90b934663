#pragma once
// What the account cards and the connection status line show, worked out from the readings.
#include "monitoring/BMSData.h"

#include <QString>
#include <array>

namespace vantorel {

struct TCardTexts {
    QString soc;    // "55,5%" or "--%"
    QString power;  // "1200 W" or "-- W"
};
// A valid reading shows its SOC (only within 0..100) and its PV power; any other "--".
TCardTexts AccountCardTexts(const TBMSData &reading);

struct TCardLook {
    quint32 stroke = 0xFF2E3B4E;  // ARGB
    int thickness = 1;
    double opacity = 0.75;
};
// The current account's card, when it is available, stands out.
TCardLook AccountCardLook(int card, int current, const std::array<bool, 3> &available);

struct TConnectionStatusLook {
    quint32 fill = 0xFFFF0000;
    QString state;     // LabelIsConnected
    QString lastData;  // LabelLTime
};
TConnectionStatusLook ConnectionStatusLook(bool known, bool connected, const QString &lastDataText,
                                           bool english);

}  // namespace vantorel
