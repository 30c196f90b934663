// The per-login snapshot of the options tab's inverter controls, a file in the documents folder
// that an earlier run, another version or the user left there. Any file must decode or be
// refused; what decodes is encoded as the program encodes it, and that document must decode and
// encode to itself.
#include "FuzzInput.h"
#include "settings/InverterOptionsSnapshot.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<TInverterOptionsState> state = DecodeInverterOptions(bytes);
    if (!state) return 0;
    for (const TOptionsControlState &c : state->controls) {
        const std::optional<TOptionsControlKind> kind = InverterOptionsControlKind(c.name);
        FUZZ_CHECK(kind && *kind == c.kind);
        FUZZ_CHECK(c.codes.isEmpty() || c.codes.size() == c.items.size());
    }
    const QByteArray written = EncodeInverterOptions(*state);
    for (char ch : written) FUZZ_CHECK(ch >= 0x20 && ch < 0x7F);
    const std::optional<TInverterOptionsState> again = DecodeInverterOptions(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(EncodeInverterOptions(*again) == written);
    return 0;
}
