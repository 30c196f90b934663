#pragma once
// The set-up wizard's flow as plain rules: where Next and Back lead from each step, where an
// operation's outcome leads, what each step shows, when a device operation may start, and
// which firmware is old enough to recommend an update. The window only applies them.
#include "common/BiText.h"
#include "setup/DeviceIdentity.h"
#include "setup/WizardProtocol.h"

#include <array>
#include <optional>

namespace vantorel {

struct TWizardFlowState {
    TWizardStep step = TWizardStep::wsWelcome;
    bool useUsb = false;
    bool registered = false;
    bool wifiConfigured = false;
};

enum class TWizardAction {
    Nothing,
    GoTo,
    DetectDevice,
    CheckRegistration,
    RegisterDevice,
    ConfigureWifi,
    Close,
};

struct TWizardMove {
    TWizardAction action = TWizardAction::Nothing;
    TWizardStep step = TWizardStep::wsWelcome;  // where GoTo leads
    // For the method step: the method chosen (true USB).
    bool useUsb = false;
    bool operator==(const TWizardMove &) const = default;
};

// Next. `usbChosen` is the method radio buttons: true USB, false access point, nullopt neither.
TWizardMove NextMove(const TWizardFlowState &state, std::optional<bool> usbChosen);
// Back (also Escape and the hardware Back key).
TWizardMove BackMove(const TWizardFlowState &state);

// A good detection: over USB the account is checked at once; on the access point the computer
// has no internet, so the Wi-Fi step comes first and the account is checked later.
TWizardMove MoveAfterDetection(bool useUsb);
// A registration that created the account or found the device's own.
TWizardStep StepAfterRegistration(bool wifiConfigured);
// The controller acknowledged the Wi-Fi credentials.
TWizardStep StepAfterWifiConfigured(bool useUsb, bool registered);

// Model 4 below 82, model 5 below 33, models 6 and 7 below 27.
bool IsOlderFirmware(qint32 model, qint32 firmware);
// "EID: <eid> / Vantorel <model>.<firmware>" CR LF.
QString IdentityLine(const TWizardIdentity &identity);

// The main window's flags that keep device operations apart.
struct TDeviceBusyFlags {
    bool connectingInProgress = false;   // Connecting_in_Progress
    bool wifiTypeInProgress = false;     // GET_WiFi_Type_In_Progress
    bool comTimerInProgress = false;     // COMTimer_InProgress
    bool transferingChartData = false;   // Transfering_Chart_Data
    bool Any() const
    {
        return connectingInProgress || wifiTypeInProgress || comTimerInProgress || transferingChartData;
    }
};

enum class TOperationRefusal { None, Silent, NeedsServerMode, OtherOperation };
// Whether the wizard may start a device or server operation now.
TOperationRefusal WizardOperationRefusal(bool wizardBusy, bool serverMode, const TDeviceBusyFlags &flags);
// The message of a refusal; empty for None and Silent.
TBiText RefusalText(TOperationRefusal refusal);

// What a step shows.
struct TWizardView {
    bool comboLangVisible = false;
    bool radiosVisible = false;
    bool groupVisible = false;          // GroupBox2, Label1, Label2, EditLogin, EditPassword
    bool accountFieldsVisible = false;  // Label3..Label6 and the other four edits
    bool backEnabled = true;
    bool nextEnabled = true;
    TBiText back;
    TBiText next;
    TBiText group;
    std::array<TBiText, 6> labels;  // Label1..Label6 where shown
    TBiText text;                   // LabelWiz
};

// `methodChosen`: one of the method radio buttons is checked. `apPassword`: the password of the
// controller's access point as the instructions name it.
TWizardView WizardView(TWizardStep step, bool useUsb, bool methodChosen, const TWizardIdentity &identity,
                       const QString &apPassword);

}  // namespace vantorel
