/*
 * Turns a BMS reading and the account state into the texts, colours and opacity that the account
 * cards and the connection status line show. The functions keep no state, so each answer follows
 * only from its arguments.
 */
#include "monitoring/AccountCardRules.h"

#include "common/NumFmt.h"

namespace vantorel {

TCardTexts AccountCardTexts(const TBMSData &reading)
{
    // An invalid reading shows placeholders for both fields, not only for the SOC.
    if (!reading.IsValid) return {QStringLiteral("--%"), QStringLiteral("-- W")};
    TCardTexts t;
    // The SOC is formatted with one decimal, for example "55,5%". A value outside 0..100 shows
    // "--%" while the power is still shown.
    t.soc = reading.SOC >= 0 && reading.SOC <= 100 ? NumFmt::Format(reading.SOC, 1) + QLatin1Char('%')
                                                   : QStringLiteral("--%");
    t.power = NumFmt::FormatInt(reading.PVPowerTotal) + QStringLiteral(" W");
    return t;
}

TCardLook AccountCardLook(int card, int current, const std::array<bool, 3> &available)
{
    TCardLook look;
    // current is checked against 1..3 before it indexes available, so an out-of-range current
    // leaves every card with the default look.
    if (card == current && current >= 1 && current <= 3 && available[current - 1]) {
        look.stroke = 0xFF00FF00;
        look.opacity = 1.0;
    }
    return look;
}

TConnectionStatusLook ConnectionStatusLook(bool known, bool connected, const QString &lastDataText, bool english)
{
    TConnectionStatusLook look;
    const QString notConnected = english ? QStringLiteral("Not Connected") : QStringLiteral("Nie Polaczono");
    // An unknown state keeps the default fill and shows a fixed "none" text in place of
    // lastDataText.
    if (!known) {
        look.state = notConnected;
        look.lastData = english ? QStringLiteral("Last Data: none") : QStringLiteral("Ostatnie Dane: brak");
        return look;
    }
    if (connected) {
        look.fill = 0xFF7CFC00;
        look.state = english ? QStringLiteral("Connected") : QStringLiteral("Polaczono");
    } else {
        look.state = notConnected;
    }
    look.lastData = lastDataText;
    return look;
}

}  // namespace vantorel
