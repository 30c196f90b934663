// The start-up log is written from the main thread during the show sequence and from pool
// tasks: each line is redacted, formatted and appended to the open file before the call returns.
// Its floor is a bare write(2) of the same bytes to a file opened for appending.
#include "common/AppConfig.h"
#include "monitoring/Accounts.h"
#include "monitoring/StartupLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace vantorel;

namespace {

const QString kMessage = QStringLiteral("QSqlError: Access denied for user 'customer-login'\r\n(2 attempts)");

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

TAccountsSnapshot LogAccounts()
{
    TAccountsSnapshot accounts;
    accounts.accounts[0].login = QStringLiteral("customer-login");
    accounts.accounts[0].password = QStringLiteral("a long password with blanks");
    return accounts;
}

void PrepareLog()
{
    TAppConfig config;
    config.documentsDir = Folder().path();
    TAppConfig::SetCurrent(config);
    TAccounts::Instance().Set(LogAccounts());
}

}  // namespace

static void BM_WriteStartupLog(benchmark::State &state)
{
    static const bool prepared = (PrepareLog(), true);
    (void)prepared;
    for (auto _ : state) WriteStartupLog(QStringLiteral("connection"), 1, kMessage);
}
BENCHMARK(BM_WriteStartupLog)->ThreadRange(1, 4)->UseRealTime();

// The floor: the same line's bytes handed to the system, nothing else. The file is emptied when
// it passes the log's limit, as the log's own file is.
static void BM_BareWriteFloor(benchmark::State &state)
{
    const QByteArray line = FormatStartupLogLine(QDateTime::currentDateTime(), QStringLiteral("connection"), 1,
                                                 RedactStartupMessage(kMessage, StartupRedactions(LogAccounts(), {})))
                                .toUtf8();
    const QByteArray path = QFile::encodeName(QDir(Folder().path()).filePath(QStringLiteral("floor.log")));
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        state.SkipWithError("cannot open the floor's file");
        return;
    }
    qint64 size = 0;
    for (auto _ : state) {
        if (::write(fd, line.constData(), size_t(line.size())) != line.size()) state.SkipWithError("short write");
        size += line.size();
        if (size > StartupLogLimit) {
            if (::ftruncate(fd, 0) != 0) state.SkipWithError("cannot empty the floor's file");
            size = 0;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_BareWriteFloor);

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
