#pragma once
// The two server readers of an account: the live reading (its vt_data row decoded) and the
// last-data check (how old that row is). Each passes the read guard and hands its result to the
// main thread, unless the program is closing or the account's login or the session changed while
// it read. An account's reads run on a worker thread of its own that keeps its connection from
// read to read, under the rules of every kept worker (KeptWorkers.h).
#include "common/AppConfig.h"
#include "monitoring/BMSData.h"
#include "monitoring/KeptWorkers.h"
#include "monitoring/ReaderRules.h"
#include "monitoring/StatusFrame.h"

#include <QObject>
#include <array>
#include <atomic>
#include <memory>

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

// The work of one live reading, without the hand-over, on a connection of its own or on the
// thread's kept one.
TReadOutcome ReadLiveReading(const TLiveReadInputs &in, TReadGuard &guard, Clock &clock,
                             TThreadReading &out);
TReadOutcome ReadLiveReading(const TLiveReadInputs &in, KeptConnection &connection, TReadGuard &guard,
                             Clock &clock, TThreadReading &out);
// The work of one last-data check, without the hand-over.
TReadOutcome ReadLastDataTime(int account, const QString &login, const TDatabaseConfig &database,
                              TReadGuard &guard, Clock &clock, TLastTimeResult &out);
TReadOutcome ReadLastDataTime(int account, const QString &login, const TDatabaseConfig &database,
                              KeptConnection &connection, TReadGuard &guard, Clock &clock, TLastTimeResult &out);

struct TReadCounts;

// Queues the reads on the account's worker and keeps count of the queued and running ones.
// A read of a kind already queued or running for the account is not queued again. Lives on
// the main thread; results arrive as signals there. The read guard and the clock outlive every
// reader's thread (the program's are static): a read left running at the end still uses them.
class TServerReaders : public QObject {
    Q_OBJECT
public:
    TServerReaders(TReadGuard &guard, Clock &clock, QObject *parent = nullptr);
    ~TServerReaders() override;

    // Opens the account's connection ahead of its first read, while the login is still being
    // checked: nothing is read on it, and unless a read follows it closes after the idle time.
    void Connect(int account, const TDatabaseConfig &database);
    // TVantoreThread: a live reading of the account.
    void StartLiveReading(const TLiveReadInputs &inputs);
    // TCheckLastTimeThread: a last-data check of the account.
    void StartLastTimeCheck(int account, const QString &login, const TDatabaseConfig &database);

    // No result is handed over from now on and no read is queued any more; waits up to `waitMs`
    // for the running reads to end. The rest ends as every kept worker does (KeptWorkers.h):
    // the destructor waits only for the workers that were not talking to a server.
    bool Shutdown(int waitMs);
    // The clock of the reads started from now on; the workers time their pace and round trips on
    // the one the readers were made with.
    void SetClock(Clock &clock) { clock_ = &clock; }
    bool IsClosing() const { return closing_->load(); }
    int Running() const;
    // Worker threads of every reader, gone or not, that have not ended yet: after a shutdown,
    // the ones still waiting for a server.
    static int ThreadsLeft();

signals:
    void ReadingReady(const vantorel::TThreadReading &reading);
    void LastTimeReady(int account, const vantorel::TLastTimeResult &result);
    // A read of the account failed on the server (connection or statement): every reader is held.
    void ReadFailed(int account);

private:
    // kind: an rk* read kind of the read guard.
    void Queue(int account, int kind, TDbTask work);

    TReadGuard &guard_;
    Clock *clock_;
    // Shared with the threads, which may outlive this object when a shutdown times out.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    std::array<std::shared_ptr<TKeptWorkers>, 3> workers_;  // one per account
    std::shared_ptr<TReadCounts> counts_;
};

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::TThreadReading)
Q_DECLARE_METATYPE(vantorel::TLastTimeResult)
