/*
 * Runs one simulated controller per configured login against the server database, driven by
 * RunLoop or RunOnce. On each status interval every account's model is stepped, then WriteStatus
 * seeds the settings texts if needed, writes the status row and prints the reading as a JSON line.
 * On a faster poll, AnswerCommands reads the command flag string and, after a delay, answers the
 * raised jobs it knows. A database failure clears connected_, which ends the current pass and
 * leaves reconnecting to the next status interval through Connect.
 */
#include "SimController.h"

#include "SimReport.h"
#include "SettingsTexts.h"
#include "StatusText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace vantorel::sim {

namespace {

// Inverter, BMS, chart write-back, Wi-Fi module update, NRG and plan, expansion BMS update.
constexpr int kAnsweredJobs[] = {1, 2, 3, 7, 8, 14};
// Command poll period. RunLoop uses the shorter of this and the status interval, so with
// intervalMs 100 the flags are polled every 100 ms.
constexpr int kCommandPollMs = 200;

}  // namespace

bool IsAnsweredJob(int job)
{
    return std::find(std::begin(kAnsweredJobs), std::end(kAnsweredJobs), job) !=
           std::end(kAnsweredJobs);
}

// With Partial, job 1 gives '2' and every other job '0'. Done and Silent give '0' for every job,
// though Silent never reaches this call in AnswerCommands.
QChar AnswerDigit(TAnswerMode mode, int job)
{
    // Only the inverter can be applied in part.
    return mode == TAnswerMode::Partial && job == 1 ? QLatin1Char('2') : QLatin1Char('0');
}

// Each login gets its own model, seeded with its index and given the fixed flows when the options
// carry them. accounts_ keeps login order, which the HTTP callback's index and WriteStatus's
// protocol index both rely on.
TSimController::TSimController(const TSimOptions &options)
    : options_(options), db_(options.db)
{
    for (int i = 0; i < options_.logins.size(); ++i) {
        TAccount a;
        a.login = options_.logins[i];
        a.model = std::make_unique<TSimModel>(i);
        if (options_.flows) a.model->FixFlows(*options_.flows);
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

// Returns true when the database is open or opens now. "restored" is printed only after a loss
// that followed an earlier success. Clearing lastWarning_ lets the next failure be warned again
// even if its text matches the last one.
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

void TSimController::Step(TAccount &account, qint64 nowMs)
{
    // Seconds since the account's previous step, or 0 on its first step; for example, steps at
    // 4000 and 6000 ms give 2.0.
    const double elapsed = account.lastStepMs < 0 ? 0.0 : (nowMs - account.lastStepMs) / 1000.0;
    account.lastStepMs = nowMs;
    account.reading = account.model->Step(QDateTime::currentDateTime(), elapsed);
}

// Returns true only when the status row was written and the line printed. Returns false on a
// database failure, which clears connected_, or when no vt_data row exists for the login.
bool TSimController::WriteStatus(TAccount &account)
{
    const QDateTime now = QDateTime::currentDateTime();
    const TSimReading &reading = *account.reading;

    QStringList unfit;
    const QString text = BuildStatusText(reading, &unfit);
    // Goes through Warn, so an unchanged set of clamped names is printed only once in a row.
    if (!unfit.isEmpty()) Warn(QStringLiteral("values clamped: ") + unfit.join(QLatin1Char(',')));

    // Only the account whose login equals expansionLogin writes the four expansion frames; the
    // other accounts leave those columns untouched.
    const bool withExpansion = account.login == options_.expansionLogin;
    std::array<TExpansionModule, 4> modules{};
    QStringList frames;
    if (withExpansion) {
        modules = account.model->Expansion(now);
        for (const TExpansionModule &m : modules) frames << BuildExpansionFrame(m);
    }

    QString why;
    // The account's position picks the default protocol, which DefaultInverterWriteText bounds to
    // 0..2. Only empty columns are filled, so existing texts are kept; a NoRow result leaves
    // settingsReported false and the offer is repeated on the next report.
    if (!account.settingsReported) {
        const int index = int(&account - accounts_.data());
        const TDbResult r = db_.ReportSettingsIfMissing(
            account.login, InverterReadText(DefaultInverterWriteText(index), {}),
            BmsReadText(DefaultBmsWriteText(), {}), &why);
        if (r == TDbResult::Failed) {
            connected_ = false;
            Warn(why);
            return false;
        }
        account.settingsReported = r == TDbResult::Done;
    }
    const TDbResult written =
        db_.WriteStatus(account.login, text, withExpansion ? &frames : nullptr, &why);
    if (written == TDbResult::Failed) {
        connected_ = false;
        Warn(why);
        return false;
    }
    if (written == TDbResult::NoRow) {
        // A missing row is printed once per run of misses, or every time with --once; a write that
        // finds the row resets the flag.
        if (!account.warnedNoRow || options_.once)
            std::fprintf(stderr, "vantorel_sim: no vt_data row for login %s\n",
                         qPrintable(account.login));
        account.warnedNoRow = true;
        return false;
    }
    account.warnedNoRow = false;

    QString nrg;
    // Any result other than Done leaves source at 0, and the reading is still printed.
    const int source =
        db_.ReadNrgText(account.login, nrg, &why) == TDbResult::Done ? SourceFromNrgText(nrg) : 0;
    QJsonObject line = ReadingJson(account.login, reading, text, source);
    if (withExpansion) line[QStringLiteral("expansion")] = ExpansionJson(modules);
    PrintJsonLine(line);
    return true;
}

// For each answered job whose flag is raised, waits answerDelayMs from when the flag was first
// seen. It then reports the new settings text for jobs 1 and 2 and replaces the flag with the
// answer digit. A database failure returns at once with connected_ cleared.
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
        // The flag for job n is character n; "0100000" raises job 2 only. A string too short for
        // the job counts as not raised, and a lowered flag forgets its timer and its silent note.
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
        // The first sighting stores nowMs. With answerDelayMs 1000, a flag first seen at 5000 is
        // answered on the first poll at or after 6000.
        if (nowMs - since < options_.answerDelayMs) continue;

        // Silent mode never touches the database and prints one "silent" line each time a job is
        // raised.
        if (options_.answer == TAnswerMode::Silent) {
            if (!account.reportedSilent.contains(job)) {
                account.reportedSilent.insert(job);
                PrintJsonLine({{QStringLiteral("login"), account.login},
                               {QStringLiteral("job"), job},
                               {QStringLiteral("answer"), QStringLiteral("silent")}});
            }
            continue;
        }
        const QChar digit = AnswerDigit(options_.answer, job);
        QString reported;
        // The written and previously reported texts give the new read text, which AnswerCommand
        // stores along with the digit. A written text with too few fields gives an empty result,
        // and then only the digit is written.
        if (job == 1 || job == 2) {
            QString written, previous;
            if (db_.ReadSettingsTexts(account.login, job, written, previous, &why) == TDbResult::Failed) {
                connected_ = false;
                Warn(why);
                return;
            }
            reported = job == 1 ? InverterReadText(written, previous) : BmsReadText(written, previous);
        }
        const TDbResult done = db_.AnswerCommand(account.login, job, digit, reported, &why);
        if (done == TDbResult::Failed) {
            connected_ = false;
            Warn(why);
            return;
        }
        if (done == TDbResult::NoRow) continue;  // the flag changed meanwhile; look again next poll
        // Dropping the timer means a flag raised again later waits the full delay once more.
        account.raisedSinceMs.remove(job);
        QJsonObject line{{QStringLiteral("login"), account.login},
                         {QStringLiteral("job"), job},
                         {QStringLiteral("answer"), QString(digit)}};
        if (!reported.isEmpty()) {
            line[QStringLiteral("applied")] = job == 1 ? QStringLiteral("INV_Parameters") : QStringLiteral("BMS_Parameters");
        }
        PrintJsonLine(line);
    }
}

// Succeeds without listening when no ports are configured. The callback hands the HTTP side
// account i's last reading, or null before its first step; port i belongs to account i.
bool TSimController::StartHttp(QString *why)
{
    if (options_.httpPorts.isEmpty()) return true;
    http_ = std::make_unique<TSimHttp>([this](int index) -> const TSimReading * {
        const TAccount &a = accounts_[std::size_t(index)];
        return a.reading ? &*a.reading : nullptr;
    });
    for (int i = 0; i < options_.httpPorts.size(); ++i) {
        if (!http_->Listen(i, options_.httpPorts[i], why)) return false;
    }
    return true;
}

QList<quint16> TSimController::HttpPorts() const
{
    return http_ ? http_->Ports() : QList<quint16>{};
}

// Steps each account with nowMs 0, so elapsed is 0, and writes one report each. Every account is
// tried even after one fails, and any failure gives exit code 1.
int TSimController::RunOnce()
{
    if (!Connect()) return 1;
    bool all = true;
    for (TAccount &a : accounts_) {
        Step(a, 0);
        all = WriteStatus(a) && all;
    }
    return all ? 0 : 1;
}

int TSimController::RunLoop(const std::atomic<bool> &stop)
{
    QElapsedTimer clock;
    clock.start();
    // Both deadlines start at 0, so the first pass reports and polls at once.
    const int pollMs = std::min(kCommandPollMs, options_.intervalMs);
    qint64 nextStatus = 0;
    qint64 nextPoll = 0;
    while (!stop.load()) {
        const qint64 now = clock.elapsed();
        if (now >= nextStatus) {
            nextStatus = now + options_.intervalMs;
            // The plant moves on whether or not the database can be reached: the HTTP
            // interface reports it either way.
            for (TAccount &a : accounts_) Step(a, now);
            if (connected_ || Connect()) {
                for (TAccount &a : accounts_) {
                    // A write failure that cleared connected_ ends the pass; a missing row moves
                    // on to the next account.
                    if (!WriteStatus(a) && !connected_) break;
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
        // Waiting runs the event loop, which serves the HTTP requests in between.
        const qint64 wait = std::min(nextStatus, nextPoll) - clock.elapsed();
        QEventLoop loop;
        // The wait is clamped to 1..50 ms: with 180 ms left it waits 50 ms and loops, so stop is
        // checked at least every 50 ms.
        QTimer::singleShot(int(std::clamp<qint64>(wait, 1, 50)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return 0;
}

}  // namespace vantorel::sim
