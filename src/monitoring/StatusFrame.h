#pragma once
// Decoder of the controller's status text (column e_data): a fixed-position text, fields by
// 1-based position, with optional tagged blocks for some inverter brands.
#include "monitoring/BMSData.h"

#include <QStringView>
#include <array>

namespace vantorel {

// The account settings the decoder depends on. The decoder runs on a reader thread, so the
// caller copies these from the main window on the main thread.
struct TStatusFrameSettings {
    int PhaseCount = 1;
    int StringCount = 2;
    bool GeneratorEnabled = false;
    int CellCount = 16;
    // Deye three-phase high-voltage inverter as chosen on the options tab (not per account):
    // without "_DH1=" in the text its PV power and battery voltage come in tens.
    bool DeyeHighVoltage = false;
};

// The options tab's protocol item 5 ("DEYE 3F") together with voltage item 3 ("HV").
bool IsDeyeHighVoltage(int protocolItem, int voltageItem);

// Data sources of the energy manager's excess power.
inline constexpr int NrgSourceInverter = 0;
inline constexpr int NrgSourceBms = 1;
inline constexpr int NrgSourceMeter = 2;
inline constexpr int NrgSourceSS = 3;
inline constexpr int NrgSourceMeter2 = 4;

// The four BMS temperatures from tenths of a kelvin: an unfitted fourth sensor (outside
// -30..80 degrees) reads 0, and with the first three below -40 no sensor counts at all; also
// sets TemperatureMax.
void SetBmsTemperatures(const std::array<int, 4> &kelvinTenths, TBMSData &rec);

// A sum of readings as a reading: held at the ends of int (a controller's JSON may carry any
// 32-bit value).
int SaturatedInt(qint64 value);

// The excess power worked out from the record's totals, for every source but the two meters.
int ComputedExcess(const TBMSData &rec, int source);

// Fills `rec` from `text`. Never fails: missing or unreadable fields take their defaults, and
// an empty or "NAKs" text leaves an invalid record holding only the text and the source.
// For an account outside 1..3 the settings' account values are replaced by the defaults.
void ParseStatusFrame(QStringView text, int account, int source,
                      const TStatusFrameSettings &settings, TBMSData &rec);

}  // namespace vantorel
