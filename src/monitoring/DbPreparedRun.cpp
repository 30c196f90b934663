/*
 * Runs a statement that is already prepared. The values are bound by placeholder name into buffers
 * that outlive the execution, and the statement is executed. Every row is then read through fixed
 * result buffers into TSqlRows, with long values fetched a second time at full length. When the
 * result's column names differ from those the statement was prepared with, forget is raised so the
 * caller prepares it afresh.
 */
#include "monitoring/DbPreparedRun.h"

#include "monitoring/DbErrors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <mysql.h>

#include <vector>

namespace vantorel {

namespace {

// Storage for the values of one execution, bound as Qt's driver binds them; the client library
// reads it during the execution.
struct TParamBuffers {
    // Each bind points into one of the vectors below at the same index, so they must outlive the
    // execution.
    std::vector<MYSQL_BIND> binds;
    std::vector<my_bool> nulls;
    std::vector<int> ints;
    std::vector<qint64> longs;
    std::vector<signed char> flags;
    std::vector<double> reals;
    std::vector<MYSQL_TIME> times;
    std::vector<QByteArray> texts;

    // Sized once and never resized: a resize would move the elements whose addresses the binds
    // hold.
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
        // Zeroed so that fields no branch sets, such as is_unsigned and length, are zero.
        b = MYSQL_BIND{};
        // The null flag is set for every type, and the buffer below is filled either way.
        nulls[i] = IsNullValue(value);
        b.is_null = &nulls[i];
        switch (value.typeId()) {
        case QMetaType::QByteArray:
            // The copy held in texts[i] keeps data() valid until the execution has read it.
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
            // A time value has no date part and a date value no time part; each branch below fills
            // only its own part.
            const QDate date = type == QMetaType::QTime ? QDate() : value.toDateTime().date();
            const QTime time = type == QMetaType::QDate ? QTime() : (type == QMetaType::QTime ? value.toTime()
                                                                                               : value.toDateTime().time());
            if (type != QMetaType::QDate) {
                t.hour = unsigned(time.hour());
                t.minute = unsigned(time.minute());
                t.second = unsigned(time.second());
                // Milliseconds become microseconds: 12:30:05.250 gives second_part 250000.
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
            // An unsigned value keeps its bits in an int and is_unsigned tells the library how to
            // read them: 4294967295u is stored as -1.
            ints[i] = value.typeId() == QMetaType::Int ? value.toInt() : int(value.toUInt());
            b.buffer_type = MYSQL_TYPE_LONG;
            b.buffer = &ints[i];
            b.is_unsigned = value.typeId() == QMetaType::UInt;
            return;
        case QMetaType::Bool:
            // A bool goes as a one-byte 1 or 0.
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
            // Same as the 32-bit case: an unsigned 64-bit value keeps its bits in qint64.
            longs[i] = value.typeId() == QMetaType::LongLong ? value.toLongLong() : qint64(value.toULongLong());
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &longs[i];
            b.is_unsigned = value.typeId() == QMetaType::ULongLong;
            return;
        default:
            // Any other type, a float or a QString among them, goes as its UTF-8 text.
            texts[i] = value.toString().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = texts[i].data();
            b.buffer_length = static_cast<unsigned long>(texts[i].size());
            return;
        }
    }
};

// Dates come as date structures from an execution, as Qt's driver binds them.
bool IsDateColumn(enum_field_types type)
{
    // Time-of-day columns are not among these, so they are read as text.
    return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE || type == MYSQL_TYPE_DATETIME
           || type == MYSQL_TYPE_TIMESTAMP;
}

QVariant DateValue(const QMetaType &type, const MYSQL_TIME &t)
{
    // Microseconds are cut down to milliseconds: 250999 becomes 250.
    const QDate date(int(t.year), int(t.month), int(t.day));
    if (type.id() == QMetaType::QDate) return date;
    return QDateTime(date, QTime(int(t.hour), int(t.minute), int(t.second), int(t.second_part / 1000)));
}

// Every row of a statement just executed; `names` are the columns' names for this execution.
bool ReadPreparedRows(MYSQL_STMT *stmt, MYSQL_RES *meta, const QStringList &names, TSqlRows &result, QSqlError &error)
{
    const unsigned columns = mysql_num_fields(meta);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    // Each non-date column is read into 256 bytes; a longer value is fetched whole below.
    constexpr unsigned long kInline = 256;
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(kInline));
    std::vector<MYSQL_TIME> times(columns);
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns), truncated(columns);
    std::vector<QMetaType> types;
    // Shape fills types with one type per column, and these types convert every value below.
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
        // A value longer than its buffer sets this flag, which is why MYSQL_DATA_TRUNCATED is
        // accepted below.
        b.error = &truncated[c];
    }
    // Storing the whole result on the client first lets a single column be fetched again below.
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
        // Each row starts from the shape, so every column name is present even when its value is
        // null.
        QSqlRecord row = shape;
        for (unsigned c = 0; c < columns; ++c) {
            if (nulls[c]) {
                // A null gives a null QVariant of the column's type, not an empty text.
                row.setValue(int(c), QVariant(types[c]));
            } else if (IsDateColumn(fields[c].type)) {
                row.setValue(int(c), DateValue(types[c], times[c]));
            } else if (lengths[c] <= kInline) {
                row.setValue(int(c), TextValue(types[c], buffers[c].data(), lengths[c]));
            } else {
                // lengths[c] holds the value's full length even after truncation, so one fetch
                // from offset 0 reads it all.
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

}  // namespace

std::optional<TSqlRows> ExecutePrepared(MYSQL *mysql, MYSQL_STMT *stmt, const QStringList &placeholders,
                                        const QStringList &preparedColumns, const TSqlValues &values, QSqlError &error,
                                        bool &forget)
{
    // One slot per placeholder, in order; a name that occurs twice gets two slots with the same
    // value.
    TParamBuffers params(placeholders.size());
    for (qsizetype i = 0; i < placeholders.size(); ++i) {
        const QVariant *value = BoundValue(values, placeholders.at(i));
        // A missing value fails before anything is sent, and forget is left as it was.
        if (!value) {
            error = ClientError(QStringLiteral("No value bound for ") + placeholders.at(i));
            return std::nullopt;
        }
        params.Set(size_t(i), *value);
    }
    // With no placeholders there is nothing to bind and the execution follows at once.
    if (!placeholders.isEmpty() && mysql_stmt_bind_param(stmt, params.binds.data())) {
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
        const MYSQL_FIELD *sent = mysql->field_count == columns && mysql->fields ? mysql->fields
                                                                         : mysql_fetch_fields(meta);
        const QStringList names = ColumnNames(sent, columns);
        // Only ever raised, never cleared: the caller must clear it before the call.
        if (names != preparedColumns) forget = true;
        const bool read = ReadPreparedRows(stmt, meta, names, result, error);
        // Freed whether or not the rows were read, before a failure is returned.
        mysql_free_result(meta);
        mysql_stmt_free_result(stmt);
        if (!read) return std::nullopt;
    } else {
        // A statement with no result set reports only the rows it changed.
        result.affected = qint64(mysql_stmt_affected_rows(stmt));
    }
    return result;
}

}  // namespace vantorel
