#pragma once
// After a settings save that the controller did not confirm in time, its flag stays raised and the
// controller may still take the settings. The watch reads the job's flag now and then, and tells
// when the controller answered, so the line that said "not confirmed" can say what happened.
#include "common/AppConfig.h"
#include "common/StatusLine.h"
#include "monitoring/AnrAsyncIO.h"
#include "settings/CommandFlags.h"
#include "settings/SettingsWriter.h"

#include <QObject>
#include <functional>

class QTimer;

namespace vantorel {

class TLateAnswerWatch : public QObject {
    Q_OBJECT
public:
    explicit TLateAnswerWatch(QObject *parent = nullptr);

    // Reads the login's flags every `intervalMs` until the job's character is no longer "1",
    // at most `reads` times. `wanted` is asked before each read: false ends the watch (nobody
    // would see the answer any more). `answered` gets the job's new character. A watch that runs
    // is dropped first.
    void Start(const TDatabaseConfig &database, const QString &login, TCommandJob job, std::function<bool()> wanted,
               std::function<void(QChar)> answered);
    void Stop();
    bool Running() const;

    // Tests read more often.
    void SetPace(int intervalMs, int reads);

private:
    void Tick();

    QTimer *timer_;
    TRequestRef read_;
    TDatabaseConfig database_;
    QString login_;
    TCommandJob job_ = TCommandJob::Inverter;
    std::function<bool()> wanted_;
    std::function<void(QChar)> answered_;
    int readsLeft_ = 0;
    int reads_ = 60;  // five minutes at the pace below
};

// Watches the kind's flag for the save whose line `status` tells: a late answer shows there while
// the save is still the newest action on the line.
void WatchLateAnswer(TLateAnswerWatch *watch, const TDatabaseConfig &database, const QString &login, TWriteKind kind,
                     const TStatusAction &status);

}  // namespace vantorel
