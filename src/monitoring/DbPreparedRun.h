#pragma once
// A prepared statement's execution: its values bound as Qt's driver binds them, its rows fetched
// as Qt's driver returns them bound.
#include "monitoring/DbValues.h"

#include <QSqlError>
#include <QStringList>

#include <optional>

struct st_mysql;
struct st_mysql_stmt;

namespace vantorel {

// Executes `stmt`, prepared on `mysql` with the placeholders `placeholders` and the result
// columns `preparedColumns`, with `values` bound; its rows, or nothing with `error`. `forget`
// tells that the result came back in another shape than prepared: the statement is to be
// prepared afresh.
std::optional<TSqlRows> ExecutePrepared(st_mysql *mysql, st_mysql_stmt *stmt, const QStringList &placeholders,
                                        const QStringList &preparedColumns, const TSqlValues &values, QSqlError &error,
                                        bool &forget);

}  // namespace vantorel
