#include "monitoring/DbConnection.h"

#include "monitoring/ServerLink.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlField>
#include <QTime>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <list>
#include <vector>

namespace vantorel {

bool ConnectionLost(const QSqlError &error)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, ER_CLIENT_INTERACTION_TIMEOUT
    static const QStringList codes = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("4031")};
    return codes.contains(error.nativeErrorCode());
}

bool ServerUnreachable(const QSqlError &error)
{
    return error.type() == QSqlError::ConnectionError || ConnectionLost(error);
}

// --- statements on a kept connection --------------------------------------------------------
//
// Every run costs one round trip. A statement's first run on a connection goes as text, its
// values escaped by the client library for the connection's character set; the thread prepares
// it once it has nothing else to do, and later runs only execute it (Qt's driver would reset a
// prepared statement before every execution, a round trip more). Values bind and results come
// back as Qt's driver binds and returns them bound, and the same on both ways: the server stores
// the same thing, and a statement reads the same values, whichever way it ran.

namespace {

QSqlError StatementError(MYSQL_STMT *stmt, const QString &what)
{
    return QSqlError(what, QString::fromUtf8(mysql_stmt_error(stmt)), QSqlError::StatementError,
                     QString::number(mysql_stmt_errno(stmt)));
}

QSqlError QueryError(MYSQL *mysql, const QString &what)
{
    return QSqlError(what, QString::fromUtf8(mysql_error(mysql)), QSqlError::StatementError,
                     QString::number(mysql_errno(mysql)));
}

// A fault of the client side, before anything reached the server.
QSqlError ClientError(const QString &what)
{
    return QSqlError(what, what, QSqlError::StatementError, QString());
}

// Client errors (2000 and up, below the server's 3000s), a session the server ended and a
// fault of our own leave the connection unusable.
bool LeavesConnectionUnusable(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt();
    return ConnectionLost(error) || (code >= 2000 && code < 3000) || error.nativeErrorCode().isEmpty();
}

// The server no longer knows the statement, or its result has changed shape since it was
// prepared (a table altered while the program runs).
bool MustPrepareAgain(const QSqlError &error)
{
    switch (error.nativeErrorCode().toUInt()) {
    case ER_UNKNOWN_STMT_HANDLER:
    case ER_NEED_REPREPARE:
    case CR_NO_PREPARE_STMT:
    case CR_STMT_CLOSED:
    case CR_NEW_STMT_METADATA:
        return true;
    default:
        return false;
    }
}

// A statement's text cut at its ":name" placeholders outside quotes, in UTF-8: one piece more
// than names.
struct TStatementText {
    QList<QByteArray> pieces;
    QStringList names;

    QByteArray WithMarks() const { return pieces.join('?'); }
};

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
            if (c == QLatin1Char('\\') && i + 1 < sql.size()) piece += sql.at(++i);
            else if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            piece += c;
            continue;
        }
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
    text.pieces << piece.toUtf8();
    return text;
}

const QVariant *BoundValue(const TSqlValues &values, const QString &name)
{
    auto found = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == name; });
    return found == values.end() ? nullptr : &found->second;
}

// Qt's driver binds NULL for an empty variant, a null text or byte array and an invalid date or
// time.
bool IsNullValue(const QVariant &value)
{
    if (value.isNull()) return true;
    switch (value.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate: return !static_cast<const QDate *>(value.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime *>(value.constData())->isValid();
    default: return false;
    }
}

// A double that is no number (NaN, an infinity) is sent neither as text nor bound: SQL has no
// literal for it, and bound the server refuses it or stores something else (0 in an integer column,
// the largest double for an infinity, NULL), by its mode and the column. Refused with the code the
// server gives it bound in a number column, as a statement error: nothing was sent, the session
// goes on.
std::optional<QSqlError> RefusedValue(const QStringList &names, const TSqlValues &values)
{
    for (const QString &name : names) {
        const QVariant *value = BoundValue(values, name);
        if (!value || (value->typeId() != QMetaType::Double && value->typeId() != QMetaType::Float)) continue;
        if (std::isfinite(value->toDouble())) continue;
        return QSqlError(QStringLiteral("Unable to bind values"),
                         QStringLiteral("%1 is no number (%2); nothing was sent").arg(name, value->toString()),
                         QSqlError::StatementError, QString::number(ER_WARN_DATA_OUT_OF_RANGE));
    }
    return std::nullopt;
}

// The value as a literal of the statement's text, of the type Qt's driver binds it as.
QByteArray Literal(MYSQL *mysql, const QVariant &value)
{
    if (IsNullValue(value)) return QByteArrayLiteral("NULL");
    const auto time = [](const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1(); };
    const auto date = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1(); };
    switch (value.typeId()) {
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
    default: {
        const QByteArray text = value.toString().toUtf8();
        QByteArray escaped(text.size() * 2 + 1, '\0');
        escaped.resize(qsizetype(
            mysql_real_escape_string(mysql, escaped.data(), text.constData(), static_cast<unsigned long>(text.size()))));
        return '\'' + escaped + '\'';
    }
    }
}

// Storage for the values of one execution, bound as Qt's driver binds them; the client library
// reads it during the execution.
struct TParamBuffers {
    std::vector<MYSQL_BIND> binds;
    std::vector<my_bool> nulls;
    std::vector<int> ints;
    std::vector<qint64> longs;
    std::vector<signed char> flags;
    std::vector<double> reals;
    std::vector<MYSQL_TIME> times;
    std::vector<QByteArray> texts;

    explicit TParamBuffers(qsizetype count)
    {
        const size_t n = size_t(count);
        binds.resize(n);
        nulls.resize(n);
        ints.resize(n);
        longs.resize(n);
        flags.resize(n);
        reals.resize(n);
        times.resize(n);
        texts.resize(n);
    }

    void Set(size_t i, const QVariant &value)
    {
        MYSQL_BIND &b = binds[i];
        b = MYSQL_BIND{};
        nulls[i] = IsNullValue(value);
        b.is_null = &nulls[i];
        switch (value.typeId()) {
        case QMetaType::QByteArray:
            texts[i] = value.toByteArray();
            b.buffer_type = MYSQL_TYPE_BLOB;
            b.buffer = texts[i].data();
            b.buffer_length = static_cast<unsigned long>(texts[i].size());
            return;
        case QMetaType::QTime:
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            MYSQL_TIME &t = times[i];
            t = MYSQL_TIME{};
            const int type = value.typeId();
            const QDate date = type == QMetaType::QTime ? QDate() : value.toDateTime().date();
            const QTime time = type == QMetaType::QDate ? QTime() : (type == QMetaType::QTime ? value.toTime()
                                                                                               : value.toDateTime().time());
            if (type != QMetaType::QDate) {
                t.hour = unsigned(time.hour());
                t.minute = unsigned(time.minute());
                t.second = unsigned(time.second());
                t.second_part = static_cast<unsigned long>(time.msec()) * 1000;
            }
            if (type != QMetaType::QTime) {
                t.year = unsigned(date.year());
                t.month = unsigned(date.month());
                t.day = unsigned(date.day());
            }
            t.time_type = type == QMetaType::QTime   ? MYSQL_TIMESTAMP_TIME
                          : type == QMetaType::QDate ? MYSQL_TIMESTAMP_DATE
                                                     : MYSQL_TIMESTAMP_DATETIME;
            b.buffer_type = type == QMetaType::QTime   ? MYSQL_TYPE_TIME
                            : type == QMetaType::QDate ? MYSQL_TYPE_DATE
                                                       : MYSQL_TYPE_DATETIME;
            b.buffer = &t;
            b.buffer_length = sizeof(MYSQL_TIME);
            return;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
            ints[i] = value.typeId() == QMetaType::Int ? value.toInt() : int(value.toUInt());
            b.buffer_type = MYSQL_TYPE_LONG;
            b.buffer = &ints[i];
            b.is_unsigned = value.typeId() == QMetaType::UInt;
            return;
        case QMetaType::Bool:
            flags[i] = value.toBool() ? 1 : 0;
            b.buffer_type = MYSQL_TYPE_TINY;
            b.buffer = &flags[i];
            return;
        case QMetaType::Double:
            reals[i] = value.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &reals[i];
            return;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            longs[i] = value.typeId() == QMetaType::LongLong ? value.toLongLong() : qint64(value.toULongLong());
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &longs[i];
            b.is_unsigned = value.typeId() == QMetaType::ULongLong;
            return;
        default:
            texts[i] = value.toString().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = texts[i].data();
            b.buffer_length = static_cast<unsigned long>(texts[i].size());
            return;
        }
    }
};

// The type Qt's driver gives a column's values.
QMetaType ColumnType(const MYSQL_FIELD &field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return isUnsigned ? QMetaType::fromType<uint>() : QMetaType::fromType<int>();
    case MYSQL_TYPE_YEAR:
        return QMetaType::fromType<int>();
    case MYSQL_TYPE_LONGLONG:
        return isUnsigned ? QMetaType::fromType<qulonglong>() : QMetaType::fromType<qlonglong>();
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType::fromType<double>();
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QMetaType::fromType<QDate>();
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON:
        // So does Qt's driver for texts of a binary collation (utf8mb4_bin) as well.
        return (field.flags & BINARY_FLAG) ? QMetaType::fromType<QByteArray>() : QMetaType::fromType<QString>();
    default:
        // TIME among them: its range is larger than a QTime's.
        return QMetaType::fromType<QString>();
    }
}

// Dates come as date structures from an execution, as Qt's driver binds them.
bool IsDateColumn(enum_field_types type)
{
    return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE || type == MYSQL_TYPE_DATETIME
           || type == MYSQL_TYPE_TIMESTAMP;
}

// A value the server sent as text, as Qt's driver reads it.
QVariant TextValue(const QMetaType &type, const char *data, unsigned long length)
{
    if (type.id() == QMetaType::QByteArray) return QByteArray(data, qsizetype(length));
    QString text = QString::fromUtf8(data, qsizetype(length));
    switch (type.id()) {
    case QMetaType::LongLong: return text.toLongLong();
    case QMetaType::ULongLong: return text.toULongLong();
    case QMetaType::Int: return text.toInt();
    case QMetaType::UInt: return text.toUInt();
    case QMetaType::Double: {
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case QMetaType::QDate: return text.isEmpty() ? QDate() : QDate::fromString(text, Qt::ISODate);
    case QMetaType::QDateTime: {
        if (text.isEmpty()) return QDateTime();
        // A TIMESTAMP may come as "yyyyMMddhhmmss".
        if (text.size() == 14)
            text.insert(4, QLatin1Char('-')).insert(7, QLatin1Char('-')).insert(10, QLatin1Char('T')).insert(13, QLatin1Char(':')).insert(16, QLatin1Char(':'));
        // The fraction is cut to the millisecond, as it comes bound (DateValue): Qt's parser
        // rounds it, and 23:59:59.9995 would become the next day.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const QDateTime whole = QDateTime::fromString(point < 0 ? text : text.left(point), Qt::ISODate);
        if (point < 0 || !whole.isValid()) return whole;
        const int ms = (text.mid(point + 1) + QStringLiteral("00")).left(3).toInt();
        const QTime at = whole.time();
        return QDateTime(whole.date(), QTime(at.hour(), at.minute(), at.second(), ms));
    }
    default: return text;
    }
}

QVariant DateValue(const QMetaType &type, const MYSQL_TIME &t)
{
    const QDate date(int(t.year), int(t.month), int(t.day));
    if (type.id() == QMetaType::QDate) return date;
    return QDateTime(date, QTime(int(t.hour), int(t.minute), int(t.second), int(t.second_part / 1000)));
}

QSqlRecord Shape(const MYSQL_FIELD *fields, const QStringList &names, std::vector<QMetaType> &types)
{
    QSqlRecord shape;
    types.resize(size_t(names.size()));
    for (qsizetype c = 0; c < names.size(); ++c) {
        types[size_t(c)] = ColumnType(fields[c]);
        shape.append(QSqlField(names.at(c), types[size_t(c)]));
    }
    return shape;
}

QStringList ColumnNames(const MYSQL_FIELD *fields, unsigned count)
{
    QStringList names;
    for (unsigned c = 0; c < count; ++c) names << QString::fromUtf8(fields[c].name, qsizetype(fields[c].name_length));
    return names;
}

// Every row of a statement just executed; `names` are the columns' names for this execution.
bool ReadPreparedRows(MYSQL_STMT *stmt, MYSQL_RES *meta, const QStringList &names, TSqlRows &result, QSqlError &error)
{
    const unsigned columns = mysql_num_fields(meta);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    constexpr unsigned long kInline = 256;
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(kInline));
    std::vector<MYSQL_TIME> times(columns);
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns), truncated(columns);
    std::vector<QMetaType> types;
    const QSqlRecord shape = Shape(fields, names, types);
    for (unsigned c = 0; c < columns; ++c) {
        MYSQL_BIND &b = binds[c];
        b = MYSQL_BIND{};
        if (IsDateColumn(fields[c].type)) {
            b.buffer_type = fields[c].type;
            b.buffer = &times[c];
            b.buffer_length = sizeof(MYSQL_TIME);
        } else {
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = buffers[c].data();
            b.buffer_length = kInline;
        }
        b.length = &lengths[c];
        b.is_null = &nulls[c];
        b.error = &truncated[c];
    }
    if (mysql_stmt_bind_result(stmt, binds.data()) || mysql_stmt_store_result(stmt)) {
        error = StatementError(stmt, QStringLiteral("Unable to read the result"));
        return false;
    }
    for (;;) {
        const int fetched = mysql_stmt_fetch(stmt);
        if (fetched == MYSQL_NO_DATA) break;
        if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED) {
            error = StatementError(stmt, QStringLiteral("Unable to fetch a row"));
            return false;
        }
        QSqlRecord row = shape;
        for (unsigned c = 0; c < columns; ++c) {
            if (nulls[c]) {
                row.setValue(int(c), QVariant(types[c]));
            } else if (IsDateColumn(fields[c].type)) {
                row.setValue(int(c), DateValue(types[c], times[c]));
            } else if (lengths[c] <= kInline) {
                row.setValue(int(c), TextValue(types[c], buffers[c].data(), lengths[c]));
            } else {
                std::vector<char> whole(lengths[c]);
                MYSQL_BIND all{};
                all.buffer_type = MYSQL_TYPE_STRING;
                all.buffer = whole.data();
                all.buffer_length = lengths[c];
                if (mysql_stmt_fetch_column(stmt, &all, c, 0) != 0) {
                    error = StatementError(stmt, QStringLiteral("Unable to fetch a column"));
                    return false;
                }
                row.setValue(int(c), TextValue(types[c], whole.data(), lengths[c]));
            }
        }
        result.rows << row;
    }
    result.affected = qint64(mysql_stmt_affected_rows(stmt));
    return true;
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
            row.setValue(int(c), data[c] ? TextValue(types[c], data[c], lengths[c]) : QVariant(types[c]));
        }
        result.rows << row;
    }
}

// Runs `sql` as text, its values escaped by the client library for the session's character set
// and mode: one round trip. A statement of several results gives its first; the others are read
// and dropped (`severalResults` tells), so the session goes on in step with the server.
std::optional<TSqlRows> RunAsText(MYSQL *mysql, const QString &sql, const TSqlValues &values, QSqlError &error,
                                  bool *severalResults = nullptr)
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
    result.affected = qint64(mysql_affected_rows(mysql));
    while (mysql_more_results(mysql)) {
        const int next = mysql_next_result(mysql);
        if (next > 0) {
            error = QueryError(mysql, QStringLiteral("Unable to read a further result"));
            return std::nullopt;
        }
        if (next < 0) break;
        if (severalResults) *severalResults = true;
        if (MYSQL_RES *res = mysql_store_result(mysql)) mysql_free_result(res);
    }
    return result;
}

}  // namespace

// The statements of one connection: those it keeps prepared, the most recently run first, and
// those it ran as text since, waiting to be prepared.
class TStatementCache {
public:
    explicit TStatementCache(MYSQL *mysql) : mysql_(mysql) {}
    ~TStatementCache()
    {
        for (const TPrepared &p : prepared_) mysql_stmt_close(p.stmt);
    }
    TStatementCache(const TStatementCache &) = delete;
    TStatementCache &operator=(const TStatementCache &) = delete;

    std::optional<TSqlRows> Run(const QString &sql, const TSqlValues &values, QSqlError &error)
    {
        auto found = Find(sql);
        if (found == prepared_.end()) return RunText(sql, values, error);
        // Before the execution, whose failure would drop the statement.
        if (const std::optional<QSqlError> refused = RefusedValue(found->params, values)) {
            error = *refused;
            return std::nullopt;
        }
        prepared_.splice(prepared_.begin(), prepared_, found);
        bool forget = false;
        std::optional<TSqlRows> rows = Execute(prepared_.front(), values, error, forget);
        if (rows && !forget) return rows;
        // A statement that failed is prepared afresh: the server may have dropped or changed it.
        mysql_stmt_close(prepared_.front().stmt);
        prepared_.pop_front();
        if (!rows && MustPrepareAgain(error)) return RunText(sql, values, error);
        return rows;
    }

    bool HasUnprepared() const { return !serverFull_ && !used_.isEmpty(); }
    bool IsPrepared(const QString &sql) const { return Find(sql) != prepared_.end(); }

    // Prepares the statement run as text most recently; false when none waited. `error` tells
    // why the server refused it.
    bool PrepareNextUsed(QSqlError &error)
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
                textOnly_.insert(sql);
            }
            return true;
        }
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

private:
    struct TPrepared {
        QString sql;
        MYSQL_STMT *stmt = nullptr;
        QStringList params;
        QStringList columns;  // as prepared
    };

    std::list<TPrepared>::iterator Find(const QString &sql)
    {
        return std::find_if(prepared_.begin(), prepared_.end(), [&](const TPrepared &p) { return p.sql == sql; });
    }
    std::list<TPrepared>::const_iterator Find(const QString &sql) const
    {
        return std::find_if(prepared_.begin(), prepared_.end(), [&](const TPrepared &p) { return p.sql == sql; });
    }

    void NoteUsed(const QString &sql)
    {
        if (serverFull_ || textOnly_.contains(sql)) return;
        used_.removeAll(sql);
        used_.append(sql);
        while (used_.size() > KeptStatementLimit) used_.removeFirst();
    }

    std::optional<TSqlRows> RunText(const QString &sql, const TSqlValues &values, QSqlError &error)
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

    std::optional<TSqlRows> Execute(TPrepared &p, const TSqlValues &values, QSqlError &error, bool &forget)
    {
        MYSQL_STMT *stmt = p.stmt;
        TParamBuffers params(p.params.size());
        for (qsizetype i = 0; i < p.params.size(); ++i) {
            const QVariant *value = BoundValue(values, p.params.at(i));
            if (!value) {
                error = ClientError(QStringLiteral("No value bound for ") + p.params.at(i));
                return std::nullopt;
            }
            params.Set(size_t(i), *value);
        }
        if (!p.params.isEmpty() && mysql_stmt_bind_param(stmt, params.binds.data())) {
            error = StatementError(stmt, QStringLiteral("Unable to bind values"));
            return std::nullopt;
        }
        if (mysql_stmt_execute(stmt) != 0) {
            error = StatementError(stmt, QStringLiteral("Unable to execute statement"));
            return std::nullopt;
        }
        TSqlRows result;
        if (MYSQL_RES *meta = mysql_stmt_result_metadata(stmt)) {
            // The client library keeps the column names the statement was prepared with; an
            // execution whose result changed shape since (a column renamed) brings the current
            // ones. Those are read now, and the statement is prepared afresh for the next run.
            const unsigned columns = mysql_num_fields(meta);
            const MYSQL_FIELD *sent = mysql_->field_count == columns && mysql_->fields ? mysql_->fields
                                                                                     : mysql_fetch_fields(meta);
            const QStringList names = ColumnNames(sent, columns);
            if (names != p.columns) forget = true;
            const bool read = ReadPreparedRows(stmt, meta, names, result, error);
            mysql_free_result(meta);
            mysql_stmt_free_result(stmt);
            if (!read) return std::nullopt;
        } else {
            result.affected = qint64(mysql_stmt_affected_rows(stmt));
        }
        return result;
    }

    MYSQL *mysql_;
    std::list<TPrepared> prepared_;
    QStringList used_;          // run as text, waiting to be prepared, the most recent last
    QSet<QString> textOnly_;    // the server would not prepare it, or it gives more than one result
    bool serverFull_ = false;   // the server's statement limit was reached
};

ScopedConnection::ScopedConnection(const TDatabaseConfig &config, int timeoutSeconds)
    : config_(config), timeoutSeconds_(timeoutSeconds)
{
}

ScopedConnection::~ScopedConnection() = default;

bool ScopedConnection::Open()
{
    return OpenAs(TOpenFor::Reads);
}

bool ScopedConnection::OpenForWrites()
{
    return OpenAs(TOpenFor::Writes);
}

bool ScopedConnection::OpenForReadBack()
{
    return OpenAs(TOpenFor::ReadBack);
}

bool ScopedConnection::OpenAs(TOpenFor use)
{
    link_ = TServerLink::Open(config_, use, timeoutSeconds_, openError_);
    if (!link_) return false;
    sessionId_ = link_->SessionId();
    server_ = link_->Server();
    return true;
}

std::optional<TSqlRows> ScopedConnection::Run(const QString &sql, const TSqlValues &values, QSqlError *error)
{
    QSqlError failure;
    std::optional<TSqlRows> rows;
    if (!link_) failure = ClientError(QStringLiteral("The connection is not open"));
    else rows = RunAsText(link_->Handle(), sql, values, failure);
    if (!rows && link_ && LeavesConnectionUnusable(failure)) link_.reset();
    if (!rows && error) *error = failure;
    return rows;
}

KeptConnection::KeptConnection(int timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

KeptConnection::~KeptConnection()
{
    Drop();
}

bool KeptConnection::Open(const TDatabaseConfig &config)
{
    const bool same = config.host == config_.host && config.port == config_.port && config.name == config_.name
                      && config.user == config_.user && config.password == config_.password
                      && config.options == config_.options;
    fresh_ = false;
    config_.idleCloseSeconds = config.idleCloseSeconds;
    if (same && IsOpen()) return true;
    Drop();
    config_ = config;
    fresh_ = true;
    link_ = TServerLink::Open(config, TOpenFor::Reads, timeoutSeconds_, openError_);
    if (!link_) return false;
    // Opened ahead of its first statement, it is closed as an unused one would be.
    idleDeadline_ = QDeadlineTimer(std::chrono::seconds(config.idleCloseSeconds));
    return true;
}

void KeptConnection::Drop()
{
    statements_.reset();  // before the connection they belong to
    link_.reset();
}

std::optional<TSqlRows> KeptConnection::Run(const TDatabaseConfig &config, const QString &sql,
                                            const TSqlValues &values, QSqlError *error)
{
    QSqlError failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Open(config)) {
            failure = openError_;
            break;
        }
        std::optional<TSqlRows> rows = Statements().Run(sql, values, failure);
        idleDeadline_ = QDeadlineTimer(std::chrono::seconds(config_.idleCloseSeconds));
        if (rows) return rows;
        if (!LeavesConnectionUnusable(failure)) break;
        const bool retry = !Fresh() && ConnectionLost(failure);
        Drop();
        if (!retry) break;
    }
    if (error) *error = failure;
    return std::nullopt;
}

bool KeptConnection::HasUnprepared() const
{
    return IsOpen() && statements_ && statements_->HasUnprepared();
}

bool KeptConnection::PrepareNextUsed()
{
    if (!HasUnprepared()) return false;
    QSqlError error;
    statements_->PrepareNextUsed(error);
    if (error.isValid() && LeavesConnectionUnusable(error)) Drop();
    return true;
}

bool KeptConnection::IsPrepared(const QString &sql) const
{
    return statements_ && statements_->IsPrepared(sql);
}

QDeadlineTimer KeptConnection::IdleDeadline() const
{
    return IsOpen() ? idleDeadline_ : QDeadlineTimer(QDeadlineTimer::Forever);
}

void KeptConnection::CloseIfIdle()
{
    if (IsOpen() && idleDeadline_.hasExpired()) Drop();
}

TStatementCache &KeptConnection::Statements()
{
    if (!statements_) statements_ = std::make_unique<TStatementCache>(link_->Handle());
    return *statements_;
}

}  // namespace vantorel
