/*
 * Runs the checks made before an inverter or BMS save and builds their bilingual refusals. Tariff
 * windows are turned into minute segments and refused when two options overlap. List choices and
 * currents are checked against the field specs. CheckInverterSave and CheckBmsSave work on a copy
 * of the settings: they fill defaults and turn "." into "," in it, then return the copy with the
 * first refusal, so the caller can write the edited state back. The header places the inverter
 * save checks after the tariff windows have passed.
 */
#include "settings/SettingsRangeChecks.h"

#include "common/NumFmt.h"
#include "settings/InverterProtocols.h"
#include "settings/InverterTextFields.h"
#include "settings/SettingsTextFields.h"

#include <climits>
#include <utility>

namespace vantorel {

using settings_text::Commas;

namespace {

// Pointers to members let one loop handle both the charge and the sell window of either tariff.
// `tariff` indexes settings.tariff, and `owner` names the option in the overlap message.
struct TTariffOption {
    const char *owner;
    bool TTariffSettings::*enabled;
    int TTariffSettings::*start;
    int TTariffSettings::*end;
    int tariff;
};

// BUY1 and SELL1 read tariff 0, and BUY2 and SELL2 read tariff 1. This order decides which name of
// an overlapping pair is listed first.
constexpr TTariffOption TariffOptions[] = {
    {"BUY1 (Charge1)", &TTariffSettings::chargeOn, &TTariffSettings::chargeStart, &TTariffSettings::chargeEnd, 0},
    {"SELL1 (T1 Sell)", &TTariffSettings::sellOn, &TTariffSettings::sellFrom, &TTariffSettings::sellTo, 0},
    {"BUY2 (Charge2)", &TTariffSettings::chargeOn, &TTariffSettings::chargeStart, &TTariffSettings::chargeEnd, 1},
    {"SELL2 (T2 Sell)", &TTariffSettings::sellOn, &TTariffSettings::sellFrom, &TTariffSettings::sellTo, 1},
};

}  // namespace

int HourFromCombo(int itemIndex, QStringView listText)
{
    // Items 0..23 are their own hour. Any other index, including -1 for no selection, falls back
    // to parsing the list text. That text may yield hours above 23 or below 0.
    if (itemIndex >= 0 && itemIndex <= 23) return itemIndex;
    const std::optional<qint64> v = NumFmt::ParseInt(listText.trimmed());
    // Only values outside int become -1 here; a parsed -3 comes back as -3, and callers treat any
    // negative result as invalid.
    if (!v || *v < INT_MIN || *v > INT_MAX) return -1;
    return int(*v);
}

void AddTimeSegment(const QString &owner, int s, int e, QVector<TSeg> &segments)
{
    // Hours become minutes of the day, so 22 gives 1320.
    const int S = s * 60;
    const int E = e * 60;
    // Equal hours add no segment, so such a window never overlaps anything.
    if (S == E) return;
    if (S < E) {
        segments.append({S, E, owner});
    } else {
        segments.append({S, 1440, owner});
        segments.append({0, E, owner});
    }
}

bool SegmentsOverlap(const TSeg &a, const TSeg &b)
{
    // The windows are half-open, so [60, 120) and [120, 180) do not overlap, because 120 < 120 is
    // false.
    return a.A < b.B && b.A < a.B;
}

TCheckResult ValidateTariffWindows(const TInverterSettings &settings)
{
    // Only DEYE with battery voltage index 3 gets the stricter hour rule below.
    const bool deyeHv = settings.protocolIndex == InverterProtocol::DEYE && settings.batteryVoltageIndex == 3;
    QVector<TSeg> segments;
    for (const TTariffOption &o : TariffOptions) {
        const TTariffSettings &t = settings.tariff[size_t(o.tariff)];
        // Options that are off are skipped whole, and their hours are not checked at all.
        if (!(t.*o.enabled)) continue;
        // Only the stored index is passed, so the list text is the empty default.
        const int s = HourFromCombo(t.*o.start);
        const int e = HourFromCombo(t.*o.end);
        // The first active option with a bad hour ends the check, before any overlap is looked at.
        if (s < 0 || e < 0) {
            return {false,
                    TBiText::Same(QStringLiteral("Bledna godzina w jednej z aktywnych opcji (wybierz 00..23)."))};
        }
        // Outside this case, equal hours simply add nothing, and hours above 23 reach
        // AddTimeSegment as they are: 25 becomes 1500 minutes.
        if (deyeHv && (s > 23 || e > 23 || s == e)) {
            return {false, TBiText::Same(QStringLiteral(
                "Wybierz rozne godziny 00..23. Koniec o polnocy: 00. Przedzial przez polnoc jest dozwolony."))};
        }
        AddTimeSegment(QString::fromLatin1(o.owner), s, e, segments);
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        for (qsizetype j = i + 1; j < segments.size(); ++j) {
            const TSeg &a = segments.at(i);
            const TSeg &b = segments.at(j);
            // The two halves of a window over midnight share an owner, so they are never compared.
            // BUY1 and BUY2 have different owners and are compared.
            if (a.Owner == b.Owner || !SegmentsOverlap(a, b)) continue;
            // Pairs are scanned in append order, so only the first overlapping pair is named.
            return {false,
                    {QStringLiteral("Okna czasowe nachodzą na siebie:\r\n - %1\r\n - %2\r\n\r\n"
                                    "Popraw godziny aktywnych opcji (nie mogą się pokrywać).")
                         .arg(a.Owner, b.Owner),
                     QStringLiteral("Time windows overlap:\r\n - %1\r\n - %2\r\n\r\n"
                                    "Please adjust active option times (they must not overlap).")
                         .arg(a.Owner, b.Owner)}};
        }
    }
    // A default result is ok with an empty message.
    return {};
}

namespace {

// The bounds are inclusive. `notANumber` is shown when the text holds no number, and `outOfRange`
// when it holds one beyond the bounds.
struct TRangeRow {
    double min;
    double max;
    TBiText outOfRange;
    TBiText notANumber;
};

// A number of a range as the save's voltage messages give it: at least one decimal, with ".".
QString RangeNumber(double v)
{
    QString t = QString::number(v, 'f', 2);
    while (t.endsWith(QLatin1Char('0')) && !t.endsWith(QLatin1String(".0"))) t.chop(1);
    return t;
}

// The charge, float and cut-off voltages with the save's messages: the range their field of the
// text takes under the protocol, or, where the brand block carries them (the common fields are
// the zero body then), the save's own bounds.
TRangeRow InverterVoltageRow(TInverterField field, int protocolIndex, bool zeroBody)
{
    // The range of these three specs is read without a check, so each must carry one.
    const TTextFieldSpec spec = InverterFieldSpec(field, protocolIndex, false);
    // With a zero body, the spec's minimum is kept but the upper bound becomes 900 with one
    // decimal, which the message shows as "900.0".
    const TFieldRange range = zeroBody ? TFieldRange{spec.range->min, 900, 1} : *spec.range;
    const QString min = RangeNumber(range.min), max = RangeNumber(range.max);
    switch (field) {
    case TInverterField::ChargeVoltage:
        return {range.min, range.max,
                {QStringLiteral("Napiecie Ładowania Musi być z zakresu %1V - %2V").arg(min, max),
                 QStringLiteral("Charge Voltage Must be Between %1V - %2V").arg(min, max)},
                spec.notANumber};
    case TInverterField::FloatVoltage:
        return {range.min, range.max,
                {QStringLiteral("Napięcie Utrzymania Musi byc z zakresu %1V - %2V").arg(min, max),
                 QStringLiteral("Float Voltage Must be Between %1V - %2V").arg(min, max)},
                spec.notANumber};
    // CutOffVoltage, and any other field passed, gets the cut-off message.
    default:
        return {range.min, range.max,
                {QStringLiteral("Napiecie Odciecia Baterii musi byc z zakresu %1V - %2V").arg(min, max),
                 QStringLiteral("Cut-OFF Voltage Must be Between %1V - %2V").arg(min, max)},
                spec.notANumber};
    }
}

TRangeRow FoxManualDurationRow()
{
    const TBiText message{QStringLiteral("Czas wymuszenia musi wynosić 1..60 min"),
                          QStringLiteral("Manual duration must be 1..60 min")};
    // The whole-number check uses one text for both an out-of-range value and a value that is not
    // a number.
    return {1, 60, message, message};
}

TRangeRow BmsRow(TBmsEdit edit)
{
    switch (edit) {
    case TBmsEdit::CellOvervoltage:
        return {2.5, 5,
                {QStringLiteral("Max Napiecie Celi musi byc z zakresu 2.5V - 5V"),
                 QStringLiteral("Cell Overvoltage Must be Between 2.5V - 5V")},
                {QStringLiteral("Max napiecie celi - Błąd"), QStringLiteral("BMS Cell Overvoltage Value ERROR")}};
    case TBmsEdit::CellOvRelease:
        return {2.5, 5,
                {QStringLiteral("Max Napięcie celi uwolnij musi byc z zakresu 2.5V - 5V"),
                 QStringLiteral("Cell Overvoltage Release Must be Between 2.5V - 5V")},
                {QStringLiteral("Max Napieci Celi Uwolnij - Błąd"),
                 QStringLiteral("BMS Cell Overvoltage Release Value ERROR")}};
    case TBmsEdit::CellUndervoltage:
        return {2.0, 5,
                {QStringLiteral("Minimalne napięcie celi musi byc z zakresu 2.0V - 5V"),
                 QStringLiteral("Cell Undervoltage Must be Between 2.0V - 5V")},
                {QStringLiteral("Min Napięcie Celi - Błąd"), QStringLiteral("BMS Cell Undervoltage Value ERROR")}};
    case TBmsEdit::CellUvRelease:
        return {2.0, 5,
                {QStringLiteral("Min napiecie celi uwolnij musi byc z zakresu 2.0V - 5V"),
                 QStringLiteral("Cell Undervoltage Release Must be Between 2.0V - 5V")},
                {QStringLiteral("Min napiecie celi uwolnij - Błąd"),
                 QStringLiteral("BMS Cell Undervoltage Release Value ERROR")}};
    case TBmsEdit::PackOvervoltage:
        return {10, 64,
                {QStringLiteral("Min napiecie pakietu powinno byc z zakresu 10.0V - 64.0V"),
                 QStringLiteral("Pack Overvoltage Must be Between 10.0V - 64.0V")},
                {QStringLiteral("BMS Max napiecie pakietu ERROR"), QStringLiteral("BMS Pack Overvoltage Value ERROR")}};
    case TBmsEdit::PackOvRelease:
        return {10, 64,
                {QStringLiteral("Max napiecie pakietu uwolnij musi byc z zakresu 10.0V - 64.0V"),
                 QStringLiteral("Pack Overvoltage Release Must be Between 10.0V - 64.0V")},
                {QStringLiteral("Max napiecie pakietu ERROR"),
                 QStringLiteral("BMS Pack Overvoltage Release Value ERROR")}};
    case TBmsEdit::ActiveOff:
        return {0, 100,
                {QStringLiteral("Aktywny Balnser - wartosc powinna byc z zakresu 0 - 100 %"),
                 QStringLiteral("Active Balancer OFF Must be Between 0 - 100 %")},
                {QStringLiteral("Aktywny balanser wartość ERROR"), QStringLiteral("Active Balancer OFF Value ERROR")}};
    case TBmsEdit::ActiveMaxCell:
        return {1, 9,
                {QStringLiteral("Aktywny Balnser BMS Max Volt - wartosc powinna byc z zakresu 1 - 9V"),
                 QStringLiteral("Active Balancer BMS Max Cell Voltage Must be Between 1 - 9V")},
                {QStringLiteral("Aktywny balanser BMS Max Nap Celi - wartość ERROR"),
                 QStringLiteral("Active Balancer - BMS Max Voltage ERROR")}};
    case TBmsEdit::CellCount:
    // CellCount and any unlisted edit share the 1..16 row.
    default:
        return {1, 16,
                {QStringLiteral("Ilość Cel - Wartość powinna byc z zakresu 1 - 16"),
                 QStringLiteral("Cell Count Must be Between 1 - 16")},
                {QStringLiteral("Ilość Cel Min 1 , Max 16"), QStringLiteral("Cell Count Min 1 , Max 16")}};
    }
}

// A parsed value must be a number within the row's range.
bool CheckValue(std::optional<double> v, const TRangeRow &row, TCheckResult &result)
{
    // An empty optional, meaning the parse failed, gives the row's not-a-number text before the
    // range is looked at.
    if (!v) {
        result = {false, row.notANumber};
        return false;
    }
    if (*v < row.min || *v > row.max) {
        result = {false, row.outOfRange};
        return false;
    }
    return true;
}

// A decimal edit: "." becomes "," in the edit, then the value must lie in the row's range.
bool CheckDecimal(QString &text, const TRangeRow &row, TCheckResult &result)
{
    // The edit is converted in place, so the caller's copy keeps the commas even when the check
    // then fails.
    text = Commas(text);
    return CheckValue(NumFmt::Parse(text), row, result);
}

bool CheckWhole(const QString &text, const TRangeRow &row, TCheckResult &result)
{
    const std::optional<qint64> v = NumFmt::ParseInt(text);
    // A whole number is widened to double so it can share the range check of the decimal edits.
    return CheckValue(v ? std::optional<double>(double(*v)) : std::nullopt, row, result);
}

}  // namespace

TBiText BmsValueErrorMessage(TBmsEdit edit)
{
    // Gives callers the same not-a-number words the BMS save uses for that edit.
    return BmsRow(edit).notANumber;
}

TCheckResult CheckInverterListValues(const TInverterSettings &s)
{
    namespace IP = InverterProtocol;
    using F = TInverterField;
    struct TListRow {
        const TChoiceList *list;
        F field;
        bool current;
    };
    const int p = s.protocolIndex;
    QVector<TListRow> rows;
    // Protocols that write the common fields as zeros skip those rows entirely.
    if (!InverterWritesZeroBody(s)) {
        rows = {{&s.mode, F::Mode, false},
                {&s.priority, F::Priority, false},
                {&s.maxChargingCurrent, F::MaxChargingCurrent, true},
                {&s.utilityChargingCurrent, F::UtilityCurrent, true},
                {&s.lowReturn, F::LowReturn, false},
                {&s.fullReturn, F::FullReturn, false}};
    }
    // The ifbat current is checked for every protocol except HOYM and FOXH, even when the common
    // rows are skipped.
    if (p != IP::HOYM && p != IP::FOXH) rows.append({&s.ifbatCurrent, F::IfbatCurrent, true});
    for (const TListRow &row : rows) {
        if (!row.list->HasSelection()) return {false, ChoiceRefusal(InverterFieldName(row.field))};
        // Lists that only need a choice stop here. Currents go on to be parsed from the selected
        // text and checked against their field's range.
        if (!row.current) continue;
        const TTextFieldSpec spec = InverterFieldSpec(row.field, p, s.srneReady);
        const std::optional<qint64> v = NumFmt::ParseInt(row.list->SelectedText());
        // A failed parse passes an empty value, so FieldRefusal can give the field's not-a-number
        // text.
        if (!v || !spec.range->Holds(double(*v))) return {false, FieldRefusal(spec, v)};
    }
    // A tariff window that is on goes out with its own current and SOC, never with a list's
    // first item in place of one nobody chose.
    for (int k = 0; k < 2; ++k) {
        const TTariffSettings &t = s.tariff[size_t(k)];
        if (t.chargeOn && !t.utilityCurrent.HasSelection())
            return {false, ChoiceRefusal(InverterFieldName(TariffField(F::Charge1Current, k)))};
        // A negative SOC means none was chosen.
        if (t.buySocOn && t.buySoc < 0) return {false, ChoiceRefusal(InverterFieldName(TariffField(F::Buy1Soc, k)))};
        if (t.sellOn && !t.sellCurrent.HasSelection())
            return {false, ChoiceRefusal(InverterFieldName(TariffField(F::Sell1Current, k)))};
        if (t.sellSocOn && t.sellSoc < 0) return {false, ChoiceRefusal(InverterFieldName(TariffField(F::Sell1Soc, k)))};
    }
    return {};
}

TInverterSaveCheck CheckInverterSave(const TInverterSettings &settings, bool brandBlockWritten)
{
    TInverterSaveCheck c;
    // The caller's settings stay untouched; every change below is made in the returned copy.
    c.settings = settings;
    TInverterSettings &s = c.settings;
    for (int k = 0; k < 2; ++k) {
        TTariffSettings &t = s.tariff[size_t(k)];
        // A window that is off and whose hours were never read goes out with the replacement
        // hours; a window with its hours goes out as it is, one from an hour to the same hour
        // included (the tariff check took that as no window). A window that is on without its
        // hours was refused by the tariff check.
        const bool selected = t.chargeStart >= 0 && t.chargeStart <= 23 && t.chargeEnd >= 0 && t.chargeEnd <= 23;
        if (!selected && !t.chargeOn) {
            // The replacement hours differ per tariff: tariff 0 gets 1..2 and tariff 1 gets 3..4.
            t.chargeStart = 1 + 2 * k;
            t.chargeEnd = 2 + 2 * k;
        }
        // A window that is off goes out with the list's first item; one that charges needs the
        // current chosen for it, which the list check asks for.
        if (!t.chargeOn && !t.utilityCurrent.HasSelection()) t.utilityCurrent.SelectIndex(0);
    }

    namespace IP = InverterProtocol;
    using F = TInverterField;
    const int p = s.protocolIndex;
    // These five protocols skip the voltage checks entirely and go straight to the address.
    const bool checkVoltages = !(p == IP::HOYM || p == IP::SOLX || p == IP::JSDS || p == IP::FELI || p == IP::SLX1);
    if (p == IP::FOXH) {
        // FoxESS H3 reuses the charge voltage edit for the manual duration, which only its block
        // carries; its float and cut-off edits are disabled.
        if (brandBlockWritten && !CheckWhole(s.chargeVoltage, FoxManualDurationRow(), c.result)) return c;
    } else if (checkVoltages) {
        // Every voltage that cannot go out is named in one refusal: after a protocol change all
        // three often are, and the user mends them at once instead of one save at a time.
        const bool zeroBody = InverterWritesZeroBody(s);
        const std::pair<QString *, F> voltages[] = {
            {&s.chargeVoltage, F::ChargeVoltage}, {&s.floatVoltage, F::FloatVoltage}, {&s.cutOffVoltage, F::CutOffVoltage}};
        // CheckDecimal writes through the pointer, so all three voltages in the copy get commas,
        // including those that pass.
        for (const auto &[text, field] : voltages) {
            TCheckResult refused;
            if (CheckDecimal(*text, InverterVoltageRow(field, p, zeroBody), refused)) continue;
            // The first refusal becomes the result, and each later one adds a line to both
            // languages. For example, a bad charge voltage and a bad float voltage give a two-line
            // message.
            if (c.result.ok) {
                c.result = refused;
                continue;
            }
            c.result.message.pl += QStringLiteral("\r\n") + refused.message.pl;
            c.result.message.en += QStringLiteral("\r\n") + refused.message.en;
        }
        // Any voltage refusal stops the check before the address.
        if (!c.result.ok) return c;
    }
    // The address is checked for every protocol, including FOXH and those that skip the voltages.
    const TTextFieldSpec address = InverterFieldSpec(F::Address, p, s.srneReady);
    const std::optional<qint64> addr = NumFmt::ParseInt(s.inverterAddress);
    if (!addr || !address.range->Holds(double(*addr)))
        c.result = {false, FieldRefusal(address, addr)};
    return c;
}

TBmsSaveCheck CheckBmsSave(const TBmsSettings &settings)
{
    TBmsSaveCheck c;
    c.settings = settings;
    TBmsSettings &s = c.settings;
    // The checks stop at the first failure. Edits checked before it have "." turned into ",", and
    // edits after it keep what was typed.
    if (!CheckDecimal(s.cellOvervoltage, BmsRow(TBmsEdit::CellOvervoltage), c.result)) return c;
    if (!CheckDecimal(s.cellOvRelease, BmsRow(TBmsEdit::CellOvRelease), c.result)) return c;
    if (!CheckDecimal(s.cellUndervoltage, BmsRow(TBmsEdit::CellUndervoltage), c.result)) return c;
    if (!CheckDecimal(s.cellUvRelease, BmsRow(TBmsEdit::CellUvRelease), c.result)) return c;
    if (!CheckDecimal(s.packOvervoltage, BmsRow(TBmsEdit::PackOvervoltage), c.result)) return c;
    // For BMS types 0 and 3, the pack release value is neither checked nor converted.
    if (s.bmsType != 0 && s.bmsType != 3 &&
        !CheckDecimal(s.packOvRelease, BmsRow(TBmsEdit::PackOvRelease), c.result)) {
        return c;
    }
    // The balancer cut-off and the cell count must be whole numbers, while the balancer cell
    // voltage is decimal.
    if (!CheckWhole(s.activeOff, BmsRow(TBmsEdit::ActiveOff), c.result)) return c;
    if (!CheckDecimal(s.activeMaxCell, BmsRow(TBmsEdit::ActiveMaxCell), c.result)) return c;
    if (!CheckWhole(s.cellCount, BmsRow(TBmsEdit::CellCount), c.result)) return c;
    return c;
}

}  // namespace vantorel
