// The Wi-Fi module's flash size comes in status texts; its version as three raw bytes.
#include "FuzzInput.h"
#include "monitoring/WiFiModuleInfo.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    // The first three bytes pack high to low, so 01 02 03 gives 0x010203.
    const quint32 packed = quint32(data[0]) << 16 | quint32(data[1]) << 8 | data[2];
    const QString text = fuzz::TextFrom(data + 3, size - 3, false);

    const int mb = ParseFlashMB(text);
    FUZZ_CHECK(mb >= 0 && mb <= 65535);
    if (mb > 0) FUZZ_CHECK(text.contains(u"_WFMB="));

    const QString version = WiFiVersionText(packed);
    FUZZ_CHECK(version.count(QLatin1Char('.')) == 2);
    // The flash size is appended only when it is nonzero and the version is not "0.0.0".
    const QString shown = WiFiVersionWithFlash(version, mb);
    FUZZ_CHECK(shown.startsWith(version));
    FUZZ_CHECK((shown == version) == (mb == 0 || version == u"0.0.0"));
    return 0;
}
