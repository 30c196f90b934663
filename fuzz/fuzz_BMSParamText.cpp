// BMS read text from the server: read it, then write the result back with its expansion part.
#include "settings/BMSParamText.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace vantorel;

// Each input is taken as UTF-8 text of a BMS reply, read against a fixed current state for login
// "user", then written back; only a non-empty write text is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TBmsSettings current;
    current.cellCount = "16";
    current.bmsAddress = "1";
    current.activeOff = "10";
    const TBmsReadResult r = ReadBmsParamText(text, QStringLiteral("user"), current);
    TBmsSettings s = r.settings;
    // Gives the builder a nominal capacity when the read left that value empty.
    if (s.nominalCapacity.isEmpty()) s.nominalCapacity = "100";
    const TBmsWriteResult w = BuildBmsWriteText(s, {QStringLiteral("user"), true, r.x4OptionsLogin});
    if (!w.text.isEmpty()) {
        const qsizetype fields = w.text.count(QLatin1Char('_'));
        // Fifteen separators always, one more for a valid expansion part, and one more again when
        // the expander is enabled: a valid part with the expander on expects 17.
        const qsizetype expected = 15 + (r.expansionValid ? 1 + (s.expanderEnabled ? 1 : 0) : 0);
        if (fields != expected) std::abort();
    }
    return 0;
}
