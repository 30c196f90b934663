// The length a controller's answer tells in its head (direct mode, the login's ping): taken only
// when told one plain way. Reads the first byte's bits as whether the head has a Content-Length
// and a Transfer-Encoding, and the rest as the Content-Length's value as Qt gives it (repeated
// fields joined with ", ").
#include "FuzzInput.h"
#include "monitoring/DirectHTTP.h"

#include <algorithm>

using namespace vantorel;

namespace {

// A length as plain decimal digits, without its leading zeros; none for anything else or for a
// length past the largest a reader can hold (2^64 - 1).
std::optional<QByteArray> PlainLength(const QByteArray &part)
{
    const QByteArray value = part.trimmed();
    if (value.isEmpty() || !std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    qsizetype first = 0;
    while (first + 1 < value.size() && value[first] == '0') ++first;
    const QByteArray digits = value.mid(first);
    const QByteArray largest = "18446744073709551615";
    if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest)) return std::nullopt;
    return digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const bool hasLength = data[0] & 1;
    const bool transferEncoding = data[0] & 2;
    const QByteArray value(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool taken = LengthToldOneWay(hasLength ? std::optional(value) : std::nullopt, transferEncoding);
    if (!hasLength) {
        FUZZ_CHECK(taken);
        return 0;
    }
    // One length, as plain digits, however often it is repeated, and no other framing beside it.
    std::optional<QByteArray> told;
    bool plain = !transferEncoding;
    for (const QByteArray &part : value.split(',')) {
        const std::optional<QByteArray> length = PlainLength(part);
        if (!length || (told && *told != *length)) plain = false;
        if (length) told = length;
    }
    FUZZ_CHECK(taken == plain);
    return 0;
}
