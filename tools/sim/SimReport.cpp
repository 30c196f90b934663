/*
 * Turns a simulated reading into the JSON a test reads. Each raw integer of TSimReading is scaled
 * to the unit a reader shows, and the derived values are worked out as a reader would: PV total,
 * BMS power, cell extremes, highest temperature, excess power and firmware number. The status text
 * goes along beside them with its length. ExcessPower depends on the data source that
 * SourceFromNrgText takes from the NRG settings text, so a caller reads the source first and
 * passes it to ReadingJson. ExpansionJson does the same for the four expansion modules, and
 * PrintJsonLine puts each object on stdout as one line.
 */
#include "SimReport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace vantorel::sim {

namespace {

// Scale the fixed-point units of TSimReading to doubles: 2305 tenths gives 230.5, 5320 centi gives
// 53.2 and 3312 milli gives 3.312.
double Tenths(int v) { return v / 10.0; }
double Centi(int v) { return v / 100.0; }
double Milli(int v) { return v / 1000.0; }
// Subtracts 273.1 K from deci-kelvin, so 2981 gives 25.0 °C and 2731 gives 0.0.
double Celsius(int deciKelvin) { return (deciKelvin - 2731) / 10.0; }

// Four upper-case hex digits of the low 16 bits, the same form the status text uses; bits above 15
// are dropped, and a negative value shows its two's complement, so -1 gives "FFFF".
QString Hex4(int v)
{
    return QStringLiteral("%1").arg(uint(v) & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

// Three digits become dotted text, so "215" gives "2.1.5"; any other length gives an empty string.
QString WifiVersionText(const QString &digits)
{
    return digits.size() == 3
               ? QStringLiteral("%1.%2.%3").arg(digits[0]).arg(digits[1]).arg(digits[2])
               : QString();
}

// Firmware version number as the controller composes it: major × 100 + minor below minor 100,
// major × 1000 + minor from there.
int FirmwareNumber(const QString &text)
{
    // For example "3.12" gives 312 and "3.105" gives 3105; text without exactly one dot gives 0,
    // and a part that is not a number counts as 0.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2) return 0;
    const int major = parts[0].toInt();
    const int minor = parts[1].toInt();
    return minor < 100 ? major * 100 + minor : major * 1000 + minor;
}

}  // namespace

int SourceFromNrgText(const QString &nrgText)
{
    // Character 141, counted from 1, is index 140, so the text needs at least 141 characters.
    if (nrgText.size() < 141) return 0;
    const QChar c = nrgText.at(140);
    if (c < QLatin1Char('0') || c > QLatin1Char('4')) return 0;
    // '3' gives 3; any character outside '0'..'4' has already returned 0 above.
    return c.unicode() - '0';
}

int ExcessPower(const TSimReading &r, int source)
{
    const int in = r.pvPowerS1 + r.pvPowerS2;
    const int out = r.outputPowerTotal;
    switch (source) {
    // Source 0 takes the battery power from the inverter: tenths of a volt times tenths of an amp
    // over 100 is watts. For example 532 × 100 / 100 = 532 W, so PV 2400 and output 900 leave 968
    // W.
    case 0:
        return in - out -
               int(RoundedProduct(r.invBatteryVoltageTenths, r.invBatteryCurrentTenths, 100));
    case 1:
        // Source 1 uses the BMS pack instead, with centi-volts times centi-amps over 10000, and
        // takes a further 100 W off.
        return in - out - int(RoundedProduct(r.packVoltageCenti, r.packCurrentCenti, 10000)) - 100;
    case 2:
    // Sources 2 and 4 report the meter as it is, source 3 reports the ss value, and any other
    // source gives PV less output with no battery term.
    case 4:
        return r.meterPower;
    case 3:
        return r.ssValue;
    default:
        return in - out;
    }
}

QJsonObject ReadingJson(const QString &login, const TSimReading &r, const QString &statusText,
                        int source)
{
    QJsonArray cells;
    int minNr = 1, maxNr = 1;
    // The minimum starts at 999000 mV, so any lower first cell replaces it. Cell numbers are
    // 1-based, and because the comparisons are strict a tie keeps the earlier cell.
    int minMv = 999000, maxMv = 0;
    for (int i = 0; i < kCells; ++i) {
        cells.append(Milli(r.cellMv[i]));
        // The first lowest and the first highest cell count, as a reader picks them.
        if (r.cellMv[i] < minMv) { minMv = r.cellMv[i]; minNr = i + 1; }
        if (r.cellMv[i] > maxMv) { maxMv = r.cellMv[i]; maxNr = i + 1; }
    }
    QJsonArray temps;
    // The maximum is seeded from sensor 1 rather than from zero, so all-negative temperatures
    // still give the highest of them.
    double tempMax = Celsius(r.tempDeciKelvin[0]);
    for (int t : r.tempDeciKelvin) {
        temps.append(Celsius(t));
        if (Celsius(t) > tempMax) tempMax = Celsius(t);
    }
    QJsonArray nrgTemps;
    for (int t : r.nrgTempTenths) nrgTemps.append(Tenths(t));

    QJsonObject o;
    o[QStringLiteral("login")] = login;
    // Character count of the status text passed in, including whatever tail it carries.
    o[QStringLiteral("eDataLength")] = int(statusText.size());
    o[QStringLiteral("gridVoltageL1")] = Tenths(r.gridTenthsL1);
    o[QStringLiteral("gridVoltageL2")] = Tenths(r.gridTenthsL2);
    o[QStringLiteral("gridVoltageL3")] = Tenths(r.gridTenthsL3);
    o[QStringLiteral("outputVoltage")] = Tenths(r.outputVoltageTenths);
    o[QStringLiteral("outputPower")] = r.outputPowerTotal;
    o[QStringLiteral("outputPowerL1")] = r.outputPowerL1;
    o[QStringLiteral("outputPowerL2")] = r.outputPowerL2;
    o[QStringLiteral("outputPowerL3")] = r.outputPowerL3;
    o[QStringLiteral("outputLoad")] = r.outputLoadPct;
    o[QStringLiteral("pvPower")] = r.pvPowerS1 + r.pvPowerS2;
    o[QStringLiteral("pvPowerS1")] = r.pvPowerS1;
    o[QStringLiteral("pvPowerS2")] = r.pvPowerS2;
    o[QStringLiteral("pvVoltageS1")] = Tenths(r.pvVoltageTenthsS1);
    o[QStringLiteral("pvVoltageS2")] = Tenths(r.pvVoltageTenthsS2);
    o[QStringLiteral("pvCurrentS1")] = Tenths(r.pvCurrentTenthsS1);
    o[QStringLiteral("pvCurrentS2")] = Tenths(r.pvCurrentTenthsS2);
    o[QStringLiteral("batteryVoltage")] = Tenths(r.invBatteryVoltageTenths);
    o[QStringLiteral("batteryCurrent")] = Tenths(r.invBatteryCurrentTenths);
    o[QStringLiteral("heatSink")] = Tenths(r.heatSinkTenths);
    o[QStringLiteral("genPower")] = r.genPower;
    o[QStringLiteral("soc")] = Tenths(r.socTenths);
    o[QStringLiteral("bmsVoltage")] = Centi(r.packVoltageCenti);
    o[QStringLiteral("bmsCurrent")] = Centi(r.packCurrentCenti);
    // Same scaling as source 1 in ExcessPower: 5320 × 1000 / 10000 gives 532 W, with halves
    // rounded to even.
    o[QStringLiteral("bmsPower")] =
        int(RoundedProduct(r.packVoltageCenti, r.packCurrentCenti, 10000));
    o[QStringLiteral("remainingCapacity")] = Centi(r.remainingCenti);
    o[QStringLiteral("cycles")] = r.cycles;
    // mosState 0 sets both flags; 1 clears only mosDischarge and 2 clears only mosCharge.
    o[QStringLiteral("mosCharge")] = r.mosState != 2;
    o[QStringLiteral("mosDischarge")] = r.mosState != 1;
    o[QStringLiteral("cells")] = cells;
    o[QStringLiteral("cellMin")] = Milli(minMv);
    o[QStringLiteral("cellMax")] = Milli(maxMv);
    o[QStringLiteral("cellMinNr")] = minNr;
    o[QStringLiteral("cellMaxNr")] = maxNr;
    o[QStringLiteral("balance")] = r.balanceBits;
    o[QStringLiteral("temperatures")] = temps;
    o[QStringLiteral("temperatureMax")] = tempMax;
    o[QStringLiteral("nrgTemps")] = nrgTemps;
    o[QStringLiteral("relays")] = Hex4(r.relayBits);
    o[QStringLiteral("invert")] = Hex4(r.invertBits);
    o[QStringLiteral("sonoff")] = Hex4(r.sonoffBits);
    o[QStringLiteral("ss")] = r.ssValue;
    o[QStringLiteral("ssv")] = r.ssvValue;
    o[QStringLiteral("meterPower")] = r.meterPower;
    o[QStringLiteral("source")] = source;
    o[QStringLiteral("excess")] = ExcessPower(r, source);
    o[QStringLiteral("rssi")] = r.rssi;
    o[QStringLiteral("firmware")] = r.firmwareText;
    o[QStringLiteral("firmwareNumber")] = FirmwareNumber(r.firmwareText);
    o[QStringLiteral("wifiFirmware")] = WifiVersionText(r.wifiVersionDigits);
    o[QStringLiteral("wifiFlashMB")] = r.wifiFlashMB;
    o[QStringLiteral("eData")] = statusText;
    return o;
}

// Builds one object per module, keyed "bms" plus the module's address, so addresses 2..5 give
// bms2..bms5. A module whose state is not 2 carries only its state.
QJsonObject ExpansionJson(const std::array<TExpansionModule, 4> &modules)
{
    QJsonObject out;
    for (const TExpansionModule &m : modules) {
        QJsonObject o;
        o[QStringLiteral("state")] = m.state;
        if (m.state == 2) {
            // The extremes cover the first cellCount cells and are seeded from cell 1, so a count
            // of 0 reports cell 1 as both minimum and maximum.
            int minMv = m.cellMv[0], maxMv = m.cellMv[0];
            for (int i = 0; i < m.cellCount; ++i) {
                minMv = std::min(minMv, m.cellMv[i]);
                maxMv = std::max(maxMv, m.cellMv[i]);
            }
            o[QStringLiteral("soc")] = Tenths(m.socTenths);
            o[QStringLiteral("packVoltage")] = Centi(m.packVoltageCenti);
            o[QStringLiteral("current")] = Centi(m.currentCenti);
            o[QStringLiteral("remainingCapacity")] = Centi(m.remainingCenti);
            o[QStringLiteral("cycles")] = m.cycles;
            o[QStringLiteral("cellMin")] = Milli(minMv);
            o[QStringLiteral("cellMax")] = Milli(maxMv);
            o[QStringLiteral("dataAge")] = m.dataAge;
        }
        out[QStringLiteral("bms%1").arg(m.address)] = o;
    }
    return out;
}

void PrintJsonLine(const QJsonObject &object)
{
    // Compact output keeps each object on one line. Flushing after every line lets a process
    // reading the pipe see it at once, not only when the buffer fills.
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

}  // namespace vantorel::sim
