/*
 * Maps server columns and bound values onto the types Qt's MySQL driver uses. A column's field
 * gives its QMetaType, and Shape turns the fields into an empty record that each row copies.
 * TextValue parses a column sent as text into that record's type. Bound values are looked up by
 * placeholder name and treated as NULL where Qt would treat them so. A double that is not finite
 * is refused before anything reaches the server.
 */
#include "monitoring/DbValues.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QTime>

#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// The type Qt's driver gives a column's values.
QMetaType ColumnType(const MYSQL_FIELD &field)
{
    // UNSIGNED_FLAG selects uint or qulonglong for integer columns, so values above the signed
    // range keep their value.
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
    // DECIMAL columns come back as double, so any digits beyond a double's precision are lost.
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

}  // namespace

const QVariant *BoundValue(const TSqlValues &values, const QString &name)
{
    // The first pair with the name is used, so a name bound twice takes its first value. The
    // result is null when the name is not bound.
    auto found = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == name; });
    return found == values.end() ? nullptr : &found->second;
}

bool IsNullValue(const QVariant &value)
{
    // Besides QVariant's own null, a null string or byte array and an invalid date, time or
    // date-time all count as NULL.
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

std::optional<QSqlError> RefusedValue(const QStringList &names, const TSqlValues &values)
{
    for (const QString &name : names) {
        const QVariant *value = BoundValue(values, name);
        // Only Double and Float values are checked. An unbound name is skipped here and left for
        // the caller to report.
        if (!value || (value->typeId() != QMetaType::Double && value->typeId() != QMetaType::Float)) continue;
        if (std::isfinite(value->toDouble())) continue;
        // The error carries ER_WARN_DATA_OUT_OF_RANGE as its native code, and its message names
        // the placeholder and the value's text.
        return QSqlError(QStringLiteral("Unable to bind values"),
                         QStringLiteral("%1 is no number (%2); nothing was sent").arg(name, value->toString()),
                         QSqlError::StatementError, QString::number(ER_WARN_DATA_OUT_OF_RANGE));
    }
    return std::nullopt;
}

QVariant TextValue(const QMetaType &type, const char *data, unsigned long length)
{
    // Byte columns are kept exactly as sent; every other column is first read as UTF-8.
    if (type.id() == QMetaType::QByteArray) return QByteArray(data, qsizetype(length));
    QString text = QString::fromUtf8(data, qsizetype(length));
    switch (type.id()) {
    // Integer text that does not parse becomes 0, as QString's conversions return on failure.
    case QMetaType::LongLong: return text.toLongLong();
    case QMetaType::ULongLong: return text.toULongLong();
    case QMetaType::Int: return text.toInt();
    case QMetaType::UInt: return text.toUInt();
    case QMetaType::Double: {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Double text that does not parse becomes a null QVariant rather than 0.
        return ok ? QVariant(value) : QVariant();
    }
    // An empty text gives an invalid date, which IsNullValue counts as NULL.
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
        // With no fraction, or with a text that fails to parse, the plain parse is the result.
        if (point < 0 || !whole.isValid()) return whole;
        // The fraction is padded with two zeros and cut to three digits, so ".5" gives 500 ms and
        // ".123456" gives 123 ms, truncated rather than rounded.
        const int ms = (text.mid(point + 1) + QStringLiteral("00")).left(3).toInt();
        const QTime at = whole.time();
        return QDateTime(whole.date(), QTime(at.hour(), at.minute(), at.second(), ms));
    }
    default: return text;
    }
}

QSqlRecord Shape(const MYSQL_FIELD *fields, const QStringList &names, std::vector<QMetaType> &types)
{
    QSqlRecord shape;
    // The number of names sets the number of columns, so fields must hold at least that many
    // entries.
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

}  // namespace vantorel
