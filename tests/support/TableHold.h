#pragma once
// Holds the reads of one table of the test database out: a connection of the test's own takes
// the table's write lock, and every other session's statement on that table waits on the server
// until the lock is let go. A test starts a read, waits until the server says it waits, changes
// what it likes meanwhile, and lets the read go on (or ends it with an error).
#include "common/AppConfig.h"
#include "support/QtConnection.h"

#include <QString>

namespace vantorel::test {

class TableHold {
public:
    // `table`: one of the test's own fixed table names.
    TableHold(const TDatabaseConfig &database, const QString &table);
    ~TableHold();
    TableHold(const TableHold &) = delete;
    TableHold &operator=(const TableHold &) = delete;

    // The lock was taken; why not otherwise.
    bool Held() const { return held_; }
    QString Error() const { return error_; }
    // Waits until another session's statement waits on the lock; false when none came.
    bool WaitForWaiter(int timeoutMs = 15000);
    // Lets the waiting statements run.
    void Release();
    // Ends the waiting statement with the server's "interrupted" error, then lets the lock go.
    bool FailWaiter();

private:
    qint64 Waiter();

    QtConnection connection_;
    bool held_ = false;
    QString error_;
    qint64 waiter_ = 0;
};

}  // namespace vantorel::test
