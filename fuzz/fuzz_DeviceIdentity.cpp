// Identity frames and acknowledgements as a controller or anything on its port might send them.
#include "setup/DeviceIdentity.h"

#include <cstdint>
#include <cstdlib>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both frame headers are tried on the same bytes.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool usb : {true, false}) {
        // Starts from non-zero fields, so the result must agree with IsKnown on what the parse
        // left.
        TWizardIdentity identity{1, 2, 3, 4};
        const bool ok = usb ? ParseIdentityFrame(bytes, kUsbIdentityHeader0, kUsbIdentityHeader1, identity)
                            : ParseIdentityFrame(bytes, kAccessPointIdentityHeader0,
                                                 kAccessPointIdentityHeader1, identity);
        if (ok != identity.IsKnown()) std::abort();
        // A successful parse has a valid EID and model, firmware in 0..999 and WiFi firmware in
        // 0..0xFFFFFF.
        if (ok && (!IsValidDeviceIdentity(identity.EID, identity.Model) || identity.Firmware > 999
                   || identity.Firmware < 0 || identity.WiFiFirmware < 0
                   || identity.WiFiFirmware > 0xFFFFFF))
            std::abort();
        // and only from exactly 20 bytes.
        if (ok && size != 20) std::abort();
    }
    // An acknowledgement must be exactly two bytes.
    if (IsAcknowledged(bytes) && size != 2) std::abort();
    return 0;
}
