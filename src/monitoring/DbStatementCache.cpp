/*
 * Decides for each run whether a connection executes a kept prepared statement or sends the
 * statement as text. Run executes a prepared statement and moves it to the front of the list.
 * Otherwise it runs the text, and NoteUsed queues that text in used_. PrepareNextUsed later
 * prepares the most recently queued text, evicting from the back to stay within
 * KeptStatementLimit. Texts the server would not prepare, and texts that give several results, go
 * into textOnly_ and are never queued again.
 */
#include "monitoring/DbStatementCache.h"

#include "monitoring/DbErrors.h"
#include "monitoring/DbPreparedRun.h"
#include "monitoring/DbSqlText.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>

namespace vantorel {

TStatementCache::~TStatementCache()
{
    for (const TPrepared &p : prepared_) mysql_stmt_close(p.stmt);
}

std::optional<TSqlRows> TStatementCache::Run(const QString &sql, const TSqlValues &values, QSqlError &error)
{
    auto found = Find(sql);
    if (found == prepared_.end()) return RunText(sql, values, error);
    // Before the execution, whose failure would drop the statement.
    if (const std::optional<QSqlError> refused = RefusedValue(found->params, values)) {
        error = *refused;
        return std::nullopt;
    }
    // splice moves the list node itself, so p stays valid and the list stays ordered with the most
    // recently run first.
    prepared_.splice(prepared_.begin(), prepared_, found);
    bool forget = false;
    const TPrepared &p = prepared_.front();
    std::optional<TSqlRows> rows = ExecutePrepared(mysql_, p.stmt, p.params, p.columns, values, error, forget);
    // When forget is set but rows came back, the rows are still returned, and the statement is
    // closed so that its next run goes as text.
    if (rows && !forget) return rows;
    // A statement that failed is prepared afresh: the server may have dropped or changed it.
    mysql_stmt_close(prepared_.front().stmt);
    prepared_.pop_front();
    // Only an error saying the statement must be prepared again causes an immediate rerun as text.
    // Any other failure is returned as it is.
    if (!rows && MustPrepareAgain(error)) return RunText(sql, values, error);
    return rows;
}

bool TStatementCache::PrepareNextUsed(QSqlError &error)
{
    if (!HasUnprepared()) return false;
    const QString sql = used_.takeLast();
    if (IsPrepared(sql)) return true;
    // Room first: the server counts every statement of every client against one limit.
    while (prepared_.size() >= size_t(KeptStatementLimit)) {
        mysql_stmt_close(prepared_.back().stmt);
        prepared_.pop_back();
    }
    TPrepared p;
    p.sql = sql;
    const TStatementText text = ParseStatement(sql);
    p.params = text.names;
    p.stmt = mysql_stmt_init(mysql_);
    if (!p.stmt) {
        error = ClientError(QStringLiteral("Unable to create a statement"));
        // The return is true because a waiting text was used up, even though nothing was prepared;
        // error tells why.
        return true;
    }
    const QByteArray marked = text.WithMarks();
    if (mysql_stmt_prepare(p.stmt, marked.constData(), static_cast<unsigned long>(marked.size())) != 0) {
        error = StatementError(p.stmt, QStringLiteral("Unable to prepare statement"));
        mysql_stmt_close(p.stmt);
        // At the server's statement limit, this connection's statements keep going as text.
        if (error.nativeErrorCode().toUInt() == ER_MAX_PREPARED_STMT_COUNT_REACHED) {
            serverFull_ = true;
            used_.clear();
        } else if (!LeavesConnectionUnusable(error)) {
            // When the connection is left unusable, the text is only dropped from the waiting
            // list, so it can be queued again later.
            textOnly_.insert(sql);
        }
        return true;
    }
    // A count that differs from the placeholders ParseStatement found means the two disagree on
    // where the values go, so the text stays text-only.
    if (mysql_stmt_param_count(p.stmt) != static_cast<unsigned long>(p.params.size())) {
        mysql_stmt_close(p.stmt);
        textOnly_.insert(sql);
        return true;
    }
    if (MYSQL_RES *meta = mysql_stmt_result_metadata(p.stmt)) {
        p.columns = ColumnNames(mysql_fetch_fields(meta), mysql_num_fields(meta));
        mysql_free_result(meta);
    }
    prepared_.push_front(p);
    return true;
}

std::list<TStatementCache::TPrepared>::iterator TStatementCache::Find(const QString &sql)
{
    return std::find_if(prepared_.begin(), prepared_.end(), [&](const TPrepared &p) { return p.sql == sql; });
}

std::list<TStatementCache::TPrepared>::const_iterator TStatementCache::Find(const QString &sql) const
{
    return std::find_if(prepared_.begin(), prepared_.end(), [&](const TPrepared &p) { return p.sql == sql; });
}

void TStatementCache::NoteUsed(const QString &sql)
{
    if (serverFull_ || textOnly_.contains(sql)) return;
    // Removing the text first keeps a single entry for it and moves that entry to the end as the
    // most recent. The oldest entries fall off once there are more than KeptStatementLimit.
    used_.removeAll(sql);
    used_.append(sql);
    while (used_.size() > KeptStatementLimit) used_.removeFirst();
}

std::optional<TSqlRows> TStatementCache::RunText(const QString &sql, const TSqlValues &values, QSqlError &error)
{
    bool severalResults = false;
    std::optional<TSqlRows> result = RunAsText(mysql_, sql, values, error, &severalResults);
    if (!result) return result;
    // A statement of more than one result (a CALL) is never prepared: it keeps going as text,
    // its later results drained each time.
    if (severalResults) textOnly_.insert(sql);
    NoteUsed(sql);
    return result;
}

}  // namespace vantorel
