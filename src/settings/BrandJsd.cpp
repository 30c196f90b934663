// JSD Solar: read block "_JS3" (15 words), write block "_JS4" (23 words).
#include "settings/BrandOptionBlocks.h"

#include "common/DeviceTextFields.h"
#include "settings/BrandBlockParts.h"

#include <algorithm>

namespace vantorel {

using namespace brand;

namespace {

constexpr int JsdWords = 15;

// Valid range of each read word; words 2 and 7 are echoed whatever they hold.
constexpr std::array<TWordRange, JsdWords> JsdValid = {{
    {1, 3},        // 0 flags: bit 0 block present, bit 1 time-of-use windows
    {0, 2},        // 1 mode
    {0, 0xFFFF},   // 2
    {0, 2},        // 3 charge source
    {2, 120},      // 4 utility current, A
    {0, 12},       // 5 charging current code
    {0, 4},        // 6 battery type, 4 = USER
    {0, 0xFFFF},   // 7
    {100, 1000},   // 8 cut-off x10
    {100, 1000},   // 9 charge x10
    {100, 1000},   // 10 float x10
    {100, 1000},   // 11 back-to-grid x10
    {100, 1000},   // 12 back-to-battery x10
    {1, 247},      // 13 bus address
    {0, 1},        // 14 port
}};

// Value of word 6 for the USER battery, the only type whose voltages may be changed.
constexpr int JsdUserBattery = 4;

// A block counts only when every word lies in JsdValid and bit 0 of the flags is set. The range
// {1, 3} still admits 2, which the bit test rejects.
std::optional<QVector<quint16>> JsdBlock(QStringView data)
{
    auto w = RangedMarkerWords(data, u"_JS3", JsdValid);
    if (!w || ((*w)[0] & 1) == 0) return std::nullopt;
    return w;
}

// Accepts 2 or a multiple of 10 from 10 up to maxTens; 5 and 15 are refused.
bool IsTensOrTwo(qint64 v, int maxTens)
{
    return v == 2 || (v >= 10 && v <= maxTens && v % 10 == 0);
}

TBiText TensOrTwoRefusal(TInverterField field, int maxTens)
{
    const TBiText name = InverterFieldName(field);
    return {QStringLiteral("%1 musi wynosic 2 lub 10..%2 A co 10 A").arg(name.pl).arg(maxTens),
            QStringLiteral("%1 must be 2 or 10..%2 A in steps of 10 A").arg(name.en).arg(maxTens)};
}

}  // namespace

bool JsdDataValid(QStringView data)
{
    // Uses the same test as ReadJsdOptions.
    return JsdBlock(data).has_value();
}

TBrandView ReadJsdOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state)
{
    TBrandView view;
    // On an invalid block the view is empty and the state, including FJsdReady, is left as it was.
    const auto block = JsdBlock(data);
    if (!block) return view;
    const QVector<quint16> &w = *block;

    std::copy(w.begin(), w.end(), state.FJsdConfig.begin());
    state.FJsdLogin = ctx.optionsLogin.trimmed();
    state.FJsdReady = true;

    view.mode = TChoiceList::Of({QStringLiteral("UTI"), QStringLiteral("SUB"), QStringLiteral("SBU")}, w[1]);
    view.priority = TChoiceList::Of(
        {QStringLiteral("PV + siec"), QStringLiteral("Tylko PV"), QStringLiteral("Najpierw PV")}, w[3]);

    QStringList charging{QStringLiteral("2")};
    charging << IntRangeTexts(10, 120, 10);
    // The list is "2", "10", ..., "120", 13 items, matching the charging code range 0..12: code 0
    // shows 2 A and code 3 shows 30 A.
    view.chargingCurrent = TChoiceList::Of(charging, w[5]);
    // The list starts at 2, so the index is the current minus 2; for example, 32 A is index 30.
    view.utilityCurrent = TChoiceList::Of(IntRangeTexts(2, 120), w[4] - 2);

    view.cutOff = TenthsText(w[8]);
    view.chargeVoltage = TenthsText(w[9]);
    view.floatVoltage = TenthsText(w[10]);

    // The return lists span 40.0..50.0 V and 46.0..58.0 V in 0.1 V steps.
    view.lowReturn = TChoiceList::Picking(TenthsRangeTexts(400, 500), TenthsText(w[11]));
    view.fullReturn = TChoiceList::Picking(TenthsRangeTexts(460, 580), TenthsText(w[12]));

    QStringList ifbat{QStringLiteral("2")};
    ifbat << IntRangeTexts(10, 90, 10);
    // The IFBAT and tariff currents come from the common fields: they stay as read, also where
    // JSD's items lack them (the save then names the JSD limits instead of sending another).
    view.ifbatCurrent = TChoiceList::Picking(ifbat, ctx.ifbatCurrentText.trimmed());

    const QStringList tariff = IntRangeTexts(2, 120);
    view.tariff1Current = TChoiceList::Picking(tariff, ctx.tariff1CurrentText.trimmed());
    view.tariff2Current = TChoiceList::Picking(tariff, ctx.tariff2CurrentText.trimmed());
    return view;
}

QString BuildJsdOptions(const TBrandState &s, const TBrandTabValues &v, TBiText *refusal)
{
    using F = TInverterField;
    TRefusal no(refusal);
    const auto &r = s.FJsdConfig;
    if (!s.FJsdReady || !LoginMatches(s.FJsdLogin, v.optionsLogin)) return no.Unread("JSD Solar");
    if (!AddressMatches(v, r[13], r[14])) return no.Address(r[13], r[14]);

    // Flag bit 1 tells whether the inverter has time-of-use windows; without it, any checked
    // tariff is refused.
    const bool windows = (r[0] & 2) != 0;
    const std::pair<bool, QString> tariffs[2] = {{v.tariff1Checked, v.tariff1CurrentText},
                                                 {v.tariff2Checked, v.tariff2CurrentText}};
    for (int k = 0; k < 2; ++k) {
        if (!tariffs[k].first) continue;
        const TBiText window = InverterFieldName(TariffField(F::Window1On, k));
        if (!windows) {
            return no.Because({QStringLiteral("%1: falownik nie obsluguje okien czasowych").arg(window.pl),
                               QStringLiteral("%1: the inverter has no time-of-use windows").arg(window.en)});
        }
        const qint64 c = IntOr(tariffs[k].second);
        if (c < 2 || c > 120) return no.Range(InverterFieldName(TariffField(F::Charge1Current, k)), 2, 120, 0, " A");
    }
    // The IFBAT level must be 0..100 and its current 2 A or 10..90 A in steps of 10.
    if (v.ifbatChecked) {
        const qint64 level = IntOr(v.ifbatText);
        if (level < 0 || level > 100) return no.Range(InverterFieldName(F::IfbatValue), 0, 100, 0, "");
        if (!IsTensOrTwo(IntOr(v.ifbatCurrentText), 90)) return no.Because(TensOrTwoRefusal(F::IfbatCurrent, 90));
    }

    const qint64 charging = IntOr(v.chargingCurrentText);
    if (!IsTensOrTwo(charging, 120)) return no.Because(TensOrTwoRefusal(F::MaxChargingCurrent, 120));
    if (v.modeIndex < 0 || v.modeIndex > 2) return no.Choose(InverterFieldName(F::Mode));
    if (v.priorityIndex < 0 || v.priorityIndex > 2) return no.Choose(InverterFieldName(F::Priority));
    const qint64 utility = IntOr(v.utilityCurrentText);
    if (utility < 2 || utility > 120) return no.Range(InverterFieldName(F::UtilityCurrent), 2, 120, 0, " A");

    // A voltage may leave its read value only on a USER battery, and then only within its range.
    const bool user = r[6] == JsdUserBattery;
    struct TVolt {
        QString text;
        int readWord;
        int min;
        int max;
        F field;
    };
    const TVolt volts[] = {
        {v.cutOffText, 8, 400, 480, F::CutOffVoltage},
        {v.chargeVoltageText, 9, 500, 580, F::ChargeVoltage},
        {v.floatVoltageText, 10, 480, 600, F::FloatVoltage},
        {v.lowReturnText, 11, 400, 500, F::LowReturn},
        {v.fullReturnText, 12, 460, 580, F::FullReturn},
    };
    QVector<qint64> tenths;
    for (const TVolt &volt : volts) {
        // TenthsFromText gives -1 for non-numbers, which are always refused. On a non-USER battery
        // read as 480, a typed "48" matches and passes, while "48.5" is refused naming 48.0 V. On
        // a USER battery, 485 for the cut-off is refused with 40.0..48.0 V.
        const int t = TenthsFromText(volt.text);
        const bool unchanged = t == r[volt.readWord];
        if (t < 0 || (!unchanged && !(user && t >= volt.min && t <= volt.max))) {
            const TBiText name = InverterFieldName(volt.field);
            if (!user) {
                const QString read = TenthsText(r[volt.readWord]);
                return no.Because(
                    {QStringLiteral("%1 musi pozostac %2 V: zmiana tylko dla baterii USER").arg(name.pl, read),
                     QStringLiteral("%1 must stay %2 V: only a USER battery may change it").arg(name.en, read)});
            }
            return no.Range(name, volt.min / 10.0, volt.max / 10.0, 1, " V");
        }
        tenths << t;
    }

    // Layout: mode, priority, utility A, charging code (2 A becomes 0, 30 A becomes 3), five
    // voltages in tenths, read words 1..12 echoed, then address and port: 4 + 5 + 12 + 2 = 23
    // words.
    QVector<qint64> out{v.modeIndex, v.priorityIndex, utility, charging == 2 ? 0 : charging / 10};
    out << tenths;
    for (int i = 1; i <= 12; ++i) out << r[i];
    out << r[13] << r[14];
    return WriteBlock(QStringLiteral("_JS4"), out);
}

TBiText JsdSaveMessage()
{
    return TBiText::Same(QStringLiteral(
        "JSD/SMS: wymagany aktualny odczyt dla tego adresu i portu. Dla baterii USER: odciecie "
        "40-48 V, ladowanie 50-58 V, utrzymanie 48-60 V, powrot na siec 40-50 V, powrot na "
        "baterie 46-58 V; krok 0,1 V."));
}

}  // namespace vantorel
