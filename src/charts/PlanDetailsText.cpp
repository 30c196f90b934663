/*
 * Fills a TPlanDayView for today or tomorrow from a plan snapshot and the hourly reserve. The view
 * starts with placeholder texts and is returned that way unless the snapshot's day is current.
 * Otherwise the day's figures replace the placeholders, and the SOC and reserve series are built
 * from the plan's start hour on.
 */
#include "charts/PlanDetailsText.h"

#include "charts/RDNDataReader.h"
#include "common/NumFmt.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

const QString NoReport = QStringLiteral("Brak aktualnego raportu z planera");

QString Fixed(double value, int decimals)
{
    return NumFmt::Format(value, decimals);
}

}  // namespace

// Bit 0's sentence starts the text and the others append with a leading space, e.g. bits 6 give
// the grid and price-limit sentences with a space in front.
QString PlanWarningText(int bits)
{
    QString text;
    if (bits & 1) text = QStringLiteral("Brak kompletu cen — kwoty czekają na pełną wycenę.");
    if (bits & 2) text += QStringLiteral(" Ładowanie z sieci jest wyłączone.");
    if (bits & 4) text += QStringLiteral(" Ustawiony limit ceny blokuje ładowanie.");
    if (bits & 8) text += QStringLiteral(" Brak kompletnej prognozy jutra.");
    return text;
}

// Minutes 0..1439 become HH:MM, e.g. 870 gives "14:30"; anything outside that range gives "--".
QString PlanStartText(int startMinute)
{
    if (startMinute < 0 || startMinute >= 1440) return QStringLiteral("--");
    return QStringLiteral("%1:%2").arg(startMinute / 60, 2, 10, QLatin1Char('0')).arg(startMinute % 60, 2, 10, QLatin1Char('0'));
}

TPlanDayView PlanDayView(const TPlanSnapshot &snapshot, const THourlyReserve &reserve, int day,
                         const QDate &today)
{
    TPlanDayView v;
    // Any day other than 1 shows today. Each flag enables the button of the other day.
    day = day == 1 ? 1 : 0;
    v.TodayEnabled = day == 1;
    v.TomorrowEnabled = day == 0;
    v.Amount = PlanAmountText(snapshot, day, today) + QStringLiteral(" brutto");
    v.Scope = QStringLiteral("Prognoza oszczędności · cała doba ") + today.addDays(day).toString(QStringLiteral("dd.MM.yyyy"));
    v.Monthly = MonthlyForecastText(snapshot, today);
    v.Decision = PlanDecisionText(snapshot, day, today);
    v.Components = QStringLiteral("Brak pełnej wyceny");
    v.Balance = QStringLiteral("Oczekiwanie na dane");
    v.Battery = QStringLiteral("Poziom baterii: brak danych");
    v.Updated = NoReport;
    if (!PlanDayIsCurrent(snapshot, day, today)) return v;

    const TPlanDay &d = snapshot.Days[size_t(day)];
    v.Warning = PlanWarningText(d.WarningBits);
    v.WarningVisible = !v.Warning.trimmed().isEmpty();
    if (d.Priced) {
        v.Components = QStringLiteral("Panele: %1 zł    •    Bateria: %2 zł").arg(Fixed(d.SavingsPV, 2), Fixed(d.SavingsBattery, 2));
    }
    // The plan's start in hours, e.g. minute 870 gives 14.5. The SOC profile keeps only its
    // two-hour points at or after it, here x = 16..24.
    const double start = d.StartMinute / 60.0;
    v.Decision = QStringLiteral("%1 · %2–24:00\r\n").arg(d.Date.toString(QStringLiteral("dd.MM")), PlanStartText(d.StartMinute))
                 + v.Decision;
    v.Balance = QStringLiteral("Produkcja PV: %1 kWh\r\nZużycie domu: %2 kWh\r\nPodgrzanie wody: %3 kWh\r\n"
                               "Zakup z sieci: %4 kWh\r\nOddanie do sieci: %5 kWh")
                    .arg(Fixed(d.PVEnergy, 1), Fixed(d.HouseEnergy, 1), Fixed(d.WaterEnergy, 1),
                         Fixed(d.GridBuyEnergy, 1), Fixed(d.GridSellEnergy, 1));
    v.Battery = QStringLiteral("Bateria o północy: %1%\r\nNajniższy poziom: %2%")
                    .arg(Fixed(d.MidnightSOC, 0), Fixed(d.LowestSOC, 0));
    for (int i = 0; i <= 12; ++i) {
        if (2 * i >= start) v.SOC << QPointF(2 * i, d.SOCProfile[size_t(i)]);
    }
    const TReserveDay &goals = reserve.Day(day);
    // Draws one step per hour from the start's hour to 23, with the first step clipped to begin at
    // the start, e.g. 14.5–15. An hour with reserve text draws its goal, and the others draw the
    // day's reserve level.
    for (int h = int(std::floor(start)); h <= 23; ++h) {
        const QString text = reserve.ReserveText(day == 1, h, today);
        const double level = text.isEmpty() ? d.ReserveSOC : goals.Goals[size_t(h)];
        v.Reserve << QPointF(std::max(start, double(h)), level) << QPointF(h + 1, level);
        // The first hour with reserve text sets Updated. Later hours leave it alone because it no
        // longer equals NoReport.
        if (!text.isEmpty() && v.Updated == NoReport) {
            v.Updated = QStringLiteral("Od %1:00 · %2").arg(h, 2, 10, QLatin1Char('0')).arg(text);
        }
    }
    if (v.Updated == NoReport) {
        v.Updated = QStringLiteral("Aktualizacja: ") + snapshot.Generated.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                    + QStringLiteral("\r\nBilans energii i wykres dotyczą okresu wskazanego powyżej.");
    }
    return v;
}

}  // namespace vantorel
