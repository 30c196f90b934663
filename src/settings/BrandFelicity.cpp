// Felicity: read block "_FL1" (13 words), write block "_FL2" (20 words).
#include "settings/BrandOptionBlocks.h"

#include "common/DeviceTextFields.h"
#include "settings/BrandBlockParts.h"

#include <algorithm>

namespace vantorel {

using namespace brand;

namespace {

// Words 0 to 10 hold the settings, and words 11 and 12 the bus address and port.
constexpr int FelicityWords = 13;
constexpr int MinFirmwareMajor = 7;

// Every word of the read block must lie in its range, or the whole block is rejected.
constexpr std::array<TWordRange, FelicityWords> FelicityValid = {{
    {1, 1},       // 0 block version
    {0, 2},       // 1 working mode
    {400, 600},   // 2 charge x10
    {400, 600},   // 3 float x10
    {400, 600},   // 4 on-grid cut-off x10
    {400, 600},   // 5 off-grid cut-off x10
    {400, 600},   // 6 off-grid restart x10
    {10, 2000},   // 7 charging current x10
    {0, 2000},    // 8 discharging current x10
    {0, 4},       // 9 battery type, 0 allows voltage changes
    {0, 2},       // 10 battery control
    {1, 247},     // 11 bus address
    {0, 1},       // 12 port
}};

std::optional<QVector<quint16>> FelicityBlock(QStringView data)
{
    return RangedMarkerWords(data, u"_FL1", FelicityValid);
}

}  // namespace

bool FelicityDataValid(QStringView data)
{
    return FelicityBlock(data).has_value();
}

TBrandView ReadFelicityOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state)
{
    TBrandView view;
    // A missing or out-of-range block leaves the stored state as it was; the address is checked
    // only when building.
    const auto block = FelicityBlock(data);
    if (!block) return view;
    const QVector<quint16> &w = *block;

    std::copy(w.begin(), w.end(), state.FFelicityConfig.begin());
    state.FFelicityLogin = ctx.optionsLogin.trimmed();
    state.FFelicityReady = true;

    // The mode list picks word 1, and the priority list holds the battery control choices and
    // picks word 10.
    view.mode = TChoiceList::Of(QStringLiteral("General,Backup,Economic").split(QLatin1Char(',')), w[1]);
    view.priority = TChoiceList::Of(QStringLiteral("AUTO,BUY,SELL").split(QLatin1Char(',')), w[10]);

    // Voltages with one decimal, as every voltage of the page.
    view.chargeVoltage = TenthsText(w[2]);
    view.floatVoltage = TenthsText(w[3]);
    // The cut-off field shows the off-grid cut-off (word 5); the on-grid cut-off (word 4) and the
    // off-grid restart (word 6) go to the low and full return lists.
    view.cutOff = TenthsText(w[5]);

    // 400 to 600 tenths, shown as 40.0 to 60.0 V.
    const QStringList returns = TenthsRangeTexts(400, 600);
    view.lowReturn = TChoiceList::Picking(returns, TenthsText(w[4]));
    view.fullReturn = TChoiceList::Picking(returns, TenthsText(w[6]));

    const QStringList currents = IntRangeTexts(1, 200);
    // Currents arrive in tenths and are shown in the shortest form, e.g. 1000 picks "100" from the
    // whole-amp list.
    view.chargingCurrent = TChoiceList::Picking(currents, ShortTenthsText(w[7]));
    view.utilityCurrent = TChoiceList::Picking(currents, ShortTenthsText(w[8]));

    // The IFBAT current comes from the common fields: it stays as read, also outside 1..99.
    view.ifbatCurrent = TChoiceList::Picking(IntRangeTexts(1, 99), ctx.ifbatCurrentText.trimmed());
    return view;
}

QString BuildFelicityOptions(const TBrandState &s, const TBrandTabValues &v, TBiText *refusal)
{
    using F = TInverterField;
    TRefusal no(refusal);
    const auto &r = s.FFelicityConfig;
    if (!s.FFelicityReady || !LoginMatches(s.FFelicityLogin, v.optionsLogin)) return no.Unread("Felicity");
    // Any firmware major version below 7 is refused.
    if (!FelicityFirmwareSupported(v.firmwareMajor)) return no.Because(FelicityFirmwareRefusal(v.firmwareMajor));
    if (!AddressMatches(v, r[11], r[12])) return no.Address(r[11], r[12]);
    // The IFBAT level and current are checked only when the box is ticked, and neither goes into
    // the block.
    if (v.ifbatChecked) {
        const qint64 level = IntOr(v.ifbatText);
        if (level < 0 || level > 100) return no.Range(InverterFieldName(F::IfbatValue), 0, 100, 0, "");
        const qint64 current = IntOr(v.ifbatCurrentText);
        if (current < 1 || current > 99) return no.Range(InverterFieldName(F::IfbatCurrent), 1, 99, 0, " A");
    }
    if (v.modeIndex < 0 || v.modeIndex > 2) return no.Choose(InverterFieldName(F::Mode));
    // Here the priority index is the battery control choice, 0 to 2.
    if (v.priorityIndex < 0 || v.priorityIndex > 2) {
        return no.Choose({QStringLiteral("Sterowanie baterią"), QStringLiteral("Battery control")});
    }

    // A battery type other than 0 keeps the inverter's own voltages.
    const bool fixedVoltages = r[9] != 0;
    struct TVolt {
        QString text;
        int readWord;
        TBiText name;
    };
    const TVolt volts[] = {
        {v.chargeVoltageText, 2, InverterFieldName(F::ChargeVoltage)},
        {v.floatVoltageText, 3, InverterFieldName(F::FloatVoltage)},
        {v.lowReturnText, 4, {QStringLiteral("Odciecie on-grid"), QStringLiteral("On-grid cut-off")}},
        {v.cutOffText, 5, {QStringLiteral("Odciecie off-grid"), QStringLiteral("Off-grid cut-off")}},
        {v.fullReturnText, 6, {QStringLiteral("Powrot off-grid"), QStringLiteral("Off-grid restart")}},
    };
    QVector<qint64> tenths;
    for (const TVolt &volt : volts) {
        const int t = TenthsFromText(volt.text);
        // Each voltage must lie within 400 to 600 tenths, shown as 40 to 60 V.
        if (t < 400 || t > 600) return no.Range(volt.name, 40, 60, 1, " V");
        // With fixed voltages, a typed voltage must equal its read word exactly in tenths, e.g.
        // 54.5 V against 545.
        if (fixedVoltages && t != r[volt.readWord]) {
            const QString read = TenthsText(r[volt.readWord]);
            return no.Because(
                {QStringLiteral("%1 musi pozostac %2 V: typ baterii %3 nie pozwala go zmienic").arg(volt.name.pl, read).arg(r[9]),
                 QStringLiteral("%1 must stay %2 V: battery type %3 does not allow changing it")
                     .arg(volt.name.en, read)
                     .arg(r[9])});
        }
        tenths << t;
    }
    const int charging = TenthsFromText(v.chargingCurrentText);
    // Currents are sent in tenths: 10 to 2000 means 1 to 200 A, so "50" becomes 500.
    if (charging < 10 || charging > 2000) return no.Range(InverterFieldName(F::MaxChargingCurrent), 1, 200, 1, " A");
    const int discharging = TenthsFromText(v.utilityCurrentText);
    if (discharging < 0 || discharging > 2000) {
        return no.Range({QStringLiteral("Max prąd rozładowania"), QStringLiteral("Max discharge current")}, 0, 200, 1,
                        " A");
    }

    // Twenty words: mode, the five voltages, charging and discharging current, battery control,
    // read words 1 to 9 unchanged, then address and port.
    QVector<qint64> out{v.modeIndex};
    out << tenths << charging << discharging << v.priorityIndex;
    for (int i = 1; i <= 9; ++i) out << r[i];
    out << r[11] << r[12];
    return WriteBlock(QStringLiteral("_FL2"), out);
}

TBiText FelicityFirmwareRefusal(int firmwareMajor)
{
    return {QStringLiteral("Firmware sterownika: potrzebna wersja %1 lub nowsza (jest %2)").arg(MinFirmwareMajor).arg(firmwareMajor),
            QStringLiteral("Controller firmware: version %1 or later needed (found %2)").arg(MinFirmwareMajor).arg(firmwareMajor)};
}

bool FelicityFirmwareSupported(int firmwareMajor)
{
    return firmwareMajor >= MinFirmwareMajor;
}

TBiText FelicitySaveMessage()
{
    return TBiText::Same(QStringLiteral(
        "Felicity: wymagane firmware 7x+, aktualny odczyt adresu/portu i poprawne nastawy."));
}

}  // namespace vantorel
