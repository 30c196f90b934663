#pragma once
// Values as the program hands them to the server and reads them back. They bind and come back as
// Qt's driver binds them and returns them bound, and the same whichever way a statement runs (as
// text or prepared): the server stores the same thing, and a statement reads the same values,
// either way.
#include <QList>
#include <QMetaType>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

struct st_mysql_field;

namespace vantorel {

// Values bound to a statement's ":name" placeholders, by name.
using TSqlValues = QList<std::pair<QString, QVariant>>;

// What one statement gave back: its rows, each with the names of its columns, and the rows it
// changed (matched, for an UPDATE).
struct TSqlRows {
    QList<QSqlRecord> rows;
    qint64 affected = 0;
};

// The value bound to `name`; nothing when none is.
const QVariant *BoundValue(const TSqlValues &values, const QString &name);

// Qt's driver binds NULL for an empty variant, a null text or byte array and an invalid date or
// time.
bool IsNullValue(const QVariant &value);

// A double that is no number (NaN, an infinity) is sent neither as text nor bound: SQL has no
// literal for it, and bound the server refuses it or stores something else (0 in an integer column,
// the largest double for an infinity, NULL), by its mode and the column. Refused with the code the
// server gives it bound in a number column, as a statement error: nothing was sent, the session
// goes on.
std::optional<QSqlError> RefusedValue(const QStringList &names, const TSqlValues &values);

// A value the server sent as text, as Qt's driver reads it.
QVariant TextValue(const QMetaType &type, const char *data, unsigned long length);

// The names of a result's columns, as the server sent them.
QStringList ColumnNames(const st_mysql_field *fields, unsigned count);

// A row of a result's columns, `names`, each of the type Qt's driver gives its values (`types`
// gets them), with no values yet.
QSqlRecord Shape(const st_mysql_field *fields, const QStringList &names, std::vector<QMetaType> &types);

}  // namespace vantorel
