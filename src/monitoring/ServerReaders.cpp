/*
 * Runs each account's two server reads on that account's own worker thread, which keeps its
 * connection between reads. A shared count table lets only one read of each kind per account be
 * queued or running at a time. The slot is freed when the queued task is destroyed, whether it ran
 * or was dropped. A failed read holds the read guard. A finished read's result reaches the main
 * thread only if, at delivery, the program is not closing and the account's session stamp still
 * matches the one taken when the read was queued.
 */
#include "monitoring/ServerReaders.h"

#include "common/Clock.h"
#include "common/MainThread.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbConnection.h"
#include "monitoring/PollScheduler.h"
#include "monitoring/SessionStamp.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QSqlRecord>

#include <optional>
#include <utility>

namespace vantorel {

namespace {

// The read guard is given times in milliseconds from the monotonic clock, so changes to the wall
// clock do not shift its holds.
std::uint64_t Tick(Clock &clock)
{
    return std::uint64_t(clock.MonotonicMs());
}

}  // namespace

// The connection is made for this call alone and goes when the call returns, so nothing is kept
// for a later read.
TReadOutcome ReadLiveReading(const TLiveReadInputs &in, TReadGuard &guard, Clock &clock, TThreadReading &out)
{
    KeptConnection connection;
    return ReadLiveReading(in, connection, guard, clock, out);
}

TReadOutcome ReadLastDataTime(int account, const QString &login, const TDatabaseConfig &database,
                              TReadGuard &guard, Clock &clock, TLastTimeResult &out)
{
    KeptConnection connection;
    return ReadLastDataTime(account, login, database, connection, guard, clock, out);
}

TReadOutcome ReadLiveReading(const TLiveReadInputs &in, KeptConnection &connection, TReadGuard &guard,
                             Clock &clock, TThreadReading &out)
{
    // A blank or all-whitespace login never asks the guard or the server, and `out` keeps whatever
    // it held.
    if (in.login.trimmed().isEmpty()) return TReadOutcome::NotStarted;
    TReadAdmission admission(guard, in.account, rkLiveReading, Tick(clock));
    if (!admission.admitted()) return TReadOutcome::NotStarted;

    // `out` is cleared only after admission, so a read that never started leaves the caller's
    // previous value, while any later return leaves at least a cleared reading carrying the
    // account.
    out = TThreadReading{};
    out.account = in.account;
    // NOW() and TIMESTAMPDIFF are computed on the server, so ages are measured on the server's
    // clock. The LEFT JOIN still returns a data row with no parameters row, with vt_NRG null. The
    // BINARY comparisons match the login byte for byte, case included.
    const std::optional<TSqlRows> rows = connection.Run(
        in.database,
        TReadSql("SELECT d.*, NOW() AS exp_server_now, TIMESTAMPDIFF(SECOND,d.tmx,NOW()) AS meter_age, p.vt_NRG "
                       "FROM vt_data d LEFT JOIN vt_parameters p ON BINARY p.e_login=BINARY d.e_login "
                       "WHERE BINARY d.e_login=:login"),
        {{QStringLiteral(":login"), in.login}});
    // Run gives nothing when the connection or the statement fails. The hold is placed before
    // returning Failed so that the reads that follow are refused.
    if (!rows) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    if (rows->rows.isEmpty()) return TReadOutcome::NoData;
    const QSqlRecord &r = rows->rows.first();
    // The four expansion columns map as k=0 to "bms2_data" through k=3 to "bms5_data". A column
    // the row lacks leaves its record as an empty string.
    for (int k = 0; k < 4; ++k) {
        const int i = r.indexOf(QStringLiteral("bms%1_data").arg(k + 2));
        if (i >= 0) out.expRecords[k] = r.value(i).toString();
    }
    // Both expansion fields are optional. Without them expAge keeps 65535 and expPresent stays
    // false, and only a state of exactly 1 counts as present.
    const int expTime = r.indexOf(QStringLiteral("exp_bms_time"));
    if (expTime >= 0) out.expAge = ExpansionAge(r.value(expTime), r.value(QStringLiteral("exp_server_now")));
    const int expState = r.indexOf(QStringLiteral("exp_bms_state"));
    if (expState >= 0) out.expPresent = r.value(expState).toInt() == 1;

    // An absent e_data column yields an invalid value and so an empty text, which the length check
    // below treats as too short.
    const QString status = r.value(QStringLiteral("e_data")).toString();
    const int source = SourceFromNrgText(r.value(QStringLiteral("vt_NRG")).toString());
    // A text too short to decode leaves the reading cleared: the window shows it as invalid
    // instead of keeping the previous values.
    if (status.size() < 50) return TReadOutcome::Read;
    ParseStatusFrame(status, in.account, source, in.decode, out.data);
    // meter_age is in server seconds since tmx and is combined with the local now. An invalid
    // result leaves the parsed MeterValidUntil untouched.
    const QDateTime until = MeterValidUntil(r.value(QStringLiteral("meter_age")), clock.Now());
    if (until.isValid()) out.data.MeterValidUntil = until;
    return TReadOutcome::Read;
}

TReadOutcome ReadLastDataTime(int account, const QString &login, const TDatabaseConfig &database,
                              KeptConnection &connection, TReadGuard &guard, Clock &clock, TLastTimeResult &out)
{
    if (login.trimmed().isEmpty()) return TReadOutcome::NotStarted;
    TReadAdmission admission(guard, account, rkLastDataCheck, Tick(clock));
    if (!admission.admitted()) return TReadOutcome::NotStarted;

    // CONVERT_TZ turns tmx from the session's time zone into UTC on the server, so the value does
    // not depend on how that server is set up.
    const std::optional<TSqlRows> rows =
        connection.Run(database,
                       TReadSql("SELECT CONVERT_TZ(tmx, @@session.time_zone, '+00:00') AS tmx "
                                      "FROM vt_data WHERE BINARY e_login = :login LIMIT 1"),
                       {{QStringLiteral(":login"), login}});
    if (!rows) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    // No row, or a NULL tmx, gives NoData and leaves `out` untouched.
    if (rows->rows.isEmpty() || rows->rows.first().isNull(0)) return TReadOutcome::NoData;
    QDateTime tmx = rows->rows.first().value(0).toDateTime();
    tmx.setTimeSpec(Qt::UTC);  // the server converted it
    // Both sides are UTC: the server's converted tmx, and the local clock converted here.
    out = EvaluateLastTime(tmx, clock.Now().toUTC());
    return TReadOutcome::Read;
}

namespace {

// Reads come every poll tick: a statement is prepared in the gap before the next tick when the
// gap has room for it, so that later ticks only execute it.
constexpr TPrepareTiming kReadTiming{PollTickMs, 0};

// One tally serves the workers of every reader, so ThreadsLeft still counts threads of readers
// already destroyed.
TWorkerTally readerTally;

}  // namespace

// The reads of each account queued or running, per read kind. Shared with the reads, which may
// outlive the readers.
struct TReadCounts {
    QMutex mutex;
    // Indexed [account-1][kind]. The size allows kind values 0 and 1 only, for the three accounts.
    std::array<std::array<bool, 2>, 3> pending{};
    // Per account, the reads queued or running of either kind.
    std::array<int, 3> count{};
};

namespace {

// Counts its read from its queueing until it has run or was dropped unrun.
class TCountedRead {
public:
    TCountedRead(std::shared_ptr<TReadCounts> counts, std::size_t account, std::size_t kind)
        : counts_(std::move(counts)), account_(account), kind_(kind)
    {
    }
    // Runs when the last copy of the queued task goes, after it ran or when a worker dropped it
    // unrun. Clearing `pending` here is what lets Queue accept that kind again.
    ~TCountedRead()
    {
        QMutexLocker lock(&counts_->mutex);
        counts_->pending[account_][kind_] = false;
        --counts_->count[account_];
    }
    TCountedRead(const TCountedRead &) = delete;
    TCountedRead &operator=(const TCountedRead &) = delete;

private:
    std::shared_ptr<TReadCounts> counts_;
    std::size_t account_, kind_;
};

}  // namespace

// Types carried by signals are registered so they can travel through queued connections. Each
// account gets a worker set of one thread, sharing the program-wide tally and the readers' clock.
TServerReaders::TServerReaders(TReadGuard &guard, Clock &clock, QObject *parent)
    : QObject(parent), guard_(guard), clock_(&clock), counts_(std::make_shared<TReadCounts>())
{
    qRegisterMetaType<TThreadReading>();
    qRegisterMetaType<TLastTimeResult>();
    for (auto &workers : workers_) workers = TKeptWorkers::Create(1, kReadTiming, readerTally, clock);
}

// Shutdown(0) marks closing and stops the workers without waiting. Each worker then gets the same
// IdleWorkerEndMs deadline to end.
TServerReaders::~TServerReaders()
{
    Shutdown(0);
    const QDeadlineTimer deadline(IdleWorkerEndMs);
    for (const auto &workers : workers_) workers->End(deadline);
}

int TServerReaders::ThreadsLeft()
{
    return readerTally.Threads();
}

int TServerReaders::Running() const
{
    QMutexLocker lock(&counts_->mutex);
    return counts_->count[0] + counts_->count[1] + counts_->count[2];
}

void TServerReaders::Connect(int account, const TDatabaseConfig &database)
{
    // Accounts 1 to 3 map to workers 0 to 2. Any other account, or any call once closing has
    // begun, is ignored silently.
    if (closing_->load() || account < 1 || account > 3) return;
    workers_[std::size_t(account - 1)]->OpenAhead(database);
}

void TServerReaders::Queue(int account, int kind, TDbTask work)
{
    if (closing_->load() || account < 1 || account > 3) return;
    const std::size_t a = std::size_t(account - 1), k = std::size_t(kind);
    {
        QMutexLocker lock(&counts_->mutex);
        if (counts_->pending[a][k]) return;
        counts_->pending[a][k] = true;
        ++counts_->count[a];
    }
    // The lambda's body never uses `counted`. It is captured only for its lifetime, and sharing it
    // means copies of the task release the slot once.
    workers_[a]->Add([work = std::move(work), counted = std::make_shared<TCountedRead>(counts_, a, k)](
                         KeptConnection &connection) { work(connection); });
}

// Hands a result to the main thread, in order; nothing once closing has begun, nor once the
// account's login or the session is no longer the one that asked.
template <typename Emit>
void HandOver(const QPointer<TServerReaders> &self, const std::shared_ptr<std::atomic<bool>> &closing,
              const TSessionStamp &asked, Emit emitResult)
{
    // Closing is checked here on the worker, and again on the main thread at delivery. Closing may
    // begin, or the session change, between the post and its handling.
    if (closing->load()) return;
    PostToReceiver(self, [closing, asked, emitResult](TServerReaders *readers) {
        if (!closing->load() && IsSameSession(asked)) emitResult(readers);
    });
}

// The outcome of one read: its result, or the failure itself, since the hold that follows a
// failure refuses the later reads and so cannot tell the window anything.
template <typename Emit>
void HandOverOutcome(const QPointer<TServerReaders> &self, const std::shared_ptr<std::atomic<bool>> &closing,
                     const TSessionStamp &asked, TReadOutcome outcome, Emit emitResult)
{
    // NoData and NotStarted hand nothing over.
    if (outcome == TReadOutcome::Read) HandOver(self, closing, asked, emitResult);
    else if (outcome == TReadOutcome::Failed)
        HandOver(self, closing, asked, [account = asked.account](TServerReaders *r) { emit r->ReadFailed(account); });
}

void TServerReaders::StartLiveReading(const TLiveReadInputs &inputs)
{
    // The session stamp is taken now, on the main thread at queueing. The clock is the one current
    // at this call, so SetClock affects only reads started afterwards.
    Queue(inputs.account, rkLiveReading,
          [self = QPointer<TServerReaders>(this), closing = closing_, &guard = guard_, &clock = *clock_,
           inputs, asked = SessionStampOf(inputs.account)](KeptConnection &connection) {
              TThreadReading reading;
              const TReadOutcome outcome = ReadLiveReading(inputs, connection, guard, clock, reading);
              HandOverOutcome(self, closing, asked, outcome,
                              [reading](TServerReaders *r) { emit r->ReadingReady(reading); });
          });
}

void TServerReaders::StartLastTimeCheck(int account, const QString &login, const TDatabaseConfig &database)
{
    Queue(account, rkLastDataCheck,
          [self = QPointer<TServerReaders>(this), closing = closing_, &guard = guard_, &clock = *clock_, account,
           login, database, asked = SessionStampOf(account)](KeptConnection &connection) {
              TLastTimeResult result;
              const TReadOutcome outcome = ReadLastDataTime(account, login, database, connection, guard, clock, result);
              HandOverOutcome(self, closing, asked, outcome,
                              [account, result](TServerReaders *r) { emit r->LastTimeReady(account, result); });
          });
}

// Closing is set before the workers stop, so reads already running hand nothing over. The `&& all`
// order makes every worker be waited on against the one deadline, even after an earlier one has
// timed out.
bool TServerReaders::Shutdown(int waitMs)
{
    closing_->store(true);
    for (const auto &workers : workers_) workers->Stop();
    const QDeadlineTimer deadline(waitMs);
    bool all = true;
    for (const auto &workers : workers_) all = workers->WaitForAll(deadline) && all;
    return all;
}

}  // namespace vantorel
