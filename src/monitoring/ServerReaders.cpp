#include "monitoring/ServerReaders.h"

#include "common/Clock.h"
#include "common/MainThread.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbConnection.h"
#include "monitoring/SessionStamp.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QSqlRecord>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <optional>
#include <utility>

namespace vantorel {

namespace {

std::uint64_t Tick(Clock &clock)
{
    return std::uint64_t(clock.MonotonicMs());
}

}  // namespace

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
    if (in.login.trimmed().isEmpty()) return TReadOutcome::NotStarted;
    TReadAdmission admission(guard, in.account, rkLiveReading, Tick(clock));
    if (!admission.admitted()) return TReadOutcome::NotStarted;

    out = TThreadReading{};
    out.account = in.account;
    const std::optional<TSqlRows> rows = connection.Run(
        in.database,
        QStringLiteral("SELECT d.*, NOW() AS exp_server_now, TIMESTAMPDIFF(SECOND,d.tmx,NOW()) AS meter_age, p.vt_NRG "
                       "FROM vt_data d LEFT JOIN vt_parameters p ON BINARY p.e_login=BINARY d.e_login "
                       "WHERE BINARY d.e_login=:login"),
        {{QStringLiteral(":login"), in.login}});
    if (!rows) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    if (rows->rows.isEmpty()) return TReadOutcome::NoData;
    const QSqlRecord &r = rows->rows.first();
    for (int k = 0; k < 4; ++k) {
        const int i = r.indexOf(QStringLiteral("bms%1_data").arg(k + 2));
        if (i >= 0) out.expRecords[k] = r.value(i).toString();
    }
    const int expTime = r.indexOf(QStringLiteral("exp_bms_time"));
    if (expTime >= 0) out.expAge = ExpansionAge(r.value(expTime), r.value(QStringLiteral("exp_server_now")));
    const int expState = r.indexOf(QStringLiteral("exp_bms_state"));
    if (expState >= 0) out.expPresent = r.value(expState).toInt() == 1;

    const QString status = r.value(QStringLiteral("e_data")).toString();
    const int source = SourceFromNrgText(r.value(QStringLiteral("vt_NRG")).toString());
    // A text too short to decode leaves the reading cleared: the window shows it as invalid
    // instead of keeping the previous values.
    if (status.size() < 50) return TReadOutcome::Read;
    ParseStatusFrame(status, in.account, source, in.decode, out.data);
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

    const std::optional<TSqlRows> rows =
        connection.Run(database,
                       QStringLiteral("SELECT CONVERT_TZ(tmx, @@session.time_zone, '+00:00') AS tmx "
                                      "FROM vt_data WHERE BINARY e_login = :login LIMIT 1"),
                       {{QStringLiteral(":login"), login}});
    if (!rows) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    if (rows->rows.isEmpty() || rows->rows.first().isNull(0)) return TReadOutcome::NoData;
    QDateTime tmx = rows->rows.first().value(0).toDateTime();
    tmx.setTimeSpec(Qt::UTC);  // the server converted it
    out = EvaluateLastTime(tmx, clock.Now().toUTC());
    return TReadOutcome::Read;
}

namespace {
std::atomic<int> threadsLeft{0};
}

// One account's queue of reads and the thread working through it. Shared with that thread,
// which may outlive the readers when a shutdown does not wait for it.
struct TReaderWorker {
    QMutex mutex;
    QWaitCondition wake;
    std::deque<std::pair<int, std::function<void(KeptConnection &)>>> queue;
    std::optional<TDatabaseConfig> connectTo;  // opened before the next read needs it
    std::array<bool, 2> pending{};  // per read kind: queued or running
    int count = 0;                  // queued and running reads
    bool preparing = false;         // a statement of the last reads, on the server's time
    bool stop = false;

    void Run()
    {
        KeptConnection connection;
        QMutexLocker lock(&mutex);
        for (;;) {
            // Between reads the statements of the last ones are prepared, so that the next tick
            // only executes them, and a connection left unused for the configured time is closed
            // (the account is not shown).
            while (!stop && queue.empty()) {
                if (connectTo) {
                    const TDatabaseConfig database = *std::exchange(connectTo, std::nullopt);
                    lock.unlock();
                    connection.Open(database);
                    lock.relock();
                } else if (connection.HasUnprepared()) {
                    preparing = true;
                    lock.unlock();
                    connection.PrepareNextUsed();
                    lock.relock();
                    preparing = false;
                } else if (!wake.wait(&mutex, connection.IdleDeadline())) {
                    lock.unlock();
                    connection.CloseIfIdle();
                    lock.relock();
                }
            }
            if (queue.empty()) return;
            connectTo.reset();  // the read opens it itself
            auto [kind, work] = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            work(connection);
            lock.relock();
            pending[std::size_t(kind)] = false;
            --count;
        }
    }
};

TServerReaders::TServerReaders(TReadGuard &guard, Clock &clock, QObject *parent)
    : QObject(parent), guard_(guard), clock_(&clock)
{
    qRegisterMetaType<TThreadReading>();
    qRegisterMetaType<TLastTimeResult>();
    for (int n = 0; n < 3; ++n) {
        auto worker = std::make_shared<TReaderWorker>();
        workers_[std::size_t(n)] = worker;
        ++threadsLeft;
        threads_[std::size_t(n)] = QThread::create([worker] {
            worker->Run();
            --threadsLeft;
        });
        threads_[std::size_t(n)]->start();
    }
}

TServerReaders::~TServerReaders()
{
    Shutdown(0);
    for (std::size_t n = 0; n < threads_.size(); ++n) {
        QThread *thread = threads_[n];
        bool idle;
        {
            QMutexLocker lock(&workers_[n]->mutex);
            idle = workers_[n]->count == 0 && !workers_[n]->preparing;
        }
        // An idle worker ends at once: joined, so no thread of the readers outlives them
        // without need. A worker still waiting for the server ends within its connection's
        // time-outs and then touches nothing but its own shared state and the read guard.
        if (idle) thread->wait();
        if (thread->isFinished()) delete thread;
        else connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
}

int TServerReaders::ThreadsLeft()
{
    return threadsLeft.load();
}

int TServerReaders::Running() const
{
    int running = 0;
    for (const auto &worker : workers_) {
        QMutexLocker lock(&worker->mutex);
        running += worker->count;
    }
    return running;
}

void TServerReaders::Connect(int account, const TDatabaseConfig &database)
{
    if (closing_->load() || account < 1 || account > 3) return;
    TReaderWorker &worker = *workers_[std::size_t(account - 1)];
    QMutexLocker lock(&worker.mutex);
    worker.connectTo = database;
    worker.wake.wakeOne();
}

void TServerReaders::Queue(int account, int kind, std::function<void(KeptConnection &)> work)
{
    if (closing_->load() || account < 1 || account > 3) return;
    TReaderWorker &worker = *workers_[std::size_t(account - 1)];
    QMutexLocker lock(&worker.mutex);
    if (worker.pending[std::size_t(kind)]) return;
    worker.pending[std::size_t(kind)] = true;
    ++worker.count;
    worker.queue.emplace_back(kind, std::move(work));
    worker.wake.wakeOne();
}

// Hands a result to the main thread, in order; nothing once closing has begun, nor once the
// account's login or the session is no longer the one that asked.
template <typename Emit>
void HandOver(const QPointer<TServerReaders> &self, const std::shared_ptr<std::atomic<bool>> &closing,
              const TSessionStamp &asked, Emit emitResult)
{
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
    if (outcome == TReadOutcome::Read) HandOver(self, closing, asked, emitResult);
    else if (outcome == TReadOutcome::Failed)
        HandOver(self, closing, asked, [account = asked.account](TServerReaders *r) { emit r->ReadFailed(account); });
}

void TServerReaders::StartLiveReading(const TLiveReadInputs &inputs)
{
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

bool TServerReaders::Shutdown(int waitMs)
{
    closing_->store(true);
    for (const auto &worker : workers_) {
        QMutexLocker lock(&worker->mutex);
        worker->stop = true;
        worker->wake.wakeAll();
    }
    const QDeadlineTimer deadline(waitMs);
    bool all = true;
    for (QThread *t : threads_) all = t->wait(deadline) && all;
    return all;
}

}  // namespace vantorel
