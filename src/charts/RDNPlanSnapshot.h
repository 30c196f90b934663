#pragma once
// The planner's report of its plan for today and tomorrow: section "505301" near the end of
// the configuration payload.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

namespace vantorel {

struct TPlanDay {
    QDate Date;  // null = none
    bool Valid = false;
    bool Priced = false;
    double SavingsTotal = 0;
    double SavingsPV = 0;
    double SavingsBattery = 0;
    double PVEnergy = 0;
    double HouseEnergy = 0;
    double WaterEnergy = 0;
    double GridBuyEnergy = 0;
    double GridSellEnergy = 0;
    double GridChargeEnergy = 0;
    double MidnightSOC = 0;
    double LowestSOC = 0;
    double ReserveSOC = 0;
    int DecisionCode = 0;
    int WarningBits = 0;
    int StartMinute = 0;
    quint32 Aux24 = 0;
    std::array<int, 13> SOCProfile{};  // % at hours 0, 2, 4 .. 24

    bool operator==(const TPlanDay &) const = default;
};

struct TPlanSnapshot {
    // Invalid when the section carries no generation day.
    QDateTime Generated;
    bool MonthlyValid = false;
    double Monthly = 0;
    std::array<TPlanDay, 2> Days{};  // today, tomorrow

    bool operator==(const TPlanSnapshot &) const = default;
};

inline constexpr int PlanSnapshotLength = 236;

// Day numbers: days from 2020-01-01 = 1; 0 = no date (also for dates before 2020).
QString HexDayNumber(const QDate &date);
QDate DayFromNumber(int number);

// False and an all-zero record when the payload holds no readable section; a generation
// minute past the day's end keeps only the generation day read before it.
bool ReadPlanSnapshot(const QString &payload, TPlanSnapshot &snapshot);
// The text with its snapshot section replaced or added, before any options section.
QString AppendPlanSnapshot(const QString &text, const TPlanSnapshot &snapshot);
// The planned day (0 today, 1 tomorrow) is valid and dated today + index.
bool PlanDayIsCurrent(const TPlanSnapshot &snapshot, int index, const QDate &today);

}  // namespace vantorel
