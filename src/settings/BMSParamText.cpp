/*
 * Converts between the controller's BMS read text and TBmsSettings, and builds the BMS write text
 * from those settings. ReadBmsParamText starts from the current settings and always resets the
 * expansion fields from the X4 block at positions 72 to 86. Only when the text is non-empty and
 * does not begin with "____" does it overwrite the other fields from their fixed positions and
 * mark the result applied. BuildBmsWriteText puts every field through one TTextFieldWriter in
 * write order and returns the writer's refusal instead of text when it refused. The X4 part is
 * appended only in server mode, and only for the login whose read text held a valid block.
 */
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
    // E.g. "3650" at position 7, divided by 1000 and shown with 2 decimals, gives 3.65 in NumFmt's
    // format.
    const QStringView f = FieldAt(t, pos, width);
    int v = 0;
    if (IsEmptyField(f) || !ParseDecStrict(f, v)) return QString();
    return NumFmt::Format(v / divisor, decimals);
}

bool ExpansionValid(QStringView t, const QString &login, std::array<int, 4> &ports)
{
    // The block counts only with a login, "X4" at 72 and "_" at 82; the four ports sit as two
    // hexadecimal digits each at 74, 76, 78 and 80.
    if (login.isEmpty() || FieldAt(t, 72, 2) != u"X4" || CharAt(t, 82) != QLatin1Char('_')) return false;
    for (int i = 0; i < 4; ++i) {
        const QStringView f = FieldAt(t, 74 + 2 * i, 2);
        quint32 v = 0;
        // Each port must be exactly two hexadecimal digits and at most 247; any failure
        // invalidates the whole block, and the caller then ignores the partly filled ports.
        if (f.size() != 2 || !ParseHexStrict(f, v) || v > 247) return false;
        ports[size_t(i)] = int(v);
    }
    return true;
}

}  // namespace

std::optional<QString> BmsTypeCaption(int type)
{
    // Type 6 and every value not listed have no caption.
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
    // Starting from the current settings keeps fields the text never carries, such as cellCount
    // and inverterLink, and keeps fields whose positions a short text lacks.
    r.settings = current;
    TBmsSettings &s = r.settings;

    std::array<int, 4> ports{};
    r.expansionValid = ExpansionValid(t, login, ports);
    if (r.expansionValid) r.x4OptionsLogin = login;
    const QStringView en = FieldAt(t, 83, 4);
    // The switch is usable only with EN0_ or EN1_ at 83 and counts as checked unless it is EN0_,
    // so a valid block without an EN field shows checked but unusable.
    s.expanderEnabled = r.expansionValid && (en == u"EN0_" || en == u"EN1_");
    s.expanderChecked = r.expansionValid && en != u"EN0_";
    s.expansionEditsEnabled = r.expansionValid;
    for (int i = 0; i < 4; ++i) {
        s.expansionAddress[size_t(i)] =
            r.expansionValid ? QString::number(ports[size_t(i)]) : QStringLiteral("0");
    }

    // The expansion fields are set before this return, so even an empty or "____" text resets
    // them; every other field then keeps its current value and applied stays false.
    if (t.isEmpty() || t.startsWith(u"____")) return r;

    // Five digits of capacity times 100, shown in whole Ah: "05000" gives 50.
    s.nominalCapacity = Scaled(t, 1, 5, 100, 0);
    s.cellOvervoltage = Scaled(t, 7, 4, 1000, 2);
    s.cellOvRelease = Scaled(t, 12, 4, 1000, 2);
    s.cellUndervoltage = Scaled(t, 17, 4, 1000, 2);
    s.cellUvRelease = Scaled(t, 22, 4, 1000, 2);
    s.packOvervoltage = Scaled(t, 27, 4, 100, 1);
    s.packOvRelease = Scaled(t, 32, 4, 100, 1);
    s.activeMaxCell = Scaled(t, 57, 3, 100, 2);
    // Both switch characters are read only when the text reaches position 63; any character other
    // than '1' reads as off.
    if (t.size() >= 64) {
        s.activeSoc = CharAt(t, 61) == QLatin1Char('1');
        s.activeMaxVolt = CharAt(t, 63) == QLatin1Char('1');
    }
    const QChar link = CharAt(t, 67);
    // Any character other than '0' or '1' leaves bmsLink as it was.
    if (link == QLatin1Char('0') || link == QLatin1Char('1')) s.bmsLink = link == QLatin1Char('1');
    quint32 addr = 0;
    const QStringView addrField = FieldAt(t, 69, 2);
    // Two hexadecimal digits at 69 are shown in decimal (hex 1F gives "31"); anything else leaves
    // the address empty.
    s.bmsAddress = addrField.size() == 2 && ParseHexStrict(addrField, addr) ? QString::number(addr) : QString();
    // Divisor 1 with no decimals keeps the whole percent as read.
    s.activeOff = Scaled(t, 37, 3, 1, 0);
    s.bmsType = FieldDec(t, 53, 3, 0);
    // The type read from 53 also chooses the group caption, and whether the cell label is hidden
    // for types 3 and 4.
    r.groupCaption = BmsTypeCaption(s.bmsType);
    r.hideCellLabel = s.bmsType == 3 || s.bmsType == 4;
    r.applied = true;
    return r;
}

namespace {

// The fields of the BMS write text: their widths (those of the read text's fields where the
// report carries them) and the numbers they carry.
TTextFieldSpec BmsField(int minWidth, int maxWidth, TFieldRange range, const char *pl, const char *en,
                        const char *unit, TBiText notANumber)
{
    return {minWidth, maxWidth, range, QString::fromUtf8(pl), QString::fromUtf8(en), QString::fromUtf8(unit), notANumber};
}

TTextFieldSpec CellVolts(TBmsEdit edit, const char *pl, const char *en)
{
    // Cell voltages take four characters and 0 to 9.999 V with 3 decimals; pack voltages, below,
    // take 0 to 99.99 V with 2 decimals.
    return BmsField(4, 4, {0, 9.999, 3}, pl, en, " V", BmsValueErrorMessage(edit));
}

TTextFieldSpec PackVolts(TBmsEdit edit, const char *pl, const char *en)
{
    return BmsField(4, 4, {0, 99.99, 2}, pl, en, " V", BmsValueErrorMessage(edit));
}

// A decimal value times `factor`, in `digits` digits.
void PutScaled(TTextFieldWriter &w, const TTextFieldSpec &spec, const QString &text, int factor, int digits)
{
    const std::optional<double> v = NumFmt::Parse(text);
    // E.g. 3.65 times 1000 gives 3650, padded to four digits; text that does not parse goes in as
    // an empty value with no number, which the writer can refuse.
    w.Put(spec, v ? PadZeros(QString::number(NumFmt::Scaled(*v, factor)), digits) : QString(), v);
}

void PutWhole(TTextFieldWriter &w, const TTextFieldSpec &spec, const QString &text, int digits)
{
    const std::optional<qint64> v = NumFmt::ParseInt(text);
    // A whole number padded to `digits`, e.g. 5 gives "05" for two digits.
    w.Put(spec, v ? PadZeros(QString::number(*v), digits) : QString(), v);
}

}  // namespace

// Fields the BMS read text does not carry: 8, the cell count the local settings keep, and 13, the
// inverter link of the inverter text.
TBmsWriteResult BuildBmsWriteText(const TBmsSettings &s, const TBmsWriteContext &ctx)
{
    TTextFieldWriter w;
    // The order of the Put calls is the order of the fields in the write text.
    PutScaled(w, CellVolts(TBmsEdit::CellOvervoltage, "Max Napiecie Celi", "Cell Overvoltage"), s.cellOvervoltage, 1000, 4);
    PutScaled(w, CellVolts(TBmsEdit::CellOvRelease, "Max Napięcie celi uwolnij", "Cell Overvoltage Release"),
              s.cellOvRelease, 1000, 4);
    PutScaled(w, CellVolts(TBmsEdit::CellUndervoltage, "Minimalne napięcie celi", "Cell Undervoltage"),
              s.cellUndervoltage, 1000, 4);
    PutScaled(w, CellVolts(TBmsEdit::CellUvRelease, "Min napiecie celi uwolnij", "Cell Undervoltage Release"),
              s.cellUvRelease, 1000, 4);
    PutScaled(w, PackVolts(TBmsEdit::PackOvervoltage, "Max napiecie pakietu", "Pack Overvoltage"), s.packOvervoltage,
              100, 4);
    PutScaled(w, PackVolts(TBmsEdit::PackOvRelease, "Max napiecie pakietu uwolnij", "Pack Overvoltage Release"),
              s.packOvRelease, 100, 4);
    // Two to three characters, so 100 % fits while smaller values are padded to two digits.
    PutWhole(w,
             BmsField(2, 3, {0, 100, 0}, "Aktywny Balanser OFF", "Active Balancer OFF", " %",
                      BmsValueErrorMessage(TBmsEdit::ActiveOff)),
             s.activeOff, 2);
    PutWhole(w, BmsField(2, 2, {1, 16, 0}, "Ilość Cel", "Cell Count", "", BmsValueErrorMessage(TBmsEdit::CellCount)),
             s.cellCount, 2);
    // Five digits of capacity x 100 on the controller's side: up to 999 Ah.
    const std::optional<qint64> cap = NumFmt::ParseInt(s.nominalCapacity);
    // The range is checked on the typed Ah; e.g. 50 is written as "05000".
    w.Put(BmsField(5, 5, {0, 999, 0}, "Pojemnosc nominalna", "Nominal Capacity", "",
                   {QStringLiteral("Pojemnosc nominalna - Błąd"), QStringLiteral("Nominal Capacity Value ERROR")}),
          cap ? PadZeros(QString::number(*cap * 100), 5) : QString(), cap);
    const TTextFieldSpec switchField = BmsField(1, 1, {0, 1, 0}, "Przelacznik BMS", "BMS switch", "", {});
    // The same one-character 0/1 field spec serves each switch and link bit that follows.
    w.Put(switchField, Bit(s.activeSoc), s.activeSoc);
    w.Put(switchField, Bit(s.activeMaxVolt), s.activeMaxVolt);
    PutScaled(w,
              BmsField(3, 3, {0, 9.99, 2}, "Aktywny Balanser BMS Max Nap Celi", "Active Balancer BMS Max Cell Voltage",
                       " V", BmsValueErrorMessage(TBmsEdit::ActiveMaxCell)),
              s.activeMaxCell, 100, 3);
    w.Put(switchField, Bit(s.inverterLink), s.inverterLink);
    w.Put(switchField, Bit(s.bmsLink), s.bmsLink);
    const std::optional<qint64> addr = NumFmt::ParseInt(s.bmsAddress);
    // The typed decimal address is written as at least two hexadecimal digits, e.g. 31 as the
    // digits of 0x1F.
    w.Put(BmsField(2, 2, {0, 255, 0}, "Adres BMS", "BMS Address", "", {}), addr ? HexAtLeast(*addr, 2) : QString(),
          addr);
    // After a refusal the text is empty, and the error carries the writer's reason.
    if (w.Refused()) return {QString(), w.Refusal()};
    QString out = w.Text();

    // The X4 part is written only when the login whose read text held a valid block is the login
    // being written, and only in server mode.
    if (!ctx.x4OptionsLogin.isEmpty() && ctx.x4OptionsLogin == ctx.login && ctx.serverMode) {
        QString part = QStringLiteral("X4");
        for (int port = 1; port <= 4; ++port) {
            const QString &text = s.expansionAddress[size_t(port - 1)];
            bool digits = !text.isEmpty();
            // Only plain decimal digits are accepted, with no sign or spaces; empty text is
            // refused.
            for (QChar c : text) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const std::optional<qint64> v = digits ? NumFmt::ParseInt(text) : std::nullopt;
            // The first port that is missing or above 247 refuses the whole text, and the message
            // names that port (1 to 4).
            if (!v || *v > 247) {
                return {QString(), TBiText::Same(QStringLiteral("Expander P%1: 0..247").arg(port))};
            }
            part += HexAtLeast(*v, 2);
        }
        part += QLatin1Char('_');
        // An unusable switch writes no EN field, matching the read side, where a missing EN field
        // leaves the switch unusable.
        if (s.expanderEnabled) part += s.expanderChecked ? QStringLiteral("EN1_") : QStringLiteral("EN0_");
        out += part;
    }
    return {out, {}};
}

}  // namespace vantorel
