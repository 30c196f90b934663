// Server reads on the test MariaDB (VANTOREL_TEST_DB_*, see scripts/mariadb.sh), three accounts:
// - first live values from readers that have just started (they connect), against the same
//   statements on one connection that is already open (the floor), and a later poll tick;
// - the server's Connections counter over VANTOREL_POLL_SECONDS (60) of polling every 2 s;
// - how long closing takes on the window's thread while every read waits for a server that
//   accepts and never answers.
#include "common/Clock.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbConnection.h"
#include "monitoring/ServerReaders.h"
#include "support/MariaDbFixture.h"
#include "support/StalledServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace vantorel;
using namespace vantorel::test;

namespace {

MariaDbFixture *database = nullptr;
const QStringList kLogins = {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")};

TLiveReadInputs Inputs(int account, const TDatabaseConfig &config)
{
    TLiveReadInputs in;
    in.account = account;
    in.login = kLogins[account - 1];
    in.database = config;
    return in;
}

// Starts a live reading and a last-data check of every account and runs the event loop until
// all six have been handed over.
void PollAll(TServerReaders &readers, const TDatabaseConfig &config)
{
    int answers = 0;
    QEventLoop loop;
    auto count = [&] {
        if (++answers == 6) loop.quit();
    };
    const auto a = QObject::connect(&readers, &TServerReaders::ReadingReady, &loop, count);
    const auto b = QObject::connect(&readers, &TServerReaders::LastTimeReady, &loop, count);
    const auto c = QObject::connect(&readers, &TServerReaders::ReadFailed, &loop, count);
    for (int n = 1; n <= 3; ++n) {
        readers.StartLiveReading(Inputs(n, config));
        readers.StartLastTimeCheck(n, kLogins[n - 1], config);
    }
    loop.exec();
    // The workers take the next reads only once these have ended.
    while (readers.Running() > 0) QThread::yieldCurrentThread();
    QObject::disconnect(a);
    QObject::disconnect(b);
    QObject::disconnect(c);
}

void BM_FirstLiveValues(benchmark::State &state)
{
    for (auto _ : state) {
        TReadGuard guard;
        TServerReaders readers(guard, Clock::System());
        PollAll(readers, database->config());
    }
}
BENCHMARK(BM_FirstLiveValues)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LaterPollTick(benchmark::State &state)
{
    TServerReaders readers(TReadGuard::Instance(), Clock::System());
    for (auto _ : state) {
        state.PauseTiming();
        TReadGuard::Instance().Reset();  // the last-data checks are due again
        state.ResumeTiming();
        PollAll(readers, database->config());
    }
}
BENCHMARK(BM_LaterPollTick)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same statements, one after another, on a connection already open.
void BM_SameStatementsOnOpenConnection(benchmark::State &state)
{
    KeptConnection connection;
    TReadGuard guard;
    for (auto _ : state) {
        for (int n = 1; n <= 3; ++n) {
            guard.Reset();
            TThreadReading reading;
            TLastTimeResult last;
            ReadLiveReading(Inputs(n, database->config()), connection, guard, Clock::System(), reading);
            ReadLastDataTime(n, kLogins[n - 1], database->config(), connection, guard, Clock::System(), last);
        }
    }
}
BENCHMARK(BM_SameStatementsOnOpenConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

qlonglong ServerConnections()
{
    QSqlQuery q(database->db());
    if (!q.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Connections'")) || !q.next()) return -1;
    return q.value(1).toLongLong();
}

// Polls like the main window's timer and reports how many connections the server saw.
void CountConnections()
{
    const int seconds = qEnvironmentVariableIsSet("VANTOREL_POLL_SECONDS")
                            ? qEnvironmentVariableIntValue("VANTOREL_POLL_SECONDS") : 60;
    TReadGuard guard;
    TServerReaders readers(guard, Clock::System());
    const qlonglong before = ServerConnections();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        for (int n = 1; n <= 3; ++n) {
            readers.StartLiveReading(Inputs(n, database->config()));
            readers.StartLastTimeCheck(n, kLogins[n - 1], database->config());
        }
    });
    timer.start(2000);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();
    while (readers.Running() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("Connections over %d s of polling three accounts (%d ticks): %lld (worker threads: 3)\n",
                seconds, ticks, ServerConnections() - before);
}

// Closing while every account's reads wait on a server that never answers.
void MeasureClose()
{
    StalledServer stalled;
    stalled.listen(QHostAddress::LocalHost);
    TDatabaseConfig config = database->config();
    config.port = stalled.serverPort();
    static TReadGuard guard;  // the abandoned reads still use it
    auto readers = std::make_unique<TServerReaders>(guard, Clock::System());
    for (int n = 1; n <= 3; ++n) readers->StartLiveReading(Inputs(n, config));
    while (stalled.held.size() < 3) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QElapsedTimer close;
    close.start();
    readers->Shutdown(0);
    readers.reset();
    const double ms = double(close.nsecsElapsed()) / 1e6;
    std::printf("Closing the readers with three reads waiting on a stalled server: %.3f ms "
                "(a read there ends only after its 5 s connect time-out)\n", ms);
    for (QTcpSocket *socket : stalled.held) socket->abort();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MariaDbFixture fixture;
    QString why;
    if (fixture.Create(&why) != MariaDbFixture::Outcome::Ready) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(why));
        return 1;
    }
    database = &fixture;
    for (int n = 1; n <= 3; ++n) {
        QSqlQuery q(fixture.db());
        q.prepare(QStringLiteral("INSERT INTO vt_data (EID,e_login,e_data,tmx) VALUES (:id,:login,:data,NOW())"));
        q.bindValue(QStringLiteral(":id"), n);
        q.bindValue(QStringLiteral(":login"), kLogins[n - 1]);
        q.bindValue(QStringLiteral(":data"), QString(60, QLatin1Char('0')));
        if (!q.exec()) return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    MeasureClose();
    CountConnections();
    benchmark::Shutdown();
    return 0;
}
