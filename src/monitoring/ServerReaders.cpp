#include "monitoring/ServerReaders.h"

#include "common/Clock.h"
#include "common/MainThread.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbConnection.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace vantorel {

namespace {

std::uint64_t Tick(Clock &clock)
{
    return std::uint64_t(clock.MonotonicMs());
}

}  // namespace

TReadOutcome ReadLiveReading(const TLiveReadInputs &in, TReadGuard &guard, Clock &clock,
                             TThreadReading &out)
{
    if (in.login.trimmed().isEmpty()) return TReadOutcome::NotStarted;
    TReadAdmission admission(guard, in.account, rkLiveReading, Tick(clock));
    if (!admission.admitted()) return TReadOutcome::NotStarted;

    out = TThreadReading{};
    out.account = in.account;
    ScopedConnection connection(in.database, QStringLiteral("reader"), 5);
    if (!connection.open()) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    QSqlQuery q(connection.db());
    q.prepare(QStringLiteral(
        "SELECT d.*, NOW() AS exp_server_now, TIMESTAMPDIFF(SECOND,d.tmx,NOW()) AS meter_age, p.vt_NRG "
        "FROM vt_data d LEFT JOIN vt_parameters p ON BINARY p.e_login=BINARY d.e_login "
        "WHERE BINARY d.e_login=:login"));
    q.bindValue(QStringLiteral(":login"), in.login);
    if (!q.exec()) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    if (!q.next()) return TReadOutcome::NoData;
    const QSqlRecord r = q.record();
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
                              TReadGuard &guard, Clock &clock, TLastTimeResult &out)
{
    if (login.trimmed().isEmpty()) return TReadOutcome::NotStarted;
    TReadAdmission admission(guard, account, rkLastDataCheck, Tick(clock));
    if (!admission.admitted()) return TReadOutcome::NotStarted;

    ScopedConnection connection(database, QStringLiteral("last-time"), 5);
    QSqlQuery q(connection.db());
    if (!connection.open()
        || !q.prepare(QStringLiteral("SELECT CONVERT_TZ(tmx, @@session.time_zone, '+00:00') AS tmx "
                                     "FROM vt_data WHERE BINARY e_login = :login LIMIT 1"))) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    q.bindValue(QStringLiteral(":login"), login);
    if (!q.exec()) {
        guard.HoldReads(Tick(clock));
        return TReadOutcome::Failed;
    }
    if (!q.next() || q.value(0).isNull()) return TReadOutcome::NoData;
    QDateTime tmx = q.value(0).toDateTime();
    tmx.setTimeSpec(Qt::UTC);  // the server converted it
    out = EvaluateLastTime(tmx, clock.Now().toUTC());
    return TReadOutcome::Read;
}

TServerReaders::TServerReaders(TReadGuard &guard, Clock &clock, QObject *parent)
    : QObject(parent), guard_(guard), clock_(&clock)
{
    qRegisterMetaType<TThreadReading>();
    qRegisterMetaType<TLastTimeResult>();
}

TServerReaders::~TServerReaders()
{
    // A reader needs at most its 5 s connect plus 5 s read time-out.
    Shutdown(12000);
}

int TServerReaders::Running() const
{
    QMutexLocker lock(&mutex_);
    return int(running_.size());
}

void TServerReaders::Launch(QThread *thread)
{
    {
        QMutexLocker lock(&mutex_);
        running_.insert(thread);
    }
    connect(thread, &QThread::finished, this, [this, thread] {
        QMutexLocker lock(&mutex_);
        running_.remove(thread);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Hands a result to the main thread, in order; nothing once closing has begun.
template <typename Emit>
void HandOver(const QPointer<TServerReaders> &self, const std::shared_ptr<std::atomic<bool>> &closing, Emit emitResult)
{
    if (closing->load()) return;
    PostToReceiver(self, [closing, emitResult](TServerReaders *readers) {
        if (!closing->load()) emitResult(readers);
    });
}

// The outcome of one read: its result, or the failure itself, since the hold that follows a
// failure refuses the later reads and so cannot tell the window anything.
template <typename Emit>
void HandOverOutcome(const QPointer<TServerReaders> &self, const std::shared_ptr<std::atomic<bool>> &closing,
                     TReadOutcome outcome, int account, Emit emitResult)
{
    if (outcome == TReadOutcome::Read) HandOver(self, closing, emitResult);
    else if (outcome == TReadOutcome::Failed)
        HandOver(self, closing, [account](TServerReaders *r) { emit r->ReadFailed(account); });
}

void TServerReaders::StartLiveReading(const TLiveReadInputs &inputs)
{
    if (closing_->load()) return;
    Launch(QThread::create([self = QPointer<TServerReaders>(this), closing = closing_, &guard = guard_,
                            &clock = *clock_, inputs] {
        TThreadReading reading;
        const TReadOutcome outcome = ReadLiveReading(inputs, guard, clock, reading);
        HandOverOutcome(self, closing, outcome, inputs.account,
                        [reading](TServerReaders *r) { emit r->ReadingReady(reading); });
    }));
}

void TServerReaders::StartLastTimeCheck(int account, const QString &login, const TDatabaseConfig &database)
{
    if (closing_->load() || account < 1 || account > 3) return;
    Launch(QThread::create([self = QPointer<TServerReaders>(this), closing = closing_, &guard = guard_,
                            &clock = *clock_, account, login, database] {
        TLastTimeResult result;
        const TReadOutcome outcome = ReadLastDataTime(account, login, database, guard, clock, result);
        HandOverOutcome(self, closing, outcome, account,
                        [account, result](TServerReaders *r) { emit r->LastTimeReady(account, result); });
    }));
}

bool TServerReaders::Shutdown(int waitMs)
{
    closing_->store(true);
    QList<QThread *> threads;
    {
        QMutexLocker lock(&mutex_);
        threads = running_.values();
    }
    const QDeadlineTimer deadline(waitMs);
    bool all = true;
    for (QThread *t : threads) all = t->wait(deadline) && all;
    return all;
}

}  // namespace vantorel
