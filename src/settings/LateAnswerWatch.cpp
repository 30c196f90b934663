/*
 * Polls the login's command flags on a timer after an unconfirmed save, and reports the job's
 * character once it is no longer "1". Start keeps the database, login, job and both callbacks,
 * resets the read budget and starts the timer. Each Tick starts at most one asynchronous read. The
 * read's callback either waits for the next tick (an error, or the flag is still "1") or stops the
 * watch and hands the new character on. Stop halts the timer, cancels a pending read and clears
 * both callbacks, so nothing reaches the caller after it.
 */
#include "settings/LateAnswerWatch.h"

#include "common/LanguageTables.h"

#include <QTimer>

namespace vantorel {

namespace {

const TReadSql SqlFlags("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login");

}  // namespace

TLateAnswerWatch::TLateAnswerWatch(QObject *parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("LateAnswerWatchTimer"));
    timer_->setInterval(5000);
    connect(timer_, &QTimer::timeout, this, &TLateAnswerWatch::Tick);
}

void TLateAnswerWatch::SetPace(int intervalMs, int reads)
{
    timer_->setInterval(intervalMs);
    reads_ = reads;
}

void TLateAnswerWatch::Start(const TDatabaseConfig &database, const QString &login, TCommandJob job,
                             std::function<bool()> wanted, std::function<void(QChar)> answered)
{
    // Dropping a running watch first keeps an old read's callback from answering for the new job.
    Stop();
    database_ = database;
    login_ = login.trimmed();
    job_ = job;
    wanted_ = std::move(wanted);
    answered_ = std::move(answered);
    readsLeft_ = reads_;
    timer_->start();
}

void TLateAnswerWatch::Stop()
{
    timer_->stop();
    if (read_) read_->Cancel();
    read_.reset();
    wanted_ = nullptr;
    answered_ = nullptr;
}

bool TLateAnswerWatch::Running() const
{
    return timer_->isActive() || read_;
}

void TLateAnswerWatch::Tick()
{
    if (read_) return;  // the last read has not come back yet
    // With the default budget of 60 reads at 5000 ms this ends after five minutes. A caller that
    // no longer wants the answer also ends the watch quietly.
    if (readsLeft_ <= 0 || !wanted_ || !wanted_()) {
        Stop();
        return;
    }
    --readsLeft_;
    read_ = BeginAccountValueRead(database_, this, login_, SqlFlags, [this](const QString &flags, const QString &error) {
        read_.reset();
        // A failed read is tried again at the next tick; a vanished row has no answer to wait for.
        if (!error.isEmpty()) return;
        const QChar own = CommandFlagAt(flags, job_);
        if (own == QLatin1Char('1')) return;
        // Copied before Stop, because Stop clears answered_ and wanted_.
        const std::function<void(QChar)> answered = answered_;
        const bool stillWanted = wanted_ && wanted_();
        Stop();
        // A null character is never passed on.
        if (stillWanted && answered && !own.isNull()) answered(own);
    });
}

void WatchLateAnswer(TLateAnswerWatch *watch, const TDatabaseConfig &database, const QString &login, TWriteKind kind,
                     const TStatusAction &status)
{
    watch->Start(database, login, WriteKindJob(kind), [status] { return status.IsCurrent(); },
                 [status, kind](QChar answer) { status.Show(LateAnswerText(kind, answer)); });
}

}  // namespace vantorel
