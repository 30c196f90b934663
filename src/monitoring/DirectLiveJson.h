#pragma once
// The controller's "live" reply in direct mode: a JSON object decoded into the same live reading
// record the server path fills from the status text.
#include "monitoring/BMSData.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>

namespace vantorel {

// What the decoder takes from the account besides the reply; the caller copies it on the
// window's thread.
struct TDirectLiveSettings {
    int PhaseCount = 1;
    int StringCount = 2;
    bool GeneratorEnabled = false;
    int CellCount = 16;  // outside 1..16 counts as 16
    int NrgSource = 0;   // the account's stored data source of the excess power
};

// None unless "ok" is 1. Missing or unreadable members take their defaults.
std::optional<TBMSData> DecodeDirectLive(const QJsonObject &reply, const TDirectLiveSettings &settings,
                                         const QDateTime &now);

}  // namespace vantorel
