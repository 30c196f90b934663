// Every brand block reader over arbitrary inverter texts, then every builder over the state the
// readers left, with tab values taken from the reader's own view.
#include "settings/BrandOptionBlocks.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace vantorel;

namespace {

// For each list the view holds, traps when the index is outside -1..size-1, then adds the selected
// text's length and code plus one to sink, so a code of -1 adds nothing.
void Consume(const TBrandView &view, size_t &sink)
{
    for (const auto *list : {&view.mode, &view.priority, &view.chargingCurrent, &view.utilityCurrent,
                             &view.lowReturn, &view.fullReturn, &view.ifbatCurrent,
                             &view.tariff1Current, &view.tariff2Current}) {
        if (!*list) continue;
        const TChoiceList &l = **list;
        if (l.index < -1 || l.index >= l.items.size()) __builtin_trap();
        sink += size_t(l.SelectedText().size()) + size_t(l.SelectedItemCode() + 1);
    }
    if (view.memo) sink += size_t(view.memo->join(QLatin1Char('\n')).size());
}

// Builds the tab values a builder takes from what the reader showed, with voltage item 3 when the
// reader gave none and firmware major 7.
TBrandTabValues ValuesFrom(const TBrandView &view, int protocol, const TBrandReadContext &ctx)
{
    TBrandTabValues v;
    v.protocolIndex = protocol;
    v.optionsLogin = ctx.optionsLogin;
    v.invAddrText = ctx.invAddrText;
    v.portIndex = ctx.portIndex;
    v.inverterChecked = true;
    v.invVoltageItem = view.invVoltageItem.value_or(3);
    v.firmwareMajor = 7;
    if (view.mode) {
        v.modeIndex = view.mode->index;
        v.modeCode = view.mode->SelectedItemCode();
    }
    if (view.priority) {
        v.priorityIndex = view.priority->index;
        v.priorityText = view.priority->SelectedText();
    }
    if (view.chargingCurrent) v.chargingCurrentText = view.chargingCurrent->SelectedText();
    // Assigned after the list's selected text, so a pick, when present, wins over it.
    if (view.chargingCurrentPick) v.chargingCurrentText = *view.chargingCurrentPick;
    if (view.utilityCurrent) v.utilityCurrentText = view.utilityCurrent->SelectedText();
    if (view.utilityCurrentPick) v.utilityCurrentText = *view.utilityCurrentPick;
    v.chargeVoltageText = view.chargeVoltage.value_or(QString());
    v.floatVoltageText = view.floatVoltage.value_or(QString());
    v.cutOffText = view.cutOff.value_or(QString());
    if (view.lowReturn) v.lowReturnText = view.lowReturn->SelectedText();
    if (view.fullReturn) v.fullReturnText = view.fullReturn->SelectedText();
    return v;
}

// A write block is empty or the marker, whole words of upper-case hex digits and "_".
void CheckBlock(const QString &block, size_t &sink)
{
    // An empty block passes; any other must end with '_'.
    if (block.isEmpty()) return;
    if (!block.endsWith(QLatin1Char('_'))) __builtin_trap();
    sink += size_t(block.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Byte 0 sets the read context and the rest is the inverter text, read as Latin-1 so each byte
    // becomes one character.
    if (size == 0) return 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TBrandReadContext ctx;
    ctx.optionsLogin = QStringLiteral(" user ");
    // A byte divisible by 4 gives address "1", any other its own value: 0x08 gives "1" and 0x05
    // gives "5"; the low bit picks port 0 or 1, and the IFBAT current is 0..119.
    ctx.invAddrText = QString::number(data[0] % 4 == 0 ? 1 : data[0]);
    ctx.portIndex = data[0] & 1;
    ctx.ifbatCurrentText = QString::number(data[0] % 120);
    ctx.tariff1CurrentText = QStringLiteral("10");
    // The second tariff current is text that is not a number.
    ctx.tariff2CurrentText = QStringLiteral("x");

    size_t sink = 0;
    sink += JsdDataValid(text) + FelicityDataValid(text);

    struct TReader {
        int protocol;
        TBrandView (*read)(QStringView, const TBrandReadContext &, TBrandState &);
        QString (*build)(const TBrandState &, const TBrandTabValues &, TBiText *);
    };
    // SolaxX3 and SolaxX1 share the Neo reader and builder and differ only in protocol index.
    const TReader readers[] = {
        {BrandProtocol::Jsd, ReadJsdOptions, BuildJsdOptions},
        {BrandProtocol::DeyeHv, ReadDeyeHvOptions, BuildDeyeHvOptions},
        {BrandProtocol::Felicity, ReadFelicityOptions, BuildFelicityOptions},
        {BrandProtocol::FoxH3, ReadFoxOptions, BuildFoxOptions},
        {BrandProtocol::SolaxX3, ReadNeoOptions, BuildNeoOptions},
        {BrandProtocol::SolaxX1, ReadNeoOptions, BuildNeoOptions},
        {BrandProtocol::Hoymiles, ReadHoymOptions, BuildHoymOptions},
    };
    for (const TReader &r : readers) {
        // Each reader starts from a fresh state, and the builder then gets exactly the state that
        // reader left.
        TBrandState state;
        ctx.protocolIndex = r.protocol;
        const TBrandView view = r.read(text, ctx, state);
        Consume(view, sink);
        const TBrandTabValues values = ValuesFrom(view, r.protocol, ctx);
        TBiText refusal;
        CheckBlock(r.build(state, values, &refusal), sink);
        sink += BrandBlockRequired(state, values) + size_t(BrandEmptyMarker(r.protocol).size());
    }
    // SRNE is only read here, with its own state.
    TBrandState srne;
    Consume(ReadSrneOptions(text, srne), sink);
    sink += size_t(TenthsFromText(text) + 1);
    // Reading sink here makes every value added to it used.
    if (sink == size_t(-1)) __builtin_trap();
    return 0;
}
