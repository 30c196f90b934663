// The start-up log is written from the main thread during the show sequence and from pool
// tasks: one line opens, appends and closes the file under the log's lock.
#include "common/AppConfig.h"
#include "monitoring/Accounts.h"
#include "monitoring/StartupLog.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vantorel;

static void PrepareLog()
{
    static QTemporaryDir dir;
    TAppConfig config;
    config.documentsDir = dir.path();
    TAppConfig::SetCurrent(config);
    TAccountsSnapshot accounts;
    accounts.accounts[0].login = QStringLiteral("customer-login");
    accounts.accounts[0].password = QStringLiteral("a long password with blanks");
    TAccounts::Instance().Set(accounts);
}

static void BM_WriteStartupLog(benchmark::State &state)
{
    static const bool prepared = (PrepareLog(), true);
    (void)prepared;
    const QString message = QStringLiteral("QSqlError: Access denied for user 'customer-login'\r\n(2 attempts)");
    for (auto _ : state) WriteStartupLog(QStringLiteral("connection"), 1, message);
}
BENCHMARK(BM_WriteStartupLog)->ThreadRange(1, 4)->UseRealTime();

static void BM_RedactAndFormat(benchmark::State &state)
{
    TAccountsSnapshot accounts;
    for (int i = 0; i < 3; ++i) {
        accounts.accounts[i].login = QStringLiteral("login-%1").arg(i);
        accounts.accounts[i].password = QStringLiteral("p&ss word %1").arg(i);
    }
    const QStringList redactions = StartupRedactions(accounts, TDatabaseConfig{});
    const QString message = QStringLiteral("GET http://10.0.0.1:8081/api?ping&p%26ss%20word%200 failed for login-0");
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatStartupLogLine(now, QStringLiteral("live"), 1, RedactStartupMessage(message, redactions)));
}
BENCHMARK(BM_RedactAndFormat);

BENCHMARK_MAIN();
