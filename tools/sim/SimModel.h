#pragma once
// The simulated plant behind one controller: PV following the time of day, a house load, a
// battery whose state of charge moves with the power balance, and the readings a controller
// reports about them. Every value is kept in the unit and resolution the status text carries,
// so what is written and what is reported beside it are the same numbers.
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace vantorel::sim {

constexpr int kCells = 16;

struct TSimReading {
    // Inverter
    int gridTenthsL1 = 0, gridTenthsL2 = 0, gridTenthsL3 = 0;  // V × 10
    int outputVoltageTenths = 0;                                 // V × 10
    int outputPowerL1 = 0, outputPowerL2 = 0, outputPowerL3 = 0; // W
    int outputPowerTotal = 0;                                    // W
    int outputLoadPct = 0;
    int pvCurrentTenthsS1 = 0, pvCurrentTenthsS2 = 0;            // A × 10
    int pvVoltageTenthsS1 = 0, pvVoltageTenthsS2 = 0;            // V × 10
    int pvPowerS1 = 0, pvPowerS2 = 0;                            // W
    int invBatteryVoltageTenths = 0;                             // V × 10
    int invBatteryCurrentTenths = 0;                             // A × 10, + charging
    int heatSinkTenths = 0;                                      // °C × 10
    int genPower = 0;                                            // W

    // BMS
    std::array<int, kCells> cellMv{};
    int balanceBits = 0;
    int packVoltageCenti = 0;   // V × 100
    int packCurrentCenti = 0;   // A × 100, + charging
    int socTenths = 0;          // % × 10
    int remainingCenti = 0;     // Ah × 100
    int cycles = 0;
    int mosState = 0;           // 0 both switches on
    std::array<int, 4> tempDeciKelvin{};

    // Energy manager and device
    int relayBits = 0, invertBits = 0, sonoffBits = 0;
    std::array<int, 3> nrgTempTenths{};  // °C × 10
    int ssValue = 0, ssvValue = 0;
    int meterPower = 0;                  // W, + export
    int rssi = 0;                        // 65 = −65 dBm
    QString firmwareText;                // major.minor
    int firmwareRaw16 = 0;               // major × 256 + minor byte
    QString wifiVersionDigits;           // three digits, "215" = 2.1.5
    int wifiFlashMB = 0;
};

// One module of the expansion board, as its data frame carries it.
struct TExpansionModule {
    int address = 2;
    int state = 2;        // 0 detecting, 1 absent, 2 data, 3 no answer, 4 bad frame
    int bmsType = 1;
    int cellCount = kCells;
    int dataAge = 0;      // s
    std::array<int, kCells> cellMv{};
    int balanceBits = 0;
    int packVoltageCenti = 0;
    std::array<int, 4> tempDeciKelvin{};  // 0 = no sensor
    int currentCenti = 0;
    int socTenths = 0;
    int remainingCenti = 0;
    int cycles = 0;
    int flags = 3;        // bit 0 charge, bit 1 discharge
};

// Powers a controller reports whatever the time of day, W (the battery's + while it charges); the
// meter at the grid connection shows the rest, PV - house - battery. The other readings move on as
// always.
struct TSimFlows {
    int pv = 0;
    int house = 0;
    int battery = 0;
};

class TSimModel {
public:
    // `index` makes each simulated controller a little different.
    explicit TSimModel(int index);
    // From now on the plant's powers are these.
    void FixFlows(const TSimFlows &flows) { flows_ = flows; }

    // Moves the plant on by `elapsedSeconds` (0 for the first reading) and returns the
    // readings at local time `now`.
    TSimReading Step(const QDateTime &now, double elapsedSeconds);
    // The expansion modules 2..5 at the same moment (after Step).
    std::array<TExpansionModule, 4> Expansion(const QDateTime &now) const;

private:
    int index_;
    double phase_;
    double socPercent_;
    double expSocPercent_;
    int lastPackCurrentCenti_ = 0;
    int capacityAh_;
    int peakPv_;
    std::array<int, kCells> cellOffsetMv_{};
    std::optional<TSimFlows> flows_;
};

// round(a × b / divisor) with halves to even, on integers.
long long RoundedProduct(long long a, long long b, long long divisor);

}  // namespace vantorel::sim
