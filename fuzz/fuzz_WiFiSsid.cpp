// Output of the operating system's Wi-Fi tools, which carries network names anyone nearby chooses.
#include "platform/WiFiSsid.h"

#include <cstdint>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)ParseNmcliActiveSsid(text);
    (void)ParseNetshSsid(text);
    return 0;
}
