// Inverter read text from the server: read it over a fixed tab state, then write the result back.
#include "settings/InverterParamText.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TInverterSettings current;
    current.batteryVoltageIndex = 2;
    current.lowReturn = TChoiceList::Of({"44.0", "45.0", "46.0"}, 1);
    current.fullReturn = TChoiceList::Of({"48.0", "49.0"}, 1);
    current.inverterAddress = "1";
    current.ifbatValue = "10";
    TInverterBrandChecks checks{[](QStringView t) { return t.size() % 2 == 0; },
                                [](QStringView t) { return t.size() % 3 == 0; }};
    const TInverterReadResult r = ReadInverterParamText(text, current, checks);
    const TInverterWriteResult w = BuildInverterWriteText(r.settings);
    if (!w.text.isEmpty()) {
        // Every write has 49 fields; only the empty brand markers add their own two "_".
        const qsizetype fields = w.text.count(QLatin1Char('_'));
        const int p = r.settings.protocolIndex;
        const bool marker = p == 14 || p == 18 || p == 20 || p == 21 || p == 24 || p == 25;
        if (fields != (marker ? 51 : 49)) std::abort();
    }
    return 0;
}
