// The controller's "bpar" reply in direct mode, decoded against a settings state.
#include "settings/DirectSettingsJson.h"
#include "FuzzInput.h"

using namespace vantorel;
using namespace vantorel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names{"ok",       "nomcap",   "cellovp",  "cellovpr",   "celluvp",  "celluvpr",
                                   "packovp",  "packovpr", "balnperc", "balmaxcell", "balsocen", "balmaxen",
                                   "bmsenable", "modbusadr", "bmstype"};
    const std::optional<QJsonObject> reply = JsonReplyFrom(data, size, names);
    if (!reply) return 0;
    TBmsSettings current;
    current.cellCount = QStringLiteral("16");
    current.expansionAddress = {"1", "2", "3", "4"};
    const std::optional<TBmsReadResult> r = DecodeDirectBmsParameters(*reply, current);
    FUZZ_CHECK(r.has_value() == (JsonIntText(*reply, QStringLiteral("ok"), 0) == 1));
    if (!r) return 0;
    const TBmsSettings &s = r->settings;
    FUZZ_CHECK(r->applied);
    FUZZ_CHECK(s.cellCount == current.cellCount && s.expansionAddress == current.expansionAddress);
    bool addressOk = false;
    const int address = s.bmsAddress.toInt(&addressOk);
    FUZZ_CHECK(addressOk && address >= 0 && address <= 255);
    for (const QString *volts : {&s.cellOvervoltage, &s.cellOvRelease, &s.cellUndervoltage, &s.cellUvRelease,
                                 &s.packOvervoltage, &s.packOvRelease, &s.activeMaxCell, &s.nominalCapacity})
        FUZZ_CHECK(!volts->isEmpty() && !volts->contains(QLatin1Char('.')));
    FUZZ_CHECK(r->groupCaption.has_value() == DirectBmsTypeCaption(s.bmsType).has_value());
    return 0;
}
