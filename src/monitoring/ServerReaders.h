#pragma once
// The two short-lived server readers of an account: the live reading (its vt_data row decoded)
// and the last-data check (how old that row is). Each passes the read guard, uses a connection
// of its own and hands its result to the main thread, unless the program is closing.
#include "common/AppConfig.h"
#include "monitoring/BMSData.h"
#include "monitoring/ReaderRules.h"
#include "monitoring/StatusFrame.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace vantorel {

class Clock;
class TReadGuard;

struct TThreadReading {
    int account = 0;
    TBMSData data;
    std::array<QString, 4> expRecords;  // expansion BMS 2..5
    int expAge = 65535;
    bool expPresent = false;
};

// Read: the row was read; its reading is invalid when the status text is missing or too short.
enum class TReadOutcome { NotStarted, NoData, Failed, Read };

struct TLiveReadInputs {
    int account = 0;
    QString login;  // as the user typed it
    TDatabaseConfig database;
    TStatusFrameSettings decode;
};

// The work of one live reading, without the hand-over.
TReadOutcome ReadLiveReading(const TLiveReadInputs &in, TReadGuard &guard, Clock &clock,
                             TThreadReading &out);
// The work of one last-data check, without the hand-over.
TReadOutcome ReadLastDataTime(int account, const QString &login, const TDatabaseConfig &database,
                              TReadGuard &guard, Clock &clock, TLastTimeResult &out);

// Starts the readers and keeps count of the running ones, so closing can wait for them.
// Lives on the main thread; results arrive as signals there.
class TServerReaders : public QObject {
    Q_OBJECT
public:
    TServerReaders(TReadGuard &guard, Clock &clock, QObject *parent = nullptr);
    ~TServerReaders() override;

    // TVantoreThread: a live reading of the account.
    void StartLiveReading(const TLiveReadInputs &inputs);
    // TCheckLastTimeThread: a last-data check of the account.
    void StartLastTimeCheck(int account, const QString &login, const TDatabaseConfig &database);

    // No result is handed over from now on; waits up to `waitMs` for running readers.
    bool Shutdown(int waitMs);
    // The clock of the readers started from now on.
    void SetClock(Clock &clock) { clock_ = &clock; }
    bool IsClosing() const { return closing_->load(); }
    int Running() const;

signals:
    void ReadingReady(const vantorel::TThreadReading &reading);
    void LastTimeReady(int account, const vantorel::TLastTimeResult &result);
    // A read of the account failed on the server (connection or statement): every reader is held.
    void ReadFailed(int account);

private:
    void Launch(QThread *thread);

    TReadGuard &guard_;
    Clock *clock_;
    // Shared with the threads, which may outlive this object when a shutdown times out.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    mutable QMutex mutex_;
    QSet<QThread *> running_;
};

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::TThreadReading)
Q_DECLARE_METATYPE(vantorel::TLastTimeResult)
