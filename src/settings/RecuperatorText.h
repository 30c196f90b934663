#pragma once
// The host (recuperator) controller's settings text, built from the recuperator tab's values, and
// what the tab says of its two saves.
#include "common/BiText.h"
#include "monitoring/AnrAsyncIO.h"

#include <QString>

namespace vantorel {

struct TRecuperatorValues {
    int modeIndex = 0;  // ComboRekuMode
    bool bypass = false, autoBypass = false;
    int heaterIndex = 0;  // ComboAutoGrzalka: item 0 switches the heater on
    bool ozone = false;
    bool rel1 = false, rel2 = false, ssr1 = false, ssr2 = false;
    QString summerTemp, backlight, heaterTemp;
    int screenSaverIndex = 0, defrostIndex = 0, summerModeIndex = 0;
    int languageIndex = 0;
};

// Seventeen fields: "_" after most, "R" after the ionizer and "G" after the summer mode.
QString BuildHostCommandText(const TRecuperatorValues &v);

// The caption LabelJesliWiecej shows for the summer temperature, in the chosen language.
QString SummerTempCaption(const QString &summerTemp, bool english);

// The status line's last word on a host text's write, and on a filter reset (with `error`, the
// save's own): each the server's or the controller's verdict. The errors go to the start-up log.
TBiText HostWriteEndText(THostSaveEnd end);
TBiText FilterResetEndText(THostSaveEnd end, const QString &error);

}  // namespace vantorel
