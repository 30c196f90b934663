/*
 * Takes one table's write lock over a connection of its own, finds another session waiting on that
 * lock through the server's process list, and then lets it go on by unlocking or fails it with
 * KILL QUERY. held_ gates every step, so after a failed open or lock, or after Release, the
 * waiting, failing and releasing calls do nothing.
 */
#include "TableHold.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace vantorel::test {

TableHold::TableHold(const TDatabaseConfig &database, const QString &table)
    : connection_(database, 30)
{
    if (!connection_.open()) {
        error_ = connection_.errorText();
        return;
    }
    QSqlQuery q(connection_.db());
    // The table name is one of the test's own; LOCK TABLES takes no bound names.
    held_ = q.exec(QStringLiteral("LOCK TABLES `%1` WRITE").arg(table));
    if (!held_) error_ = q.lastError().text();
}

TableHold::~TableHold()
{
    Release();
}

qint64 TableHold::Waiter()
{
    QSqlQuery q(connection_.db());
    // Lowest ID among the other sessions in this database that wait on a metadata lock; 0 when
    // there is none or the query fails.
    if (!q.exec(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                               "AND ID <> CONNECTION_ID() AND STATE = 'Waiting for table metadata lock' "
                               "ORDER BY ID LIMIT 1"))
        || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

bool TableHold::WaitForWaiter(int timeoutMs)
{
    if (!held_) return false;
    // qWaitFor polls while processing events; waiter_ keeps the ID found for FailWaiter.
    return QTest::qWaitFor([this] { return (waiter_ = Waiter()) != 0; }, timeoutMs);
}

void TableHold::Release()
{
    if (!held_) return;
    QSqlQuery q(connection_.db());
    q.exec(QStringLiteral("UNLOCK TABLES"));
    held_ = false;
}

bool TableHold::FailWaiter()
{
    // Uses the waiter already found, or waits for one with the default timeout.
    if (!held_ || (waiter_ == 0 && !WaitForWaiter())) return false;
    QSqlQuery q(connection_.db());
    q.prepare(QStringLiteral("KILL QUERY :id"));
    q.bindValue(QStringLiteral(":id"), waiter_);
    const bool killed = q.exec();
    // The lock is let go even if the kill failed.
    Release();
    return killed;
}

}  // namespace vantorel::test
