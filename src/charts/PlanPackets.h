#pragma once
// Packets the AI planner and the application exchange through the parameters table: a hex text
// frame "A501" + type + time + length + payload + CRC-16/MODBUS, and the fixed-position fields
// of their payloads. Payload offsets are 0-based character offsets.
#include "common/BiText.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace vantorel {

class Clock;

// Packet types as they appear in characters 5..6 of a packet.
namespace PacketType {
inline const QString Config = QStringLiteral("01");
inline const QString TodayPrice = QStringLiteral("11");
inline const QString TodayPV = QStringLiteral("12");
inline const QString TodayOut = QStringLiteral("13");
inline const QString TomorrowPrice = QStringLiteral("21");
inline const QString TomorrowPV = QStringLiteral("22");
inline const QString TomorrowOut = QStringLiteral("23");
inline const QString Sun = QStringLiteral("31");
inline const QString Clouds = QStringLiteral("32");
}  // namespace PacketType

// The vt_parameters column that holds a packet type; empty for an unknown type.
QString PacketColumn(QStringView type);

inline constexpr int PacketOverhead = 18;
inline constexpr int SlotsPerDay = 144;
inline constexpr int SeriesPayloadLength = 576;
inline constexpr int PVPayloadWithReserveLength = 644;
inline constexpr int PricePayloadLength = 656;

// CRC-16/MODBUS of the text's bytes (0xFFFF for an empty text).
quint16 PacketCrc(QStringView text);

// A complete packet, the payload in upper case; the time field is the clock's local wall-clock
// time taken as if it were UTC, low 16 bits. Empty when the payload does not fit the 4-digit
// length field.
QString BuildPacket(const QString &type, const QString &payload, const Clock &clock);

// The payload of a packet of the expected type; raises CodecError with the packet's message.
QString UnpackPacket(const QString &text, const QString &type);
// As UnpackPacket, false and an empty payload instead of raising.
bool TryUnpackPacket(const QString &text, const QString &type, QString &payload);

// Field readers. A field that is not hexadecimal, or that reaches past the end of the payload,
// reads 0.
int HexCodeAt(QStringView payload, int offset);     // 1 digit
int HexByteAt(QStringView payload, int offset);     // 2 digits
int HexWordAt(QStringView payload, int offset);     // 4 digits, 0..65535
int HexInt16At(QStringView payload, int offset);    // 4 digits, two's complement
qint32 HexLongAt(QStringView payload, int offset);  // 8 digits, two's complement

// value x scale rounded half to even, limited to the field's range, upper-case digits.
QString HexWordClamped(double value, int scale);   // 0..65535, 4 digits
QString HexInt16Clamped(double value, int scale);  // -32768..32767, 4 digits
QString HexInt32Clamped(double value, int scale);  // signed 32-bit, 8 digits
// Two upper-case digits of a value limited to 0..255.
QString HexByte(int value);

// An editor's text as a number: trimmed, "," taken as ".", 0 when it is no number.
double ParseDecimalText(const QString &text);

// Plan action codes 1..8; every other code is "nothing" (NI).
struct TPlanAction {
    int Code;
    QString Letters;
    TBiText Legend;
    TBiText Name;
    QString Description;  // the plan chart's hint
};
const std::array<TPlanAction, 8> &PlanActions();
QString PlanCodeName(int code);
TBiText PlanCodeLegend(int code);
// Description of a two-letter code; empty for "NI", "--" and anything else.
QString PlanCodeDescription(QStringView letters);

// Price payload (types "11" and "21").
struct TPricePayload {
    std::array<int, 24> Row1{};
    std::array<int, 24> Row2{};
    std::array<int, 24> Row3{};
    std::array<int, SlotsPerDay> Prices{};  // tenths of PLN/MWh
    QString Date;                           // "yyyymmdd" as written
};
TPricePayload ReadPricePayload(QStringView payload);
QString PricePayloadDate(QStringView payload);

// Series payload: slot k at 4k, 144 words (PV, consumption, sun, clouds).
std::array<int, SlotsPerDay> ReadSeriesPayload(QStringView payload);
// Cloud cover in percent from its word.
double CloudPercent(int word);
inline constexpr int SunAxisMaximum = 900;

}  // namespace vantorel
