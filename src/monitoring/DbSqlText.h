#pragma once
// A statement as text: its ":name" placeholders found outside quotes, and its run with each value
// written into the text as a literal of the type Qt's driver binds it as, escaped by the client
// library for the session's character set and mode. This is the only place a value enters a
// statement's text; everywhere else values are bound.
#include "monitoring/DbValues.h"

#include <QByteArray>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>

struct st_mysql;

namespace vantorel {

// A statement's text cut at its ":name" placeholders outside quotes, in UTF-8: one piece more
// than names.
struct TStatementText {
    QList<QByteArray> pieces;
    QStringList names;

    QByteArray WithMarks() const { return pieces.join('?'); }
};

TStatementText ParseStatement(const QString &sql);

// Runs `sql` as text, its values escaped by the client library for the session's character set
// and mode: one round trip. A statement of several results gives its first; the others are read
// and dropped (`severalResults` tells), so the session goes on in step with the server.
std::optional<TSqlRows> RunAsText(st_mysql *mysql, const QString &sql, const TSqlValues &values, QSqlError &error,
                                  bool *severalResults = nullptr);

}  // namespace vantorel
