#include "monitoring/DbConnection.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QThread>
#include <QTime>

#include <mysql.h>

#include <algorithm>
#include <vector>

namespace vantorel {

void ConfigureConnection(QSqlDatabase &db, const TDatabaseConfig &config, int timeoutSeconds)
{
    db.setHostName(config.host);
    db.setPort(config.port);
    db.setDatabaseName(config.name);
    db.setUserName(config.user);
    db.setPassword(config.password);
    QStringList options = {
        QStringLiteral("CLIENT_FOUND_ROWS"),
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(timeoutSeconds),
        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(timeoutSeconds),
        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(timeoutSeconds),
    };
    const QString extra = config.options.trimmed();
    if (!extra.isEmpty()) options << extra;
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

QString NewConnectionName(const QString &purpose)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("%1-%2").arg(purpose).arg(counter.fetchAndAddRelaxed(1) + 1);
}

ScopedConnection::ScopedConnection(const TDatabaseConfig &config, const QString &purpose,
                                   int timeoutSeconds)
    : name_(NewConnectionName(purpose)), lockSessionIdleSeconds_(config.lockSessionIdleSeconds)
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    ConfigureConnection(db_, config, timeoutSeconds);
}

ScopedConnection::~ScopedConnection()
{
    if (db_.isOpen()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool ScopedConnection::OpenForLocks()
{
    setUpError_ = QSqlError();
    if (!open()) return false;
    {
        // MySQL and MariaDB both know the session's wait_timeout: the server ends a session whose
        // client sent nothing for that long, and with it every lock and open transaction it held.
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SET SESSION wait_timeout = :seconds"));
        q.bindValue(QStringLiteral(":seconds"), lockSessionIdleSeconds_);
        if (q.exec()) return true;
        setUpError_ = q.lastError();
    }
    db_.close();
    return false;
}

QSqlError ScopedConnection::OpenError() const
{
    return setUpError_.isValid() ? setUpError_ : db_.lastError();
}

QString ScopedConnection::errorText() const
{
    return OpenError().text();
}

bool ConnectionLost(const QSqlError &error)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, ER_CLIENT_INTERACTION_TIMEOUT
    static const QStringList codes = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("4031")};
    return codes.contains(error.nativeErrorCode());
}

// --- statements prepared once per kept connection ---------------------------------------------
//
// Qt's driver resets a prepared statement on the server before every execution, one round trip
// more than the execution itself. The kept connections prepare each statement text once through
// the client library and execute it again from then on: one round trip per statement.

namespace {

MYSQL *ClientHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Registered as MYSQL* or, by the name of the struct behind it, as st_mysql*.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.constData());
}

QSqlError StatementError(MYSQL_STMT *stmt, const QString &what)
{
    return QSqlError(what, QString::fromUtf8(mysql_stmt_error(stmt)), QSqlError::StatementError,
                     QString::number(mysql_stmt_errno(stmt)));
}

QSqlError ClientError(const QString &what)
{
    return QSqlError(what, what, QSqlError::ConnectionError, QString());
}

// The statement text with every ":name" outside quotes turned into "?", and the names in order.
QByteArray Positional(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == QLatin1Char('\\') && i + 1 < sql.size()) out += sql.at(++i);
            else if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            out += c;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameChar(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql.at(end))) ++end;
            names << sql.mid(i, end - i);
            out += QLatin1Char('?');
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

// Storage for the values of one execution; the client library reads it during the execution.
struct TParamBuffers {
    std::vector<MYSQL_BIND> binds;
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<MYSQL_TIME> times;
    std::vector<QByteArray> texts;

    explicit TParamBuffers(qsizetype n)
    {
        binds.resize(size_t(n));
        integers.resize(size_t(n));
        reals.resize(size_t(n));
        times.resize(size_t(n));
        texts.resize(size_t(n));
    }

    void Set(size_t i, const QVariant &value)
    {
        MYSQL_BIND &b = binds[i];
        b = MYSQL_BIND{};
        if (value.isNull()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
            integers[i] = value.toLongLong();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &integers[i];
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            reals[i] = value.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &reals[i];
            return;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const QDateTime at = value.toDateTime();
            MYSQL_TIME &t = times[i];
            t = MYSQL_TIME{};
            t.year = unsigned(at.date().year());
            t.month = unsigned(at.date().month());
            t.day = unsigned(at.date().day());
            t.hour = unsigned(at.time().hour());
            t.minute = unsigned(at.time().minute());
            t.second = unsigned(at.time().second());
            t.time_type = MYSQL_TIMESTAMP_DATETIME;
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &t;
            return;
        }
        case QMetaType::QByteArray:
            texts[i] = value.toByteArray();
            b.buffer_type = MYSQL_TYPE_BLOB;
            break;
        default:
            texts[i] = value.toString().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            break;
        }
        b.buffer = texts[i].data();
        b.buffer_length = static_cast<unsigned long>(texts[i].size());
    }
};

QMetaType ColumnType(const MYSQL_FIELD &field)
{
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return (field.flags & UNSIGNED_FLAG) ? QMetaType::fromType<qulonglong>() : QMetaType::fromType<qlonglong>();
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
    case MYSQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
        // The binary character set marks bytes, not text.
        if (field.charsetnr == 63 && (field.flags & BINARY_FLAG)) return QMetaType::fromType<QByteArray>();
        return QMetaType::fromType<QString>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// A column value the client library gave as text, in the type Qt's own driver would give.
QVariant ColumnValue(const QMetaType &type, const QByteArray &text)
{
    const QString s = QString::fromUtf8(text);
    switch (type.id()) {
    case QMetaType::LongLong: return s.toLongLong();
    case QMetaType::ULongLong: return s.toULongLong();
    case QMetaType::Double: return s.toDouble();
    case QMetaType::QDate: return QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")),
                         QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss")));
    case QMetaType::QTime: return QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray: return text;
    default: return s;
    }
}

}  // namespace

// The prepared statements of one connection, by statement text.
class TStatementCache {
public:
    explicit TStatementCache(MYSQL *mysql) : mysql_(mysql) {}
    ~TStatementCache()
    {
        for (const TPrepared &p : std::as_const(prepared_)) mysql_stmt_close(p.stmt);
    }
    TStatementCache(const TStatementCache &) = delete;
    TStatementCache &operator=(const TStatementCache &) = delete;

    // Prepares the statement without running it; false when the server refused it, and it is
    // not tried ahead again on this connection.
    bool PrepareAhead(const QString &sql, QSqlError &error)
    {
        if (refusedAhead_.contains(sql)) return false;
        if (Prepared(sql, error)) return true;
        refusedAhead_.insert(sql);
        return false;
    }
    bool IsPrepared(const QString &sql) const { return prepared_.contains(sql) || refusedAhead_.contains(sql); }

    std::optional<TSqlRows> Run(const QString &sql, const TSqlValues &values, QSqlError &error)
    {
        TPrepared *p = Prepared(sql, error);
        if (!p) return std::nullopt;
        std::optional<TSqlRows> rows = Execute(*p, values, error);
        // A statement that failed is prepared afresh next time: the server may have dropped or
        // changed it (a table altered meanwhile).
        if (!rows) Forget(sql);
        return rows;
    }

private:
    struct TPrepared {
        MYSQL_STMT *stmt = nullptr;
        QStringList names;
    };

    TPrepared *Prepared(const QString &sql, QSqlError &error)
    {
        auto found = prepared_.find(sql);
        if (found != prepared_.end()) return &found.value();
        TPrepared p;
        const QByteArray text = Positional(sql, p.names);
        p.stmt = mysql_stmt_init(mysql_);
        if (!p.stmt) {
            error = ClientError(QStringLiteral("Unable to create a statement"));
            return nullptr;
        }
        if (mysql_stmt_prepare(p.stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
            error = StatementError(p.stmt, QStringLiteral("Unable to prepare statement"));
            mysql_stmt_close(p.stmt);
            return nullptr;
        }
        if (mysql_stmt_param_count(p.stmt) != static_cast<unsigned long>(p.names.size())) {
            error = ClientError(QStringLiteral("Placeholders not understood: ") + sql);
            mysql_stmt_close(p.stmt);
            return nullptr;
        }
        return &prepared_.insert(sql, p).value();
    }

    void Forget(const QString &sql)
    {
        auto found = prepared_.find(sql);
        if (found == prepared_.end()) return;
        mysql_stmt_close(found->stmt);
        prepared_.erase(found);
    }

    static std::optional<TSqlRows> Execute(TPrepared &p, const TSqlValues &values, QSqlError &error)
    {
        MYSQL_STMT *stmt = p.stmt;
        TParamBuffers params(p.names.size());
        for (qsizetype i = 0; i < p.names.size(); ++i) {
            auto value = std::find_if(values.begin(), values.end(),
                                      [&](const auto &v) { return v.first == p.names.at(i); });
            if (value == values.end()) {
                error = ClientError(QStringLiteral("No value bound for ") + p.names.at(i));
                return std::nullopt;
            }
            params.Set(size_t(i), value->second);
        }
        if (!p.names.isEmpty() && mysql_stmt_bind_param(stmt, params.binds.data())) {
            error = StatementError(stmt, QStringLiteral("Unable to bind values"));
            return std::nullopt;
        }
        if (mysql_stmt_execute(stmt) != 0) {
            error = StatementError(stmt, QStringLiteral("Unable to execute statement"));
            return std::nullopt;
        }
        TSqlRows result;
        MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
        if (!meta) {
            result.affected = qint64(mysql_stmt_affected_rows(stmt));
            return result;
        }
        const std::optional<bool> read = ReadRows(stmt, meta, result, error);
        mysql_free_result(meta);
        mysql_stmt_free_result(stmt);
        if (!read) return std::nullopt;
        return result;
    }

    // Every row, each column fetched as text and typed by its column.
    static std::optional<bool> ReadRows(MYSQL_STMT *stmt, MYSQL_RES *meta, TSqlRows &result, QSqlError &error)
    {
        const unsigned columns = mysql_num_fields(meta);
        const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
        constexpr unsigned long kInline = 256;
        std::vector<MYSQL_BIND> binds(columns);
        std::vector<std::vector<char>> buffers(columns, std::vector<char>(kInline));
        std::vector<unsigned long> lengths(columns);
        std::vector<my_bool> nulls(columns), truncated(columns);
        QSqlRecord shape;
        std::vector<QMetaType> types(columns);
        for (unsigned c = 0; c < columns; ++c) {
            MYSQL_BIND &b = binds[c];
            b = MYSQL_BIND{};
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = buffers[c].data();
            b.buffer_length = kInline;
            b.length = &lengths[c];
            b.is_null = &nulls[c];
            b.error = &truncated[c];
            types[c] = ColumnType(fields[c]);
            shape.append(QSqlField(QString::fromUtf8(fields[c].name, int(fields[c].name_length)), types[c]));
        }
        if (mysql_stmt_bind_result(stmt, binds.data()) || mysql_stmt_store_result(stmt)) {
            error = StatementError(stmt, QStringLiteral("Unable to read the result"));
            return std::nullopt;
        }
        for (;;) {
            const int fetched = mysql_stmt_fetch(stmt);
            if (fetched == MYSQL_NO_DATA) break;
            if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED) {
                error = StatementError(stmt, QStringLiteral("Unable to fetch a row"));
                return std::nullopt;
            }
            QSqlRecord row = shape;
            for (unsigned c = 0; c < columns; ++c) {
                if (nulls[c]) {
                    row.setValue(int(c), QVariant(types[c]));
                    continue;
                }
                QByteArray text;
                if (lengths[c] <= kInline) {
                    text = QByteArray(buffers[c].data(), qsizetype(lengths[c]));
                } else {
                    text.resize(qsizetype(lengths[c]));
                    MYSQL_BIND whole{};
                    whole.buffer_type = MYSQL_TYPE_STRING;
                    whole.buffer = text.data();
                    whole.buffer_length = lengths[c];
                    if (mysql_stmt_fetch_column(stmt, &whole, c, 0) != 0) {
                        error = StatementError(stmt, QStringLiteral("Unable to fetch a column"));
                        return std::nullopt;
                    }
                }
                row.setValue(int(c), ColumnValue(types[c], text));
            }
            result.rows << row;
        }
        result.affected = qint64(mysql_stmt_affected_rows(stmt));
        return true;
    }

    MYSQL *mysql_;
    QHash<QString, TPrepared> prepared_;
    QSet<QString> refusedAhead_;
};

quint64 ScopedConnection::SessionId()
{
    MYSQL *mysql = ClientHandle(db_);
    return mysql ? quint64(mysql_thread_id(mysql)) : 0;
}

KeptConnection::KeptConnection(const QString &purpose, int timeoutSeconds)
    : purpose_(purpose), timeoutSeconds_(timeoutSeconds)
{
}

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
    if (same && IsOpen()) return true;
    Drop();
    name_ = NewConnectionName(purpose_);
    config_ = config;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    ConfigureConnection(db_, config, timeoutSeconds_);
    fresh_ = true;
    if (db_.open()) return true;
    openError_ = db_.lastError();
    Drop();
    return false;
}

void KeptConnection::Drop()
{
    statements_.reset();  // before the connection they belong to
    if (name_.isEmpty()) return;
    if (db_.isOpen()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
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
        std::optional<TSqlRows> rows = RunOnce(sql, values, failure);
        if (rows) return rows;
        // Client errors (2000 and up, below the server's 3000s) and a session the server ended
        // leave the connection unusable.
        const int code = failure.nativeErrorCode().toInt();
        const bool ended = ConnectionLost(failure) || (code >= 2000 && code < 3000) || failure.nativeErrorCode().isEmpty();
        if (!ended) break;
        const bool retry = !Fresh() && ConnectionLost(failure);
        Drop();
        if (!retry) break;
    }
    if (error) *error = failure;
    return std::nullopt;
}

bool KeptConnection::PrepareAhead(const QString &sql)
{
    if (!IsOpen() || !Statements()) return false;
    QSqlError error;
    if (statements_->PrepareAhead(sql, error)) return true;
    const int code = error.nativeErrorCode().toInt();
    if (ConnectionLost(error) || (code >= 2000 && code < 3000)) Drop();
    return false;
}

bool KeptConnection::IsPrepared(const QString &sql) const
{
    return statements_ && statements_->IsPrepared(sql);
}

TStatementCache *KeptConnection::Statements()
{
    if (!statements_) {
        MYSQL *mysql = ClientHandle(db_);
        if (!mysql) return nullptr;
        statements_ = std::make_unique<TStatementCache>(mysql);
    }
    return statements_.get();
}

std::optional<TSqlRows> KeptConnection::RunOnce(const QString &sql, const TSqlValues &values, QSqlError &error)
{
    if (!Statements()) {
        error = ClientError(QStringLiteral("No client handle for the connection"));
        return std::nullopt;
    }
    return statements_->Run(sql, values, error);
}

}  // namespace vantorel
