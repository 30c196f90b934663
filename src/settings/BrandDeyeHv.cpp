// Deye HV (three-phase Deye with a high-voltage battery): read block "_DH1_" (12 words), write
// block "_DHW1_" (10 words).
#include "settings/BrandOptionBlocks.h"

#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"
#include "settings/BrandBlockParts.h"

#include <algorithm>

namespace vantorel {

using namespace brand;

namespace {

constexpr int DeyeHvWords = 12;
constexpr int HvVoltageItem = 3;  // Combo_INV_Voltage "HV"

}  // namespace

TBrandView ReadDeyeHvOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state)
{
    TBrandView view;
    state.FDeyeHvReady = false;
    if (ctx.protocolIndex != BrandProtocol::DeyeHv) return view;
    QVector<quint16> w;
    if (!ParseMarkerWords(data, u"_DH1_", DeyeHvWords, w)) return view;
    if (!AddressMatches(ctx.invAddrText, ctx.portIndex, w[10], w[11])) return view;

    std::copy(w.begin(), w.end(), state.FDeyeHvConfig.begin());
    state.FDeyeHvLogin = ctx.optionsLogin.trimmed();
    state.FDeyeHvReady = true;

    view.invVoltageItem = HvVoltageItem;
    view.chargeVoltage = TenthsText(w[1]);
    view.floatVoltage = TenthsText(w[2]);
    view.cutOff = TenthsText(w[3]);

    // 5401 items: made once, and shared by both lists and every read that picks from them.
    static const TChoiceList returns = TChoiceList::Of(TenthsRangeTexts(1600, 7000, false));
    view.lowReturn = returns;
    view.lowReturn->SelectOrAdd(TenthsText(w[4]));
    view.fullReturn = returns;
    view.fullReturn->SelectOrAdd(TenthsText(w[5]));

    view.rebuildCurrentLists = true;
    view.chargingCurrentPick = NumFmt::FormatInt(w[6]);
    view.utilityCurrentPick = NumFmt::FormatInt(w[7]);
    return view;
}

QString BuildDeyeHvOptions(const TBrandState &s, const TBrandTabValues &v)
{
    const auto &r = s.FDeyeHvConfig;
    if (!s.FDeyeHvReady || !LoginMatches(s.FDeyeHvLogin, v.optionsLogin)) return {};
    if (v.protocolIndex != BrandProtocol::DeyeHv || v.invVoltageItem != HvVoltageItem) return {};
    if (!AddressMatches(v, r[10], r[11])) return {};

    if (v.modeIndex < 0 || v.modeIndex > 2) return {};
    if (v.priorityIndex < 0 || v.priorityIndex > 1) return {};
    const qint64 charging = IntOr(v.chargingCurrentText);
    const qint64 utility = IntOr(v.utilityCurrentText);
    if (charging < 1 || charging > 50 || utility < 1 || utility > 50) return {};

    const int charge = TenthsFromText(v.chargeVoltageText);
    const int floatV = TenthsFromText(v.floatVoltageText);
    const int cutOff = TenthsFromText(v.cutOffText);
    const int toGrid = TenthsFromText(v.lowReturnText);
    const int toBattery = TenthsFromText(v.fullReturnText);
    for (int t : {charge, floatV, cutOff, toGrid, toBattery}) {
        if (t < 1600 || t > 7000) return {};
    }
    if (toGrid < cutOff || toGrid >= charge || toBattery < cutOff) return {};

    return WriteBlock(QStringLiteral("_DHW1_"),
                      {3, v.modeIndex, v.priorityIndex, charging, utility, charge, floatV, cutOff,
                       toGrid, toBattery});
}

TBiText DeyeHvSaveMessage()
{
    return TBiText::Same(QStringLiteral(
        "Deye HV: odczytaj parametry z nowego firmware. Prad 1..50 A; napiecia 160..700 V; "
        "Cutoff <= Battery Low < Bulk."));
}

}  // namespace vantorel
