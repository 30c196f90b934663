/*
 * Frames and unframes the hex-text packets and reads and writes the fixed-position hex fields
 * inside their payloads. BuildPacket lays out "A501", the two-character type, a time word, a
 * length word, the upper-cased payload and a CRC of everything before it. UnpackPacket checks that
 * layout in a fixed order (size, header, length, CRC) and returns the payload from offset 14.
 * Every field reader goes through ReadHex, which yields 0 on any problem, and every numeric writer
 * goes through RoundLimited. The plan-action table behind the code lookups and the price and
 * series payload decoders are also here.
 */
#include "charts/PlanPackets.h"

#include "charts/CodecError.h"
#include "common/Clock.h"
#include "common/DeviceTextFields.h"
#include "common/HexText.h"
#include "common/NumFmt.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace vantorel {

namespace {

// Yields 0 both for a field that reads 0 and for one that is missing or not hex, so callers cannot
// tell the two apart. The end is summed in qsizetype so a large offset cannot overflow int: with
// 10 characters, offset 8 and width 4 reach 12 and read 0.
quint32 ReadHex(QStringView payload, int offset, int width)
{
    if (offset < 0 || width <= 0 || qsizetype(offset) + width > payload.size()) return 0;
    quint32 v = 0;
    if (!ParseHexStrict(payload.mid(offset, width), v)) return 0;
    return v;
}

// Round half to even after limiting, so huge or non-finite inputs cannot overflow.
qint64 RoundLimited(double value, qint64 lo, qint64 hi)
{
    // NaN becomes 0 when 0 lies in the range, otherwise the nearer bound.
    if (std::isnan(value)) return qBound<qint64>(lo, 0, hi);
    // Comparing as double before rounding keeps infinities and values beyond qint64 away from the
    // rounding step.
    if (value <= double(lo)) return lo;
    if (value >= double(hi)) return hi;
    return qBound(lo, NumFmt::RoundHalfEven(value), hi);
}

// Relies on PlanActions holding codes 1..8 in order, so code 3 maps to index 2, "KS".
const TPlanAction *FindAction(int code)
{
    if (code < 1 || code > 8) return nullptr;
    return &PlanActions()[size_t(code - 1)];
}

}  // namespace

// Linear search over the nine known types; an unknown type gives an empty QString, which callers
// must check.
QString PacketColumn(QStringView type)
{
    static const std::array<std::pair<const char16_t *, const char *>, 9> columns = {{
        {u"01", "RDN_Data_Config"},
        {u"11", "RDN_Data_Dzis_Price"},
        {u"12", "RDN_Data_Dzis_PV"},
        {u"13", "RDN_Data_Dzis_Out"},
        {u"21", "RDN_Data_Jutro_Price"},
        {u"22", "RDN_Data_Jutro_PV"},
        {u"23", "RDN_Data_Jutro_Out"},
        {u"31", "RDN_Data_Sun"},
        {u"32", "RDN_Data_Clouds"},
    }};
    for (const auto &[t, column] : columns) {
        if (type == QStringView(t)) return QString::fromLatin1(column);
    }
    return {};
}

quint16 PacketCrc(QStringView text)
{
    // Packets are ASCII; anything else is a damaged packet and maps to "?" like the code page does.
    const QByteArray bytes = text.toLatin1();
    // Starting from 0xFFFF means an empty text returns 0xFFFF unchanged.
    quint16 crc = 0xFFFF;
    for (char ch : bytes) {
        crc ^= quint8(ch);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        }
    }
    return crc;
}

// Packet offsets are "A501" at 0, type at 4, time at 6, length at 10, payload at 14 and CRC in the
// last 4 characters, so PacketOverhead is 4+2+4+4+4 = 18. The type is neither checked nor
// upper-cased, so it must be exactly two characters for UnpackPacket's offsets to match.
QString BuildPacket(const QString &type, const QString &payload, const Clock &clock)
{
    // Upper case can lengthen a text ("ß" becomes "SS"): the length field counts what is sent.
    const QString sent = payload.toUpper();
    // The length must fit the four hex digits of the length field.
    if (sent.size() > 0xFFFF) return {};
    const QDateTime local = clock.Now();
    // Reinterpreting the wall-clock date and time as UTC keeps the zone offset out of the time
    // field.
    const QDateTime asUtc(local.date(), local.time(), QTimeZone::utc());
    const quint32 time = quint32(quint64(asUtc.toSecsSinceEpoch()) & 0xFFFF);
    QString text = QStringLiteral("A501") + type + HexWord(quint16(time)) + HexWord(quint16(sent.size())) + sent;
    // The CRC covers the header and the payload; its own four digits are added afterwards.
    text += HexWord(PacketCrc(text));
    return text;
}

QString UnpackPacket(const QString &text, const QString &type)
{
    // Fewer than 18 characters cannot hold even an empty payload.
    if (text.size() < PacketOverhead) {
        throw CodecError(QStringLiteral("pakiet %1 jest pusty lub za krótki").arg(type));
    }
    // Both the "A501" header and the type are compared case-sensitively.
    if (QStringView(text).mid(0, 4) != u"A501" || QStringView(text).mid(4, 2) != type) {
        throw CodecError(QStringLiteral("nieprawidłowy nagłówek pakietu %1").arg(type));
    }
    quint32 length = 0;
    // The length field must parse and equal the total size minus 18; a 594-character packet needs
    // length 576, written 0240.
    if (!ParseHexStrict(QStringView(text).mid(10, 4), length)
        || qsizetype(length) + PacketOverhead != text.size()) {
        throw CodecError(QStringLiteral("nieprawidłowa długość pakietu %1").arg(type));
    }
    quint32 crc = 0;
    // The CRC is recomputed over every character except the last four and compared with the value
    // those four encode.
    if (!ParseHexStrict(QStringView(text).right(4), crc)
        || crc != PacketCrc(QStringView(text).left(text.size() - 4))) {
        throw CodecError(QStringLiteral("błąd CRC pakietu %1").arg(type));
    }
    return text.mid(14, qsizetype(length));
}

// Only CodecError is caught; any other exception still propagates.
bool TryUnpackPacket(const QString &text, const QString &type, QString &payload)
{
    try {
        payload = UnpackPacket(text, type);
        return true;
    } catch (const CodecError &) {
        payload.clear();
        return false;
    }
}

int HexCodeAt(QStringView payload, int offset)
{
    return int(ReadHex(payload, offset, 1));
}

int HexByteAt(QStringView payload, int offset)
{
    return int(ReadHex(payload, offset, 2));
}

int HexWordAt(QStringView payload, int offset)
{
    return int(ReadHex(payload, offset, 4));
}

int HexInt16At(QStringView payload, int offset)
{
    return ToSigned16(ReadHex(payload, offset, 4));
}

// The cast turns an 8-digit value at or above 80000000 into a negative number, so FFFFFFFF reads
// -1.
qint32 HexLongAt(QStringView payload, int offset)
{
    return qint32(ReadHex(payload, offset, 8));
}

QString HexWordClamped(double value, int scale)
{
    return HexWord(quint16(RoundLimited(value * scale, 0, 65535)));
}

QString HexInt16Clamped(double value, int scale)
{
    // Out-of-range values are first limited, so -40000 writes as -32768; the quint16 cast keeps
    // its two's-complement bits.
    return HexWord(quint16(RoundLimited(value * scale, -32768, 32767)));
}

QString HexInt32Clamped(double value, int scale)
{
    return HexAtLeast(RoundLimited(value * scale, INT32_MIN, INT32_MAX), 8);
}

// 300 writes as 255 and -1 as 0.
QString HexByte(int value)
{
    return HexAtLeast(qBound(0, value, 255), 2);
}

// A text that is no number reads 0, the same as a typed 0.
double ParseDecimalText(const QString &text)
{
    return NumFmt::Parse(text).value_or(0.0);
}

// Each entry's position must equal its Code minus 1, because FindAction and DuplicateRelayMessage
// index this array by position.
const std::array<TPlanAction, 8> &PlanActions()
{
    static const std::array<TPlanAction, 8> actions = {{
        {1, QStringLiteral("CW"), {QStringLiteral("CW GRZANIE WODY"), QStringLiteral("WATER HEATING")},
         {QStringLiteral("CW - grzanie wody"), QStringLiteral("CW - water heating")},
         QStringLiteral("Podgrzewanie wody")},
        {2, QStringLiteral("KW"), {QStringLiteral("KW KUP WOLNO"), QStringLiteral("BUY SLOW")},
         {QStringLiteral("KW - kup wolno"), QStringLiteral("KW - buy slowly")},
         QStringLiteral("Wolne ładowanie z sieci")},
        {3, QStringLiteral("KS"), {QStringLiteral("KS KUP SZYBKO"), QStringLiteral("BUY FAST")},
         {QStringLiteral("KS - kup szybko"), QStringLiteral("KS - buy fast")},
         QStringLiteral("Szybkie ładowanie z sieci")},
        {4, QStringLiteral("MG"), {QStringLiteral("MG MAGAZYN PV"), QStringLiteral("STORE PV")},
         {QStringLiteral("MG - magazyn PV"), QStringLiteral("MG - PV battery")},
         QStringLiteral("Ładowanie baterii z paneli")},
        {5, QStringLiteral("PV"), {QStringLiteral("PV EKSPORT PV"), QStringLiteral("PV EXPORT")},
         {QStringLiteral("PV - eksport PV"), QStringLiteral("PV - PV export")},
         QStringLiteral("Eksport energii z paneli")},
        {6, QStringLiteral("BD"), {QStringLiteral("BD BATERIA-DOM"), QStringLiteral("BATTERY-HOME")},
         {QStringLiteral("BD - bateria-dom"), QStringLiteral("BD - battery-home")},
         QStringLiteral("Zasilanie domu z baterii")},
        {7, QStringLiteral("SW"), {QStringLiteral("SW SPRZEDAJ WOLNO"), QStringLiteral("SELL SLOW")},
         {QStringLiteral("SW - sprzedaj wolno"), QStringLiteral("SW - sell slowly")},
         QStringLiteral("Wolna sprzedaż z baterii")},
        {8, QStringLiteral("SS"), {QStringLiteral("SS SPRZEDAJ SZYBKO"), QStringLiteral("SELL FAST")},
         {QStringLiteral("SS - sprzedaj szybko"), QStringLiteral("SS - sell fast")},
         QStringLiteral("Szybka sprzedaż z baterii")},
    }};
    return actions;
}

// Any code outside 1..8 names itself "NI".
QString PlanCodeName(int code)
{
    const TPlanAction *a = FindAction(code);
    return a ? a->Letters : QStringLiteral("NI");
}

TBiText PlanCodeLegend(int code)
{
    const TPlanAction *a = FindAction(code);
    return a ? a->Legend : TBiText{QStringLiteral("NI NIC"), QStringLiteral("NOTHING")};
}

// Exact, case-sensitive match on Letters; "NI" is not in the table, so it gets an empty
// description.
QString PlanCodeDescription(QStringView letters)
{
    for (const TPlanAction &a : PlanActions()) {
        if (letters == a.Letters) return a.Description;
    }
    return {};
}

// Layout: 24 one-digit codes at 0..23, 144 signed words at 24..599 (24 + 4 x 144 = 600), Row2 at
// 600..623, Row3 at 624..647 and the date in the last 8 of 656 characters (648..655). A short
// payload reads 0 in its missing fields instead of failing.
TPricePayload ReadPricePayload(QStringView payload)
{
    TPricePayload p;
    for (int h = 0; h < 24; ++h) {
        p.Row1[size_t(h)] = HexCodeAt(payload, h);
        p.Row2[size_t(h)] = HexCodeAt(payload, 600 + h);
        p.Row3[size_t(h)] = HexCodeAt(payload, 624 + h);
    }
    for (int k = 0; k < SlotsPerDay; ++k) p.Prices[size_t(k)] = HexInt16At(payload, 24 + 4 * k);
    p.Date = PricePayloadDate(payload);
    return p;
}

QString PricePayloadDate(QStringView payload)
{
    // The date is empty unless the payload reaches the full 656 characters, even when the earlier
    // fields are present.
    if (payload.size() < PricePayloadLength) return {};
    return payload.mid(PricePayloadLength - 8, 8).toString();
}

std::array<int, SlotsPerDay> ReadSeriesPayload(QStringView payload)
{
    std::array<int, SlotsPerDay> values{};
    // 144 words of 4 digits cover 576 characters, the SeriesPayloadLength.
    for (int k = 0; k < SlotsPerDay; ++k) values[size_t(k)] = HexWordAt(payload, 4 * k);
    return values;
}

double CloudPercent(int word)
{
    // The word is in tenths of a percent: 555 gives 55.5, and anything above 1000 gives 100.
    return qBound(0.0, word / 10.0, 100.0);
}

}  // namespace vantorel
