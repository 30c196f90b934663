// Packets come from the server's parameters table: any text must unpack or fail cleanly, and
// a payload that unpacks must read back through every field reader.
#include "charts/PlanPackets.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString type = text.mid(4, 2);
    QString payload;
    if (TryUnpackPacket(text, type, payload)) {
        if (payload.size() + PacketOverhead != text.size()) __builtin_trap();
        for (int offset = -1; offset <= payload.size(); ++offset) {
            (void)HexCodeAt(payload, offset);
            (void)HexWordAt(payload, offset);
            (void)HexInt16At(payload, offset);
            (void)HexLongAt(payload, offset);
        }
        (void)ReadPricePayload(payload);
        (void)ReadSeriesPayload(payload);
    }
    (void)TryUnpackPacket(text, PacketType::TodayPrice, payload);
    return 0;
}
