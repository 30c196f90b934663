#pragma once
// Plays one controller per login against the server database: a status report every
// interval, and answers to the command flags the program raises.
#include "SimDatabase.h"
#include "SimHttp.h"
#include "SimModel.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel::sim {

enum class TAnswerMode { Done, Partial, Silent };  // "0", "2", no answer

struct TSimOptions {
    TSimDbSettings db;
    QStringList logins;
    int intervalMs = 2000;
    TAnswerMode answer = TAnswerMode::Done;
    int answerDelayMs = 1000;
    QString expansionLogin;
    bool once = false;
    // Direct mode: the HTTP port of each login's controller on 127.0.0.1, in --login order.
    QList<quint16> httpPorts;
    // Every controller reports these powers, whatever the time of day (measurements).
    std::optional<TSimFlows> flows;
};

// The jobs of the command flags this controller answers: inverter settings, BMS settings,
// chart write-back, Wi-Fi module update, NRG settings and plan configuration, expansion BMS update.
bool IsAnsweredJob(int job);

// The digit a controller answers job `job` with: "2" (applied in part) exists for the inverter only.
QChar AnswerDigit(TAnswerMode mode, int job);

class TSimController {
public:
    explicit TSimController(const TSimOptions &options);

    // Opens the HTTP ports of the options; false (and `why`) when one cannot be opened.
    bool StartHttp(QString *why);
    // The HTTP ports open, in --login order (a free one where the options said 0).
    QList<quint16> HttpPorts() const;
    // --once: one report per login; 0 when every login's row was written, 1 otherwise.
    int RunOnce();
    // Reports and answers until `stop` becomes true; returns 0.
    int RunLoop(const std::atomic<bool> &stop);

private:
    struct TAccount {
        QString login;
        std::unique_ptr<TSimModel> model;
        qint64 lastStepMs = -1;
        // The reading last reported, also the one the HTTP interface answers with.
        std::optional<TSimReading> reading;
        QHash<int, qint64> raisedSinceMs;  // job -> when its flag was first seen raised
        QSet<int> reportedSilent;
        bool warnedNoRow = false;
        bool settingsReported = false;  // reports its settings once it is on line
    };

    void Step(TAccount &account, qint64 nowMs);
    bool WriteStatus(TAccount &account);
    void AnswerCommands(TAccount &account, qint64 nowMs);
    bool Connect();
    void Warn(const QString &text);

    TSimOptions options_;
    TSimDatabase db_;
    std::vector<TAccount> accounts_;
    std::unique_ptr<TSimHttp> http_;
    bool connected_ = false;
    bool everConnected_ = false;
    QString lastWarning_;
};

}  // namespace vantorel::sim
