#include "settings/BMSParamText.h"

#include "common/DeviceTextFields.h"
#include "common/HexText.h"
#include "common/NumFmt.h"
#include "settings/SettingsRangeChecks.h"
#include "settings/SettingsTextFields.h"

namespace vantorel {

using namespace settings_text;

namespace {

// A field as read, divided for its edit; nothing when the field holds no number. The save
// refuses what is missing or out of range rather than send a value the controller never
// reported.
QString Scaled(QStringView t, int pos, int width, double divisor, int decimals)
{
    const QStringView f = FieldAt(t, pos, width);
    int v = 0;
    if (IsEmptyField(f) || !ParseDecStrict(f, v)) return QString();
    return NumFmt::Format(v / divisor, decimals);
}

bool ExpansionValid(QStringView t, const QString &login, std::array<int, 4> &ports)
{
    if (login.isEmpty() || FieldAt(t, 72, 2) != u"X4" || CharAt(t, 82) != QLatin1Char('_')) return false;
    for (int i = 0; i < 4; ++i) {
        const QStringView f = FieldAt(t, 74 + 2 * i, 2);
        quint32 v = 0;
        if (f.size() != 2 || !ParseHexStrict(f, v) || v > 247) return false;
        ports[size_t(i)] = int(v);
    }
    return true;
}

}  // namespace

std::optional<QString> BmsTypeCaption(int type)
{
    switch (type) {
    case 1: return QStringLiteral("BMS QUCC Settings");
    case 2: return QStringLiteral("BMS DALY Settings");
    case 3: return QStringLiteral("BMS JK Settings");
    case 4: return QStringLiteral("BASENGREEN Settings");
    case 5: return QStringLiteral("BMS SEPLOS Settings");
    case 7: return QStringLiteral("BMS PYLON Settings");
    case 8: return QStringLiteral("BMS DEYE SE-G5.1 Settings");
    case 9: return QStringLiteral("BMS PACE_P Settings");
    case 10: return QStringLiteral("BMS PACE_M Settings");
    case 11: return QStringLiteral("BMS SEPLOS_v2 Settings");
    case 12: return QStringLiteral("BMS DALY_Pylon");
    default: return std::nullopt;
    }
}

TBmsReadResult ReadBmsParamText(QStringView t, const QString &login, const TBmsSettings &current)
{
    TBmsReadResult r;
    r.settings = current;
    TBmsSettings &s = r.settings;

    std::array<int, 4> ports{};
    r.expansionValid = ExpansionValid(t, login, ports);
    if (r.expansionValid) r.x4OptionsLogin = login;
    const QStringView en = FieldAt(t, 83, 4);
    s.expanderEnabled = r.expansionValid && (en == u"EN0_" || en == u"EN1_");
    s.expanderChecked = r.expansionValid && en != u"EN0_";
    s.expansionEditsEnabled = r.expansionValid;
    for (int i = 0; i < 4; ++i) {
        s.expansionAddress[size_t(i)] =
            r.expansionValid ? QString::number(ports[size_t(i)]) : QStringLiteral("0");
    }

    if (t.isEmpty() || t.startsWith(u"____")) return r;

    s.nominalCapacity = Scaled(t, 1, 5, 100, 0);
    s.cellOvervoltage = Scaled(t, 7, 4, 1000, 2);
    s.cellOvRelease = Scaled(t, 12, 4, 1000, 2);
    s.cellUndervoltage = Scaled(t, 17, 4, 1000, 2);
    s.cellUvRelease = Scaled(t, 22, 4, 1000, 2);
    s.packOvervoltage = Scaled(t, 27, 4, 100, 1);
    s.packOvRelease = Scaled(t, 32, 4, 100, 1);
    s.activeMaxCell = Scaled(t, 57, 3, 100, 2);
    if (t.size() >= 64) {
        s.activeSoc = CharAt(t, 61) == QLatin1Char('1');
        s.activeMaxVolt = CharAt(t, 63) == QLatin1Char('1');
    }
    const QChar link = CharAt(t, 67);
    if (link == QLatin1Char('0') || link == QLatin1Char('1')) s.bmsLink = link == QLatin1Char('1');
    quint32 addr = 0;
    const QStringView addrField = FieldAt(t, 69, 2);
    s.bmsAddress = addrField.size() == 2 && ParseHexStrict(addrField, addr) ? QString::number(addr) : QString();
    s.activeOff = Scaled(t, 37, 3, 1, 0);
    s.bmsType = FieldDec(t, 53, 3, 0);
    r.groupCaption = BmsTypeCaption(s.bmsType);
    r.hideCellLabel = s.bmsType == 3 || s.bmsType == 4;
    r.applied = true;
    return r;
}

namespace {

struct TWriter {
    QString out;
    TBiText error;

    void Add(const QString &f) { out += f + QLatin1Char('_'); }
    void Fail(const TBiText &m)
    {
        if (error.IsEmpty()) error = m;
    }
    // The controller reads `digits` digits: a value that needs more (the pack release of the BMS
    // types the save does not range-check) would spill into the next field.
    void Volts(const QString &text, int factor, int digits, TBmsEdit edit)
    {
        const std::optional<double> v = NumFmt::Parse(text);
        const qint64 scaled = v ? NumFmt::Scaled(*v, factor) : 0;
        if (!v || scaled < 0 || QString::number(scaled).size() > digits) Fail(BmsValueErrorMessage(edit));
        Add(Digits(scaled, digits));
    }
    void Whole(const QString &text, int pad, TBmsEdit edit)
    {
        const std::optional<qint64> v = NumFmt::ParseInt(text);
        if (!v) Fail(BmsValueErrorMessage(edit));
        Add(PadZeros(QString::number(v.value_or(0)), pad));
    }
};

}  // namespace

TBmsWriteResult BuildBmsWriteText(const TBmsSettings &s, const TBmsWriteContext &ctx)
{
    TWriter w;
    w.Volts(s.cellOvervoltage, 1000, 4, TBmsEdit::CellOvervoltage);
    w.Volts(s.cellOvRelease, 1000, 4, TBmsEdit::CellOvRelease);
    w.Volts(s.cellUndervoltage, 1000, 4, TBmsEdit::CellUndervoltage);
    w.Volts(s.cellUvRelease, 1000, 4, TBmsEdit::CellUvRelease);
    w.Volts(s.packOvervoltage, 100, 4, TBmsEdit::PackOvervoltage);
    w.Volts(s.packOvRelease, 100, 4, TBmsEdit::PackOvRelease);
    w.Whole(s.activeOff, 2, TBmsEdit::ActiveOff);
    w.Whole(s.cellCount, 2, TBmsEdit::CellCount);

    // Five digits on the controller's side: a larger capacity would shift every later field.
    const std::optional<qint64> cap = NumFmt::ParseInt(s.nominalCapacity);
    if (!cap) {
        w.Fail({QStringLiteral("Pojemnosc nominalna - Błąd"), QStringLiteral("Nominal Capacity Value ERROR")});
    } else if (*cap < 0 || *cap > 999) {
        w.Fail({QStringLiteral("Pojemnosc nominalna musi byc z zakresu 0 - 999"),
                QStringLiteral("Nominal Capacity Must be Between 0 - 999")});
    }
    w.Add(PadZeros(QString::number(cap.value_or(0) * 100), 5));
    w.Add(Bit(s.activeSoc));
    w.Add(Bit(s.activeMaxVolt));
    w.Volts(s.activeMaxCell, 100, 3, TBmsEdit::ActiveMaxCell);
    w.Add(Bit(s.inverterLink));
    w.Add(Bit(s.bmsLink));
    const std::optional<qint64> addr = NumFmt::ParseInt(s.bmsAddress);
    if (!addr || *addr < 0 || *addr > 255) {
        w.Fail({QStringLiteral("Adres BMS musi byc z zakresu 0 - 255"),
                QStringLiteral("BMS Address Must be Between 0 - 255")});
    }
    w.Add(HexAtLeast(addr.value_or(1), 2));
    if (!w.error.IsEmpty()) return {QString(), w.error};

    if (!ctx.x4OptionsLogin.isEmpty() && ctx.x4OptionsLogin == ctx.login && ctx.serverMode) {
        QString part = QStringLiteral("X4");
        for (int port = 1; port <= 4; ++port) {
            const QString &text = s.expansionAddress[size_t(port - 1)];
            bool digits = !text.isEmpty();
            for (QChar c : text) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const std::optional<qint64> v = digits ? NumFmt::ParseInt(text) : std::nullopt;
            if (!v || *v > 247) {
                return {QString(), TBiText::Same(QStringLiteral("Expander P%1: 0..247").arg(port))};
            }
            part += HexAtLeast(*v, 2);
        }
        part += QLatin1Char('_');
        if (s.expanderEnabled) part += s.expanderChecked ? QStringLiteral("EN1_") : QStringLiteral("EN0_");
        w.out += part;
    }
    return {w.out, {}};
}

}  // namespace vantorel
