#pragma once
// Plays one controller per login against the server database: a status report every
// interval, and answers to the command flags the program raises.
#include "SimDatabase.h"
#include "SimModel.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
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
};

// The jobs of the command flags this controller answers: inverter settings, BMS settings,
// chart write-back, Wi-Fi module update, NRG settings and plan configuration, expansion BMS update.
bool IsAnsweredJob(int job);

// The flags with character `job` (1-based) replaced by `digit`.
QString WithFlag(const QString &command, int job, QChar digit);

class TSimController {
public:
    explicit TSimController(const TSimOptions &options);

    // --once: one report per login; 0 when every login's row was written, 1 otherwise.
    int RunOnce();
    // Reports and answers until `stop` becomes true; returns 0.
    int RunLoop(const std::atomic<bool> &stop);

private:
    struct TAccount {
        QString login;
        std::unique_ptr<TSimModel> model;
        qint64 lastStepMs = -1;
        QHash<int, qint64> raisedSinceMs;  // job -> when its flag was first seen raised
        QSet<int> reportedSilent;
        bool warnedNoRow = false;
    };

    bool WriteStatus(TAccount &account, qint64 nowMs);
    void AnswerCommands(TAccount &account, qint64 nowMs);
    bool Connect();
    void Warn(const QString &text);

    TSimOptions options_;
    TSimDatabase db_;
    std::vector<TAccount> accounts_;
    bool connected_ = false;
    bool everConnected_ = false;
    QString lastWarning_;
};

}  // namespace vantorel::sim
