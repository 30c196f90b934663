// NRG settings text from the server: read it, then write the values back; also the clock texts.
#include "settings/NrgParamText.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TNrgReadResult r = ReadNrgParamText(QStringLiteral("user"), text, 0);
    const TNrgWriteResult w = BuildNrgWriteText(r.settings, 5, 55);
    if (r.applied && w.text.isEmpty() && w.error.IsEmpty()) std::abort();
    if (!w.text.isEmpty()) {
        if (w.text.size() != 235) std::abort();
        // What was written reads back as applied.
        if (!ReadNrgParamText(QStringLiteral("user"), w.text, r.settings.priceSource).applied) std::abort();
    }
    int minutes = 0;
    if (TryParseClockMinutes(text, minutes) && (minutes < 0 || minutes > 1439)) std::abort();
    TNrgTimeWords words{};
    if (DecodeNrgTimeWindows(text, words) && !ValidNrgTimeWindows(words)) std::abort();
    return 0;
}
