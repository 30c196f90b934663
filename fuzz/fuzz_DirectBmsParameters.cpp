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
    // Each value as the reply sent it, whatever it is (the save refuses one out of range), or
    // nothing when it sent none; a fraction with the decimal comma.
    const std::optional<int> sent = JsonDecimal(*reply, QStringLiteral("modbusadr"));
    FUZZ_CHECK(s.bmsAddress == (sent ? QString::number(*sent) : QString()));
    const std::pair<const char *, const QString *> values[] = {
        {"cellovp", &s.cellOvervoltage}, {"cellovpr", &s.cellOvRelease},  {"celluvp", &s.cellUndervoltage},
        {"celluvpr", &s.cellUvRelease},  {"packovp", &s.packOvervoltage}, {"packovpr", &s.packOvRelease},
        {"balmaxcell", &s.activeMaxCell}, {"nomcap", &s.nominalCapacity}};
    for (const auto &[name, value] : values) {
        FUZZ_CHECK(value->isEmpty() == !JsonDecimal(*reply, QLatin1String(name)).has_value());
        FUZZ_CHECK(!value->contains(QLatin1Char('.')));
    }
    FUZZ_CHECK(r->groupCaption.has_value() == DirectBmsTypeCaption(s.bmsType).has_value());
    return 0;
}
