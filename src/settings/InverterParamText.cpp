#include "settings/InverterParamText.h"

#include "common/DeviceTextFields.h"
#include "common/HexText.h"
#include "common/NumFmt.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterProtocols.h"
#include "settings/InverterTextFields.h"
#include "settings/SettingsTextFields.h"

namespace vantorel {

using namespace settings_text;

namespace {

namespace IP = InverterProtocol;

// A hexadecimal field, `def` when it does not convert.
int HexOr(QStringView field, int def)
{
    quint32 v = 0;
    return ParseHexStrict(field, v) ? int(v & 0xFFFF) : def;
}

int DecOr(QStringView field, int def)
{
    int v = 0;
    return ParseDecStrict(field, v) ? v : def;
}

struct TAnchors {
    int D = 0, S = 0, V = 0, Q = 0;
};

// D, S, V and Q; false when the text has no second "." or no "_" after it.
bool FindAnchors(QStringView t, TAnchors &a)
{
    const qsizetype len = t.size();
    const qsizetype first = t.indexOf(QLatin1Char('.'));
    if (first < 0) return false;
    const qsizetype second = t.indexOf(QLatin1Char('.'), first + 1);
    if (second < 0) return false;
    a.D = int(second) + 1;

    qsizetype u = 0;
    qsizetype from = a.D;  // 0-based index just after D
    for (int k = 0; k < 6; ++k) {
        const qsizetype at = t.indexOf(QLatin1Char('_'), from);
        if (at < 0) break;  // fewer than six: the last one found
        u = at + 1;
        from = at + 1;
        if (u >= len - 10) break;
    }
    if (u == 0) return false;
    a.S = CharAt(t, u + 5) == QLatin1Char('_') ? 0 : 2;
    a.V = a.D + a.S;

    for (qsizetype q = a.V + 86;; ++q) {
        if (q >= len - 5 || (CharAt(t, q) == QLatin1Char('_') && CharAt(t, q + 5) == QLatin1Char('_'))) {
            a.Q = int(q);
            break;
        }
    }
    return true;
}

QStringList FixedUtilityItems()
{
    return {"2", "10", "20", "40", "60", "80", "100", "120", "140", "160", "180", "200"};
}

int HourItem(int hour)
{
    return (hour >= 0 && hour <= 23) ? hour : -1;
}

// The item of the SOC list "10%".."100%" showing `percent`; -1 when none does.
int SocItem(int percent)
{
    return (percent >= 10 && percent <= 100 && percent % 10 == 0) ? percent / 10 - 1 : -1;
}

// A field shown in an edit: its number as read, or nothing when it holds none.
QString DecimalText(QStringView field)
{
    int v = 0;
    return ParseDecStrict(field, v) ? QString::number(v) : QString();
}

QString HexText(QStringView field)
{
    quint32 v = 0;
    return ParseHexStrict(field, v) ? QString::number(v) : QString();
}

// A tariff price: four hex digits as a signed 16-bit number; nothing when they are not.
QString PriceText(QStringView field)
{
    quint32 v = 0;
    return field.size() == 4 && ParseHexStrict(field, v) ? QString::number(ToSigned16(v)) : QString();
}

// A window word, start hour × 256 + end hour: no hour where the word holds none.
void ReadWindow(QStringView field, int &start, int &end)
{
    quint32 v = 0;
    const bool read = field.size() == 4 && ParseHexStrict(field, v);
    start = read ? HourItem(int(v >> 8)) : -1;
    end = read ? HourItem(int(v & 0xFF)) : -1;
}

// A current as read: its item selected, appended first when the list lacks it; nothing selected
// when the field holds no number. Any other item would go out as the controller's value.
void SelectReadCurrent(TChoiceList &list, QStringView field, bool hex = false)
{
    int dec = 0;
    quint32 hexValue = 0;
    if (hex ? ParseHexStrict(field, hexValue) : ParseDecStrict(field, dec))
        list.SelectOrAdd(QString::number(hex ? int(hexValue) : dec));
    else
        list.SelectIndex(-1);
}

// The low return voltage is no number: the voltage block cannot be read, so what it would set
// shows nothing, never a list's first item or a battery's usual voltages, which the next save
// would send as the controller's.
void ClearVoltageBlock(TInverterSettings &s)
{
    s.srneReady = false;
    s.deyeHvReady = false;
    for (TChoiceList *list : {&s.mode, &s.priority, &s.lowReturn, &s.fullReturn, &s.maxChargingCurrent,
                              &s.utilityChargingCurrent})
        list->SelectIndex(-1);
    s.cutOffVoltage.clear();
    s.chargeVoltage.clear();
    s.floatVoltage.clear();
}

// A return voltage as read, in the list with the application's decimal comma: selected where the
// list has it, added where the value is below 150 V, nothing selected for a field that holds no
// number. False when it holds none.
bool ReadReturnVoltage(QStringView field, TChoiceList &list)
{
    const std::optional<double> value = NumFmt::Parse(field);
    if (!value) {
        list.SelectIndex(-1);
        return false;
    }
    const QString withCommas = Commas(field);
    // Lists kept from before hold their items with ".": the same value, not one to add again.
    int i = list.IndexOf(withCommas);
    if (i < 0) i = list.IndexOf(field);
    if (i >= 0) list.SelectIndex(i);
    else if (*value >= 0 && *value < 150) list.SelectOrAdd(withCommas);
    else list.SelectIndex(-1);
    return true;
}

QString ReadVoltage(QStringView f, bool goodWe)
{
    if (goodWe) {
        quint32 tenths = 0;
        return ParseHexStrict(f, tenths) ? NumFmt::Format(tenths / 10.0, 1) : QString();
    }
    return Commas(f);
}

// A mode or priority digit. VOLT/MUST matches its lists by code, MODBUS2S counts from 1, the
// others give the item's place. A digit the list has no item for shows as read ("Code 7") and
// goes out again as read; a field that holds no digit shows nothing.
void ApplyDigit(TChoiceList &list, int value, int protocolIndex, bool mods, int modsMax)
{
    if (protocolIndex == IP::VOLT) {
        list.SelectItemByCode(value);
        return;
    }
    const int index = mods ? (value >= 1 && value <= modsMax ? value - 1 : -1) : value;
    if (index >= 0 && index < list.items.size() && list.CodeAt(index) < 0) {
        list.SelectIndex(index);
        return;
    }
    list.SelectOrAddCode(value);
}

void ReadCurrents(QStringView t, int V, int protocolIndex, TInverterSettings &s)
{
    const qsizetype len = t.size();
    // Charging-current prefix: groups of four up to the group that begins with ".".
    QStringList groups;
    for (qsizetype pos = 1; pos <= len && CharAt(t, pos) != QLatin1Char('.'); pos += 4) {
        groups << QString::number(FieldDec(t, int(pos), 3, 0));
    }
    s.maxChargingCurrent = TChoiceList::Of(groups);
    s.ifbatCurrent = TChoiceList::Of(groups);
    s.utilityChargingCurrent = TChoiceList::Of(FixedUtilityItems());
    s.tariff[0].utilityCurrent = TChoiceList::Of(FixedUtilityItems());
    s.tariff[1].utilityCurrent = TChoiceList::Of(FixedUtilityItems());

    const qsizetype at = V + 65 >= 1 ? t.indexOf(QLatin1Char('_'), V + 64) : -1;
    const qsizetype u1 = at >= 0 ? at + 1 : len + 1;

    QString util = FieldAt(t, int(u1 + 1), InverterFieldShape(TInverterField::UtilityCurrent).readWidth).toString();
    const bool thirdUnderscore = util.size() == 3 && util[2] == QLatin1Char('_');
    if (thirdUnderscore) util.chop(1);
    if (!util.isEmpty() && util[0] == QLatin1Char('_')) util.remove(0, 1);
    const bool hex = (protocolIndex == IP::DEYE || protocolIndex == IP::DEYS) &&
                     t.contains(QLatin1String("~H"));
    SelectReadCurrent(s.utilityChargingCurrent, util, hex);

    qsizetype i = u1 + 2;
    while (i < len - 5 && CharAt(t, i) != QLatin1Char('_')) ++i;
    while (CharAt(t, i + 1) == QLatin1Char('_')) ++i;
    QString maxText = FieldAt(t, int(i + 1), InverterFieldShape(TInverterField::MaxChargingCurrent).readWidth).toString();
    if (maxText.size() == 3 && !maxText[2].isDigit()) maxText.chop(1);
    SelectReadCurrent(s.maxChargingCurrent, maxText);
}

// The read text's characters of a field, at its place of the description.
struct TSlots {
    QStringView t;
    int V = 0, Q = 0, P = 0;

    QStringView operator()(TInverterField f) const { return InverterReadSlot(t, f, V, Q, P); }
    QChar Char(TInverterField f) const
    {
        const QStringView slot = (*this)(f);
        return slot.isEmpty() ? QChar() : slot.front();
    }
};

void ReadProtocolBlock(const TSlots &at, TInverterReadResult &r)
{
    using F = TInverterField;
    TInverterSettings &s = r.settings;
    const QStringView t = at.t;
    const int P = at.P;
    const qsizetype len = t.size();

    s.ifbatOn = at.Char(F::IfbatOn) == QLatin1Char('1');
    s.ifbatValue = DecimalText(at(F::IfbatValue));
    SelectReadCurrent(s.ifbatCurrent, at(F::IfbatCurrent));

    if (len > 100 && CharAt(t, P + 40) == QLatin1Char('_') && CharAt(t, P + 42) == QLatin1Char('_')) {
        const int v = HexOr(at(F::ProtocolShort), 0);
        s.protocolIndex = (v >= 1 && v <= InverterProtocolCount) ? v - 1 : -1;
    } else {
        s.protocolIndex = -1;
    }
    if (len >= P + 69) {
        const int v = HexOr(at(F::ProtocolLong), 0);
        if (v >= 1 && v <= InverterProtocolCount) s.protocolIndex = v - 1;
    }

    s.pua = at.Char(F::Pua) == QLatin1Char('1');
    s.phaseCountIndex = at.Char(F::PhaseCount) == QLatin1Char('3') ? 1 : 0;
    s.stringCountIndex = at.Char(F::StringCount) == QLatin1Char('2') ? 1 : 0;
    const QChar inv = at.Char(F::InverterLink);
    if (inv == QLatin1Char('0') || inv == QLatin1Char('1')) s.inverterLink = inv == QLatin1Char('1');
    const QChar bms = at.Char(F::BmsLink);
    if (bms == QLatin1Char('0') || bms == QLatin1Char('1')) s.bmsLink = bms == QLatin1Char('1');
    s.inverterAddress = HexText(at(F::Address));
    if (len < P + 63) {
        s.portIndex = 0;
    } else {
        const QChar port = at.Char(F::Port);
        if (port == QLatin1Char('0')) s.portIndex = 0;
        if (port == QLatin1Char('1')) s.portIndex = 1;
    }
    if (len < P + 65) {
        r.genBoxDisabled = true;
    } else {
        const QChar gen = at.Char(F::GenInput);
        if (gen == QLatin1Char('0') || gen == QLatin1Char('1')) s.genInput = gen == QLatin1Char('1');
    }
}

void ReadTariffBlock(const TSlots &at, TInverterReadResult &r)
{
    using F = TInverterField;
    TInverterSettings &s = r.settings;
    const QStringView t = at.t;
    const int P = at.P;
    if (t.size() < P + 70) {
        for (TTariffSettings &tariff : s.tariff) {
            tariff.utilityCurrent.Add(QStringLiteral("2"));
            tariff.utilityCurrent.SelectIndex(1);
        }
        return;
    }
    if (FieldAt(t, P + 70, 2) != u"T_") return;
    r.tariffBlock = true;
    quint32 bits = 0;
    ParseHexStrict(at(F::TariffBits), bits);
    s.SetTariffBits(quint16(bits));
    for (int k = 0; k < 2; ++k) {
        TTariffSettings &tariff = s.tariff[size_t(k)];
        auto field = [&at, k](TInverterField f) { return at(TariffField(f, k)); };
        ReadWindow(field(F::Charge1Window), tariff.chargeStart, tariff.chargeEnd);
        SelectReadCurrent(tariff.utilityCurrent, field(F::Charge1Current), true);
        tariff.buySoc = SocItem(HexOr(field(F::Buy1Soc), -1));
        tariff.buyPrice = PriceText(field(F::Buy1Price));
        ReadWindow(field(F::Sell1Window), tariff.sellFrom, tariff.sellTo);
        SelectReadCurrent(tariff.sellCurrent, field(F::Sell1Current), true);
        tariff.sellSoc = SocItem(HexOr(field(F::Sell1Soc), -1));
        tariff.sellPrice = PriceText(field(F::Sell1Price));
    }
    s.socFromInverter = t.size() >= P + 141 && HexOr(at(F::SocFromInverter), 0) != 0;
}

}  // namespace

quint16 TInverterSettings::TariffBits() const
{
    quint16 bits = 0;
    for (int k = 0; k < 2; ++k) {
        const TTariffSettings &t = tariff[size_t(k)];
        const bool on[6] = {t.chargeOn, t.buySocOn, t.buyPriceOn, t.sellOn, t.sellSocOn, t.sellPriceOn};
        for (int b = 0; b < 6; ++b) {
            if (on[b]) bits |= quint16(1u << (6 * k + b));
        }
    }
    return bits;
}

void TInverterSettings::SetTariffBits(quint16 bits)
{
    for (int k = 0; k < 2; ++k) {
        TTariffSettings &t = tariff[size_t(k)];
        bool *on[6] = {&t.chargeOn, &t.buySocOn, &t.buyPriceOn, &t.sellOn, &t.sellSocOn, &t.sellPriceOn};
        for (int b = 0; b < 6; ++b) *on[b] = (bits >> (6 * k + b)) & 1u;
    }
}

bool InverterTextPresent(QStringView text)
{
    return !text.isEmpty() && !text.startsWith(u"____");
}

namespace {

bool VoltagesPositiveAt(QStringView t, int V)
{
    using F = TInverterField;
    for (F f : {F::LowReturn, F::CutOffVoltage, F::ChargeVoltage, F::FloatVoltage}) {
        const std::optional<double> v = NumFmt::Parse(InverterReadSlot(t, f, V, 0, 0));
        if (!v || !(*v > 0)) return false;
    }
    return true;
}

}  // namespace

bool InverterVoltagesPositive(QStringView text)
{
    TAnchors a;
    return FindAnchors(text, a) && VoltagesPositiveAt(text, a.V);
}

TInverterReadResult ReadInverterParamText(QStringView t, const TInverterSettings &current,
                                          const TInverterBrandChecks &checks)
{
    TInverterReadResult r;
    r.settings = current;
    if (!InverterTextPresent(t)) return r;
    if (t.contains(u"JSDS") && !(checks.jsdDataValid && checks.jsdDataValid(t))) return r;
    if (t.contains(u"FELI") && !(checks.felicityDataValid && checks.felicityDataValid(t))) return r;
    TAnchors a;
    if (!FindAnchors(t, a)) return r;
    r.D = a.D;
    r.S = a.S;
    r.V = a.V;
    r.Q = a.Q;

    TInverterSettings &s = r.settings;
    const TProtocolCodeHit hit = FindInverterProtocolCode(t);
    if (hit.index >= 0) s.protocolIndex = hit.index;
    if (hit.index >= 0 && hit.position <= 399) {
        r.code = InverterProtocolCode(hit.index);
        r.P = hit.position;
    } else {
        r.code = QStringLiteral("PI30");
        r.P = -1;
    }
    const int P = r.P;
    const QStringView codeAtP = FieldAt(t, P, 4);
    using F = TInverterField;
    const TSlots at{t, a.V, a.Q, P};

    const bool skipVoltages = r.code == u"PI18" && !VoltagesPositiveAt(t, a.V);
    if (!skipVoltages) {
        if (std::optional<TModePriorityLists> lists = ReadTextModeLists(r.code, s.protocolIndex)) {
            s.mode = lists->mode;
            s.priority = lists->priority;
        }
        r.listsFilled = true;

        if (!ReadReturnVoltage(at(F::LowReturn), s.lowReturn)) {
            ClearVoltageBlock(s);
            r.outcome = TInverterReadOutcome::VoltageBlockUnread;
            return r;
        }
        ReadReturnVoltage(at(F::FullReturn), s.fullReturn);
        const bool goodWe = codeAtP == u"GOOD";
        s.cutOffVoltage = ReadVoltage(at(F::CutOffVoltage), goodWe);
        s.chargeVoltage = ReadVoltage(at(F::ChargeVoltage), goodWe);
        s.floatVoltage = ReadVoltage(at(F::FloatVoltage), goodWe);

        // A digit that is none shows nothing (not the first item, which a save would send).
        const QStringView modeDigit = at(F::Mode);
        const int mode = s.protocolIndex == IP::GOOD ? HexOr(modeDigit, -1) : DecOr(modeDigit, -1);
        const QStringView prioDigit = at(F::Priority);
        const int prio = goodWe ? HexOr(prioDigit, -1) : DecOr(prioDigit, -1);
        const bool mods = codeAtP == u"MODS";
        ApplyDigit(s.mode, mode, s.protocolIndex, mods, 3);
        ApplyDigit(s.priority, prio, s.protocolIndex, mods, 4);

        ReadCurrents(t, a.V, s.protocolIndex, s);

        if (t.size() < a.V + 147) {
            r.outcome = TInverterReadOutcome::VoltageBlockOnly;
            return r;
        }
    }

    ReadProtocolBlock(at, r);
    ReadTariffBlock(at, r);
    r.outcome = TInverterReadOutcome::Full;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Write text

namespace {

using F = TInverterField;

// The write text's fields in their order, each through the one guard of its description.
class TWriter {
public:
    explicit TWriter(const TInverterSettings &s) : s_(s) {}

    void Put(F field, const QString &text, std::optional<double> value) { w_.Put(Next(field), text, value); }
    // A field the text carries the same way whatever is chosen (a switch, a fixed text, a word
    // of two hours): held to its width only.
    void PutFixed(F field, const QString &text)
    {
        TTextFieldSpec spec = Next(field);
        spec.range.reset();
        w_.Put(spec, text);
    }
    // A whole number as the field's text: `digits` at least, decimal or hexadecimal.
    void PutNumber(F field, std::optional<qint64> v, int digits, int base = 10)
    {
        const QString text = v ? (base == 16 ? HexAtLeast(*v, digits) : PadZeros(QString::number(*v), digits)) : QString();
        Put(field, text, v);
    }
    // A text shown in a list or an edit, with its number where it holds one.
    void PutText(F field, const QString &text)
    {
        Put(field, text, NumFmt::Parse(text));
    }
    const TTextFieldWriter &Result() const { return w_; }

private:
    // The description of `field`, which is to be the next one: a field missed or given twice
    // would shift every later one.
    TTextFieldSpec Next(F field)
    {
        Q_ASSERT(InverterFieldShape(field).number == next_);
        ++next_;
        return InverterFieldSpec(field, s_.protocolIndex, s_.srneReady);
    }

    const TInverterSettings &s_;
    TTextFieldWriter w_;
    int next_ = 1;
};

// Mode and priority: the code of an item that carries one (VOLT/MUST, SRNE after its block, a
// digit kept as read), MODBUS2S the place + 1, the others the place; GoodWE in hexadecimal.
void PutCode(TWriter &w, F field, const TChoiceList &list, int protocolIndex)
{
    std::optional<qint64> v;
    if (list.SelectedItemCode() >= 0) v = list.SelectedItemCode();
    else if (list.HasSelection()) v = protocolIndex == IP::MODS ? list.index + 1 : list.index;
    w.PutNumber(field, v, 1, protocolIndex == IP::GOOD ? 16 : 10);
}

// A tariff current of a window's list; 2 where nothing is chosen (a window that is off and whose
// current was never read).
std::optional<qint64> TariffCurrent(const TChoiceList &list)
{
    return list.HasSelection() ? NumFmt::ParseInt(list.SelectedText()) : std::optional<qint64>(2);
}

void PutVoltage(TWriter &w, F field, const QString &text, bool goodWe)
{
    const std::optional<double> v = NumFmt::Parse(text);
    if (!v) return w.Put(field, QString(), std::nullopt);
    const qint64 scaled = NumFmt::Scaled(*v, goodWe ? 10 : 100);
    if (goodWe) w.Put(field, scaled >= 0 && scaled <= 0xFFFF ? HexWord(quint16(scaled)) : QString(), *v);
    else w.Put(field, PadZeros(QString::number(scaled), 4), *v);
}

// A price that is no number goes out only where nobody chose one for an option that is off;
// otherwise the save stops rather than send a 0 nobody saw.
void PutPrice(TWriter &w, F field, const QString &text, bool optionOn)
{
    std::optional<qint64> v = NumFmt::ParseInt(text);
    if (!v && !optionOn && text.trimmed().isEmpty()) v = 0;
    const bool word = v && *v >= -32768 && *v <= 32767;
    w.Put(field, word ? HexWord(quint16(ToSigned16(*v))) : QString(), v);
}

int HourOf(int item)
{
    return (item >= 0 && item <= 23) ? item : 0;
}

QString WindowWord(int start, int end)
{
    return HexWord(quint16(HourOf(start) * 256 + HourOf(end)));
}

}  // namespace

bool InverterWritesZeroBody(const TInverterSettings &s)
{
    switch (s.protocolIndex) {
    case IP::HOYM: case IP::FOXH: case IP::SOLX: case IP::JSDS: case IP::FELI: case IP::SLX1:
        return true;
    case IP::DEYE:
        return s.batteryVoltageIndex == 3 || s.deyeHvReady;
    default:
        return false;
    }
}

// Fields computed on every save rather than taken as a control shows them: 21 and 31 (the
// protocol chosen, in two forms), 22 (always "0"), 32 (the twelve option switches as one word),
// 14, 15, 18, 19 (the hour items again as the words 33 and 41 carry them), 16 and 20 (the tariff
// currents again as decimal text); the nine fields of the zero body and Hoymiles' and FoxESS H3's
// fields 10..12 are fixed.
TInverterWriteResult BuildInverterWriteText(const TInverterSettings &s)
{
    const int p = s.protocolIndex;
    TWriter w(s);

    if (InverterWritesZeroBody(s)) {
        // The brand block carries these settings: nine fixed fields.
        const char *const zero[9] = {"0", "0", "000", "000", "0000", "0000", "0000", "00.0", "00.0"};
        for (int i = 0; i < 9; ++i) w.PutFixed(F(i), QString::fromLatin1(zero[i]));
    } else {
        const bool goodWe = p == IP::GOOD;
        PutCode(w, F::Mode, s.mode, p);
        PutCode(w, F::Priority, s.priority, p);
        w.PutNumber(F::MaxChargingCurrent, NumFmt::ParseInt(s.maxChargingCurrent.SelectedText()), 3);
        w.PutNumber(F::UtilityCurrent, NumFmt::ParseInt(s.utilityChargingCurrent.SelectedText()), 3);
        PutVoltage(w, F::ChargeVoltage, s.chargeVoltage, goodWe);
        PutVoltage(w, F::FloatVoltage, s.floatVoltage, goodWe);
        PutVoltage(w, F::CutOffVoltage, s.cutOffVoltage, goodWe);
        w.PutText(F::LowReturn, Commas(s.lowReturn.SelectedText()));
        w.PutText(F::FullReturn, Commas(s.fullReturn.SelectedText()));
    }

    if (p == IP::HOYM || p == IP::FOXH) {
        w.PutFixed(F::IfbatOn, QStringLiteral("0"));
        w.PutFixed(F::IfbatValue, QStringLiteral("000"));
        w.PutFixed(F::IfbatCurrent, QStringLiteral("00"));
    } else {
        w.PutFixed(F::IfbatOn, Bit(s.ifbatOn));
        w.PutNumber(F::IfbatValue, NumFmt::ParseInt(s.ifbatValue), 3);
        if (p == IP::FELI) w.PutNumber(F::IfbatCurrent, NumFmt::ParseInt(s.ifbatCurrent.SelectedText()), 2);
        else w.PutText(F::IfbatCurrent, PadZeros(Commas(s.ifbatCurrent.SelectedText()), 2));
    }

    for (int k = 0; k < 2; ++k) {
        const TTariffSettings &t = s.tariff[size_t(k)];
        w.PutFixed(TariffField(F::Window1On, k), Bit(t.chargeOn));
        w.PutNumber(TariffField(F::Window1Start, k), t.chargeStart, 2);
        w.PutNumber(TariffField(F::Window1End, k), t.chargeEnd, 2);
        if (p == IP::HOYM) w.PutFixed(TariffField(F::Window1CurrentText, k), QStringLiteral("00"));
        else w.PutText(TariffField(F::Window1CurrentText, k), PadZeros(Commas(t.utilityCurrent.SelectedText()), 2));
    }

    const int next = p + 1;  // 0 when no protocol is selected
    w.Put(F::ProtocolShort, next >= 16 ? QStringLiteral("0") : QString::number(next, 16).toUpper(), next >= 16 ? 0 : next);
    w.PutFixed(F::Reserved, QStringLiteral("0"));
    w.PutNumber(F::StringCount, s.stringCountIndex + 1, 1);
    w.PutFixed(F::Pua, Bit(s.pua));
    w.PutNumber(F::PhaseCount, s.phaseCountIndex > 0 ? 3 : 1, 1);
    w.PutFixed(F::InverterLink, Bit(s.inverterLink));
    w.PutFixed(F::BmsLink, Bit(s.bmsLink));
    w.PutNumber(F::Address, NumFmt::ParseInt(s.inverterAddress), 2, 16);
    w.PutNumber(F::Port, s.portIndex, 1);
    w.PutFixed(F::GenInput, Bit(s.genInput));
    w.PutNumber(F::ProtocolLong, next, 2, 16);
    w.PutFixed(F::TariffBits, QLatin1Char('T') + HexWord(s.TariffBits()));

    for (int k = 0; k < 2; ++k) {
        const TTariffSettings &t = s.tariff[size_t(k)];
        auto field = [k](F f) { return TariffField(f, k); };
        w.PutFixed(field(F::Charge1Window), WindowWord(t.chargeStart, t.chargeEnd));
        w.PutNumber(field(F::Charge1Current), TariffCurrent(t.utilityCurrent), 2, 16);
        w.PutNumber(field(F::Buy1Soc), t.buySoc + 1, 1, 16);
        PutPrice(w, field(F::Buy1Price), t.buyPrice, t.buyPriceOn);
        w.PutFixed(field(F::Sell1Window), WindowWord(t.sellFrom, t.sellTo));
        w.PutNumber(field(F::Sell1Current), TariffCurrent(t.sellCurrent), 2, 16);
        w.PutNumber(field(F::Sell1Soc), t.sellSoc + 1, 1, 16);
        PutPrice(w, field(F::Sell1Price), t.sellPrice, t.sellPriceOn);
    }
    w.PutFixed(F::SocFromInverter, Bit(s.socFromInverter));

    if (w.Result().Refused()) return {QString(), w.Result().Refusal()};
    QString out = w.Result().Text();
    if (p == IP::DEYE) {
        if (s.deyeHvReady) out += s.brandBlock;
    } else {
        const QString marker = BrandEmptyMarker(p);
        if (!marker.isEmpty()) out += s.brandBlock.isEmpty() ? marker : s.brandBlock;
    }
    return {out, {}};
}

}  // namespace vantorel
