// Upload acknowledgements and status replies, as received and with a repaired CRC so the
// session, status and offset checks are reached too.
#include "setup/FirmwareUploadV2.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace vantorel;

namespace {

void Check(const QByteArray &ack, quint32 session)
{
    try {
        (void)ParseUploadAck(ack, session);
        if (ack.size() != kUploadAckSize || GetLE32(ack, 12) != 0) __builtin_trap();
    } catch (const std::runtime_error &) {
    }
    int percent = -1, state = -1;
    if (ParseStatusReply(ack, session, percent, state) && (percent > 100 || state > 4))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(bytes, 0x12345678u);
    if (bytes.size() >= 8) Check(bytes, GetLE32(bytes, 4));
    if (bytes.size() == kUploadAckSize) {
        QByteArray fixed = bytes;
        PutLE32(fixed, 16, Crc32(fixed.constData(), 16));
        Check(fixed, GetLE32(fixed, 4));
    }
    return 0;
}
