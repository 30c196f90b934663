#pragma once
// What the main window's start-up keeps between its stages: the outcomes of the chart and price
// reads, the list of issues, the summary sentence, the session key of one login's accounts and
// the retry of the start-up chart read.
#include "monitoring/Accounts.h"
#include "monitoring/MyReadIsolation.h"

#include <QString>
#include <functional>

namespace vantorel {

// Outcome of a server chart read; the ordinals are logged.
enum TChartReadResult { crLoaded, crNoData, crBusy, crFailed, crSkipped };

// The start-up chart read is repeated while the session is unchanged and attempts remain.
struct TStartupRetry {
    QString FSession;
    qint32 FRemaining = 0;

    void StartRetry(const QString &key)
    {
        FSession = key;
        FRemaining = 3;
    }
    void ClearRetry()
    {
        FRemaining = 0;
        FSession.clear();
    }
    bool ConsumeRetry(const QString &key);
    void SettleRetry(TChartReadResult result);
    bool IsRetryPending() const { return FRemaining > 0; }
};

// The issue text of a stage ("settings", "inverter", "bms", "connection" have their own words),
// with " account n" when account > 0, in the language chosen now.
QString StartupIssueText(const QString &stage, int account);
// The list with the issue appended (", " between), unless the text already occurs in it.
QString AppendStartupIssue(const QString &issues, const QString &stage, int account);

// The summary sentence of the start-up.
QString StartupMessage(TChartReadResult chart, TPriceReadResult market, TPriceReadResult rdn,
                       const QString &issues, bool english);

// SHA-256 (64 lower-case hex digits) of the six account texts as typed, each followed by NUL,
// then "True"/"False" for the availability of accounts 1..3 and for server mode.
QString BuildSessionKey(const TAccountsSnapshot &accounts);

// Runs `procedure`; a std::exception it throws goes to `onError` instead of propagating.
// Anything else thrown propagates.
void SafeInvoke(const std::function<void()> &procedure,
                const std::function<void(const std::exception &)> &onError);

// "ClassName: message" for a caught exception.
QString ExceptionText(const std::exception &error);

// One named start-up stage: "begin", the procedure, "end" in the start-up log. A failure is
// logged and handed to `addIssue`, and the caller goes on with its next stage.
void RunStartupStep(const QString &stage, int account, const std::function<void()> &procedure,
                    const std::function<void(const QString &stage, int account)> &addIssue);

}  // namespace vantorel
