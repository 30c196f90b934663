// The network scan reply: header check, then the records it announces.
#include "setup/WiFiScanProtocol.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TScanHeader h;
    if (CheckScanHeader(bytes.left(kScanHeaderSize), h).isEmpty()) {
        try {
            const auto networks =
                ParseScanRecords(bytes.mid(kScanHeaderSize, h.PayloadLength), h.Count, h.Status);
            for (const auto &n : networks) {
                if (n.SSID.toUtf8().size() > 32 || n.RSSI > 0 || n.RSSI < -127) __builtin_trap();
                (void)AuthModeName(n.Auth);
                (void)IsSupportedSSID(n.SSID);
            }
        } catch (const std::runtime_error &) {
        }
    }
    // The records alone, with a count taken from the first byte.
    if (size > 0) {
        try {
            ParseScanRecords(bytes.mid(1), data[0] % 32, 6);
        } catch (const std::runtime_error &) {
        }
    }
    return 0;
}
