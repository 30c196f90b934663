/*
 * Runs a statement that has ":name" placeholders as one text query. ParseStatement cuts the text
 * at the placeholders found outside quotes. RunAsText writes each bound value as a literal between
 * the pieces and sends the result with one mysql_real_query. It reads the first result's rows
 * through Shape and TextValue and reads and drops any later results.
 */
#include "monitoring/DbSqlText.h"

#include "monitoring/DbErrors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <mysql.h>

#include <vector>

namespace vantorel {

namespace {

// The value as a literal of the statement's text, of the type Qt's driver binds it as.
QByteArray Literal(MYSQL *mysql, const QVariant &value)
{
    // IsNullValue also counts null strings and invalid dates and times, so these become NULL
    // rather than an empty or malformed literal.
    if (IsNullValue(value)) return QByteArrayLiteral("NULL");
    const auto time = [](const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1(); };
    const auto date = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1(); };
    switch (value.typeId()) {
    // Bytes go as a hex literal, which needs no escaping; for example, bytes 0x41 0x00 give
    // X'4100'.
    case QMetaType::QByteArray: return "X'" + value.toByteArray().toHex() + '\'';
    case QMetaType::QTime: return "TIME'" + time(value.toTime()) + '\'';
    case QMetaType::QDate: return "DATE'" + date(value.toDate()) + '\'';
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        return "TIMESTAMP'" + date(at.date()) + ' ' + time(at.time()) + '\'';
    }
    case QMetaType::Int:
    case QMetaType::LongLong: return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QByteArray::number(value.toULongLong());
    case QMetaType::Bool: return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    // With an exponent, so that the server reads a double, as it gets one bound, not a decimal.
    case QMetaType::Double: return QByteArray::number(value.toDouble(), 'e', 16);
    // QString and every other type not listed above go as their string form in UTF-8, quoted. The
    // buffer of twice the length plus one is the most mysql_real_escape_string may write, and it
    // is then cut to the length that call returns.
    default: {
        const QByteArray text = value.toString().toUtf8();
        QByteArray escaped(text.size() * 2 + 1, '\0');
        escaped.resize(qsizetype(
            mysql_real_escape_string(mysql, escaped.data(), text.constData(), static_cast<unsigned long>(text.size()))));
        return '\'' + escaped + '\'';
    }
    }
}

// Every row of a result the server sent as text.
void ReadTextRows(MYSQL_RES *res, TSqlRows &result)
{
    const unsigned columns = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    std::vector<QMetaType> types;
    const QSqlRecord shape = Shape(fields, ColumnNames(fields, columns), types);
    while (MYSQL_ROW data = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        QSqlRecord row = shape;
        for (unsigned c = 0; c < columns; ++c) {
            // A NULL column arrives as a null pointer and becomes a null QVariant of the column's
            // type, so each row keeps the types of the shape.
            row.setValue(int(c), data[c] ? TextValue(types[c], data[c], lengths[c]) : QVariant(types[c]));
        }
        result.rows << row;
    }
}

}  // namespace

TStatementText ParseStatement(const QString &sql)
{
    TStatementText text;
    QString piece;
    QChar quote;
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            piece += c;
            // Inside quotes a backslash carries the next character with it, so an escaped quote
            // does not close the quote. A doubled quote closes the quote and opens it again, which
            // keeps the text the same.
            if (c == QLatin1Char('\\') && i + 1 < sql.size()) piece += sql.at(++i);
            else if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            piece += c;
            continue;
        }
        // A ':' counts as a placeholder only when a letter, digit or '_' follows it, so ":=" stays
        // in the text. For example, "a = :id AND b" gives the name ":id", colon included, and the
        // pieces "a = " and " AND b".
        if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameChar(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql.at(end))) ++end;
            text.names << sql.mid(i, end - i);
            text.pieces << piece.toUtf8();
            piece.clear();
            i = end - 1;
            continue;
        }
        piece += c;
    }
    // The last piece is added even when it is empty, so there is always one more piece than there
    // are names.
    text.pieces << piece.toUtf8();
    return text;
}

std::optional<TSqlRows> RunAsText(MYSQL *mysql, const QString &sql, const TSqlValues &values, QSqlError &error,
                                  bool *severalResults)
{
    const TStatementText text = ParseStatement(sql);
    if (const std::optional<QSqlError> refused = RefusedValue(text.names, values)) {
        error = *refused;
        return std::nullopt;
    }
    QByteArray query = text.pieces.first();
    for (qsizetype i = 0; i < text.names.size(); ++i) {
        const QVariant *value = BoundValue(values, text.names.at(i));
        if (!value) {
            error = ClientError(QStringLiteral("No value bound for ") + text.names.at(i));
            return std::nullopt;
        }
        query += Literal(mysql, *value) + text.pieces.at(i + 1);
    }
    if (mysql_real_query(mysql, query.constData(), static_cast<unsigned long>(query.size())) != 0) {
        error = QueryError(mysql, QStringLiteral("Unable to execute statement"));
        return std::nullopt;
    }
    TSqlRows result;
    if (MYSQL_RES *res = mysql_store_result(mysql)) {
        ReadTextRows(res, result);
        mysql_free_result(res);
    } else if (mysql_field_count(mysql) > 0) {
        error = QueryError(mysql, QStringLiteral("Unable to read the result"));
        return std::nullopt;
    }
    // This is read before the later results are read, so it reports on the first statement.
    result.affected = qint64(mysql_affected_rows(mysql));
    while (mysql_more_results(mysql)) {
        const int next = mysql_next_result(mysql);
        if (next > 0) {
            error = QueryError(mysql, QStringLiteral("Unable to read a further result"));
            return std::nullopt;
        }
        // A negative value means there are no more results. Each further result is stored and
        // freed without being read, so the connection is ready for its next statement.
        if (next < 0) break;
        if (severalResults) *severalResults = true;
        if (MYSQL_RES *res = mysql_store_result(mysql)) mysql_free_result(res);
    }
    return result;
}

}  // namespace vantorel
