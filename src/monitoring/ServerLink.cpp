#include "monitoring/ServerLink.h"

#include "monitoring/DbErrors.h"
#include "monitoring/DbSqlText.h"
#include "platform/ChildProcess.h"

#include <QRandomGenerator>
#include <QStringList>

#include <mysql.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace vantorel {

namespace {

// What the configuration's options ask of a connection.
struct TOptions {
    std::vector<std::pair<mysql_option, QByteArray>> texts;  // TLS files, ciphers and versions
    std::vector<std::pair<mysql_option, unsigned>> seconds;  // time-outs, 1..LongestTimeoutSeconds
    std::optional<my_bool> verifyServer;
    unsigned long flags = 0;
    QByteArray unixSocket;
};

enum class TOptionKind { Text, Seconds, VerifyServer, Flag, UnixSocket, Reconnect };

struct TKnownOption {
    const char *key;
    TOptionKind kind;
    unsigned long code = 0;  // the client library's option, or a switch's flag
};

// The options Qt's QMYSQL driver took, under its names, so a configuration written for it keeps
// working; nothing else.
constexpr TKnownOption kKnownOptions[] = {
    {"SSL_KEY", TOptionKind::Text, MYSQL_OPT_SSL_KEY},
    {"SSL_CERT", TOptionKind::Text, MYSQL_OPT_SSL_CERT},
    {"SSL_CA", TOptionKind::Text, MYSQL_OPT_SSL_CA},
    {"SSL_CAPATH", TOptionKind::Text, MYSQL_OPT_SSL_CAPATH},
    {"SSL_CIPHER", TOptionKind::Text, MYSQL_OPT_SSL_CIPHER},
    {"MYSQL_OPT_SSL_KEY", TOptionKind::Text, MYSQL_OPT_SSL_KEY},
    {"MYSQL_OPT_SSL_CERT", TOptionKind::Text, MYSQL_OPT_SSL_CERT},
    {"MYSQL_OPT_SSL_CA", TOptionKind::Text, MYSQL_OPT_SSL_CA},
    {"MYSQL_OPT_SSL_CAPATH", TOptionKind::Text, MYSQL_OPT_SSL_CAPATH},
    {"MYSQL_OPT_SSL_CIPHER", TOptionKind::Text, MYSQL_OPT_SSL_CIPHER},
    {"MYSQL_OPT_SSL_CRL", TOptionKind::Text, MYSQL_OPT_SSL_CRL},
    {"MYSQL_OPT_SSL_CRLPATH", TOptionKind::Text, MYSQL_OPT_SSL_CRLPATH},
    {"MYSQL_OPT_TLS_VERSION", TOptionKind::Text, MYSQL_OPT_TLS_VERSION},
    {"MYSQL_OPT_SSL_VERIFY_SERVER_CERT", TOptionKind::VerifyServer, MYSQL_OPT_SSL_VERIFY_SERVER_CERT},
    {"MYSQL_OPT_CONNECT_TIMEOUT", TOptionKind::Seconds, MYSQL_OPT_CONNECT_TIMEOUT},
    {"MYSQL_OPT_READ_TIMEOUT", TOptionKind::Seconds, MYSQL_OPT_READ_TIMEOUT},
    {"MYSQL_OPT_WRITE_TIMEOUT", TOptionKind::Seconds, MYSQL_OPT_WRITE_TIMEOUT},
    {"UNIX_SOCKET", TOptionKind::UnixSocket},
    {"MYSQL_OPT_RECONNECT", TOptionKind::Reconnect},
    {"CLIENT_COMPRESS", TOptionKind::Flag, CLIENT_COMPRESS},
    {"CLIENT_FOUND_ROWS", TOptionKind::Flag, CLIENT_FOUND_ROWS},
    {"CLIENT_IGNORE_SPACE", TOptionKind::Flag, CLIENT_IGNORE_SPACE},
    {"CLIENT_INTERACTIVE", TOptionKind::Flag, CLIENT_INTERACTIVE},
    {"CLIENT_NO_SCHEMA", TOptionKind::Flag, CLIENT_NO_SCHEMA},
    {"CLIENT_ODBC", TOptionKind::Flag, CLIENT_ODBC},
};

bool IsOn(const QString &value)
{
    return value.isEmpty() || value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
}

bool IsOff(const QString &value)
{
    return value.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0");
}

// Reads `text` into `out`; the refusal, or empty.
QString ParseOptions(const QString &text, TOptions &out)
{
    const auto refused = [](const QString &option, const QString &why) {
        return QStringLiteral("database/options: %1 refused: %2").arg(option, why);
    };
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString option = entry.trimmed();
        if (option.isEmpty()) continue;
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        const QString key = (equals < 0 ? option : option.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : option.mid(equals + 1).trimmed();
        const TKnownOption *known = nullptr;
        for (const TKnownOption &k : kKnownOptions) {
            if (key == QLatin1String(k.key)) known = &k;
        }
        if (!known) return refused(option, QStringLiteral("not an option the program knows"));
        switch (known->kind) {
        case TOptionKind::Text:
            out.texts.emplace_back(mysql_option(known->code), value.toUtf8());
            break;
        case TOptionKind::Seconds: {
            bool ok = false;
            const uint seconds = value.toUInt(&ok);
            if (!ok) return refused(option, QStringLiteral("not a number of seconds"));
            // The client library takes 0 for no limit: a call to a silent server would never end.
            if (seconds == 0) return refused(option, QStringLiteral("0 would wait without limit"));
            out.seconds.emplace_back(mysql_option(known->code), std::min(seconds, LongestTimeoutSeconds));
            break;
        }
        case TOptionKind::VerifyServer:
            if (!IsOn(value) && !IsOff(value)) return refused(option, QStringLiteral("neither TRUE nor FALSE"));
            out.verifyServer = IsOn(value) ? 1 : 0;
            break;
        case TOptionKind::Flag:
            if (!IsOn(value)) return refused(option, QStringLiteral("a switch is turned on with TRUE or 1"));
            out.flags |= known->code;
            break;
        case TOptionKind::UnixSocket:
            out.unixSocket = value.toUtf8();
            break;
        case TOptionKind::Reconnect:
            if (IsOff(value)) break;
            return refused(option, QStringLiteral("the program opens a connection again itself; a session the server "
                                                  "ended must stay ended, with its locks, transaction and statements"));
        }
    }
    return {};
}

QSqlError LinkError(MYSQL *mysql, const QString &what)
{
    return QSqlError(what, QString::fromUtf8(mysql_error(mysql)), QSqlError::ConnectionError,
                     QString::number(mysql_errno(mysql)));
}

// A lock name no other session takes: the mark of a save's session (ServerLink.h).
QString NewSessionMark()
{
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    return QStringLiteral("vantorel.save.")
           + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex());
}

// The idle bound and the mark in one statement, one round trip: both or neither. GET_LOCK with
// no wait takes a name nobody holds at once. MySQL and MariaDB both know the session's
// wait_timeout: the server ends a session whose client sent nothing for that long, and with it
// every lock and open transaction it held.
const QString kSaveSetUp =
    QStringLiteral("SET SESSION wait_timeout = :idle, @vantorel_session_mark = GET_LOCK(:mark, 0)");
// A server that takes no named lock (a Galera cluster refuses GET_LOCK) still bounds the session.
const QString kIdleBoundOnly = QStringLiteral("SET SESSION wait_timeout = :idle");

// The set-up of a save's session; the mark it holds, or an error. A set-up whose answer did not
// come leaves the session unknown: the connection is not used.
std::optional<QString> SetUpSave(MYSQL *mysql, int idleSeconds, QSqlError &error)
{
    const QString mark = NewSessionMark();
    const TSqlValues idle{{QStringLiteral(":idle"), idleSeconds}};
    if (RunAsText(mysql, kSaveSetUp, idle + TSqlValues{{QStringLiteral(":mark"), mark}}, error)) return mark;
    if (LeavesConnectionUnusable(error) || !RunAsText(mysql, kIdleBoundOnly, idle, error)) return std::nullopt;
    return QString();
}

void InitClientLibraryOnce()
{
    // The library's start is not safe to run from two threads at once.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

}  // namespace

QString RefusedOptions(const QString &options)
{
    TOptions parsed;
    return ParseOptions(options, parsed);
}

std::unique_ptr<TServerLink> TServerLink::Open(const TDatabaseConfig &config, TOpenFor use, int timeoutSeconds,
                                               QSqlError &error)
{
    TOptions options;
    if (const QString refusal = ParseOptions(config.options, options); !refusal.isEmpty()) {
        error = QSqlError(QStringLiteral("Refused connect options"), refusal, QSqlError::ConnectionError);
        return nullptr;
    }
    InitClientLibraryOnce();
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql) {
        error = QSqlError(QStringLiteral("QMYSQL: Unable to connect"), QStringLiteral("Out of memory"),
                          QSqlError::ConnectionError);
        return nullptr;
    }
    std::unique_ptr<TServerLink> link(new TServerLink(mysql));
    // The character set travels in the handshake: no SET NAMES after it.
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned timeout = unsigned(timeoutSeconds);
    for (mysql_option o : {MYSQL_OPT_CONNECT_TIMEOUT, MYSQL_OPT_READ_TIMEOUT, MYSQL_OPT_WRITE_TIMEOUT})
        mysql_optionsv(mysql, o, &timeout);
    for (const auto &[option, seconds] : options.seconds) mysql_optionsv(mysql, option, &seconds);
    for (const auto &[option, text] : options.texts) mysql_optionsv(mysql, option, text.constData());
    if (options.verifyServer) mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &*options.verifyServer);
    const my_bool noReconnect = 0;
    mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &noReconnect);

    const QByteArray host = config.host.toUtf8(), user = config.user.toUtf8(), password = config.password.toUtf8(),
                     database = config.name.toUtf8();
    // Several results for a procedure's CALL, as Qt's driver allowed them; never several statements.
    const unsigned long flags = CLIENT_FOUND_ROWS | CLIENT_MULTI_RESULTS | options.flags;
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), unsigned(config.port),
                            options.unixSocket.isEmpty() ? nullptr : options.unixSocket.constData(), flags)) {
        error = LinkError(mysql, QStringLiteral("QMYSQL: Unable to connect"));
        return nullptr;
    }
    // The client library does not mark its socket; a child started between the connect and this
    // line is kept from it by the way children are started.
    KeepFromChildren(qintptr(mysql_get_socket(mysql)));
    link->sessionId_ = quint64(mysql_thread_id(mysql));
    if (use == TOpenFor::Reads) return link;
    QSqlError failure;
    const std::optional<QString> mark = SetUpSave(mysql, config.lockSessionIdleSeconds, failure);
    if (!mark) {
        error = QSqlError(QStringLiteral("QMYSQL: Unable to set up the session"), failure.databaseText(),
                          QSqlError::ConnectionError, failure.nativeErrorCode());
        return nullptr;
    }
    link->sessionMark_ = *mark;
    return link;
}

TServerLink::~TServerLink()
{
    mysql_close(mysql_);
}

TServerLink::TServerLink(MYSQL *mysql) : mysql_(mysql), sessionId_(0) {}

}  // namespace vantorel
