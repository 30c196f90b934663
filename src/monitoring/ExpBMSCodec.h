#pragma once
// Frames of the expansion board's BMS modules (addresses 2..5), as the server stores them:
// each byte as two upper-case hexadecimal digits. A status frame has 7 bytes, a data frame 60.
#include "monitoring/OneBasedArray.h"

#include <QByteArrayView>
#include <QStringView>
#include <cstdint>

namespace vantorel {

struct TExpBMSFrame {
    int Address = 0;
    int State = 0;  // 0 detecting, 1 absent, 2 data present, 3 no answer, 4 bad frame
    int BmsType = 0;
    int CellCount = 0;
    int DataAge = 0;  // seconds
    OneBasedArray<float, 16> Cells;  // V
    quint16 BalanceBits = 0;
    float PackVoltage = 0;
    float Current = 0;  // A, signed
    float SOC = 0;
    float RemainingCapacity = 0;  // Ah
    OneBasedArray<float, 4> Temperatures;  // degrees C; -273.1 for a missing sensor
    quint16 Cycles = 0;
    bool ChargeOn = false;
    bool DischargeOn = false;
};

inline constexpr int ExpStateDetecting = 0;
inline constexpr int ExpStateAbsent = 1;
inline constexpr int ExpStateData = 2;
inline constexpr int ExpStateNoAnswer = 3;
inline constexpr int ExpStateBadFrame = 4;

// The big-endian word at byte `index`; 0 when it does not lie within `bytes`.
quint16 ExpWordAt(QByteArrayView bytes, int index);

// True when `text` is a well-formed frame of `expectedAddress`; `frame` is meaningful only then.
bool DecodeExpBMSFrame(QStringView text, int expectedAddress, TExpBMSFrame &frame);

}  // namespace vantorel
