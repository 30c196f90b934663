#include "settings/InverterParamText.h"

#include "common/DeviceTextFields.h"
#include "common/HexText.h"
#include "common/NumFmt.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterProtocols.h"
#include "settings/SettingsRangeChecks.h"
#include "settings/SettingsTextFields.h"

#include <algorithm>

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

// Low return voltage at V+45; false when it is not a number.
bool ReadLowReturn(QStringView t, int V, TChoiceList &list)
{
    QString asRead = FieldAt(t, V + 45, 4).toString();
    const std::optional<double> value = NumFmt::Parse(asRead);
    if (!value) return false;
    double v = *value;
    if (v == 0) {
        v = 50;
        asRead = QStringLiteral("50");
    }
    const QString withCommas = Commas(asRead);
    // The lists hold their items with "."; looking only for the comma form would add a
    // duplicate of an existing item on every read.
    int i = list.IndexOf(withCommas);
    if (i < 0) i = list.IndexOf(asRead);
    if (i >= 0) {
        list.SelectIndex(i);
    } else if (v > 0 && v < 150) {
        list.SelectOrAdd(asRead);
    } else {
        list.SelectIndex(-1);
    }
    return true;
}

void ReadFullReturn(QStringView t, int Q, TChoiceList &list)
{
    const QString asRead = FieldAt(t, Q + 1, 4).toString();
    double v = NumFmt::Parse(asRead).value_or(0);
    if (v == 0) v = 50;
    if (list.SelectText(asRead)) return;
    if (v > 0 && v < 150) list.SelectOrAdd(asRead);
}

QString ReadVoltage(QStringView t, int pos, bool goodWe)
{
    const QStringView f = FieldAt(t, pos, 4);
    if (goodWe) {
        quint32 tenths = 0;
        return ParseHexStrict(f, tenths) ? NumFmt::Format(tenths / 10.0, 1) : QString();
    }
    return Commas(f);
}

void ApplyDigit(TChoiceList &list, int value, int protocolIndex, bool mods, int modsMax)
{
    if (protocolIndex == IP::VOLT) {
        list.SelectItemByCode(value);
    } else if (mods) {
        list.SelectIndex(value >= 1 && value <= modsMax ? value - 1 : -1);
    } else {
        list.SelectIndex(value);
    }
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

    QString util = FieldAt(t, int(u1 + 1), 3).toString();
    const bool thirdUnderscore = util.size() == 3 && util[2] == QLatin1Char('_');
    if (thirdUnderscore) util.chop(1);
    if (!util.isEmpty() && util[0] == QLatin1Char('_')) util.remove(0, 1);
    const bool hex = (protocolIndex == IP::DEYE || protocolIndex == IP::DEYS) &&
                     t.contains(QLatin1String("~H"));
    SelectReadCurrent(s.utilityChargingCurrent, util, hex);

    qsizetype i = u1 + 2;
    while (i < len - 5 && CharAt(t, i) != QLatin1Char('_')) ++i;
    while (CharAt(t, i + 1) == QLatin1Char('_')) ++i;
    QString maxText = FieldAt(t, int(i + 1), 3).toString();
    if (maxText.size() == 3 && !maxText[2].isDigit()) maxText.chop(1);
    SelectReadCurrent(s.maxChargingCurrent, maxText);
}

void ReadProtocolBlock(QStringView t, int P, TInverterReadResult &r)
{
    TInverterSettings &s = r.settings;
    const qsizetype len = t.size();

    s.ifbatOn = CharAt(t, P + 5) == QLatin1Char('1');
    s.ifbatValue = DecimalText(FieldAt(t, P + 7, 3));
    SelectReadCurrent(s.ifbatCurrent, FieldAt(t, P + 11, 3));

    if (len > 100 && CharAt(t, P + 40) == QLatin1Char('_') && CharAt(t, P + 42) == QLatin1Char('_')) {
        const int v = HexOr(FieldAt(t, P + 41, 1), 0);
        s.protocolIndex = (v >= 1 && v <= InverterProtocolCount) ? v - 1 : -1;
    } else {
        s.protocolIndex = -1;
    }
    if (len >= P + 69) {
        const int v = HexOr(FieldAt(t, P + 67, 2), 0);
        if (v >= 1 && v <= InverterProtocolCount) s.protocolIndex = v - 1;
    }

    s.pua = CharAt(t, P + 50) == QLatin1Char('1');
    s.phaseCountIndex = CharAt(t, P + 52) == QLatin1Char('3') ? 1 : 0;
    s.stringCountIndex = CharAt(t, P + 54) == QLatin1Char('2') ? 1 : 0;
    const QChar inv = CharAt(t, P + 56);
    if (inv == QLatin1Char('0') || inv == QLatin1Char('1')) s.inverterLink = inv == QLatin1Char('1');
    const QChar bms = CharAt(t, P + 58);
    if (bms == QLatin1Char('0') || bms == QLatin1Char('1')) s.bmsLink = bms == QLatin1Char('1');
    s.inverterAddress = HexText(FieldAt(t, P + 60, 2));
    if (len < P + 63) {
        s.portIndex = 0;
    } else {
        const QChar port = CharAt(t, P + 63);
        if (port == QLatin1Char('0')) s.portIndex = 0;
        if (port == QLatin1Char('1')) s.portIndex = 1;
    }
    if (len < P + 65) {
        r.genBoxDisabled = true;
    } else {
        const QChar gen = CharAt(t, P + 65);
        if (gen == QLatin1Char('0') || gen == QLatin1Char('1')) s.genInput = gen == QLatin1Char('1');
    }
}

void ReadTariffBlock(QStringView t, int P, TInverterReadResult &r)
{
    TInverterSettings &s = r.settings;
    if (t.size() < P + 70) {
        for (TTariffSettings &tariff : s.tariff) {
            tariff.utilityCurrent.Add(QStringLiteral("2"));
            tariff.utilityCurrent.SelectIndex(1);
        }
        return;
    }
    if (FieldAt(t, P + 70, 2) != u"T_") return;
    r.tariffBlock = true;
    s.SetTariffBits(FieldWord(t, P + 72, 4));
    for (int k = 0; k < 2; ++k) {
        TTariffSettings &tariff = s.tariff[size_t(k)];
        const int base = P + 77 + 32 * k;
        ReadWindow(FieldAt(t, base, 4), tariff.chargeStart, tariff.chargeEnd);
        SelectReadCurrent(tariff.utilityCurrent, FieldAt(t, base + 5, 2), true);
        tariff.buySoc = SocItem(HexOr(FieldAt(t, base + 8, 2), -1));
        tariff.buyPrice = PriceText(FieldAt(t, base + 11, 4));
        ReadWindow(FieldAt(t, base + 16, 4), tariff.sellFrom, tariff.sellTo);
        SelectReadCurrent(tariff.sellCurrent, FieldAt(t, base + 21, 2), true);
        tariff.sellSoc = SocItem(HexOr(FieldAt(t, base + 24, 2), -1));
        tariff.sellPrice = PriceText(FieldAt(t, base + 27, 4));
    }
    s.socFromInverter = t.size() >= P + 141 && HexOr(FieldAt(t, P + 141, 1), 0) != 0;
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
    for (int pos : {V + 45, V + 50, V + 55, V + 60}) {
        const std::optional<double> v = NumFmt::Parse(FieldAt(t, pos, 4));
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

    const bool skipVoltages = r.code == u"PI18" && !VoltagesPositiveAt(t, a.V);
    if (!skipVoltages) {
        if (std::optional<TModePriorityLists> lists = ReadTextModeLists(r.code, s.protocolIndex)) {
            s.mode = lists->mode;
            s.priority = lists->priority;
        }
        r.listsFilled = true;

        if (!ReadLowReturn(t, a.V, s.lowReturn)) {
            ClearVoltageBlock(s);
            r.outcome = TInverterReadOutcome::VoltageBlockUnread;
            return r;
        }
        ReadFullReturn(t, a.Q, s.fullReturn);
        const bool goodWe = codeAtP == u"GOOD";
        s.cutOffVoltage = ReadVoltage(t, a.V + 50, goodWe);
        s.chargeVoltage = ReadVoltage(t, a.V + 55, goodWe);
        s.floatVoltage = ReadVoltage(t, a.V + 60, goodWe);

        const QStringView modeDigit = FieldAt(t, a.Q - 12, 1);
        const int mode = s.protocolIndex == IP::GOOD ? HexOr(modeDigit, -1) : DecOr(modeDigit, -1);
        const QStringView prioDigit = FieldAt(t, a.Q - 10, 1);
        const int prio = goodWe ? HexOr(prioDigit, 0) : DecOr(prioDigit, 0);
        const bool mods = codeAtP == u"MODS";
        ApplyDigit(s.mode, mode, s.protocolIndex, mods, 3);
        ApplyDigit(s.priority, prio, s.protocolIndex, mods, 4);

        ReadCurrents(t, a.V, s.protocolIndex, s);

        if (t.size() < a.V + 147) {
            r.outcome = TInverterReadOutcome::VoltageBlockOnly;
            return r;
        }
    }

    ReadProtocolBlock(t, P, r);
    ReadTariffBlock(t, P, r);
    r.outcome = TInverterReadOutcome::Full;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Write text

namespace {

qint64 WholeOr(QStringView text, qint64 def)
{
    return NumFmt::ParseInt(text).value_or(def);
}

QString ModeField(const TChoiceList &list, const TInverterSettings &s, int goodWeMax)
{
    const int p = s.protocolIndex;
    if (p == IP::GOOD) return QString::number(std::clamp(list.index, 0, goodWeMax), 16).toUpper();
    if (p == IP::VOLT || (p == IP::SRNE && s.srneReady)) return QString::number(list.SelectedItemCode());
    if (p == IP::MODS) return QString::number(list.index + 1);
    return QString::number(list.HasSelection() ? list.index : -1);
}

// The tariff utility current as the list shows it (its first item when the index lies beyond).
QString TariffListText(const TChoiceList &l)
{
    if (l.index >= l.items.size() && !l.items.isEmpty()) return l.items.first().text;
    return l.SelectedText();
}

int HourOf(int item)
{
    return (item >= 0 && item <= 23) ? item : 0;
}

struct TFieldWriter {
    QString out;
    TBiText error;

    void Add(const QString &field) { out += field + QLatin1Char('_'); }
    // A text that came from a list: a "_" in it would shift every later field.
    void AddListText(const QString &field, const char *what)
    {
        if (field.contains(QLatin1Char('_')) && error.IsEmpty()) {
            error = {QStringLiteral("Nieprawidlowa wartosc: %1 (%2)").arg(field, QLatin1String(what)),
                     QStringLiteral("Invalid value: %1 (%2)").arg(field, QLatin1String(what))};
        }
        Add(field);
    }
    void Fail(const TBiText &m)
    {
        if (error.IsEmpty()) error = m;
    }
};

void AddVoltage(TFieldWriter &w, const QString &text, bool goodWe, TInverterVoltageEdit edit)
{
    const std::optional<double> v = NumFmt::Parse(text);
    if (!v) {
        w.Fail(InverterVoltageNotANumberMessage(edit));
        w.Add(QString());
        return;
    }
    if (goodWe) {
        w.Add(HexWord(quint16(std::clamp<qint64>(NumFmt::Scaled(*v, 10), 0, 65535))));
    } else {
        w.Add(Digits(NumFmt::Scaled(*v, 100), 4));
    }
}

// A price that is no number goes out only where nobody chose one for an option that is off;
// otherwise the save stops rather than send a 0 nobody saw.
void AddPrice(TFieldWriter &w, const QString &text, bool optionOn, int tariff, bool sell)
{
    const std::optional<qint64> v = NumFmt::ParseInt(text);
    const bool unchosen = !v && !optionOn && text.trimmed().isEmpty();
    if (!unchosen && (!v || *v < -32768 || *v > 32767)) {
        const QString n = QString::number(tariff);
        w.Fail(sell ? TBiText{QStringLiteral("Cena sprzedazy T%1 musi byc z zakresu -32768 - 32767").arg(n),
                                       QStringLiteral("T%1 Sell Price Must be Between -32768 - 32767").arg(n)}
                    : TBiText{QStringLiteral("Cena zakupu T%1 musi byc z zakresu -32768 - 32767").arg(n),
                                       QStringLiteral("T%1 Buy Price Must be Between -32768 - 32767").arg(n)});
    }
    w.Add(HexWord(quint16(ToSigned16(v.value_or(0)))));
}

// A tariff current goes out as at least two hex digits into the controller's two-digit field:
// a larger one kept as read would spill into the next field.
void AddTariffCurrent(TFieldWriter &w, const TChoiceList &list, int tariff, bool sell)
{
    const qint64 v = WholeOr(list.SelectedText(), 2);
    if (v < 0 || v > 255) {
        const QString n = QString::number(tariff);
        w.Fail(sell ? TBiText{QStringLiteral("Prąd rozładowania T%1 musi byc z zakresu 0 - 255").arg(n),
                              QStringLiteral("T%1 Discharge Current Must be Between 0 - 255").arg(n)}
                    : TBiText{QStringLiteral("Prąd ładowania T%1 musi byc z zakresu 0 - 255").arg(n),
                              QStringLiteral("T%1 Charge Current Must be Between 0 - 255").arg(n)});
    }
    w.Add(HexAtLeast(v, 2));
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

TInverterWriteResult BuildInverterWriteText(const TInverterSettings &s)
{
    const int p = s.protocolIndex;
    TFieldWriter w;

    if (InverterWritesZeroBody(s)) {
        w.out = QStringLiteral("0_0_000_000_0000_0000_0000_00.0_00.0_");
    } else {
        const bool goodWe = p == IP::GOOD;
        w.Add(ModeField(s.mode, s, 5));
        w.Add(ModeField(s.priority, s, 11));
        w.AddListText(PadZeros(s.maxChargingCurrent.SelectedText(), 3), "max charging current");
        const qint64 utilMax = (p == IP::SRNE && s.srneReady) ? 360 : 250;
        const qint64 util = std::clamp<qint64>(WholeOr(s.utilityChargingCurrent.SelectedText(), 0), 0, utilMax);
        w.Add(PadZeros(QString::number(util), 3));
        AddVoltage(w, s.chargeVoltage, goodWe, TInverterVoltageEdit::Charge);
        AddVoltage(w, s.floatVoltage, goodWe, TInverterVoltageEdit::Float);
        AddVoltage(w, s.cutOffVoltage, goodWe, TInverterVoltageEdit::CutOff);
        w.AddListText(Commas(s.lowReturn.SelectedText()), "low return");
        w.AddListText(Commas(s.fullReturn.SelectedText()), "full return");
    }

    if (p == IP::HOYM || p == IP::FOXH) {
        w.out += QStringLiteral("0_000_00_");
    } else {
        w.Add(Bit(s.ifbatOn));
        const std::optional<qint64> ifbat = NumFmt::ParseInt(s.ifbatValue);
        if (!ifbat || *ifbat < 0 || *ifbat > 999) {
            w.Fail({QStringLiteral("Wartosc IFBAT musi byc z zakresu 0 - 999"),
                    QStringLiteral("IFBAT Value Must be Between 0 - 999")});
        }
        w.Add(PadZeros(QString::number(ifbat.value_or(0)), 3));
        const QString amp = p == IP::FELI
                                ? QString::number(WholeOr(s.ifbatCurrent.SelectedText(), 1))
                                : s.ifbatCurrent.SelectedText();
        w.AddListText(PadZeros(Commas(amp), 2), "IFBAT current");
    }

    for (const TTariffSettings &t : s.tariff) {
        w.Add(Bit(t.chargeOn));
        w.Add(PadZeros(QString::number(t.chargeStart), 2));
        w.Add(PadZeros(QString::number(t.chargeEnd), 2));
        w.AddListText(p == IP::HOYM ? QStringLiteral("00") : PadZeros(Commas(TariffListText(t.utilityCurrent)), 2),
                      "tariff current");
    }

    const int next = p + 1;  // 0 when no protocol is selected
    w.Add(next >= 16 ? QStringLiteral("0") : QString::number(next, 16).toUpper());
    w.Add(QStringLiteral("0"));
    w.Add(QString::number(s.stringCountIndex + 1));
    w.Add(Bit(s.pua));
    w.Add(s.phaseCountIndex > 0 ? QStringLiteral("3") : QStringLiteral("1"));
    w.Add(Bit(s.inverterLink));
    w.Add(Bit(s.bmsLink));
    const std::optional<qint64> addr = NumFmt::ParseInt(s.inverterAddress);
    if (!addr || *addr < 0 || *addr > 254) w.Fail(InverterAddressRangeMessage());
    w.Add(HexAtLeast(addr.value_or(1), 2));
    w.Add(QString::number(s.portIndex));
    w.Add(Bit(s.genInput));
    w.Add(HexAtLeast(next, 2));
    w.Add(QLatin1Char('T') + HexWord(s.TariffBits()));

    for (int k = 0; k < 2; ++k) {
        const TTariffSettings &t = s.tariff[size_t(k)];
        w.Add(HexWord(quint16(HourOf(t.chargeStart) * 256 + HourOf(t.chargeEnd))));
        AddTariffCurrent(w, t.utilityCurrent, k + 1, false);
        w.Add(HexAtLeast(t.buySoc + 1, 1));
        AddPrice(w, t.buyPrice, t.buyPriceOn, k + 1, false);
        w.Add(HexWord(quint16(HourOf(t.sellFrom) * 256 + HourOf(t.sellTo))));
        AddTariffCurrent(w, t.sellCurrent, k + 1, true);
        w.Add(HexAtLeast(t.sellSoc + 1, 1));
        AddPrice(w, t.sellPrice, t.sellPriceOn, k + 1, true);
    }
    w.Add(Bit(s.socFromInverter));

    if (p == IP::DEYE) {
        if (s.deyeHvReady) w.out += s.brandBlock;
    } else {
        const QString marker = BrandEmptyMarker(p);
        if (!marker.isEmpty()) w.out += s.brandBlock.isEmpty() ? marker : s.brandBlock;
    }

    if (!w.error.IsEmpty()) return {QString(), w.error};
    return {w.out, {}};
}

}  // namespace vantorel
