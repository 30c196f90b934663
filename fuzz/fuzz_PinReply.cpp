// The controller's answer to a PIN change over the USB link: whatever comes back, only its two
// answers count as changed or refused.
#include "FuzzInput.h"
#include "setup/PINCode.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const TPinReply decoded = DecodePinReply(reply);
    if (decoded == TPinReply::Changed) FUZZ_CHECK(reply == QByteArray("\xAC\x02", 2));
    if (decoded == TPinReply::Refused) FUZZ_CHECK(reply == QByteArray("\xAC\x03", 2));
    if (reply == QByteArray("\xAC\x02", 2)) FUZZ_CHECK(decoded == TPinReply::Changed);
    FUZZ_CHECK(!PinReplyMessage(decoded).isEmpty());
    return 0;
}
