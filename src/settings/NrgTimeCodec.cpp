/*
 * Parses and formats the clock texts of the two NRG time windows, and encodes or decodes their
 * six-word block in the NRG text. Both encoding and decoding pass the words through
 * ValidNrgTimeWindows, so a block is written or accepted only when its times and masks are in
 * range. Decoding finds the block at fixed offsets after a 202-character body. Texts of the known
 * shorter lengths count as having no block.
 */
#include "settings/NrgTimeCodec.h"

#include "common/DeviceTextFields.h"

namespace vantorel {

namespace {

bool AllDigits(QStringView s)
{
    for (QChar c : s) {
        // An empty view passes, so a missing minute part reaches DigitsValue and counts as 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

int DigitsValue(QStringView s)
{
    int v = 0;
    // It is only called after AllDigits on views of at most two characters in practice, so each
    // step adds a digit 0..9.
    for (QChar c : s) v = v * 10 + (c.unicode() - '0');
    return v;
}

}  // namespace

bool TryParseClockMinutes(QStringView text, int &minutes)
{
    const QStringView t = text.trimmed();
    QStringView hourPart = t;
    QStringView minutePart;
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        hourPart = t.left(colon);
        minutePart = t.mid(colon + 1);
        // With a colon, the minutes need exactly two digits: "8:5" fails and "8:05" gives 485.
        if (minutePart.size() != 2) return false;
    }
    // Without a colon the whole text is the hour: "8" gives 480, and "123" fails on length.
    if (hourPart.size() < 1 || hourPart.size() > 2) return false;
    if (!AllDigits(hourPart) || !AllDigits(minutePart)) return false;
    const int h = DigitsValue(hourPart);
    const int m = DigitsValue(minutePart);
    // Hour 24 and minute 60 are refused, which keeps the result at most 1439.
    if (h > 23 || m >= 60) return false;
    minutes = h * 60 + m;
    return true;
}

QString FormatClockMinutes(int minutes)
{
    const int h = minutes / 60;
    const int m = minutes % 60;
    // 480 gives "8" and 485 gives "08:05". TryParseClockMinutes reads both forms back.
    if (m == 0) return QString::number(h);
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

bool ValidNrgTimeWindows(const TNrgTimeWords &w)
{
    for (int i = 0; i < 4; ++i) {
        // Words 0..3 are the window times. Words 4 and 5 are the masks, limited to 12 bits.
        if (w[size_t(i)] > 1439) return false;
    }
    if (w[4] > 4095 || w[5] > 4095) return false;
    // A window whose mask is 0 may have equal start and end, so an unused window of 0 to 0 is
    // valid.
    if (w[4] != 0 && w[0] == w[1]) return false;
    if (w[5] != 0 && w[2] == w[3]) return false;
    return true;
}

QString EncodeNrgTimeWindows(const TNrgTimeWords &words)
{
    if (!ValidNrgTimeWindows(words)) return {};
    QString out = QStringLiteral("T1_");
    for (quint16 w : words) out += HexWord(w) + QLatin1Char('_');
    return out;
}

TBiText NrgTimeWindowsInvalidMessage()
{
    return TBiText::Same(QStringLiteral("Niepoprawny przedzial godzinowy NRG."));
}

bool DecodeNrgTimeWindows(QStringView text, TNrgTimeWords &words)
{
    words.fill(0);
    const qsizetype len = text.size();
    // The words were zeroed first, so these block-less lengths succeed with all six words 0.
    if (len == 197 || len == 201 || len == 202) return true;
    if (len != 235) return false;
    if (FieldAt(text, 202, 4) != u"_T1_") return false;
    TNrgTimeWords read{};
    for (int i = 0; i < 6; ++i) {
        quint32 v = 0;
        const QStringView f = FieldAt(text, 206 + 5 * i, 4);
        if (f.size() != 4 || !ParseHexStrict(f, v)) return false;
        if (FieldAt(text, 210 + 5 * i, 1) != u"_") return false;
        read[size_t(i)] = quint16(v);
    }
    // The words are copied out only after every field parsed and the set validated. On any failure
    // the caller is left with zeros.
    if (!ValidNrgTimeWindows(read)) return false;
    words = read;
    return true;
}

bool NrgTimeWindowsSupported(int major, int minor)
{
    // A minor of 100 or more is refused before the major is looked at, so 4.120 fails.
    if (minor >= 100) return false;
    if (major == 4) return minor >= 83;
    if (major >= 5 && major <= 8) return minor >= 55;
    return false;
}

}  // namespace vantorel
