// The configuration payload comes from the server. Reading any payload must succeed or raise
// the codec's error, and a payload that reads must survive a build with the controls a load
// gives: same length class, same kept spans.
#include "charts/CodecError.h"
#include "charts/RDNConfig.h"
#include "charts/RDNPlanSnapshot.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Short inputs stand for the tail behind a zero head, so the sections are reached.
    const QString payload = text.size() < 196 ? QString(204, QLatin1Char('0')) + text : text;
    // The controls as a new window shows them, before the load fills them.
    TRDNConfigControls shown;
    shown.Protocol = 5;
    ResetRDNConfigControls(shown);
    try {
        const TRDNConfig config = ReadConfigPayload(payload);
        const TRDNConfigControls controls = ControlsFromConfig(config, shown);
        const QString built = BuildConfigPayload(payload, controls);
        if (built.mid(8, 4) != payload.mid(8, 4) || built.mid(84, 112) != payload.mid(84, 112)) __builtin_trap();
        TPlanSnapshot snapshot;
        if (!ReadPlanSnapshot(built, snapshot)) __builtin_trap();
        const TRDNConfig again = ReadConfigPayload(built);
        if (!(again.Relays == ApplyRelaySection(built))) __builtin_trap();
        if (BuildConfigPayload(built, ControlsFromConfig(again, shown)) != built) __builtin_trap();
    } catch (const CodecError &) {
    }
    (void)StripRelaySection(text);
    (void)ReadOptionsTail(text);
    return 0;
}
