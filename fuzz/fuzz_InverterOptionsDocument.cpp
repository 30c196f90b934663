// The per-login snapshot of the options tab's inverter controls, a file in the documents folder
// that an earlier run, another version or the user left there. Any file must decode or be
// refused; what decodes is encoded as the program encodes it, and that document must decode and
// encode to itself.
#include "FuzzInput.h"
#include "settings/InverterOptionsSnapshot.h"

using namespace vantorel;

namespace {

// A document with one control of each kind (and the protocol list) and every brand block, as a
// tab with all brands ready writes it. One of each keeps the document small, so runs are quick.
const QByteArray &SampleDocument()
{
    static const QByteArray written = [] {
        TInverterOptionsState s;
        QList<TOptionsControlKind> kinds;
        for (const TOptionsControlName &n : InverterOptionsControls()) {
            const bool protocol = QLatin1String(n.name) == QLatin1String("ComboINVProtocol");
            if (kinds.contains(n.kind) && !protocol) continue;
            if (!protocol) kinds << n.kind;
            TOptionsControlState c;
            c.name = QString::fromLatin1(n.name);
            c.kind = n.kind;
            c.items = QStringList{QStringLiteral("a"), QStringLiteral("b")};
            c.codes = QVector<int>{1, -1};
            c.index = 1;
            c.text = QStringLiteral("12,5");
            c.checked = true;
            s.controls << c;
        }
        TBrandState &b = s.brand;
        b.FDeyeHvReady = b.FFelicityReady = b.FJsdReady = b.FFoxConfigReady = b.FNeoReady = true;
        b.FHoymConfigReady = b.FSrneReady = true;
        b.FNeoProtocol = 3;
        s.srneModeCode = 2;
        s.srnePriorityCode = 1;
        return EncodeInverterOptions(s);
    }();
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList names;
    for (const TOptionsControlName &n : InverterOptionsControls()) names << QString::fromLatin1(n.name);
    names << QStringLiteral("name") << QStringLiteral("items") << QStringLiteral("codes") << QStringLiteral("index")
          << QStringLiteral("text") << QStringLiteral("checked");
    const QByteArray bytes = fuzz::EditedDocumentFrom(data, size, SampleDocument(), names);
    const std::optional<TInverterOptionsState> state = DecodeInverterOptions(bytes);
    if (!state) return 0;
    for (const TOptionsControlState &c : state->controls) {
        const std::optional<TOptionsControlKind> kind = InverterOptionsControlKind(c.name);
        FUZZ_CHECK(kind && *kind == c.kind);
        FUZZ_CHECK(c.codes.isEmpty() || c.codes.size() == c.items.size());
    }
    const QByteArray written = EncodeInverterOptions(*state);
    // ASCII only, as the tab's own test holds it (DEL may stand as it is: JSON allows it).
    for (char ch : written) FUZZ_CHECK(ch >= 0x20 && uchar(ch) < 0x80);
    const std::optional<TInverterOptionsState> again = DecodeInverterOptions(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(EncodeInverterOptions(*again) == written);
    return 0;
}
