#pragma once
// What the charts tab needs from the main window: its shared flags, the start-up machinery
// the chart and price reads report to, and the status line. The main window implements it.
#include "common/AppConfig.h"
#include "common/BiText.h"
#include "common/StatusLine.h"
#include "monitoring/MyReadIsolation.h"
#include "monitoring/StartupRecovery.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>

namespace vantorel {

class TSettingsStore;

class IChartsHost {
public:
    virtual ~IChartsHost() = default;

    virtual bool IsAppClosing() const = 0;
    virtual bool IsLoggedIn() const = 0;  // IsLoginOK: a server login
    virtual bool IsFormShowInProgress() const = 0;
    virtual QString SessionKey() const = 0;
    virtual TDatabaseConfig Database() const = 0;
    virtual std::array<int, 3> PVStringCounts() const = 0;
    virtual int PriceSource() const = 0;  // EnergyPriceSource
    // Today, from the window's clock.
    virtual QDate Today() const = 0;
    virtual TSettingsStore &Store() = 0;
    // Stores the main window's settings (the two series lists among them).
    virtual void WriteRegisters() = 0;

    virtual TStatusLine &StatusLine() = 0;  // Info_Label
    virtual void ShowMessageAsync(const QString &text, TMessageKind kind) = 0;
    virtual void StartupStep(const QString &stage, int account, const std::function<void()> &procedure) = 0;

    // A chart read started: the start-up outcome is busy until it ends.
    virtual void ChartReadStarted() = 0;
    // Settles the start-up retry with the result; answers whether a retry is still pending.
    virtual bool SettleChartRetry(TChartReadResult result) = 0;
    // The read's outcome: start-up result, retry timer. Answers whether the read was the
    // start-up's, whose summary tells its outcome in place of the read's own status text.
    virtual bool ChartReadFinished(TChartReadResult result) = 0;
    virtual void PriceReadFinished(TPriceReadResult result) = 0;

    // The server-write flags (MYSQL_Busy, Transfering_Chart_Data), claimed together or not at all.
    virtual bool ClaimChartWrite() = 0;
    virtual void ReleaseChartWrite() = 0;
};

}  // namespace vantorel
