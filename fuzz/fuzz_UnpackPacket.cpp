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

    // The same text with its length and CRC fields made right, so the fuzzer gets past them:
    // it must unpack whenever its header is right, to exactly the text between the fields.
    if (text.size() >= PacketOverhead) {
        const QString body = text.mid(14, text.size() - PacketOverhead);
        QString fixed = text.left(10) + QStringLiteral("%1").arg(body.size(), 4, 16, QLatin1Char('0')) + body;
        fixed += QStringLiteral("%1").arg(PacketCrc(fixed), 4, 16, QLatin1Char('0'));
        const bool header = text.startsWith(QStringLiteral("A501")) && body.size() <= 0xFFFF;
        if (TryUnpackPacket(fixed, type, payload) != header) __builtin_trap();
        if (header && payload != body) __builtin_trap();
    }
    return 0;
}
