// The snapshot section comes from the planner through the server. Any payload must read or
// fail cleanly, and a record that reads must write back to a section that reads the same.
#include "charts/RDNPlanSnapshot.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString payload = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TPlanSnapshot snapshot;
    if (ReadPlanSnapshot(payload, snapshot)) {
        const QString again = AppendPlanSnapshot(payload, snapshot);
        TPlanSnapshot reread;
        if (!ReadPlanSnapshot(again, reread)) __builtin_trap();
        if (AppendPlanSnapshot(again, reread) != again) __builtin_trap();
    } else if (!(snapshot == TPlanSnapshot{}) && snapshot.Days[0].Date.isValid()) {
        __builtin_trap();
    }
    (void)PlanDayIsCurrent(snapshot, 0, QDate(2026, 6, 15));
    (void)PlanDayIsCurrent(snapshot, 1, QDate(2026, 6, 15));
    return 0;
}
