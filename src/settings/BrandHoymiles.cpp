// Hoymiles: BMS limits "_HB1" (4 words, shown only), EMS settings "_HY1" (11 words), write block
// "_HY2" (4 words).
#include "settings/BrandOptionBlocks.h"

#include "common/NumFmt.h"
#include "settings/BrandBlockParts.h"
#include "settings/InverterProtocols.h"

namespace vantorel {

using namespace brand;

namespace {

constexpr int HyWords = 11;

// Each word has its own ceiling. Word 0 is the mode code and word 3 the buy target SOC; words 4
// and 7 hold percentages in tenths, up to 1000.
bool HyWordsValid(const QVector<quint16> &w)
{
    static constexpr int max[HyWords] = {255, 100, 100, 100, 1000, 100, 1000, 1000, 1000, 100, 100};
    for (int i = 0; i < HyWords; ++i) {
        if (w[i] > max[i]) return false;
    }
    return true;
}

// For example, 1250 gives 12.50 with NumFmt's decimal separator.
QString HundredthsText(quint16 value)
{
    return NumFmt::Format(value / 100.0, 2);
}

// A percentage typed or chosen in a list, in tenths; -1 when it is not a number in 0..100.
qint64 PercentTenths(const QString &text)
{
    const std::optional<double> v = NumFmt::Parse(text);
    if (!v || *v < 0 || *v > 100) return -1;
    return NumFmt::Scaled(*v, 10);
}

// The only mode codes BuildHoymOptions accepts for the write block.
bool IsEmsMode(int code)
{
    return code == 0 || code == 3 || code == 4 || code == 5;
}

}  // namespace

TBrandView ReadHoymOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state)
{
    TBrandView view;
    // Every brand's ready flag is cleared, not only Hoymiles', so after this read FHoymConfigReady
    // is the only flag that can be true.
    state.ClearAllReady();

    view.chargeVoltage = QStringLiteral("--");
    view.cutOff = QStringLiteral("--");
    TChoiceList low = TChoiceList::Of({QStringLiteral("--")}, 0);
    TChoiceList full = TChoiceList::Of({QStringLiteral("--")}, 0);

    // "_HB1" accepts lower-case hex digits while "_HY1" does not; both need a '_' right after the
    // words.
    const auto limits = WordsAtFirst(data, u"_HB1", 4, true, true);
    if (limits) {
        const QVector<quint16> &b = *limits;
        const bool inRange = b[0] <= 65534 && b[1] <= 65534 && b[2] <= 65534 && b[3] <= 65534;
        // Rejects 65535, zero voltages and a charge voltage below the cut-off; the "--"
        // placeholders then stay. Words 560 and 480 show as 56.0 and 48.0.
        if (inRange && b[0] > 0 && b[1] > 0 && b[0] >= b[1]) {
            view.chargeVoltage = TenthsText(b[0]);
            view.cutOff = TenthsText(b[1]);
            low.SelectOrAdd(HundredthsText(b[2]));
            full.SelectOrAdd(HundredthsText(b[3]));
        }
    }
    view.lowReturn = low;
    view.fullReturn = full;

    const auto block = WordsAtFirst(data, u"_HY1", HyWords, false, true);
    if (!block || !HyWordsValid(*block)) return view;
    const QVector<quint16> &w = *block;

    TModePriorityLists lists = *ReadTextModeLists(u"HOYM", BrandProtocol::Hoymiles);
    // The mode is selected by its code and the priority list by the SOC text. Words 7 and 4 are
    // tenths: 1000 shows as 100 and 555 as 55.5.
    lists.mode.SelectCodeOnly(w[0]);
    lists.priority.SelectOrAdd(NumFmt::FormatInt(w[3]));
    view.mode = lists.mode;
    view.priority = lists.priority;
    view.chargingCurrentPick = ShortTenthsText(w[7]);
    view.utilityCurrentPick = ShortTenthsText(w[4]);

    // Set only after every word has passed HyWordsValid.
    state.FHoymConfigReady = true;
    state.FHoymLogin = ctx.optionsLogin.trimmed();
    return view;
}

QString BuildHoymOptions(const TBrandState &s, const TBrandTabValues &v, TBiText *refusal)
{
    TRefusal no(refusal);
    // No address or port travels in the block; the login only keeps one account's read from
    // being written to another.
    if (!s.FHoymConfigReady || !LoginMatches(s.FHoymLogin, v.optionsLogin)) return no.Unread("Hoymiles");
    if (!IsEmsMode(v.modeCode)) return no.Choose({QStringLiteral("Tryb EMS"), QStringLiteral("EMS mode")});
    const qint64 soc = IntOr(v.priorityText);
    if (soc < 10 || soc > 100) {
        return no.Range({QStringLiteral("Docelowy SOC Buy [%]"), QStringLiteral("Buy target SOC [%]")}, 10, 100, 0, " %");
    }
    const qint64 buyPower = PercentTenths(v.utilityCurrentText);
    // Buy power may be 0..100 % and charge power 10..100 %; both travel in tenths, so "55.5" is
    // sent as 555.
    if (buyPower < 0 || buyPower > 1000) return no.Range({QStringLiteral("Moc Buy [%]"), QStringLiteral("Buy power [%]")}, 0, 100, 1, " %");
    const qint64 chargePower = PercentTenths(v.chargingCurrentText);
    if (chargePower < 100 || chargePower > 1000) {
        return no.Range({QStringLiteral("Max moc ladowania [%]"), QStringLiteral("Max charge power [%]")}, 10, 100, 1, " %");
    }
    // For example, mode 3, SOC 80, buy 55.5 % and charge 100 % give {3, 80, 555, 1000}.
    return WriteBlock(QStringLiteral("_HY2"), {v.modeCode, soc, buyPower, chargePower});
}

TBiText HoymSaveMessage()
{
    return TBiText::Same(QStringLiteral("Hoymiles: odczytaj aktualne nastawy i sprawdz zakresy SOC oraz mocy."));
}

}  // namespace vantorel
