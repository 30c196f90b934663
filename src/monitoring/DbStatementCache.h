#pragma once
// The statements of one kept connection. Every run costs one round trip. A statement's first run
// on a connection goes as text (DbSqlText.h); the thread prepares it once it has nothing else to
// do, and later runs only execute it (DbPreparedRun.h): Qt's driver would reset a prepared
// statement before every execution, a round trip more. What the server holds for a client is
// bounded: at most KeptStatementLimit statements stay prepared on a connection (the least
// recently run goes), none more once the server has refused one for its statement limit, and a
// statement the server says must be prepared again is run again as text at once.
#include "monitoring/DbValues.h"

#include <QSet>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>

struct st_mysql;
struct st_mysql_stmt;

namespace vantorel {

// Statements one connection keeps prepared at most.
inline constexpr int KeptStatementLimit = 8;

// Those a connection keeps prepared, the most recently run first, and those it ran as text since,
// waiting to be prepared.
class TStatementCache {
public:
    explicit TStatementCache(st_mysql *mysql) : mysql_(mysql) {}
    ~TStatementCache();
    TStatementCache(const TStatementCache &) = delete;
    TStatementCache &operator=(const TStatementCache &) = delete;

    std::optional<TSqlRows> Run(const QString &sql, const TSqlValues &values, QSqlError &error);

    bool HasUnprepared() const { return !serverFull_ && !used_.isEmpty(); }
    bool IsPrepared(const QString &sql) const { return Find(sql) != prepared_.end(); }

    // Prepares the statement run as text most recently; false when none waited. `error` tells
    // why the server refused it.
    bool PrepareNextUsed(QSqlError &error);

private:
    struct TPrepared {
        QString sql;
        st_mysql_stmt *stmt = nullptr;
        QStringList params;
        QStringList columns;  // as prepared
    };

    std::list<TPrepared>::iterator Find(const QString &sql);
    std::list<TPrepared>::const_iterator Find(const QString &sql) const;
    void NoteUsed(const QString &sql);
    std::optional<TSqlRows> RunText(const QString &sql, const TSqlValues &values, QSqlError &error);

    st_mysql *mysql_;
    std::list<TPrepared> prepared_;
    QStringList used_;          // run as text, waiting to be prepared, the most recent last
    QSet<QString> textOnly_;    // the server would not prepare it, or it gives more than one result
    bool serverFull_ = false;   // the server's statement limit was reached
};

}  // namespace vantorel
