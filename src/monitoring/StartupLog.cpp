/*
 * Builds each log line by taking the current accounts and database account, making each secret
 * into its typed, trimmed and URL-encoded forms, and replacing those in the message. It then
 * stamps the line with time, stage and account, and appends it under one lock to a file object
 * kept open. The database account is whatever SetStartupLogDatabase last set, or the
 * configuration's before that.
 */
#include "monitoring/StartupLog.h"

#include "platform/AppendFile.h"

#include <QDir>
#include <QMutex>
#include <QUrl>
#include <optional>

namespace vantorel {

namespace {

// The log file, kept open; its lock keeps each line whole. Never destroyed: pool tasks may still
// write while the program's statics go, and the system closes the file with the process.
struct TLogFile {
    QMutex mutex;
    TAppendFile file;
};

TLogFile &LogFile()
{
    static TLogFile *const log = new TLogFile;
    return *log;
}

QMutex &DatabaseMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<TDatabaseConfig> &LoggedDatabase()
{
    // Empty until SetStartupLogDatabase is first called.
    static std::optional<TDatabaseConfig> database;
    return database;
}

// A copy is returned under the lock, so a concurrent set cannot be seen half-done.
TDatabaseConfig CurrentDatabase()
{
    QMutexLocker lock(&DatabaseMutex());
    if (LoggedDatabase()) return *LoggedDatabase();
    return TAppConfig::Current().database;
}

// For " pw " the list gains " pw ", "pw" and the percent-encoded "pw". For "a b" the encoded form
// "a%20b" is added too. Forms already listed are not added twice.
void AddSecret(QStringList &list, const QString &secret)
{
    if (secret.isEmpty()) return;
    const QString trimmed = secret.trimmed();
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
    for (const QString &form : {secret, trimmed, encoded}) {
        if (!form.isEmpty() && !list.contains(form)) list << form;
    }
}

// "a\r\nb" becomes "a  b", so a message can never begin a new log line.
QString Unbroken(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

QString StartupLogPath()
{
    return QDir(TAppConfig::Current().documentsDir).filePath(QStringLiteral("Vantorel-startup.log"));
}

QStringList StartupRedactions(const TAccountsSnapshot &accounts, const TDatabaseConfig &database)
{
    QStringList list;
    for (const TAccount &a : accounts.accounts) AddSecret(list, a.password);
    for (const TAccount &a : accounts.accounts) AddSecret(list, a.login);
    AddSecret(list, database.password);
    AddSecret(list, database.user);
    return list;
}

QString RedactStartupMessage(QString message, const QStringList &redactions)
{
    for (const QString &secret : redactions) {
        // Secrets are replaced in list order, so text already turned into "[redacted]" can no
        // longer match a later secret.
        if (!secret.isEmpty()) message.replace(secret, QStringLiteral("[redacted]"), Qt::CaseSensitive);
    }
    return message;
}

QString FormatStartupLogLine(const QDateTime &time, const QString &stage, int account, const QString &message)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QStringLiteral(" stage=") + stage
           + QStringLiteral(" account=") + QString::number(account) + QLatin1Char(' ') + Unbroken(message)
           + QStringLiteral("\r\n");
}

bool AppendStartupLogLine(const QString &path, const QString &line)
{
    TLogFile &log = LogFile();
    QMutexLocker lock(&log.mutex);
    // The UTF-8 byte-order mark is given as the start the file is emptied back to once it passes
    // StartupLogLimit.
    return log.file.Append(path, line.toUtf8(), StartupLogLimit, QByteArrayLiteral("\xEF\xBB\xBF"));
}

void SetStartupLogDatabase(const TDatabaseConfig &database)
{
    QMutexLocker lock(&DatabaseMutex());
    LoggedDatabase() = database;
}

void WriteStartupLog(const QString &stage, int account, const QString &message)
{
    try {
        // The redactions are rebuilt for every line, so logins and passwords changed since the
        // last line are covered.
        const QStringList redactions = StartupRedactions(TAccounts::Instance().snapshot(), CurrentDatabase());
        const QString line = FormatStartupLogLine(QDateTime::currentDateTime(), stage, account,
                                                  RedactStartupMessage(message, redactions));
        // Without a documents folder the line would land in whatever the working folder is.
        if (!TAppConfig::Current().documentsDir.isEmpty()) AppendStartupLogLine(StartupLogPath(), line);
    } catch (...) {
        // The log never disturbs its caller.
    }
}

}  // namespace vantorel
