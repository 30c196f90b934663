#pragma once
// The AI plan tab's data load and plan refresh. The row is read on a pool task with its own
// connection; the window's thread only starts the read and applies the result, in the order the
// tab is filled. The shared write flag (MYSQL_Busy) is held from the start of the read to the end
// of the apply, and a result for an account or login that is no longer current is dropped.
#include "charts/HourlyReserve.h"
#include "charts/RDNConfig.h"
#include "charts/RDNDataReader.h"
#include "charts/RDNPlanSnapshot.h"
#include "common/AppConfig.h"
#include "monitoring/AnrAsyncIO.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QTimer;

namespace vantorel {

class Clock;

using TRDNRowCompleted = std::function<void(const TRDNRow &row, const QString &error)>;
// The plan row of a login with its device model. A server without the price source column is
// asked again without it (only on MySQL's "unknown column"); any other failure is the error.
TRequestRef BeginRDNRead(const TDatabaseConfig &source, QObject *receiver, const QString &login,
                         TRDNRowCompleted completed);

// What the load reads from the main window, taken on the window's thread.
struct TRDNHostState {
    bool isLoginOK = false;
    bool appClosing = false;
    bool appActive = true;
    bool rdnTabShown = false;
    int account = 0;
    QString login;
};

class IRDNHost {
public:
    virtual ~IRDNHost() = default;
    virtual TRDNHostState RDNHostState() const = 0;
    virtual bool Is_MYSQL_Busy() const = 0;
    virtual void SetMySQLBusy(bool busy) = 0;
    virtual TDatabaseConfig RDNDatabase() const = 0;
    // A full load gives the NRG tab's price source radios the row's source (0: none checked).
    virtual void ApplyRDNPriceSource(int source) = 0;
    // A full load gives the inverter parameters of the row to the tab's rules.
    virtual void LoadRDNInverterContext(const QString &inverterParameters) = 0;
};

// What the load shows on the tab page.
class IRDNView {
public:
    virtual ~IRDNView() = default;
    virtual void ShowRDNStatus(const QString &text) = 0;
    virtual void ShowPlanTexts(const QVector<TNamedText> &texts) = 0;
    // A day's chart and codes; without points the series are emptied and the hover read-out left.
    virtual void ShowPlanDay(int day, const TPriceChartPoints *points, const QVector<TPlanCodeCell> &codes) = 0;
    virtual void ShowWeather(const TWeatherPoints &points) = 0;
};

// The configuration half of the tab (settings, relay map, location) plugs in here; a hook that
// is not set is skipped.
struct TRDNConfigSeam {
    std::function<void()> BeforeFullLoad;  // inverter control cleared, controls enabled anew
    std::function<void(const TRDNConfig &config)> ApplyConfig;
    std::function<void()> ResetConfig;     // defaults for an absent configuration
    std::function<void()> AfterLoad;       // controls enabled for the loaded login
};

enum class TRDNLoadOutcome {
    Loaded,
    Failed,   // the failure is shown on the status line
    Dropped,  // the account changed, a newer load took over, or the window is closing
};

class TRDNDataLoad : public QObject {
    Q_OBJECT
public:
    TRDNDataLoad(IRDNHost &host, IRDNView &view, QTimer *planTimer, QObject *parent = nullptr);

    void SetConfigSeam(TRDNConfigSeam seam) { seam_ = std::move(seam); }
    void SetClock(Clock *clock);

    using TDone = std::function<void(TRDNLoadOutcome)>;
    // Refresh false is the full load.
    void LoadRDNData(bool refresh, TDone done = {});
    // The tab is shown or another account became current: a full load, and a plan refresh that
    // stopped after a failure is asked for again.
    void ReloadRDNData();
    void RefreshRDNData(TDone done = {});
    // The plan timer's tick.
    void CheckPendingPlan();
    // A saved configuration asked the planner for a new plan of the account's login.
    void PlanRequested(int account, const QString &login);
    // Closing: the read and the queue check in flight are dropped.
    void DropPendingWork();

    // The plan summary of a login; an empty payload clears it.
    void UpdatePlanSummary(const QString &payload, const QString &login);
    // The snapshot and reserve the details window copies; the waiting texts when the held
    // snapshot belongs to another login.
    struct TPlanDetailsData {
        TPlanSnapshot snapshot;
        THourlyReserve reserve;
    };
    TPlanDetailsData PlanDetailsFor(const QString &login);

    QString CurrentLogin() const { return host_.RDNHostState().login; }
    QString RDNLoadedLogin() const { return loadedLogin_; }
    int RDNDeviceModel() const { return deviceModel_; }
    QString PendingPlanLogin(int account) const;
    bool LoadInFlight() const { return bool(load_); }
    bool PlanCheckInFlight() const { return bool(planCheck_); }
    const THourlyReserve &ReserveDays() const { return reserve_; }
    QDate Today() const;

signals:
    void LoadFinished(vantorel::TRDNLoadOutcome outcome, bool refresh);

private:
    struct TLoadContext {
        bool refresh = false;
        int account = 0;
        QString login;
        TDone done;
    };
    void RowRead(const TLoadContext &context, const TRDNRow &row, const QString &error);
    void Apply(const TLoadContext &context, const TRDNRow &row);
    void ApplyPlanPacket(const QString &payload, const QString &login);
    void Finish(const TLoadContext &context, TRDNLoadOutcome outcome);
    void PlanQueueChecked(int account, const QString &login, const QString &value, const QString &error);

    IRDNHost &host_;
    IRDNView &view_;
    QPointer<QTimer> planTimer_;
    Clock *clock_;
    TRDNConfigSeam seam_;
    QString loadedLogin_;
    int deviceModel_ = 0;
    TRequestRef load_;
    TRequestRef planCheck_;
    std::array<QString, 3> pendingPlanLogin_;
    std::array<bool, 3> refreshStopped_{};
    THourlyReserve reserve_;
    TPlanSnapshot lastPlanSnapshot_;
    QString lastPlanLogin_;
};

}  // namespace vantorel
