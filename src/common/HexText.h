#pragma once
// Upper-case hexadecimal of variable width for the device texts; four-digit words use HexWord
// from common/DeviceTextFields.h.
#include <QString>

namespace vantorel {

// At least `digits` digits, zeros in front; a negative value as its 32-bit pattern.
inline QString HexAtLeast(qint64 value, int digits)
{
    return QStringLiteral("%1").arg(quint32(value), digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace vantorel
