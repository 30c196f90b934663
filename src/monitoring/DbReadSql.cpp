/*
 * Builds the text of a TReadSql from a SELECT already checked at compile time, filling its %1,
 * %2... markers only with names that IsColumnName accepts. Any rejected name, or an empty column
 * list, leaves the text empty, so IsValid is false and the statement is never sent.
 */
#include "monitoring/DbReadSql.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantorel {

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

bool IsColumnName(const QString &name)
{
    static const QRegularExpression column(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return column.match(name).hasMatch();
}

TReadSql::TReadSql(TSelectText text) : text_(FromUtf8(text.Text())) {}

TReadSql::TReadSql(TSelectText pattern, const QStringList &names) : text_(FromUtf8(pattern.Text()))
{
    for (const QString &name : names) {
        if (!IsColumnName(name)) {
            text_.clear();
            return;
        }
        // QString::arg fills the lowest-numbered marker still left, so the first name takes %1,
        // the next takes %2, and so on.
        text_ = text_.arg(name);
    }
}

TReadSql TReadSql::WithColumns(TSelectText pattern, const QStringList &columns)
{
    TReadSql sql(pattern);
    if (columns.isEmpty() || !std::all_of(columns.begin(), columns.end(), IsColumnName)) sql.text_.clear();
    else sql.text_ = sql.text_.arg(columns.join(QStringLiteral(", ")));
    return sql;
}

}  // namespace vantorel
