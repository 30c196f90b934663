#pragma once
// The controller's inverter ("ipar") and BMS ("bpar") settings in direct mode: JSON objects
// decoded into the same values the server read of the settings texts gives, so the options tab
// applies both the same way.
#include "settings/BMSParamText.h"
#include "settings/InverterParamText.h"
#include "settings/InverterProtocols.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace vantorel {

struct TDirectInverterRead {
    // Outcome Full, or Rejected with the settings unchanged.
    TInverterReadResult read;
    // The member that carries the protocol's brand block, where the brand reader looks; none for
    // a protocol whose reply brings no block (Hoymiles and FoxESS H3 among them): no brand
    // reader runs and the settings stay as the reply set them.
    std::optional<QString> brandData;
    // The account's phase count: "phasecnt" as sent, unchecked (the list shows only 1 and 3).
    int phaseCount = 1;
};

// Rejected unless "ok" is 1 and the protocol code is usable (and its JSD or Felicity block valid).
TDirectInverterRead DecodeDirectInverterParameters(const QJsonObject &reply, const TInverterSettings &current,
                                                   const TInverterBrandChecks &checks);

// The mode and priority lists a direct read puts in for a protocol code (FillInverterModeItems);
// none for a code that leaves them as they are. They differ from the read text's lists for some
// codes, as the controller's two interfaces do.
std::optional<TModePriorityLists> DirectModeLists(QStringView code);

// None unless "ok" is 1. Direct mode has no expansion block.
std::optional<TBmsReadResult> DecodeDirectBmsParameters(const QJsonObject &reply, const TBmsSettings &current);

// The BMS group's caption for a type as a direct read names it.
std::optional<QString> DirectBmsTypeCaption(int type);

}  // namespace vantorel
