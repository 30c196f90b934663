#pragma once
// Server reads that must not block the window. Each Begin function starts a task on a database
// worker, which keeps its connection from read to read, and returns a request at once; the
// outcome comes back on the receiver's thread through the completion, which is never called
// once the request is cancelled or the receiver is gone.
#include "common/AppConfig.h"
#include "charts/ChartRecords.h"
#include "monitoring/DbReadSql.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QSqlError;

namespace vantorel {

class Clock;
class KeptConnection;
class ScopedConnection;

class INRGReadRequest {
public:
    virtual ~INRGReadRequest() = default;
    virtual void Cancel() = 0;
    virtual bool IsCancelled() const = 0;
};
using TRequestRef = std::shared_ptr<INRGReadRequest>;

class TCancellableRequest : public INRGReadRequest {
public:
    void Cancel() override { FCancelled.store(true); }
    bool IsCancelled() const override { return FCancelled.load(); }

private:
    std::atomic<bool> FCancelled{false};
};

// One class per kind, so a pending request's kind shows in its type.
class TNRGReadRequest final : public TCancellableRequest {};
class TRequest final : public TCancellableRequest {};
class TInverterReadRequest final : public TCancellableRequest {};

using TTextReadCompleted = std::function<void(const QString &value, const QString &error)>;
using TWriteCompleted = std::function<void(const QString &error)>;
using TChartsCompleted = std::function<void(const TChartSnapshot &snapshot, const QString &error)>;

// "ClassName: message", the form every background failure is reported in.
QString SqlErrorText(const QSqlError &error);

// Runs `work` on a database worker with the worker's kept connection, then hands `deliver` to the
// receiver's thread unless the request was cancelled meanwhile. A request cancelled before its
// turn is not read at all.
void RunRequestTask(QObject *receiver, const TRequestRef &request,
                    std::function<std::function<void()>(KeptConnection &connection)> work);
// A save: on the thread pool with a connection of its own to `config`, not yet opened; the end
// of the program waits for it.
void RunSaveTask(const TDatabaseConfig &config, QObject *receiver, const TRequestRef &request,
                 std::function<std::function<void()>(ScopedConnection &connection)> work);

// The first column of the first row for a login (empty when there is no row), under `request`.
void RunSingleValueRead(const TDatabaseConfig &source, QObject *receiver, const TRequestRef &request,
                        const QString &login, const TReadSql &sql, TTextReadCompleted completed);

TRequestRef BeginAccountValueRead(const TDatabaseConfig &source, QObject *receiver,
                                  const QString &account, const TReadSql &sql,
                                  TTextReadCompleted completed);
TRequestRef BeginBMSParametersRead(const TDatabaseConfig &source, QObject *receiver,
                                   const QString &login, TTextReadCompleted completed);
TRequestRef BeginForecastQueueCheck(const TDatabaseConfig &source, QObject *receiver,
                                    const QString &login, TTextReadCompleted completed);
// How a save of the host controller's row ended, as far as the server and the controller told.
enum class THostSaveEnd {
    Confirmed,     // on the server, and the controller answered
    NotConfirmed,  // on the server; the controller did not answer in time (or the program ends)
    NotWritten,    // nothing of it is on the server; the error tells why
    MayBeWritten,  // the connection broke once it was sent, and the server could not tell
};
// The error is empty only for Confirmed.
using THostSaveCompleted = std::function<void(THostSaveEnd end, const QString &error)>;

// Writes a settings text for the host controller and waits up to 10 s for its confirmation.
// A write whose answer was lost is read back; a read of the flags that fails is no answer.
TRequestRef BeginHostWrite(const TDatabaseConfig &source, QObject *receiver, const QString &account,
                           const QString &parameters, THostSaveCompleted completed, Clock *clock = nullptr);
// Asks the host controller to reset its filter alarm (character 3 of its flag) and waits up to
// 21 reads, 500 ms apart, for the flag to change, read back and read as the host write is.
TRequestRef BeginFilterReset(const TDatabaseConfig &source, QObject *receiver, const QString &account,
                             THostSaveCompleted completed, Clock *clock = nullptr);
TRequestRef BeginChartRead(const TDatabaseConfig &source, QObject *receiver,
                           const TChartSelection &selection, TChartsCompleted completed);

// The chart statement and the names of its columns; empty statement for a bad selection.
struct TChartStatement {
    std::optional<TReadSql> sql;  // none for a selection of no chart
    QString d1, d2, d3, d4, a1, a2, m1, m2;
};
TChartStatement BuildChartStatement(const TChartSelection &selection);
QString ChartSeriesName(int series);
QString ChartYearSuffix(int year);

}  // namespace vantorel
