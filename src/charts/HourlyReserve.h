#pragma once
// The hourly battery reserve the planner appends to a day's PV payload, and its read-out text.
#include <QDate>
#include <QString>
#include <array>

namespace vantorel {

struct TReserveDay {
    int Minimum = -1;                  // %, -1 = none
    std::array<int, 24> Goals = Fill(); // % per hour, -1 = none
    QString Day;                       // "yyyymmdd", empty = none

    bool operator==(const TReserveDay &) const = default;

private:
    static constexpr std::array<int, 24> Fill()
    {
        std::array<int, 24> a{};
        for (int &v : a) v = -1;
        return a;
    }
};

void ClearReserveDay(TReserveDay &day);

// The reserve block of a PV payload, taken only when it belongs to the price packet of the same
// day (its date field and its CRC field); a cleared record otherwise.
TReserveDay ParseReserveBlock(const QString &pvPayload, const QString &priceDate,
                              const QString &pricePacket);

// The two days (0 today, 1 tomorrow) of the last plan data load.
class THourlyReserve {
public:
    void ParseReserveDay(int dayIndex, const QString &pvPayload, const QString &priceDate,
                         const QString &pricePacket);
    void Clear();
    // Empty unless the stored day is today (or tomorrow) and the hour has a goal.
    QString ReserveText(bool tomorrow, int hour, const QDate &today) const;
    const TReserveDay &Day(int index) const { return ReserveDays[size_t(index == 1 ? 1 : 0)]; }

private:
    std::array<TReserveDay, 2> ReserveDays{};
};

}  // namespace vantorel
