#pragma once
// One decoded live reading of an account: battery (BMS), inverter and energy-manager values.
// A default-constructed record is the cleared record: all zero, texts empty, invalid.
#include "monitoring/OneBasedArray.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vantorel {

struct TBMSData {
    bool IsValid = false;
    bool IsOnline = false;
    QString ADATA;  // the raw status text

    OneBasedArray<float, 16> CellVoltage;  // V, cells 1..16
    float CellMin = 0;
    float CellMax = 0;
    int CellMinNr = 0;
    int CellMaxNr = 0;
    int CellCount = 0;
    quint16 BalanceBytes = 0;  // bit 0 = cell 1
    float Voltage = 0;  // V
    float Current = 0;  // A, sign as sent
    int BMSPower = 0;  // W
    double SOC = 0;  // %
    float RemainingCapacity = 0;  // Ah
    int Cycles = 0;
    bool MOSCharge = false;
    bool MOSDisCharge = false;
    float Temperature1 = 0;
    float Temperature2 = 0;
    float Temperature3 = 0;
    float Temperature4 = 0;
    float TemperatureMax = 0;

    float GridVoltageL1 = 0;
    float GridVoltageL2 = 0;
    float GridVoltageL3 = 0;
    float OutputVoltage = 0;
    int OutputLoad = 0;  // %, negative when none was reported
    int OutputPowerL1 = 0;
    int OutputPowerL2 = 0;
    int OutputPowerL3 = 0;
    int OutputPowerTotal = 0;
    float InputVoltageS1 = 0;
    float InputVoltageS2 = 0;
    float InputCurrentS1 = 0;
    float InputCurrentS2 = 0;
    int PVPowerS1 = 0;
    int PVPowerS2 = 0;
    int PVPowerTotal = 0;
    float BatteryVoltage = 0;  // as the inverter sees it
    float BatteryCurrent = 0;
    float HeatSink = 0;

    bool FoxDataValid = false;
    int FoxMeterPower = 0;
    int FoxLoadPower = 0;
    int FoxEPSPower = 0;

    int SSValue = 0;
    int SSVValue = 0;
    quint16 SonoffConnected = 0;  // bit 0 = relay 1
    quint16 InvertByte = 0;  // bit 0 = relay 1
    int GenPower = 0;
    int RSSI = 0;  // 65 means -65 dBm

    int NRG_Total_IN = 0;
    int NRG_Total_OUT = 0;
    int NRG_BMS_Power = 0;
    int NRG_Exced = 0;
    int NRGDataFrom = 0;  // data source of the excess power, 0..4
    bool MeterPowerValid = false;
    QDateTime MeterValidUntil;  // local time; set by the reader from the meter's age
    float NRGTemp1 = 0;
    float NRGTemp2 = 0;
    float NRGTemp3 = 0;
    float NRGTemp4 = 0;

    QString FirmwareVerText;
    int FirmwareVerNum = 0;
    QString WiFiFirmwareVerText;
    int WiFiFlashMB = 0;
    quint16 NRG_OUT_State = 0;  // bit 0 = relay 1, bit 11 = active balancer

    bool HasBMSData = false;
    bool HasInvData = false;
    bool HasNRGData = false;

    bool operator==(const TBMSData &) const = default;
};

}  // namespace vantorel
