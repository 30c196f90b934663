/*
 * Turns a snapshot of the program's state into the plan of one poll tick, without touching timers,
 * threads or the network. A busy state returns the default plan, which keeps the timer running and
 * asks for nothing. In server mode, a session that is not logged in switches the timer off. Direct
 * mode lists one HTTP command for each account that is reachable and not busy. Server mode names
 * the accounts that the reader and the card reads cover for the shown tab.
 */
#include "monitoring/PollScheduler.h"

namespace vantorel {

TPollPlan PlanPollTick(const TPollState &s)
{
    TPollPlan plan;
    // While busy, the default plan leaves the timer as it is and schedules no reads.
    if (s.formShowInProgress || s.appClosing || s.transferingChartData) return plan;
    if (!s.isLoginOK && s.serverMode) {
        plan.timer = TPollPlan::Timer::SwitchOff;
        return plan;
    }
    plan.timer = TPollPlan::Timer::RestartAfterWork;

    if (!s.serverMode) {
        plan.direct = true;
        plan.showDirectModeInfo = !s.usbConnected;
        for (int account = 1; account <= 3; ++account) {
            const int i = account - 1;
            // Account 1 is always polled unless its HTTP request is still running. Accounts 2 and
            // 3 are polled only when available.
            if (account > 1 && !s.accountAvailable[i]) continue;
            if (s.httpBusy[i]) continue;
            // Settings are read for the shown account only: another controller's settings never
            // reach the options tab, and every other account still gets its live reading.
            const bool current = account == s.currentAccount;
            // The shown account gets ipar until inverter parameters load, then bpar until BMS
            // parameters load, then live. For example, with currentAccount 2, invLoaded true and
            // bmsLoaded false, account 2 gets bpar while accounts 1 and 3 get live.
            const char *command = current && !s.invLoaded[i] ? "ipar"
                                  : current && !s.bmsLoaded[i] ? "bpar"
                                                               : "live";
            plan.directRequests.append({account, QString::fromLatin1(command)});
        }
        plan.directLastTimeAccount = s.currentAccount;
        return plan;
    }

    switch (s.tab) {
    case TShownTab::Charts:
    case TShownTab::Options:
        // Charts and options always read account 1, whichever account is shown.
        plan.readerAccount = 1;
        break;
    case TShownTab::Data:
        plan.readerAccount = s.currentAccount;
        plan.lastTimeAccount = s.currentAccount;
        for (int account = 1; account <= 3; ++account) {
            if (account != s.currentAccount && s.accountAvailable[account - 1]) plan.cardAccounts.append(account);
        }
        break;
    case TShownTab::Rdn:
    case TShownTab::Nrg:
        plan.readerAccount = s.currentAccount;
        break;
    case TShownTab::Reku:
    // These tabs read nothing, but the timer is still restarted.
    case TShownTab::Fox:
    case TShownTab::Other:
        break;
    }
    return plan;
}

}  // namespace vantorel
