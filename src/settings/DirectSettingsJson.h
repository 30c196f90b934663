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
    // The member that carries the protocol's brand block, where the brand readers look.
    QString brandData;
    // The account's own copies.
    int phaseCount = 1;  // "phasecnt" as sent, unchecked
    int stringCount = 1;
    bool inverterEnabled = false;
    bool bmsEnabled = false;
    bool generatorEnabled = false;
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

// The options tab as the direct-mode settings reads reach it: the state a read starts from and
// the apply the server read of the settings texts uses too. The options page implements it;
// the main window decodes the controller's replies and hands them over.
class IDirectSettingsTarget {
public:
    virtual ~IDirectSettingsTarget() = default;
    // False when the account is not the shown one; otherwise the tab now holds its state.
    virtual bool BeginInverterApply(int account) = 0;
    virtual TInverterSettings CollectInverterSettings() const = 0;
    // `brandData` is the text in which the brand blocks are sought.
    virtual void ApplyInverterRead(const TInverterReadResult &read, QStringView brandData) = 0;
    virtual TBmsSettings CollectBmsSettings() const = 0;
    virtual void ApplyBmsRead(const TBmsReadResult &read, const QString &login) = 0;
};

}  // namespace vantorel
