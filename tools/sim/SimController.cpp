#include "SimController.h"

#include "SimReport.h"
#include "StatusText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace vantorel::sim {

namespace {

// Inverter, BMS, chart write-back, Wi-Fi module update, NRG and plan, expansion BMS update.
constexpr int kAnsweredJobs[] = {1, 2, 3, 7, 8, 14};
constexpr int kCommandPollMs = 200;

}  // namespace

bool IsAnsweredJob(int job)
{
    return std::find(std::begin(kAnsweredJobs), std::end(kAnsweredJobs), job) !=
           std::end(kAnsweredJobs);
}

QString WithFlag(const QString &command, int job, QChar digit)
{
    QString out = command;
    if (job >= 1 && job <= out.size()) out[job - 1] = digit;
    return out;
}

TSimController::TSimController(const TSimOptions &options)
    : options_(options), db_(options.db)
{
    for (int i = 0; i < options_.logins.size(); ++i) {
        TAccount a;
        a.login = options_.logins[i];
        a.model = std::make_unique<TSimModel>(i);
        accounts_.push_back(std::move(a));
    }
}

void TSimController::Warn(const QString &text)
{
    // A database that stays away would otherwise repeat the same line every interval.
    if (text == lastWarning_) return;
    lastWarning_ = text;
    std::fprintf(stderr, "vantorel_sim: %s\n", qPrintable(text));
    std::fflush(stderr);
}

bool TSimController::Connect()
{
    QString why;
    if (db_.EnsureOpen(&why)) {
        if (!connected_ && everConnected_) Warn(QStringLiteral("database connection restored"));
        connected_ = everConnected_ = true;
        lastWarning_.clear();
        return true;
    }
    connected_ = false;
    Warn(QStringLiteral("cannot reach the database: ") + why);
    return false;
}

bool TSimController::WriteStatus(TAccount &account, qint64 nowMs)
{
    const QDateTime now = QDateTime::currentDateTime();
    const double elapsed = account.lastStepMs < 0 ? 0.0 : (nowMs - account.lastStepMs) / 1000.0;
    account.lastStepMs = nowMs;
    const TSimReading reading = account.model->Step(now, elapsed);

    QStringList unfit;
    const QString text = BuildStatusText(reading, &unfit);
    if (!unfit.isEmpty()) Warn(QStringLiteral("values clamped: ") + unfit.join(QLatin1Char(',')));

    const bool withExpansion = account.login == options_.expansionLogin;
    std::array<TExpansionModule, 4> modules{};
    QStringList frames;
    if (withExpansion) {
        modules = account.model->Expansion(now);
        for (const TExpansionModule &m : modules) frames << BuildExpansionFrame(m);
    }

    QString why;
    const TDbResult written =
        db_.WriteStatus(account.login, text, withExpansion ? &frames : nullptr, &why);
    if (written == TDbResult::Failed) {
        connected_ = false;
        Warn(why);
        return false;
    }
    if (written == TDbResult::NoRow) {
        if (!account.warnedNoRow || options_.once)
            std::fprintf(stderr, "vantorel_sim: no vt_data row for login %s\n",
                         qPrintable(account.login));
        account.warnedNoRow = true;
        return false;
    }
    account.warnedNoRow = false;

    QString nrg;
    const int source =
        db_.ReadNrgText(account.login, nrg, &why) == TDbResult::Done ? SourceFromNrgText(nrg) : 0;
    QJsonObject line = ReadingJson(account.login, reading, text, source);
    if (withExpansion) line[QStringLiteral("expansion")] = ExpansionJson(modules);
    PrintJsonLine(line);
    return true;
}

void TSimController::AnswerCommands(TAccount &account, qint64 nowMs)
{
    QString command, why;
    const TDbResult read = db_.ReadCommand(account.login, command, &why);
    if (read == TDbResult::Failed) {
        connected_ = false;
        Warn(why);
        return;
    }
    for (int job : kAnsweredJobs) {
        const bool raised = job <= command.size() && command.at(job - 1) == QLatin1Char('1');
        if (!raised) {
            account.raisedSinceMs.remove(job);
            account.reportedSilent.remove(job);
            continue;
        }
        // A controller fetches the new data and applies it before it answers; the program
        // also reads the flags back right after raising them and must still see its own value.
        const qint64 since = account.raisedSinceMs.value(job, nowMs);
        account.raisedSinceMs.insert(job, since);
        if (nowMs - since < options_.answerDelayMs) continue;

        if (options_.answer == TAnswerMode::Silent) {
            if (!account.reportedSilent.contains(job)) {
                account.reportedSilent.insert(job);
                PrintJsonLine({{QStringLiteral("login"), account.login},
                               {QStringLiteral("job"), job},
                               {QStringLiteral("answer"), QStringLiteral("silent")}});
            }
            continue;
        }
        const QChar digit = options_.answer == TAnswerMode::Partial ? QLatin1Char('2')
                                                                    : QLatin1Char('0');
        const QString answered = WithFlag(command, job, digit);
        const TDbResult done = db_.AnswerCommand(account.login, job, command, answered, &why);
        if (done == TDbResult::Failed) {
            connected_ = false;
            Warn(why);
            return;
        }
        if (done == TDbResult::NoRow) return;  // the flags changed meanwhile; look again next poll
        account.raisedSinceMs.remove(job);
        QJsonObject line{{QStringLiteral("login"), account.login},
                         {QStringLiteral("job"), job},
                         {QStringLiteral("answer"), QString(digit)},
                         {QStringLiteral("eCommand"), answered}};
        if (job == 1) line[QStringLiteral("applied")] = QStringLiteral("INV_Parameters");
        if (job == 2) line[QStringLiteral("applied")] = QStringLiteral("BMS_Parameters");
        PrintJsonLine(line);
        command = answered;
    }
}

int TSimController::RunOnce()
{
    if (!Connect()) return 1;
    bool all = true;
    for (TAccount &a : accounts_) all = WriteStatus(a, 0) && all;
    return all ? 0 : 1;
}

int TSimController::RunLoop(const std::atomic<bool> &stop)
{
    QElapsedTimer clock;
    clock.start();
    const int pollMs = std::min(kCommandPollMs, options_.intervalMs);
    qint64 nextStatus = 0;
    qint64 nextPoll = 0;
    while (!stop.load()) {
        const qint64 now = clock.elapsed();
        if (now >= nextStatus) {
            nextStatus = now + options_.intervalMs;
            if (connected_ || Connect()) {
                for (TAccount &a : accounts_) {
                    if (!WriteStatus(a, now) && !connected_) break;
                }
            }
        }
        if (now >= nextPoll) {
            nextPoll = now + pollMs;
            // Reconnecting is left to the status writes, at their slower pace.
            if (connected_ && db_.IsOpen()) {
                for (TAccount &a : accounts_) {
                    AnswerCommands(a, now);
                    if (!connected_) break;
                }
            }
        }
        const qint64 wait = std::min(nextStatus, nextPoll) - clock.elapsed();
        QThread::msleep(ulong(std::clamp<qint64>(wait, 1, 50)));
    }
    return 0;
}

}  // namespace vantorel::sim
