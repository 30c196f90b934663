/*
 * Turns the hex text of an expansion BMS frame into bytes, checks the header against the expected
 * address and allowed ranges, and for a data frame unpacks big-endian words into scaled cell
 * voltages, temperatures, current and counters. A frame in any state but data is accepted only as
 * 7 bytes with a zero final byte. A data frame needs 60 bytes, following-count 53, nonzero cells
 * and type, and a data age below 120.
 */
#include "monitoring/ExpBMSCodec.h"

#include "common/DeviceTextFields.h"

#include <QByteArray>

namespace vantorel {

namespace {

constexpr int StatusFrameBytes = 7;
constexpr int DataFrameBytes = 60;
// Byte 6 of a data frame, counting the bytes 7 through 59 that follow the header: 60 - 7 = 53.
constexpr int DataFollowing = 53;
constexpr int MaxDataAge = 120;

// Only upper-case digits are accepted: 'a' gives -1, so a lower-case frame is refused.
int UpperHexDigit(char16_t u)
{
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Temperatures come in tenths of a kelvin.
float KelvinTenthsToCelsius(quint16 raw)
{
    // Raw 2981 gives (2981 - 2731) / 10 = 25.0.
    return raw == 0 ? -273.1f : float((int(raw) - 2731) / 10.0);
}

}  // namespace

quint16 ExpWordAt(QByteArrayView bytes, int index)
{
    // Both bytes must lie inside, so a word starting at the last byte reads 0.
    if (index < 0 || index + 1 >= bytes.size()) return 0;
    return quint16((quint8(bytes[index]) << 8) | quint8(bytes[index + 1]));
}

bool DecodeExpBMSFrame(QStringView text, int expectedAddress, TExpBMSFrame &frame)
{
    frame = TExpBMSFrame{};
    // Two hex digits per byte: only 14 or 120 characters can be a frame.
    if (text.size() != 2 * StatusFrameBytes && text.size() != 2 * DataFrameBytes) return false;
    QByteArray bytes(text.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = UpperHexDigit(text[2 * i].unicode());
        const int low = UpperHexDigit(text[2 * i + 1].unicode());
        if (high < 0 || low < 0) return false;
        bytes[i] = char((high << 4) | low);
    }
    auto byteAt = [&bytes](int i) { return int(quint8(bytes[i])); };

    if (byteAt(0) != expectedAddress || byteAt(0) < 2 || byteAt(0) > 5) return false;
    if (byteAt(1) > 4 || byteAt(2) > 12 || byteAt(3) > 16) return false;
    frame.Address = byteAt(0);
    frame.State = byteAt(1);
    frame.BmsType = byteAt(2);
    frame.CellCount = byteAt(3);
    frame.DataAge = ExpWordAt(bytes, 4);

    // A 60-byte frame in a state other than data is refused here.
    if (frame.State != ExpStateData) return bytes.size() == StatusFrameBytes && byteAt(6) == 0;

    if (bytes.size() != DataFrameBytes || byteAt(6) != DataFollowing) return false;
    if (frame.CellCount == 0 || frame.BmsType == 0 || frame.DataAge >= MaxDataAge) return false;
    // Cells 1..16 sit at bytes 7..38 in thousandths: raw 3312 gives 3.312. All 16 are read
    // whatever CellCount says.
    for (int i = 1; i <= 16; ++i) frame.Cells[i] = float(ExpWordAt(bytes, 7 + 2 * (i - 1)) / 1000.0);
    frame.BalanceBits = ExpWordAt(bytes, 39);
    frame.PackVoltage = float(ExpWordAt(bytes, 41) / 100.0);
    for (int j = 1; j <= 4; ++j)
        frame.Temperatures[j] = KelvinTenthsToCelsius(ExpWordAt(bytes, 43 + 2 * (j - 1)));
    frame.Current = float(ToSigned16(ExpWordAt(bytes, 51)) / 100.0);
    // Tenths: raw 875 gives 87.5.
    frame.SOC = float(ExpWordAt(bytes, 53) / 10.0);
    frame.RemainingCapacity = float(ExpWordAt(bytes, 55) / 100.0);
    frame.Cycles = ExpWordAt(bytes, 57);
    // Bit 0 is charge, bit 1 discharge; any higher bit makes the result false although the frame
    // is already filled.
    frame.ChargeOn = (byteAt(59) & 0x01) != 0;
    frame.DischargeOn = (byteAt(59) & 0x02) != 0;
    return byteAt(59) <= 3;
}

}  // namespace vantorel
