// Intel HEX image check on arbitrary file contents.
#include "setup/FirmwareProgress.h"

#include <cstddef>
#include <cstdint>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const bool ok = ValidateIntelHexText(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), error);
    if (ok != error.isEmpty()) __builtin_trap();
    return 0;
}
