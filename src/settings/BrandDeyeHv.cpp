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

// Words 0 to 9 hold the settings, and words 10 and 11 the address and port that the block was read
// for.
constexpr int DeyeHvWords = 12;
constexpr int HvVoltageItem = 3;  // Combo_INV_Voltage "HV"

}  // namespace

TBrandView ReadDeyeHvOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state)
{
    TBrandView view;
    // Ready is cleared first, so any read that fails leaves the builder refusing until a valid
    // block is read again.
    state.FDeyeHvReady = false;
    if (ctx.protocolIndex != BrandProtocol::DeyeHv) return view;
    QVector<quint16> w;
    if (!ParseMarkerWords(data, u"_DH1_", DeyeHvWords, w)) return view;
    // The block is used only when the address and port now shown on the page match words 10 and
    // 11.
    if (!AddressMatches(ctx.invAddrText, ctx.portIndex, w[10], w[11])) return view;

    std::copy(w.begin(), w.end(), state.FDeyeHvConfig.begin());
    // The login is stored trimmed, as LoginMatches compares it.
    state.FDeyeHvLogin = ctx.optionsLogin.trimmed();
    state.FDeyeHvReady = true;

    view.invVoltageItem = HvVoltageItem;
    // Voltages arrive in tenths, e.g. 545 shows as 54.5 with one decimal.
    view.chargeVoltage = TenthsText(w[1]);
    view.floatVoltage = TenthsText(w[2]);
    view.cutOff = TenthsText(w[3]);

    // 5401 items: made once, and shared by both lists and every read that picks from them.
    static const TChoiceList returns = TChoiceList::Of(TenthsRangeTexts(1600, 7000));
    // The read return voltages, in tenths 1600 to 7000 (160.0 to 700.0 V), are picked from this
    // one shared list.
    view.lowReturn = returns;
    view.lowReturn->SelectOrAdd(TenthsText(w[4]));
    view.fullReturn = returns;
    view.fullReturn->SelectOrAdd(TenthsText(w[5]));

    // Words 6 and 7 are whole amps, offered as the picks of the rebuilt current lists.
    view.rebuildCurrentLists = true;
    view.chargingCurrentPick = NumFmt::FormatInt(w[6]);
    view.utilityCurrentPick = NumFmt::FormatInt(w[7]);
    return view;
}

QString BuildDeyeHvOptions(const TBrandState &s, const TBrandTabValues &v, TBiText *refusal)
{
    using F = TInverterField;
    TRefusal no(refusal);
    const auto &r = s.FDeyeHvConfig;
    // A block must have been read, and read for the same login as the one being written.
    if (!s.FDeyeHvReady || !LoginMatches(s.FDeyeHvLogin, v.optionsLogin)) return no.Unread("Deye HV");
    // Both the protocol and the HV voltage item must still be set on the page.
    if (v.protocolIndex != BrandProtocol::DeyeHv || v.invVoltageItem != HvVoltageItem) {
        return no.Because({QStringLiteral("Napiecie nominalne falownika musi byc HV: sterownik zglasza blok Deye HV"),
                           QStringLiteral("Nominal Inverter Voltage must be HV: the controller reports a Deye HV block")});
    }
    if (!AddressMatches(v, r[10], r[11])) return no.Address(r[10], r[11]);

    // Mode allows indices 0 to 2, priority only 0 and 1.
    if (v.modeIndex < 0 || v.modeIndex > 2) return no.Choose(InverterFieldName(F::Mode));
    if (v.priorityIndex < 0 || v.priorityIndex > 1) return no.Choose(InverterFieldName(F::Priority));
    // IntOr gives -1 for text that is not an integer, so such text falls below 1 and is refused.
    const qint64 charging = IntOr(v.chargingCurrentText);
    if (charging < 1 || charging > 50) return no.Range(InverterFieldName(F::MaxChargingCurrent), 1, 50, 0, " A");
    const qint64 utility = IntOr(v.utilityCurrentText);
    if (utility < 1 || utility > 50) return no.Range(InverterFieldName(F::UtilityCurrent), 1, 50, 0, " A");

    struct TVolt {
        QString text;
        F field;
    };
    const TVolt volts[] = {{v.chargeVoltageText, F::ChargeVoltage}, {v.floatVoltageText, F::FloatVoltage},
                           {v.cutOffText, F::CutOffVoltage},        {v.lowReturnText, F::LowReturn},
                           {v.fullReturnText, F::FullReturn}};
    QVector<qint64> tenths;
    for (const TVolt &volt : volts) {
        const int t = TenthsFromText(volt.text);
        // Each voltage must lie within 1600 to 7000 tenths, which the message shows as 160 to 700
        // V.
        if (t < 1600 || t > 7000) return no.Range(InverterFieldName(volt.field), 160, 700, 1, " V");
        tenths << t;
    }
    // The indices follow the volts array: 0 charge, 2 cut-off, 3 low return (to grid), 4 full
    // return (to battery).
    const qint64 charge = tenths[0], cutOff = tenths[2], toGrid = tenths[3], toBattery = tenths[4];
    const QString cutOffText = TenthsText(cutOff);
    const auto belowCutOff = [&no, &cutOffText](F field) {
        const TBiText name = InverterFieldName(field);
        return no.Because({QStringLiteral("%1 musi byc co najmniej rowne napieciu odciecia (%2 V)").arg(name.pl, cutOffText),
                           QStringLiteral("%1 must be at least the Battery Cut Off Voltage (%2 V)").arg(name.en, cutOffText)});
    };
    // The rules are cut-off ≤ low return < charge, and cut-off ≤ full return; e.g. cut-off 480
    // with low return 470 is refused, and so is a low return of 560 with a charge voltage of 560.
    if (toGrid < cutOff) return belowCutOff(F::LowReturn);
    if (toGrid >= charge) {
        const TBiText low = InverterFieldName(F::LowReturn);
        const QString chargeText = TenthsText(charge);
        return no.Because({QStringLiteral("%1 musi byc nizsze niz napiecie ladowania (%2 V)").arg(low.pl, chargeText),
                           QStringLiteral("%1 must be below the Charge Voltage (%2 V)").arg(low.en, chargeText)});
    }
    if (toBattery < cutOff) return belowCutOff(F::FullReturn);

    // Ten words: the constant 3, then mode, priority, both currents and the five voltages in
    // tenths; the address and port words are not written.
    return WriteBlock(QStringLiteral("_DHW1_"), {3, v.modeIndex, v.priorityIndex, charging, utility, tenths[0],
                                                 tenths[1], tenths[2], tenths[3], tenths[4]});
}

TBiText DeyeHvSaveMessage()
{
    return TBiText::Same(QStringLiteral(
        "Deye HV: odczytaj parametry z nowego firmware. Prad 1..50 A; napiecia 160..700 V; "
        "Cutoff <= Battery Low < Bulk."));
}

}  // namespace vantorel
