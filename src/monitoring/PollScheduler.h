#pragma once
// What one tick of the 2-second poll timer does, worked out from the program's state. The data
// module applies the plan; keeping the decision pure lets it be checked case by case.
#include <QString>
#include <QVector>

namespace vantorel {

// The poll timer's interval.
inline constexpr int PollTickMs = 2000;

enum class TShownTab { Charts, Data, Reku, Options, Nrg, Fox, Rdn, Other };

struct TPollState {
    bool formShowInProgress = false;
    bool appClosing = false;
    bool transferingChartData = false;
    bool isLoginOK = false;
    bool serverMode = true;  // the login window's mode; false means direct mode
    bool usbConnected = false;
    bool accountAvailable[3] = {false, false, false};
    int currentAccount = 1;
    TShownTab tab = TShownTab::Other;
    // Direct mode, per account 1..3.
    bool httpBusy[3] = {false, false, false};
    bool invLoaded[3] = {false, false, false};
    bool bmsLoaded[3] = {false, false, false};
};

struct TDirectRequest {
    int account = 0;
    QString command;  // "ipar", "bpar" or "live"
    bool operator==(const TDirectRequest &) const = default;
};

struct TPollPlan {
    enum class Timer { KeepRunning, SwitchOff, RestartAfterWork };
    Timer timer = Timer::KeepRunning;
    // Direct mode.
    bool direct = false;
    bool showDirectModeInfo = false;
    QVector<TDirectRequest> directRequests;
    int directLastTimeAccount = 0;
    // Server mode: reader thread and last-data check, 0 when none.
    int readerAccount = 0;
    int lastTimeAccount = 0;
    // Server mode on the data tab: the other available accounts, read so that their cards stay live.
    QVector<int> cardAccounts;
};

TPollPlan PlanPollTick(const TPollState &state);

}  // namespace vantorel
