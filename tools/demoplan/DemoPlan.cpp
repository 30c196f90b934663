/*
 * Builds the demo planner's packets for one account and writes them to the database. Smooth
 * synthetic curves (Bell, sampled by Series) are turned into hex payloads, and each payload is
 * wrapped by BuildPacket into one field of TDemoPlan. ConfigPayload keeps the account's stored
 * configuration text, overwrites two figure blocks and appends a plan snapshot. WriteDemoPlan
 * reads the stored configuration from the login's vt_parameters row before building the plan, then
 * updates all nine plan columns in one statement. AnswerForecastQueue runs that write for each
 * queued login and deletes the queue row only after the write succeeded.
 */
#include "DemoPlan.h"

#include "charts/PlanPackets.h"
#include "charts/RDNConfig.h"
#include "charts/RDNPlanSnapshot.h"
#include "common/Clock.h"

#include <cmath>
#include <functional>

namespace vantorel::demo {

namespace {

constexpr double Pi = 3.14159265358979323846;

// A bell over the day's hours, 0 outside [from, to].
double Bell(double hour, double from, double to)
{
    if (hour <= from || hour >= to) return 0;
    // Half a sine wave: 0 at `from`, 1 midway and 0 again at `to`, so Bell(13, 9, 17) = sin(π·4/8)
    // = 1.
    return std::sin(Pi * (hour - from) / (to - from));
}

// Samples `value` at hour k/6.0, which gives six samples per hour (slot 9 is hour 1.5). Each
// sample goes through HexWordClamped with factor 1, and the results are concatenated in slot
// order.
QString Series(const std::function<double(double hour)> &value)
{
    QString s;
    for (int k = 0; k < SlotsPerDay; ++k) s += HexWordClamped(value(k / 6.0), 1);
    return s;
}

// Hourly prices in PLN/MWh: cheap night, a dip (below zero on the first day) at noon, an
// expensive evening.
double Price(int hour, int day, int variant)
{
    // Hour + 0.5 samples the middle of the hour. Each day adds 40 and each variant adds 15. For
    // day 0, variant 0: hour 19 gives 420 + 330·sin(π·3.5/6) ≈ 738.8, and hour 2 gives 420 −
    // 120·sin(π·2.5/6) ≈ 304.1.
    const double base = 420 + 15 * variant + 40 * day;
    return base - 380 * Bell(hour + 0.5, 9, 17) + 330 * Bell(hour + 0.5, 16, 22) - 120 * Bell(hour + 0.5, 0, 6);
}

// The code becomes one hex digit per hour of the first row. Hours 13 and 18 are the only single
// hours given their own code inside a band.
int RowCode(int hour)
{
    if (hour < 5) return 2;                  // KW
    if (hour < 8) return 6;                  // BD
    if (hour < 11) return 4;                 // MG
    if (hour < 15) return hour == 13 ? 3 : 5;  // KS in the negative hour, else PV
    if (hour < 17) return 4;                 // MG
    if (hour < 20) return hour == 18 ? 8 : 7;  // SS, SW
    return hour < 22 ? 6 : 0;                // BD, NI
}

QString PricePayload(const QDate &date, int day, int variant)
{
    // The payload layout is 24 row-one digits, the price slots, 24 row-two digits, 24 row-three
    // digits, then the date as yyyyMMdd.
    QString row1, row2, row3, prices;
    for (int h = 0; h < 24; ++h) {
        row1 += QString::number(RowCode(h), 16).toUpper();
        row2 += (h >= 11 && h <= 13) ? QStringLiteral("1") : QStringLiteral("0");  // CW at noon
        row3 += h == 19 ? QStringLiteral("9") : QStringLiteral("0");
    }
    // Integer division k / 6 makes the six slots of an hour share one hourly price. Each price is
    // passed to HexInt16Clamped with factor 10.
    for (int k = 0; k < SlotsPerDay; ++k) prices += HexInt16Clamped(Price(k / 6, day, variant), 10);
    return row1 + prices + row2 + row3 + date.toString(QStringLiteral("yyyyMMdd"));
}

// PV forecast with the hourly reserve block of the day's price packet.
QString PVPayload(const QDate &date, const QString &pricePacket, double peak)
{
    // The PV curve runs from 5.5 to 20 hours and peaks at `peak` at 12.75. The fixed text, the
    // date and the price packet's last four characters follow, which ties this packet to that
    // day's price packet.
    QString p = Series([peak](double h) { return peak * Bell(h, 5.5, 20); });
    p += QStringLiteral("525601") + date.toString(QStringLiteral("yyyyMMdd")) + pricePacket.right(4);
    p += HexByte(20);
    // There are 24 hourly entries: 40 for hours 16–18, 60 for hours 19–21, and "FF" for every
    // other hour.
    for (int h = 0; h < 24; ++h) p += h >= 16 && h <= 21 ? HexByte(h >= 19 ? 60 : 40) : QStringLiteral("FF");
    return p;
}

QString OutPayload(int day)
{
    // Consumption has a base of 450 plus 120 per day, a morning bump peaking at 7.5 h and an
    // evening bump peaking at 19.5 h. For example, day 0 at 19.5 h gives 450 + 1400 = 1850.
    return Series([day](double h) { return 450 + 120 * day + 900 * Bell(h, 6, 9) + 1400 * Bell(h, 16.5, 22.5); });
}

// One planner figures block (56 characters) at the offsets the tab reads.
QString KpiBlock(double buy, double pv, double usage, double water, double deposit)
{
    // Every position not replaced stays '0'. The block keeps its 56 characters only while each
    // helper returns exactly 4 characters.
    QString b(56, QLatin1Char('0'));
    b.replace(16, 4, HexWordClamped(buy, 100));
    b.replace(32, 4, HexWordClamped(pv, 100));
    b.replace(36, 4, HexWordClamped(usage, 100));
    b.replace(40, 4, HexWordClamped(water, 100));
    b.replace(48, 4, HexInt16Clamped(deposit, 10));
    return b;
}

TPlanDay Day(const QDate &date, int day, int variant)
{
    TPlanDay d;
    d.Date = date;
    d.Valid = true;
    d.Priced = true;
    // Figures move with `day` and `variant`. For example, variant 0, day 1 gives SavingsPV 7.40,
    // SavingsBattery 3.65 and a total of 11.05.
    d.SavingsPV = 6.40 + day + 0.35 * variant;
    d.SavingsBattery = 4.15 - 0.5 * day + 0.2 * variant;
    d.SavingsTotal = d.SavingsPV + d.SavingsBattery;
    d.PVEnergy = 24.6 - 3.1 * day;
    d.HouseEnergy = 17.8 + 1.2 * day;
    d.WaterEnergy = 3.5;
    d.GridBuyEnergy = 4.2 + day;
    d.GridSellEnergy = 9.7 - 2 * day;
    d.GridChargeEnergy = day == 0 ? 2.6 : 0;
    d.MidnightSOC = 58 + 6 * day + variant;
    d.LowestSOC = 21 + day;
    d.ReserveSOC = 25;
    d.DecisionCode = day == 0 ? 1 : 4;
    d.WarningBits = day == 1 ? 8 : 0;
    static constexpr int profile[13] = {62, 48, 36, 30, 44, 68, 88, 96, 92, 74, 66, 60, 58};
    // The 13 profile points are shifted by 6·day + variant and clamped to 0..100. For example, 96
    // + 6 on day 1 becomes 100.
    for (int i = 0; i < 13; ++i) d.SOCProfile[size_t(i)] = qBound(0, profile[i] + 6 * day + variant, 100);
    return d;
}

QString ConfigPayload(const QString &storedConfig, const QDateTime &now, int variant)
{
    QString stored;
    // A packet that fails to unpack, or is shorter than ConfigMinimumLength, is replaced by a
    // default configuration. That default has three switches on and a zero-filled base of
    // ConfigMinimumLength characters.
    if (!TryUnpackPacket(storedConfig, PacketType::Config, stored) || stored.size() < ConfigMinimumLength) {
        TRDNConfigControls defaults;
        ResetRDNConfigControls(defaults);
        defaults.CheckedSwitches = SwitchEnableBattery | SwitchEnableHeater | SwitchEnablePVExport;
        stored = BuildConfigPayload(QString(ConfigMinimumLength, QLatin1Char('0')), defaults);
    }
    // Each replacement swaps 56 characters for a 56-character block, so the settings outside
    // offsets 84–195 are kept.
    stored.replace(84, 56, KpiBlock(4.2, 24.6, 17.8, 1.6 + 0.1 * variant, 12.4 + variant));
    stored.replace(140, 56, KpiBlock(5.2, 21.5, 19.0, 3.5, 9.8 + variant));

    TPlanSnapshot snapshot;
    // Seconds are dropped, so the generation time is the minute of `now`.
    snapshot.Generated = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
    snapshot.MonthlyValid = true;
    snapshot.Monthly = 318.40 + 4 * variant;
    snapshot.Days[0] = Day(now.date(), 0, variant);
    // Today's StartMinute is set just below by rounding down to a quarter hour. For example, 14:38
    // gives 878 / 15 · 15 = 870.
    snapshot.Days[1] = Day(now.date().addDays(1), 1, variant);
    // Today's plan runs from the quarter hour it was made.
    snapshot.Days[0].StartMinute = (now.time().hour() * 60 + now.time().minute()) / 15 * 15;
    return AppendPlanSnapshot(stored, snapshot);
}

}  // namespace

TDemoPlan MakeDemoPlan(const QDateTime &now, const QString &storedConfig, int variant, const Clock &clock)
{
    TDemoPlan plan;
    const QDate today = now.date();
    plan.Config = BuildPacket(PacketType::Config, ConfigPayload(storedConfig, now, variant), clock);
    plan.TodayPrice = BuildPacket(PacketType::TodayPrice, PricePayload(today, 0, variant), clock);
    // PVPayload reads plan.TodayPrice, so the price packet must be built first. The same order
    // holds for tomorrow's packets.
    plan.TodayPV = BuildPacket(PacketType::TodayPV, PVPayload(today, plan.TodayPrice, 5200), clock);
    plan.TodayOut = BuildPacket(PacketType::TodayOut, OutPayload(0), clock);
    const QDate tomorrow = today.addDays(1);
    plan.TomorrowPrice = BuildPacket(PacketType::TomorrowPrice, PricePayload(tomorrow, 1, variant), clock);
    plan.TomorrowPV = BuildPacket(PacketType::TomorrowPV, PVPayload(tomorrow, plan.TomorrowPrice, 4300), clock);
    plan.TomorrowOut = BuildPacket(PacketType::TomorrowOut, OutPayload(1), clock);
    plan.Sun = BuildPacket(PacketType::Sun, Series([](double h) { return 820 * Bell(h, 5.5, 20); }), clock);
    // Cloud values swing between 10·(35 − 30) = 50 and 10·(35 + 30) = 650.
    plan.Clouds = BuildPacket(PacketType::Clouds,
                              Series([](double h) { return 10 * (35 + 30 * std::sin(h / 3.5)); }), clock);
    return plan;
}

}  // namespace vantorel::demo

#include <QSqlError>
#include <QSqlQuery>

namespace vantorel::demo {

namespace {

// This helper copies the query's last error into `why` when it is given. It always returns false,
// so callers can write `return Fail(q, why)`.
bool Fail(const QSqlQuery &q, QString *why)
{
    if (why) *why = q.lastError().text();
    return false;
}

}  // namespace

bool WriteDemoPlan(QSqlDatabase &db, const QString &login, const QDateTime &now, int variant, QString *why)
{
    QSqlQuery q(db);
    // MySQL's BINARY makes the login comparison byte-exact, so logins differing only in case do
    // not match.
    q.prepare(QStringLiteral("SELECT RDN_Data_Config FROM vt_parameters WHERE BINARY e_login=:login"));
    q.bindValue(QStringLiteral(":login"), login);
    if (!q.exec()) return Fail(q, why);
    if (!q.next()) {
        if (why) *why = QStringLiteral("no vt_parameters row for ") + login;
        return false;
    }
    // The plan is built from the configuration just read, so the account's settings survive the
    // UPDATE.
    const TDemoPlan plan = MakeDemoPlan(now, q.value(0).toString(), variant, Clock::System());
    q.prepare(QStringLiteral("UPDATE vt_parameters SET RDN_Data_Config=:config, RDN_Data_Dzis_Price=:tp, "
                             "RDN_Data_Dzis_PV=:tpv, RDN_Data_Dzis_Out=:tout, RDN_Data_Jutro_Price=:mp, "
                             "RDN_Data_Jutro_PV=:mpv, RDN_Data_Jutro_Out=:mout, RDN_Data_Sun=:sun, "
                             "RDN_Data_Clouds=:clouds WHERE BINARY e_login=:login"));
    q.bindValue(QStringLiteral(":config"), plan.Config);
    q.bindValue(QStringLiteral(":tp"), plan.TodayPrice);
    q.bindValue(QStringLiteral(":tpv"), plan.TodayPV);
    q.bindValue(QStringLiteral(":tout"), plan.TodayOut);
    q.bindValue(QStringLiteral(":mp"), plan.TomorrowPrice);
    q.bindValue(QStringLiteral(":mpv"), plan.TomorrowPV);
    q.bindValue(QStringLiteral(":mout"), plan.TomorrowOut);
    q.bindValue(QStringLiteral(":sun"), plan.Sun);
    q.bindValue(QStringLiteral(":clouds"), plan.Clouds);
    q.bindValue(QStringLiteral(":login"), login);
    // Short-circuit evaluation means Fail runs only when the UPDATE fails.
    return q.exec() || Fail(q, why);
}

QStringList AnswerForecastQueue(QSqlDatabase &db, const QStringList &logins, const QDateTime &now, int variant,
                                QString *why)
{
    // A failure for one login is recorded in `why` and the loop moves on. `why` therefore ends up
    // holding only the last error.
    QStringList answered;
    for (const QString &login : logins) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM vt_forecast_queue WHERE e_login=:login"));
        q.bindValue(QStringLiteral(":login"), login);
        if (!q.exec()) {
            Fail(q, why);
            continue;
        }
        // Logins with no queued request are skipped without touching `why`.
        if (!q.next()) continue;
        if (!WriteDemoPlan(db, login, now, variant, why)) continue;
        // The queue row is deleted only after the plan was written, so a failed write leaves the
        // request queued for the next pass.
        q.prepare(QStringLiteral("DELETE FROM vt_forecast_queue WHERE e_login=:login"));
        q.bindValue(QStringLiteral(":login"), login);
        if (!q.exec()) {
            Fail(q, why);
            continue;
        }
        answered << login;
    }
    return answered;
}

}  // namespace vantorel::demo
