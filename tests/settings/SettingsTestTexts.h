#pragma once
// Settings texts for the options tab's tests, written by hand with a ruler: an inverter read text
// with every common field away from its default for any protocol, brand blocks that fit it with
// the write blocks a save makes of them, and the demo's texts as db/demo.sql holds them.
#include "settings/InverterProtocols.h"

#include "BrandTestBlocks.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <utility>

namespace vantorel::test {

namespace IP = InverterProtocol;

// Every common field away from its default (S = 0, V = 14, Q = 110, P = 120): charging currents
// 30, 80, 120 A; mode 1 at Q-12 and priority 1 at Q-10; low return 47.0, cut-off 43.5, charge
// 57.2, float 53.6 V; utility current 80 A, maximum 120 A; full return 53.0 V; IFBAT on at 77 %
// with 30 A; PUA, three phases, two strings, the inverter and BMS links, address 11 on RS-485, the
// generator input; every tariff option on, the four windows 01..03, 04..06, 07..09, 10..12 apart,
// currents 60 and 25 A, SOC 80, 20, 100 and 10 %, prices -200, 500, 32767 and -32768; SOC from the
// inverter. CODE, X (P+41) and XX (P+67) stand for the protocol.
//          1         2         3         4         5         6         7         8         9         0
// 1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
const QString kRead = QStringLiteral(
    "030_080_120_..0000_0000_0000_0000_0000_0000_0000_0000_000047.0_43.5_57.2_53.6__080__120_0000000001_1"
    "000000000_53.0_0000CODE_1_077_030_0000000000000000000000000_X_00000001_3_2_1_1_0B_1_1_XX_T_0FFF_0103"
    "_3C_50_FF38_0406_19_14_01F4_0709_19_64_7FFF_0A0C_3C_0A_8000_1_");
constexpr int ModeAt = 98, PriorityAt = 100, CutOffAt = 64, ChargeAt = 69, FloatAt = 74, CodeAt = 120,
              Protocol41At = 161, Protocol67At = 187;

// Brand blocks whose address word (11) and port (RS-485) are the text's, and the write blocks the
// save makes of them with the values the tab shows from them.
const QString kJsdRead = Block("_JS3", {3, 2, 0x1234, 1, 80, 3, 4, 0xABCD, 435, 572, 536, 470, 530, 11, 1});
const QString kJsdWrite = Block("_JS4", {2, 1, 80, 3, 435, 572, 536, 470, 530, 2, 0x1234, 1, 80, 3, 4, 0xABCD, 435,
                                         572, 536, 470, 530, 11, 1});
const QString kFelicityRead = Block("_FL1", {1, 2, 572, 536, 470, 435, 530, 505, 1200, 0, 2, 11, 1});
const QString kFelicityWrite = Block("_FL2", {2, 572, 536, 470, 435, 530, 505, 1200, 2, 2, 572, 536, 470, 435, 530,
                                              505, 1200, 0, 11, 1});
const QString kFoxRead = Block("_FX1", {7, 0x12, 2, 1, 1, 1500, 55, 30, 11, 1});
const QString kFoxWrite = Block("_FX2", {1, 1, 1500, 55, 30, 11, 1});
const QString kSolaxX3Read = Block("_SN1", {1, 161, 1234, 2345, 5720, 4350, 4700, 5300, 161, 11, 1, 0xAA, 0xBB});
const QString kSolaxX3Write = Block("_SN2", {161, 1234, 2345, 5720, 4350, 4700, 5300, 161, 161, 1234, 2345, 5720, 4350,
                                             4700, 5300, 161, 11, 1, 0xAA, 0xBB});
const QString kSolaxX1Read = Block("_SX1", {1, 2, 123, 155, 5720, 4350, 5360, 20, 3, 11, 1, 0xAA, 0xBB});
const QString kSolaxX1Write = Block("_SX2", {2, 123, 155, 5720, 4350, 5360, 20, 3, 2, 123, 155, 5720, 4350, 5360, 20,
                                             3, 11, 1, 0xAA, 0xBB});
const QString kHoymRead = Block("_HB1", {5720, 4350, 12345, 5000}) + Block("_HY1", {4, 50, 60, 85, 455, 70, 800, 905, 900, 30, 40});
const QString kHoymWrite = Block("_HY2", {4, 85, 455, 905});
const QString kDeyeHvRead = Block("_DH1_", {0, 5760, 5700, 4500, 4800, 5200, 25, 20, 0, 0, 11, 1});
const QString kDeyeHvWrite = Block("_DHW1_", {3, 1, 1, 25, 20, 5760, 5700, 4500, 4800, 5200});
// SRNE: SBU (code 2), OSO (code 3), 120 A and 300 A: written through the common fields.
const QString kSrneRead = Block("_SR2_", {2, 3, 1200, 3000});

inline QString Hex(int v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

inline QString ShortProtocol(int index)
{
    return index + 1 >= 16 ? QStringLiteral("0") : Hex(index + 1, 1);
}

// The mode and priority digits a protocol's lists take, away from the first item: VOLT/MUST by
// code, MODBUS2S from 1, GoodWE in hexadecimal, the others the place.
inline std::pair<QString, QString> Digits(int index)
{
    switch (index) {
    case IP::VOLT: return {"3", "2"};
    case IP::MODS: return {"2", "3"};
    case IP::GOOD: return {"5", "B"};
    default: return {"1", "1"};
    }
}

inline QString ReadText(int index, const QString &block)
{
    QString t = kRead;
    t.replace(CodeAt - 1, 4, InverterProtocolCode(index).leftJustified(4, QLatin1Char('_')));
    t.replace(Protocol41At - 1, 1, ShortProtocol(index));
    t.replace(Protocol67At - 1, 2, Hex(index + 1, 2));
    const auto [mode, priority] = Digits(index);
    t.replace(ModeAt - 1, 1, mode);
    t.replace(PriorityAt - 1, 1, priority);
    if (index == IP::GOOD) {
        // GoodWE reports the voltages as tenths in hexadecimal.
        t.replace(CutOffAt - 1, 4, "01B3");
        t.replace(ChargeAt - 1, 4, "023C");
        t.replace(FloatAt - 1, 4, "0218");
    }
    return t + block;
}

// The texts of db/demo.sql by login: what the controller reports and what it took last.
struct TDemoTexts {
    QString inverterRead, bmsRead, inverterWritten, bmsWritten;
};
inline QHash<QString, TDemoTexts> DemoTexts()
{
    QFile file(QStringLiteral(VANTOREL_SOURCE_DIR "/db/demo.sql"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString sql = QString::fromUtf8(file.readAll());
    QHash<QString, TDemoTexts> texts;
    static const QRegularExpression reported(
        QStringLiteral("INV_Parameters = '([^']*)',\\s*BMS_Parameters = '([^']*)'\\s*WHERE e_login = '(\\w+)'"));
    for (auto it = reported.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texts[m.captured(3)].inverterRead = m.captured(1);
        texts[m.captured(3)].bmsRead = m.captured(2);
    }
    static const QRegularExpression written(QStringLiteral(
        "INV_Param_To_Write = '([^']*)',\\s*BMS_Param_To_Write = '([^']*)'\\s*WHERE e_login = '(\\w+)'"));
    for (auto it = written.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texts[m.captured(3)].inverterWritten = m.captured(1);
        texts[m.captured(3)].bmsWritten = m.captured(2);
    }
    return texts;
}

}  // namespace vantorel::test
