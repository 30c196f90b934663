#include "SimModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantorel::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxChargeW = 3000;
constexpr int kMaxDischargeW = 3500;
constexpr int kInverterRatedW = 6000;

// A smooth wave of the given period, so values drift instead of jumping.
double Wave(double t, double periodSeconds, double phase)
{
    return std::sin(2 * kPi * t / periodSeconds + phase);
}

int Round(double v)
{
    return int(std::lround(v));
}

double HourOfDay(const QDateTime &now)
{
    const QTime t = now.time();
    return t.hour() + t.minute() / 60.0 + t.second() / 3600.0;
}

// Open-circuit cell voltage of a LiFePO4 cell with its steep ends, plus the drop or rise the
// current causes.
double CellMv(double socPercent, double currentA)
{
    double mv = 3200 + 1.5 * socPercent;
    if (socPercent > 95) mv += (socPercent - 95) * 12;
    if (socPercent < 10) mv -= (10 - socPercent) * 15;
    return mv + 0.5 * currentA;
}

// The current in 10 mA steps for a power, nudged off the exact half watt so that
// round(voltage × current) is the same whichever side rounds it.
int CurrentCenti(int powerW, int packVoltageCenti)
{
    if (packVoltageCenti <= 0) return 0;
    int c = Round(powerW * 10000.0 / packVoltageCenti);
    if (std::abs((long long)packVoltageCenti * c) % 10000 == 5000) c += c >= 0 ? 1 : -1;
    return c;
}

int WithoutHalfTenths(int voltageTenths, int currentTenths)
{
    if (std::abs((long long)voltageTenths * currentTenths) % 100 == 50)
        currentTenths += currentTenths >= 0 ? 1 : -1;
    return currentTenths;
}

}  // namespace

long long RoundedProduct(long long a, long long b, long long divisor)
{
    const long long p = a * b;
    long long q = p / divisor;
    const long long r = std::llabs(p % divisor);
    const long long sign = p < 0 ? -1 : 1;
    if (2 * r > divisor || (2 * r == divisor && (q % 2) != 0)) q += sign;
    return q;
}

TSimModel::TSimModel(int index)
    : index_(index),
      phase_(1.7 * index),
      socPercent_(std::clamp(55.0 + 12.0 * index, 15.0, 95.0)),
      expSocPercent_(std::clamp(68.0 - 7.0 * index, 15.0, 95.0)),
      capacityAh_(100 + 50 * (index % 2)),
      peakPv_(5200 + 900 * (index % 3))
{
    // Cells of one pack differ by a few millivolts, always the same way.
    for (int i = 0; i < kCells; ++i) cellOffsetMv_[i] = ((i * 7 + index * 5) % 17) - 8;
}

TSimReading TSimModel::Step(const QDateTime &now, double elapsedSeconds)
{
    const double t = now.toMSecsSinceEpoch() / 1000.0;
    const double h = HourOfDay(now);
    TSimReading r;

    // PV: a day arc from 6:00 to 20:00 with passing clouds.
    double sun = (h > 6 && h < 20) ? std::pow(std::sin(kPi * (h - 6) / 14), 1.3) : 0.0;
    const double clouds = 0.8 + 0.15 * Wave(t, 900, phase_) + 0.05 * Wave(t, 97, 2 * phase_);
    const int pv = flows_ ? flows_->pv : std::max(0, Round(peakPv_ * sun * clouds));
    r.pvPowerS1 = Round(pv * 0.56);
    r.pvPowerS2 = pv - r.pvPowerS1;
    if (pv > 0) {
        r.pvVoltageTenthsS1 = Round((340 + 25 * sun + 3 * Wave(t, 60, phase_)) * 10);
        r.pvVoltageTenthsS2 = Round((318 + 22 * sun + 3 * Wave(t, 75, phase_)) * 10);
        r.pvCurrentTenthsS1 = Round(r.pvPowerS1 * 100.0 / r.pvVoltageTenthsS1);
        r.pvCurrentTenthsS2 = Round(r.pvPowerS2 * 100.0 / r.pvVoltageTenthsS2);
    }

    // House load: a base, morning, noon and evening peaks, and a kettle now and then.
    double load = 380 + 60 * index_ + 600 * std::exp(-(h - 7.5) * (h - 7.5) / 0.8) +
                  300 * std::exp(-(h - 13) * (h - 13) / 1.5) +
                  900 * std::exp(-(h - 19) * (h - 19) / 2.0) + 120 * Wave(t, 300, phase_) +
                  60 * Wave(t, 41, phase_);
    if (Wave(t, 1800, phase_) > 0.93) load += 1800;
    r.outputPowerTotal = flows_ ? flows_->house : std::clamp(Round(load), 150, kInverterRatedW);
    r.outputPowerL1 = Round(r.outputPowerTotal * 0.45);
    r.outputPowerL2 = Round(r.outputPowerTotal * 0.33);
    r.outputPowerL3 = r.outputPowerTotal - r.outputPowerL1 - r.outputPowerL2;
    r.outputLoadPct = Round(r.outputPowerTotal * 100.0 / kInverterRatedW);

    // Battery: takes the surplus and covers the shortfall within its limits and its charge. The
    // inverter holds a small draw from the grid, so that it never feeds battery energy out: the
    // meter at the grid connection shows that draw, or what the battery cannot take or give.
    const int surplus = pv - r.outputPowerTotal;
    const int gridDrawW = Round(45 + 10 * index_ + 20 * Wave(t, 70, phase_));
    const int balance = surplus + gridDrawW;
    int batteryW = 0;
    if (flows_) {
        batteryW = flows_->battery;
    } else if (balance > 0 && socPercent_ < 100) {
        batteryW = std::min(balance, kMaxChargeW);
        if (socPercent_ > 95) batteryW = Round(batteryW * (100 - socPercent_) / 5);
    } else if (balance < 0 && socPercent_ > 10) {
        batteryW = -std::min(-balance, kMaxDischargeW);
    }
    const double capacityWh = capacityAh_ * 51.2;
    socPercent_ = std::clamp(socPercent_ + batteryW * elapsedSeconds / 3600.0 / capacityWh * 100,
                             0.0, 100.0);
    r.meterPower = surplus - batteryW;

    const double approxCurrent = batteryW / 52.0;
    int highest = 0;
    int sumMv = 0;
    for (int i = 0; i < kCells; ++i) {
        r.cellMv[i] = Round(CellMv(socPercent_, approxCurrent) + cellOffsetMv_[i] +
                            1.5 * Wave(t, 50 + 7 * i, phase_ + i));
        sumMv += r.cellMv[i];
        if (r.cellMv[i] > r.cellMv[highest]) highest = i;
    }
    r.balanceBits = 1 << highest;  // the balancer works on the highest cell
    r.packVoltageCenti = Round(sumMv / 10.0);
    r.packCurrentCenti = CurrentCenti(batteryW, r.packVoltageCenti);
    lastPackCurrentCenti_ = r.packCurrentCenti;
    r.socTenths = Round(socPercent_ * 10);
    r.remainingCenti = Round(capacityAh_ * socPercent_);
    r.cycles = 120 + 37 * index_;
    r.mosState = 0;
    const double packTemp = 24 + 2 * Wave(t, 1200, phase_) + std::abs(approxCurrent) * 0.05;
    r.tempDeciKelvin = {2731 + Round(packTemp * 10), 2731 + Round((packTemp + 0.8) * 10),
                        2731 + Round((packTemp - 0.5) * 10),
                        2731 + Round((21 + Wave(t, 3600, phase_)) * 10)};

    // The inverter measures the battery a little differently from the BMS.
    r.invBatteryVoltageTenths = Round(r.packVoltageCenti / 10.0) + 1;
    r.invBatteryCurrentTenths =
        WithoutHalfTenths(r.invBatteryVoltageTenths, Round(r.packCurrentCenti / 10.0));
    r.heatSinkTenths = std::clamp(
        Round((32 + (pv + r.outputPowerTotal + std::abs(batteryW)) / 400.0) * 10), 0, 999);
    r.genPower = 0;

    // Grid: rises a little while exporting.
    const double grid = 230 + 2.5 * Wave(t, 240, phase_) + std::max(0, r.meterPower) / 1500.0;
    r.gridTenthsL1 = Round(grid * 10);
    r.gridTenthsL2 = Round((grid + 1.2 + Wave(t, 180, phase_)) * 10);
    r.gridTenthsL3 = Round((grid - 0.9 + Wave(t, 210, phase_)) * 10);
    r.outputVoltageTenths = Round((230 + 0.4 * Wave(t, 90, phase_)) * 10);

    // Energy manager: boiler, room and buffer temperatures; relays follow the surplus.
    r.nrgTempTenths = {std::clamp(Round((40 + 12 * sun * clouds + Wave(t, 600, phase_)) * 10), 0, 999),
                       std::clamp(Round((22 + Wave(t, 1500, phase_)) * 10), 0, 999),
                       std::clamp(Round((55 + 5 * Wave(t, 2400, phase_)) * 10), 0, 999)};
    const bool nightTariff = h >= 22 || h < 6;
    r.relayBits = (r.meterPower > 800 ? 0x0001 : 0) | (socPercent_ > 90 ? 0x0002 : 0) |
                  (nightTariff ? 0x0004 : 0) | (socPercent_ > 80 ? 0x0800 : 0);
    r.invertBits = 0;
    r.sonoffBits = 0x0003;
    r.ssValue = std::clamp(r.meterPower, 0, 0xFFFF);
    r.ssvValue = std::min(100, r.ssValue * 100 / 3000);
    r.rssi = std::clamp(Round(58 + 3 * index_ + 4 * Wave(t, 120, phase_)), 30, 95);

    r.firmwareText = QStringLiteral("7.120");
    r.firmwareRaw16 = 7 * 256 + 120;
    r.wifiVersionDigits = QStringLiteral("215");
    r.wifiFlashMB = 4;

    // The expansion battery shares the work and keeps its own charge.
    const int expCurrentCenti = Round(lastPackCurrentCenti_ * 0.45);
    expSocPercent_ = std::clamp(
        expSocPercent_ + expCurrentCenti / 100.0 * elapsedSeconds / 3600.0 / 100.0 * 100, 0.0, 100.0);
    return r;
}

std::array<TExpansionModule, 4> TSimModel::Expansion(const QDateTime &now) const
{
    const double t = now.toMSecsSinceEpoch() / 1000.0;
    std::array<TExpansionModule, 4> modules;
    for (int k = 0; k < 4; ++k) {
        modules[k] = TExpansionModule{};
        modules[k].address = k + 2;
        modules[k].state = 1;  // absent
        modules[k].bmsType = 0;
        modules[k].cellCount = 0;
    }
    modules[1].state = 3;  // the second port has a module that does not answer

    TExpansionModule &m = modules[0];
    m.state = 2;
    m.bmsType = 1;
    m.cellCount = kCells;
    m.dataAge = 1 + int(now.toSecsSinceEpoch() % 3);
    m.currentCenti = Round(lastPackCurrentCenti_ * 0.45);
    int sumMv = 0;
    int highest = 0;
    for (int i = 0; i < kCells; ++i) {
        m.cellMv[i] = Round(CellMv(expSocPercent_, m.currentCenti / 100.0) + ((i * 5 + 3) % 13) - 6 +
                            Wave(t, 40 + 5 * i, phase_ + 2 * i));
        sumMv += m.cellMv[i];
        if (m.cellMv[i] > m.cellMv[highest]) highest = i;
    }
    m.balanceBits = 1 << highest;
    m.packVoltageCenti = Round(sumMv / 10.0);
    if (std::abs((long long)m.packVoltageCenti * m.currentCenti) % 10000 == 5000)
        m.currentCenti += m.currentCenti >= 0 ? 1 : -1;
    m.socTenths = Round(expSocPercent_ * 10);
    m.remainingCenti = Round(100 * expSocPercent_);
    m.cycles = 88 + index_;
    const double temp = 23 + 1.5 * Wave(t, 1500, phase_);
    m.tempDeciKelvin = {2731 + Round(temp * 10), 2731 + Round((temp + 0.6) * 10),
                        2731 + Round((temp - 0.4) * 10), 0};
    m.flags = 3;
    return modules;
}

}  // namespace vantorel::sim
