// Version texts come from status texts and the update server.
#include "FuzzInput.h"
#include "monitoring/FirmwareVersionInfo.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    // The first two bytes are read big-endian. For example, 0x06 0x0B gives 0x060B, so the
    // fallback is built from major 6 and minor 11.
    const quint16 raw16 = quint16(data[0] << 8 | data[1]);
    const QString text = fuzz::TextFrom(data + 2, size - 2, false);

    const int fallback = ComposeVersion(raw16 >> 8, raw16 & 0xFF);
    const int v = VersionFromDeviceText(text, raw16);
    // A result other than the raw fallback is allowed only when the text holds "_FW=", and it must
    // keep the raw major.
    if (v != fallback) {
        FUZZ_CHECK(text.contains(u"_FW="));
        FUZZ_CHECK(VersionMajor(v) == raw16 >> 8);
    }

    int n = -1;
    if (TryParseVersionText(text, n)) {
        // A parsed version has a major of 4..9 and reads back unchanged through VersionText.
        FUZZ_CHECK(VersionMajor(n) >= 4 && VersionMajor(n) <= 9);
        int back = -1;
        FUZZ_CHECK(TryParseVersionText(VersionText(n), back) && back == n);
        FUZZ_CHECK(VersionAtLeast(n, VersionMajor(n), VersionMinor(n)));
    } else {
        // A failed parse leaves 0 in n.
        FUZZ_CHECK(n == 0);
    }
    return 0;
}
