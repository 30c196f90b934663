#pragma once
// Checks made before the inverter and BMS settings are saved: the tariff time windows (valid
// hours, no overlap between options) and the fixed ranges of the edited values. The first
// failure wins; its message is the only one shown.
#include "common/BiText.h"
#include "settings/BMSParamText.h"
#include "settings/InverterParamText.h"

#include <QString>
#include <QStringView>
#include <QVector>

namespace vantorel {

// A tariff window [A, B) in minutes of the day, with the name of its option.
struct TSeg {
    int A = 0;
    int B = 0;
    QString Owner;

    bool operator==(const TSeg &) const = default;
};

// The hour of an hour list (items "00".."23"): the selected item's hour; without a selection
// the list's own text as a whole number; -1 when that is not a number.
int HourFromCombo(int itemIndex, QStringView listText = {});
// Appends the window of start hour s to end hour e in minutes; equal hours add nothing, a window
// over midnight adds two.
void AddTimeSegment(const QString &owner, int s, int e, QVector<TSeg> &segments);
// Touching windows do not overlap.
bool SegmentsOverlap(const TSeg &a, const TSeg &b);

struct TCheckResult {
    bool ok = true;
    TBiText message;
};

TCheckResult ValidateTariffWindows(const TInverterSettings &settings);

// The lists whose choice the inverter text carries hold one, and the currents are numbers the
// text can carry: a list a read or a protocol change left empty, or a current beyond what its
// field takes, is refused with the field's name instead of another value going out. The common
// fields are not checked for protocols that write them as zeros; a tariff window's current and
// SOC only while the window is on.
TCheckResult CheckInverterListValues(const TInverterSettings &settings);

struct TInverterSaveCheck {
    TCheckResult result;
    // The state as the save leaves it in the controls: default selections made (a charge window
    // with equal start and end switched off), "." typed in the voltages turned into ",".
    TInverterSettings settings;
};

// The inverter save task's checks in their order (after the tariff windows passed), with the
// ranges of the text's fields: a voltage its four digits cannot carry, or an address outside
// 0..254, is refused as it stands, never replaced by one the next save would send.
// `brandBlockWritten`: the protocol's brand block goes out with the text (FoxESS H3 checks its
// manual duration only then).
TInverterSaveCheck CheckInverterSave(const TInverterSettings &settings, bool brandBlockWritten);

enum class TBmsEdit {
    CellOvervoltage,
    CellOvRelease,
    CellUndervoltage,
    CellUvRelease,
    PackOvervoltage,
    PackOvRelease,
    ActiveOff,
    ActiveMaxCell,
    CellCount,
};
TBiText BmsValueErrorMessage(TBmsEdit edit);

struct TBmsSaveCheck {
    TCheckResult result;
    TBmsSettings settings;  // "." typed in the decimal edits turned into ","
};

TBmsSaveCheck CheckBmsSave(const TBmsSettings &settings);

}  // namespace vantorel
