/*
 * Writes a TSimReading as the controller's fixed-position status text and each expansion module as
 * a hexadecimal frame. kStatusFields ties every 1-based position and width to a getter that reads
 * one value from the reading; arg picks the cell or sensor for the shared getters. BuildStatusText
 * fills a line of "_" as long as the furthest field end, overwrites each field with what
 * FormatField makes of its value, and appends a tagged tail. FormatField clamps a decimal or
 * tenths value to its width and reports that through fits, so callers can list the clamped fields.
 * BuildExpansionFrame packs a module's header and, for a module with data, its values as bytes
 * before hex-encoding them.
 */
#include "StatusText.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>

namespace vantorel::sim {

namespace {

using R = TSimReading;

// Getters shared by several table rows; the row's arg is the array index, so 0 means cell 1.
int Cell(const R &r, int i) { return r.cellMv[i]; }
int Temp(const R &r, int i) { return r.tempDeciKelvin[i]; }
int NrgTemp(const R &r, int i) { return r.nrgTempTenths[i]; }

// The controller's own marker that a BMS is connected; any value that is not an empty field.
constexpr int kBmsPresentMarker = 16;

// Positions and widths of the status text. Unlisted positions are separators or fields this
// simulator leaves without a value; they hold "_".
const QList<TStatusField> kStatusFields = {
    {1, 5, TFieldKind::Tenths, [](const R &r, int) { return r.gridTenthsL1; }, 0, "gridL1"},
    {7, 5, TFieldKind::Tenths, [](const R &r, int) { return r.outputVoltageTenths; }, 0, "outputVoltage"},
    {13, 4, TFieldKind::Dec, [](const R &r, int) { return r.outputPowerTotal; }, 0, "outputPower"},
    {18, 3, TFieldKind::Dec, [](const R &r, int) { return r.outputLoadPct; }, 0, "outputLoad"},
    {22, 4, TFieldKind::Tenths, [](const R &r, int) { return r.pvCurrentTenthsS1; }, 0, "pvCurrentS1"},
    {27, 5, TFieldKind::Tenths, [](const R &r, int) { return r.pvVoltageTenthsS1; }, 0, "pvVoltageS1"},
    {33, 5, TFieldKind::Dec, [](const R &r, int) { return r.pvPowerS1; }, 0, "pvPowerS1"},
    {39, 4, TFieldKind::Tenths, [](const R &r, int) { return r.invBatteryVoltageTenths; }, 0, "batteryVoltage"},
    {44, 4, TFieldKind::Tenths, [](const R &r, int) { return r.heatSinkTenths; }, 0, "heatSink"},
    {49, 4, TFieldKind::Dec, [](const R &, int) { return kBmsPresentMarker; }, 0, "bmsPresent"},
    {81, 4, TFieldKind::Dec, Cell, 0, "cell1"},
    {86, 4, TFieldKind::Dec, Cell, 1, "cell2"},
    {91, 4, TFieldKind::Dec, Cell, 2, "cell3"},
    {96, 4, TFieldKind::Dec, Cell, 3, "cell4"},
    {101, 4, TFieldKind::Dec, Cell, 4, "cell5"},
    {106, 4, TFieldKind::Dec, Cell, 5, "cell6"},
    {111, 4, TFieldKind::Dec, Cell, 6, "cell7"},
    {116, 4, TFieldKind::Dec, Cell, 7, "cell8"},
    {121, 4, TFieldKind::Dec, Cell, 8, "cell9"},
    {126, 4, TFieldKind::Dec, Cell, 9, "cell10"},
    {131, 4, TFieldKind::Dec, Cell, 10, "cell11"},
    {136, 4, TFieldKind::Dec, Cell, 11, "cell12"},
    {141, 4, TFieldKind::Dec, Cell, 12, "cell13"},
    {146, 4, TFieldKind::Dec, Cell, 13, "cell14"},
    {151, 4, TFieldKind::Dec, Cell, 14, "cell15"},
    {156, 4, TFieldKind::Dec, Cell, 15, "cell16"},
    {161, 5, TFieldKind::Dec, [](const R &r, int) { return r.firmwareRaw16; }, 0, "firmwareRaw"},
    {167, 5, TFieldKind::Dec, [](const R &r, int) { return r.balanceBits; }, 0, "balance"},
    {173, 4, TFieldKind::Dec, [](const R &r, int) { return r.packVoltageCenti; }, 0, "bmsVoltage"},
    {178, 4, TFieldKind::Dec, Temp, 0, "temp1"},
    {183, 4, TFieldKind::Dec, Temp, 1, "temp2"},
    {188, 4, TFieldKind::Dec, Temp, 2, "temp3"},
    {193, 4, TFieldKind::Dec, Temp, 3, "temp4"},
    {198, 5, TFieldKind::Dec, [](const R &r, int) { return r.packCurrentCenti; }, 0, "bmsCurrent"},
    {204, 4, TFieldKind::Dec, [](const R &r, int) { return r.socTenths; }, 0, "soc"},
    {209, 5, TFieldKind::Dec, [](const R &r, int) { return r.remainingCenti; }, 0, "remaining"},
    {215, 4, TFieldKind::Dec, [](const R &r, int) { return r.cycles; }, 0, "cycles"},
    {220, 1, TFieldKind::Dec, [](const R &r, int) { return r.mosState; }, 0, "mos"},
    {222, 4, TFieldKind::Hex, [](const R &r, int) { return r.relayBits; }, 0, "relays"},
    {227, 3, TFieldKind::Dec, NrgTemp, 0, "nrgTemp1"},
    {231, 3, TFieldKind::Dec, NrgTemp, 1, "nrgTemp2"},
    {235, 3, TFieldKind::Dec, NrgTemp, 2, "nrgTemp3"},
    {239, 5, TFieldKind::Dec, [](const R &r, int) { return r.meterPower; }, 0, "meterPower"},
    {245, 4, TFieldKind::Tenths, [](const R &r, int) { return r.pvCurrentTenthsS2; }, 0, "pvCurrentS2"},
    {250, 5, TFieldKind::Tenths, [](const R &r, int) { return r.pvVoltageTenthsS2; }, 0, "pvVoltageS2"},
    {256, 5, TFieldKind::Dec, [](const R &r, int) { return r.pvPowerS2; }, 0, "pvPowerS2"},
    {262, 4, TFieldKind::Hex, [](const R &r, int) { return r.invertBits; }, 0, "invert"},
    {267, 4, TFieldKind::Hex, [](const R &r, int) { return r.ssValue; }, 0, "ss"},
    {272, 4, TFieldKind::Hex, [](const R &r, int) { return r.ssvValue; }, 0, "ssv"},
    {277, 4, TFieldKind::Hex, [](const R &r, int) { return r.invBatteryCurrentTenths; }, 0, "batteryCurrent"},
    {282, 5, TFieldKind::Tenths, [](const R &r, int) { return r.gridTenthsL1; }, 0, "gridL1"},
    {288, 5, TFieldKind::Tenths, [](const R &r, int) { return r.gridTenthsL2; }, 0, "gridL2"},
    {294, 5, TFieldKind::Tenths, [](const R &r, int) { return r.gridTenthsL3; }, 0, "gridL3"},
    {300, 4, TFieldKind::Hex, [](const R &r, int) { return r.outputPowerL1; }, 0, "outputPowerL1"},
    {305, 4, TFieldKind::Hex, [](const R &r, int) { return r.outputPowerL2; }, 0, "outputPowerL2"},
    {310, 4, TFieldKind::Hex, [](const R &r, int) { return r.outputPowerL3; }, 0, "outputPowerL3"},
    {315, 4, TFieldKind::Hex, [](const R &r, int) { return r.sonoffBits; }, 0, "sonoff"},
    {323, 3, TFieldKind::Dec, [](const R &r, int) { return r.wifiVersionDigits.toInt(); }, 0, "wifiVersion"},
    {327, 3, TFieldKind::Dec, [](const R &r, int) { return r.rssi; }, 0, "rssi"},
    {331, 4, TFieldKind::Hex, [](const R &r, int) { return r.genPower; }, 0, "genPower"},
};

// 10 to the power n by repeated multiplication; n of 0 or less gives 1. FormatField calls it only
// with digits above 0.
int PowerOf10(int n)
{
    int p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

// Returns the table itself, in the order BuildStatusText writes it.
const QList<TStatusField> &StatusFields()
{
    return kStatusFields;
}

QString FormatField(TFieldKind kind, int len, int value, bool *fits)
{
    if (fits) *fits = true;
    // Hex ignores len and always gives four characters. It never clears fits, because the low 16
    // bits always fit in four hex digits. Every Hex row in the table has width 4.
    if (kind == TFieldKind::Hex) {
        return QStringLiteral("%1").arg(uint(value) & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
    }
    const bool negative = value < 0;
    // Digits left for the number once the sign and, for tenths, the point are placed.
    const int digits = len - (negative ? 1 : 0) - (kind == TFieldKind::Tenths ? 1 : 0);
    const int most = digits > 0 ? PowerOf10(digits) - 1 : 0;
    int magnitude = std::abs(value);
    // Clamping keeps the text at the field's width and keeps the sign. Dec of width 4 for 12345
    // writes "9999" and reports fits as false.
    if (magnitude > most) {
        magnitude = most;
        if (fits) *fits = false;
    }
    QString body;
    if (kind == TFieldKind::Tenths) {
        // The last digit goes after the point, so 5 becomes "0.5" and 2305 becomes "230.5".
        body = QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10);
    } else {
        body = QString::number(magnitude);
    }
    // Zero-padding fills the width less the sign, so the sign stays first: -35 in tenths of width
    // 5 gives "-03.5".
    body = body.rightJustified(len - (negative ? 1 : 0), QLatin1Char('0'));
    return negative ? QLatin1Char('-') + body : body;
}

QString BuildStatusText(const TSimReading &reading, QStringList *unfit)
{
    // The text reaches to the furthest field end, which is character 334 for this table; positions
    // that no field covers keep "_".
    int length = 0;
    for (const TStatusField &f : kStatusFields) length = std::max(length, f.pos + f.len - 1);
    QString text(length, QLatin1Char('_'));
    for (const TStatusField &f : kStatusFields) {
        bool fits = true;
        // Each row's getter receives the row's own arg. A clamped field still writes its clamped
        // text; only its name goes to unfit.
        const QString s = FormatField(f.kind, f.len, f.value(reading, f.arg), &fits);
        if (!fits && unfit) unfit->append(QString::fromLatin1(f.name));
        // pos counts from 1 while QString indexes from 0. FormatField returns exactly len
        // characters for every row of this table, so replace keeps the text length and leaves
        // later positions in place.
        text.replace(f.pos - 1, f.len, s);
    }
    // Tagged tail: the full firmware version and the Wi-Fi module's flash size.
    text += QStringLiteral("_FW=") + reading.firmwareText + QStringLiteral("_WFMB=") +
            QString::number(reading.wifiFlashMB) + QLatin1Char('_');
    return text;
}

QString BuildExpansionFrame(const TExpansionModule &m)
{
    // Each value goes in as one byte or as a big-endian word of its low 16 bits; for example
    // currentCenti -150 becomes FF 6A.
    QByteArray bytes;
    auto byte = [&bytes](int v) { bytes.append(char(v & 0xFF)); };
    auto word = [&bytes](int v) {  // big-endian
        bytes.append(char((v >> 8) & 0xFF));
        bytes.append(char(v & 0xFF));
    };
    byte(m.address);
    byte(m.state);
    byte(m.bmsType);
    byte(m.cellCount);
    word(m.dataAge);
    // The header is 7 bytes, or 14 hex characters. With data, 53 more bytes follow: 16 cells × 2,
    // balance 2, pack voltage 2, four temperatures × 2, current, SOC, remaining and cycles 2 each,
    // and flags 1. That makes 120 characters in all.
    if (m.state != 2) {
        byte(0);  // a status frame carries nothing after its header
    } else {
        byte(53);  // bytes that follow
        // All 16 cells are written whatever cellCount says, so the count of 53 following bytes
        // holds for every module with data.
        for (int mv : m.cellMv) word(mv);
        word(m.balanceBits);
        word(m.packVoltageCenti);
        for (int t : m.tempDeciKelvin) word(t);
        word(m.currentCenti);  // two's complement
        word(m.socTenths);
        word(m.remainingCenti);
        word(m.cycles);
        byte(m.flags);
    }
    // toHex gives two characters per byte; the result is upper-cased like the Hex fields of the
    // status text.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

}  // namespace vantorel::sim
