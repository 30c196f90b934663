/*
 * Converts between the NRG settings text and the tab's values. In the read text the words W0..W27
 * start at 1 + 5k, the data-source digit sits at 140, B0..B11 start at 143 + 5k, and the
 * time-window block follows. ReadNrgParamText checks that layout and the time block, then decodes
 * each word into the form the tab shows. On any failure it keeps DefaultNrgSettings and a message.
 * BuildNrgWriteText checks the time windows, meter address and data source, then passes every
 * value through TNrgWords, which keeps only the first refusal, and writes the text only when
 * nothing was refused.
 */
#include "settings/NrgParamText.h"

#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"

#include <algorithm>

namespace vantorel {

namespace {

int WordPos(int k)  // W0..W27
{
    return 1 + 5 * k;
}

int BPos(int k)  // B0..B11
{
    return 143 + 5 * k;
}

bool IsHexWord(QStringView text, int pos)
{
    // FieldAt may return fewer than four characters at the end of the text, so the size check
    // turns a cut-off word into a failure.
    const QStringView f = FieldAt(text, pos, 4);
    quint32 v = 0;
    return f.size() == 4 && ParseHexStrict(f, v);
}

quint16 Word(QStringView text, int pos)
{
    quint32 v = 0;
    // Only called after StructureValid, so the parse is not checked here.
    ParseHexStrict(FieldAt(text, pos, 4), v);
    return quint16(v);
}

QString Signed30000(quint16 w)
{
    // Words above 30000 read as negative: 63536 gives 63536 - 65536 = -2000, the bottom of the
    // power options' range.
    return QString::number(w > 30000 ? int(w) - 65536 : int(w));
}

QString Tenths(quint16 w)
{
    // The word holds tenths, so 510 shows as 51 with one decimal.
    return NumFmt::Format(w / 10.0, 1);
}

QString TempText(quint16 w, int own)
{
    // The codes 241..243 name sensors T1..T3, but only another sensor's code becomes a name. A
    // temperature 1 word of 241 shows as "241", which the save then refuses as outside 1..150.
    if (w >= 241 && w <= 243 && w - 240 != own) return QStringLiteral("T%1").arg(w - 240);
    return QString::number(w);
}

bool StructureValid(const QString &login, QStringView t)
{
    const qsizetype len = t.size();
    // The text must be 197 characters (B0..B10 present, no B11) or at least 201. Lengths 198..200
    // would hold only part of B11.
    if (login.isEmpty() || len < 197 || (len >= 198 && len <= 200)) return false;
    for (int k = 0; k < 28; ++k) {
        // W13..W15 are not checked: the reader never takes them and the builder writes FFFF there.
        if (k >= 13 && k <= 15) continue;
        if (!IsHexWord(t, WordPos(k))) return false;
    }
    const QChar source = t[140];
    // Only a digit 0..4 is accepted, so the reader can turn it into dataFrom directly.
    if (source < QLatin1Char('0') || source > QLatin1Char('4')) return false;
    for (int k = 0; k < 10; ++k) {
        if (!IsHexWord(t, BPos(k))) return false;
    }
    // B10 is not checked. B11 must be a hex word only when the text is long enough to carry it.
    return len < 201 || IsHexWord(t, BPos(11));
}

}  // namespace

TNrgSettings DefaultNrgSettings()
{
    TNrgSettings s;
    s.ifOption1 = "100";
    s.ifOption2 = "2000";
    s.ifOption3 = "51,0";
    s.ifOption4 = "700";
    s.temp1 = "75";
    s.temp2 = "T1";
    s.temp3 = "33";
    s.temp4 = "11";
    s.sens010From = "100";
    s.sens010To = "3000";
    s.mwhPrice = "-20";
    s.ifOption11 = "253";
    s.ifOption12 = "100";
    s.ifOption13 = "30";
    s.ifOption14 = "100";
    s.ifOption15 = "52,6";
    s.out010MaxCurrentValue = "-2";
    s.out010MinVoltageValue = "53,0";
    s.out010MaxGridVoltageValue = "253";
    s.meterAddress = "2";
    s.priceSource = 2;
    s.dataFrom = 3;
    s.out010DataFrom = 0;
    s.ssvMin = 1500;
    s.timeFrom1 = "8";
    s.timeTo1 = "16";
    s.timeFrom2 = "16";
    s.timeTo2 = "20";
    return s;
}

TNrgReadResult ReadNrgParamText(const QString &login, QStringView t, int priceSource)
{
    TNrgReadResult r;
    r.settings = DefaultNrgSettings();
    TNrgTimeWords windows{};
    // Either failure leaves every value at its default; applied stays false and the message asks
    // for a save.
    if (!StructureValid(login, t) || !DecodeNrgTimeWindows(t, windows)) {
        r.message = {QStringLiteral("Brak poprawnej konfiguracji NRG. Wczytano domyslne; mozesz zapisac."),
                     QStringLiteral("No valid NRG configuration. Defaults loaded; you can save.")};
        return r;
    }

    TNrgSettings &s = r.settings;
    for (int k = 0; k < 12; ++k) s.relayOptions[size_t(k)] = Word(t, WordPos(k)) & 0x7FFF;
    // Bit 15 of W0 marks RCE, but it only counts when the caller passed no price source (0); any
    // other passed source wins.
    s.priceSource = (priceSource == 0 && (Word(t, WordPos(0)) & 0x8000)) ? 1 : priceSource;
    const quint16 w12 = Word(t, WordPos(12));
    // Bits 4..6 of W12 give the ">" direction of temperatures 1..3.
    for (int i = 0; i < 3; ++i) s.tempAbove[size_t(i)] = (w12 >> (4 + i)) & 1u;
    s.ifOption1 = Signed30000(Word(t, WordPos(16)));
    s.ifOption2 = Signed30000(Word(t, WordPos(17)));
    s.ifOption3 = Tenths(Word(t, WordPos(18)));
    s.ifOption4 = Signed30000(Word(t, WordPos(19)));
    s.temp1 = TempText(Word(t, WordPos(20)), 1);
    s.temp2 = TempText(Word(t, WordPos(21)), 2);
    s.temp3 = TempText(Word(t, WordPos(22)), 3);
    // Read as signed 16-bit, so 0xFFF6 gives -10.
    s.temp4 = QString::number(qint16(Word(t, WordPos(23))));
    s.sens010From = QString::number(Word(t, WordPos(24)));
    s.sens010To = QString::number(Word(t, WordPos(25)));
    s.mwhPrice = QString::number(qint16(Word(t, WordPos(26))));
    // Every value as stored, the ones beyond what the writer takes too: the save refuses those
    // with the field named rather than send another value in their place.
    s.ifOption11 = QString::number(Word(t, WordPos(27)));
    s.dataFrom = t[140].unicode() - '0';
    s.ifOption12 = QString::number(Word(t, BPos(0)));
    // Bits 12..15 are dropped, leaving relays 1..11 and the balancer bit.
    s.invertMask = Word(t, BPos(1)) & 0x0FFF;
    s.ifOption13 = QString::number(Word(t, BPos(2)));
    s.ifOption14 = QString::number(Word(t, BPos(3)));
    s.ifOption15 = Tenths(Word(t, BPos(4)));
    const quint16 b5 = Word(t, BPos(5));
    s.out010MaxCurrent = (b5 >> 8) & 1u;
    s.out010MinVoltage = (b5 >> 9) & 1u;
    s.out010MaxGridVoltage = (b5 >> 10) & 1u;
    // A stored source beyond the two the tab names is kept as stored: shown as its code and
    // written back unchanged, never as another source.
    s.out010DataFrom = b5 & 0xFF;
    s.out010MaxCurrentValue = QString::number(qint16(Word(t, BPos(6))));
    s.out010MinVoltageValue = Tenths(Word(t, BPos(7)));
    s.out010MaxGridVoltageValue = QString::number(Word(t, BPos(8)));
    s.ssvMin = Word(t, BPos(9));
    // Shorter texts keep the default address "2".
    if (t.size() >= 201) s.meterAddress = QString::number(Word(t, BPos(11)));
    // Only longer texts carry the time windows; shorter ones keep the default hours and no window
    // relays.
    if (t.size() > 202) {
        s.timeFrom1 = FormatClockMinutes(windows[0]);
        s.timeTo1 = FormatClockMinutes(windows[1]);
        s.timeFrom2 = FormatClockMinutes(windows[2]);
        s.timeTo2 = FormatClockMinutes(windows[3]);
        s.windowRelays1 = windows[4];
        s.windowRelays2 = windows[5];
    }
    r.applied = true;
    return r;
}

TBiText NrgTimeFirmwareRefusal(int major, int minor)
{
    const TBiText required{QStringLiteral("Godziny NRG wymagaja firmware 5.55 lub 6.55/7.55/8.55 albo nowszej zgodnej "
                                          "wersji. Odswiez dane po aktualizacji."),
                           QStringLiteral("NRG time windows require firmware 5.55 or 6.55/7.55/8.55 or a newer "
                                          "compatible version. Refresh after updating.")};
    // The controller's version as the check splits it: a technician sees which part fails.
    TBiText why;
    // A version of 0.0 means the firmware has not been read yet.
    if (major == 0 && minor == 0) {
        why = {QStringLiteral("Wersja firmware sterownika nie jest jeszcze znana (brak odczytu)."),
               QStringLiteral("The controller's firmware version is not known yet (no reading).")};
    } else {
        const QString version = QStringLiteral("%1.%2").arg(major).arg(minor);
        why = {QStringLiteral("Firmware sterownika: %1 (wersja %2, podwersja %3); ").arg(version).arg(major).arg(minor),
               QStringLiteral("Controller firmware: %1 (major %2, minor %3); ").arg(version).arg(major).arg(minor)};
        // Minor 100 or more is refused whatever the major.
        if (minor >= 100) {
            why.pl += QStringLiteral("podwersja 100 lub wyzsza nie jest wersja zgodna.");
            why.en += QStringLiteral("a minor of 100 or more is not a compatible version.");
        } else if (major == 4 || (major >= 5 && major <= 8)) {
            // For example, 6.50 gives "major 6 needs a minor of at least 55", and 4.80 needs 83.
            const int least = major == 4 ? 83 : 55;
            why.pl += QStringLiteral("wersja %1 wymaga podwersji co najmniej %2.").arg(major).arg(least);
            why.en += QStringLiteral("major %1 needs a minor of at least %2.").arg(major).arg(least);
        } else {
            why.pl += QStringLiteral("wersja %1 nie ma godzin NRG.").arg(major);
            why.en += QStringLiteral("major %1 has no NRG time windows.").arg(major);
        }
    }
    return {required.pl + QLatin1Char(' ') + why.pl, required.en + QLatin1Char(' ') + why.en};
}

TNrgTimeBlock BuildNrgTimeWindows(const TNrgSettings &s, int firmwareMajor, int firmwareMinor)
{
    // Only relays 1..12 can be switched by a window.
    const quint16 mask1 = s.windowRelays1 & 0x0FFF;
    const quint16 mask2 = s.windowRelays2 & 0x0FFF;
    // On firmware without the feature the save still goes on with an empty block, as long as
    // neither window switches a relay.
    if (!NrgTimeWindowsSupported(firmwareMajor, firmwareMinor)) {
        if (mask1 == 0 && mask2 == 0) return {true, QString(), {}};
        return {false, QString(), NrgTimeFirmwareRefusal(firmwareMajor, firmwareMinor)};
    }
    int m[4] = {};
    // The parses short-circuit, so an unparsed hour leaves 0 in m. The block is then not encoded
    // at all.
    const bool parsed = TryParseClockMinutes(s.timeFrom1, m[0]) && TryParseClockMinutes(s.timeTo1, m[1]) &&
                        TryParseClockMinutes(s.timeFrom2, m[2]) && TryParseClockMinutes(s.timeTo2, m[3]);
    const TNrgTimeWords words{quint16(m[0]), quint16(m[1]), quint16(m[2]), quint16(m[3]), mask1, mask2};
    const QString block = parsed ? EncodeNrgTimeWindows(words) : QString();
    // An empty block from the encoder is refused with the same message as an unparsed hour.
    if (block.isEmpty()) {
        return {false, QString(),
                {QStringLiteral("Wpisz godziny 0..23 lub HH:MM (np. 11 albo 11:30). Poczatek i koniec "
                                "aktywnego przedzialu musza sie roznic."),
                 QStringLiteral("Enter hours 0..23 or HH:MM (e.g. 11 or 11:30). An enabled window must have "
                                "different start and end times.")}};
    }
    return {true, block, {}};
}

namespace {

// A value of the tab with the range its word takes, named as its row is captioned.
struct TNrgLimit {
    const char *pl;
    const char *en;
    double min;
    double max;
};

// Ranges are in the units the user types and are checked before scaling, so Option3's 1..999 V
// becomes 10..9990 tenths in its word.
constexpr TNrgLimit Option1{"Opcja 1 (Nadprodukcja>)", "Option 1 (If Excess Pow >)", -2000, 30000};
constexpr TNrgLimit Option2{"Opcja 2 (Nadprodukcja>)", "Option 2 (If Excess Pow >)", -2000, 30000};
constexpr TNrgLimit Option3{"Opcja 3 (Jesli Volt Aku>) [V]", "Option 3 (If Pack Volt >) [V]", 1, 999};
constexpr TNrgLimit Option4{"Opcja 4 (Moc PV >)", "Option 4 (If PV Power >)", -2000, 30000};
constexpr TNrgLimit Temperature1{"Opcja 5 (Temperatura 1)", "Option 5 (Temperature 1)", 1, 150};
constexpr TNrgLimit Temperature2{"Opcja 6 (Temperatura 2)", "Option 6 (Temperature 2)", 1, 150};
constexpr TNrgLimit Temperature3{"Opcja 7 (Temperatura 3)", "Option 7 (Temperature 3)", 1, 150};
constexpr TNrgLimit Option8{"Opcja 8 (Temper. BMS >)", "Option 8 (Temper. BMS >)", 1, 150};
constexpr TNrgLimit Option9From{"Opcja 9 (Czujn 010) od", "Option 9 (Sens 0.10V) from", 2, 3000};
constexpr TNrgLimit Option9To{"Opcja 9 (Czujn 010) do", "Option 9 (Sens 0.10V) to", 10, 3000};
constexpr TNrgLimit Option10{"Opcja 10 (Cena MWH <)", "Option 10 (If MWh Price <)", -5000, 5000};
constexpr TNrgLimit Option11{"Opcja 11 (Napiecie Siec>)", "Option 11 (Grid Voltage >)", 1, 300};
constexpr TNrgLimit Option12{"Opcja 12 (Czujnik S.>)", "Option 12 (Solar Sens >)", 10, 3000};
constexpr TNrgLimit Option13{"Opcja 13 (Jesli SOC % >)", "Option 13 (Jesli SOC % >)", 1, 100};
constexpr TNrgLimit Option14{"Opcja 14 (Jesli SOC % <)", "Option 14 (Jesli SOC % <)", 1, 100};
constexpr TNrgLimit Option15{"Opcja 15 (Jesli Volt Aku>) [V]", "Option 15 (Jesli Volt Aku>) [V]", 1, 999};
constexpr TNrgLimit Out010Current{"Max Prąd Aku. (0..10V)", "Max Acu. Current (0..10V)", -50, 90};
constexpr TNrgLimit Out010Voltage{"Min Napięcie Aku. (0..10V)", "Min Acu. Voltage (0..10V)", 1, 999};
constexpr TNrgLimit Out010GridVoltage{"Max Napiecie Sieci. (0..10V)", "Max Grid Voltage (0..10V)", 1, 600};
constexpr TNrgLimit SsvMin{"SSV Min", "SSV Min", 100, 2800};

// The words of the text from the tab's values. A value outside its word's range, or no number,
// stops the save with the field named: the first one found is the message.
struct TNrgWords {
    TBiText error;

    void Refuse(const TNrgLimit &l, const QString &alsoPl = {}, const QString &alsoEn = {})
    {
        // Only the first refusal is kept; later fields are still computed but cannot replace the
        // message.
        if (!error.IsEmpty()) return;
        const QString range = QStringLiteral("%1 - %2").arg(NumFmt::Format(l.min, 0), NumFmt::Format(l.max, 0));
        error = {QStringLiteral("%1 musi byc z zakresu %2%3").arg(QString::fromUtf8(l.pl), range, alsoPl),
                 QStringLiteral("%1 Must be Between %2%3").arg(QString::fromUtf8(l.en), range, alsoEn)};
    }
    qint64 Whole(const QString &text, const TNrgLimit &l)
    {
        const std::optional<qint64> v = NumFmt::ParseInt(text);
        // Text that is not a whole number is refused like a value out of range. The 0 returned is
        // never written, because any refusal stops the save.
        if (v && *v >= l.min && *v <= l.max) return *v;
        Refuse(l);
        return 0;
    }
    // "." typed becomes "," in the edit; the value times `factor`, rounded.
    qint64 Decimal(QString &text, const TNrgLimit &l, int factor)
    {
        // The text is changed in place, so the settings returned by the save carry "," where "."
        // was typed.
        text.replace(QLatin1Char('.'), QLatin1Char(','));
        const std::optional<double> v = NumFmt::Parse(text);
        // For example, "12,3" with factor 10 gives 123.
        if (v && *v >= l.min && *v <= l.max) return NumFmt::Scaled(*v, factor);
        Refuse(l);
        return 0;
    }
    // Degrees, or the name of another sensor ("T2" in temperature 1 stands for 242).
    qint64 Temperature(const QString &text, int own, const TNrgLimit &l)
    {
        const QString t = text.trimmed();
        QStringList others;
        for (int other = 1; other <= 3; ++other) {
            if (other == own) continue;
            // The names accepted are the other sensors' only; "T2" in temperature 1 gives 242,
            // matching what the reader turns back into "T2".
            if (t == QStringLiteral("T%1").arg(other)) return 240 + other;
            others << QStringLiteral("T%1").arg(other);
        }
        const std::optional<qint64> v = NumFmt::ParseInt(t);
        if (v && *v >= l.min && *v <= l.max) return *v;
        // The refusal lists the accepted names, so temperature 1's ends with " or T2, T3".
        Refuse(l, QStringLiteral(" lub ") + others.join(QStringLiteral(", ")),
               QStringLiteral(" or ") + others.join(QStringLiteral(", ")));
        return 0;
    }
    qint64 Ranged(int value, const TNrgLimit &l)
    {
        if (value >= l.min && value <= l.max) return value;
        Refuse(l);
        return 0;
    }
};

}  // namespace

// Words computed on every save rather than taken as the tab shows them: W0's bit 15 (the price
// source is RCE), W13..W15 ("FFFF") and B10 (3000); the bits no control carries (bit 15 of
// W1..W11, W12 but for bits 4..6, B1's bits 12..15, B5's bits 11..15) go out as 0.
TNrgWriteResult BuildNrgWriteText(const TNrgSettings &settings, int firmwareMajor, int firmwareMinor)
{
    TNrgWriteResult r;
    r.settings = settings;
    TNrgSettings &s = r.settings;

    // The time-window check runs first, so its refusal comes before any field's.
    const TNrgTimeBlock timeBlock = BuildNrgTimeWindows(s, firmwareMajor, firmwareMinor);
    if (!timeBlock.ok) {
        r.error = timeBlock.message;
        return r;
    }
    const std::optional<qint64> meter = NumFmt::ParseInt(s.meterAddress.trimmed());
    // B11 is one word, and the address must be 0..254.
    if (!meter || *meter < 0 || *meter > 254) {
        r.error = {QStringLiteral("Uzupelnij adres licznika (0..254) przed zapisem NRG."),
                   QStringLiteral("Enter the meter address (0..254) before saving NRG.")};
        return r;
    }
    // One digit in the text: anything else would shift every later field.
    if (s.dataFrom < 0 || s.dataFrom > 4) {
        r.error = {QStringLiteral("Wybierz zrodlo danych (Use Data From)."),
                   QStringLiteral("Choose the data source (Use Data From).")};
        return r;
    }

    TNrgWords words;
    // Values stay in qint64 until they are written, so negative thresholds such as -2000 keep
    // their sign through the checks.
    std::array<qint64, 28> w{};
    for (int k = 0; k < 12; ++k) w[size_t(k)] = s.relayOptions[size_t(k)] & 0x7FFF;
    if (s.priceSource == 1) w[0] |= 0x8000;
    for (int i = 0; i < 3; ++i) {
        if (s.tempAbove[size_t(i)]) w[12] |= 1 << (4 + i);
    }
    // These words are written as FFFF regardless of what the tab holds.
    w[13] = w[14] = w[15] = 0xFFFF;
    w[16] = words.Whole(s.ifOption1, Option1);
    w[17] = words.Whole(s.ifOption2, Option2);
    w[18] = words.Decimal(s.ifOption3, Option3, 10);
    w[19] = words.Whole(s.ifOption4, Option4);
    w[20] = words.Temperature(s.temp1, 1, Temperature1);
    w[21] = words.Temperature(s.temp2, 2, Temperature2);
    w[22] = words.Temperature(s.temp3, 3, Temperature3);
    w[23] = words.Whole(s.temp4, Option8);
    w[24] = words.Whole(s.sens010From, Option9From);
    w[25] = words.Whole(s.sens010To, Option9To);
    w[26] = words.Whole(s.mwhPrice, Option10);
    w[27] = words.Whole(s.ifOption11, Option11);

    std::array<qint64, 12> b{};
    b[0] = words.Whole(s.ifOption12, Option12);
    b[1] = s.invertMask & 0x0FFF;
    b[2] = words.Whole(s.ifOption13, Option13);
    b[3] = words.Whole(s.ifOption14, Option14);
    b[4] = words.Decimal(s.ifOption15, Option15, 10);
    b[5] = (s.out010MaxCurrent ? 0x100 : 0) | (s.out010MinVoltage ? 0x200 : 0) |
           (s.out010MaxGridVoltage ? 0x400 : 0) | (std::max(s.out010DataFrom, 0) & 0xFF);
    // A factor of 1 rounds the current to a whole number.
    b[6] = words.Decimal(s.out010MaxCurrentValue, Out010Current, 1);
    b[7] = words.Decimal(s.out010MinVoltageValue, Out010Voltage, 10);
    b[8] = words.Whole(s.out010MaxGridVoltageValue, Out010GridVoltage);
    b[9] = words.Ranged(s.ssvMin, SsvMin);
    // B10 is always 3000, whatever the read text held.
    b[10] = 3000;
    b[11] = *meter;
    // Any refusal leaves r.text empty, so the caller can tell a refused save by the text alone.
    if (!words.error.IsEmpty()) {
        r.error = words.error;
        return r;
    }

    QString out;
    // 40 words of five characters plus the digit and its separator make 202 characters; the rest
    // of the reserve is room for the time block.
    out.reserve(235);
    // Each word is written as four hex digits followed by "_".
    for (qint64 v : w) out += HexWord(quint16(ToSigned16(v))) + QLatin1Char('_');
    out += QString::number(s.dataFrom) + QLatin1Char('_');
    for (qint64 v : b) out += HexWord(quint16(ToSigned16(v))) + QLatin1Char('_');
    // The block is empty on firmware without time windows, so the text then ends after B11's
    // separator.
    out += timeBlock.block;
    r.text = out;
    return r;
}

}  // namespace vantorel
