#pragma once
// The local settings applied to and taken from the windows' controls, found by object name.
// A control that does not exist is skipped. Values are set the way code sets them: handlers on
// signals that only the user raises (activated, clicked) do not run.
#include "common/LocalSettings.h"

class QWidget;

namespace vantorel {

class TControlIndex;

// The windows involved; any may be null.
struct TSettingsWindows {
    QWidget *main = nullptr;          // TForm1
    QWidget *login = nullptr;         // TFormLogin
    QWidget *registration = nullptr;  // TFormRegistering
};

// Login window shown (ReadLoginShownSettings): "REmail" into the registration window's Editemail,
// the switches CheckBoxVantore2/3 and the port edits EditDirectPortE1..3. The mode and the twelve
// account texts are for the login window's own mode logic (its fields and edits).
void ApplyLoginShownSettings(const TLoginSettings &settings, const TSettingsWindows &windows);

// Main window shown (before the style selection and the language change): every value of the
// main window's reader into its control (found in `main`, the main window's controls as the
// caller indexed them); counts.cellCount gets the three cell counts. Whether accounts 2 and 3 are
// on is taken from the login window's switches. The stored style index is returned in the result
// for the style list.
TMainShownSettings ApplyMainShownSettings(TSettingsStore &store, const TSettingsWindows &windows,
                                          const TControlIndex &main, TAccountCounts &counts);

// Options-tab account radio button n: the account's cell count into counts and EditCellCount,
// its battery type into ComboBatType.
void ApplyAccountOptionSettings(TSettingsStore &store, QWidget *mainWindow, int account, TAccountCounts &counts);

// The options-tab account whose radio button RadioButtonOpE1..E3 is checked, 0 for none.
int CheckedOptionsAccount(QWidget *mainWindow);

// Reads the controls that WriteRegisters stores.
TRegisterValues CollectRegisterValues(const TSettingsWindows &windows);
// WriteRegisters of the main window. The caller runs updateEnableCheckboxes afterwards.
bool WriteRegistersFromWindows(TSettingsStore &store, const TSettingsWindows &windows, TAccountCounts &counts);

}  // namespace vantorel
