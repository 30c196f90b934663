#pragma once
// The start-up log "Vantorel-startup.log" in the documents folder: one UTF-8 line per entry,
// written from any thread. Secrets of the accounts and the database account never reach it.
// Each line is appended to the open file before the call returns, so the lines before a crash
// are in the file whatever ends the program; an append costs microseconds and nothing waits for
// the disk itself.
#include "common/AppConfig.h"
#include "monitoring/Accounts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vantorel {

inline constexpr qint64 StartupLogLimit = 262144;

// Appends one line: time, " stage=", " account=", the message with line breaks made blanks.
// Never throws; a line that cannot be written is lost.
void WriteStartupLog(const QString &stage, int account, const QString &message);

// The log's path: the documents folder of the configuration in use.
QString StartupLogPath();

// The texts replaced by "[redacted]", in order: passwords 1..3, logins 1..3, then the database
// account's password and user. Each secret comes as typed, trimmed and URL-encoded; empty
// texts are left out.
QStringList StartupRedactions(const TAccountsSnapshot &accounts, const TDatabaseConfig &database);
QString RedactStartupMessage(QString message, const QStringList &redactions);

// "yyyy-MM-dd hh:mm:ss.zzz stage=S account=N message" with CR LF; line breaks in the message
// become blanks (the message is taken as already redacted).
QString FormatStartupLogLine(const QDateTime &time, const QString &stage, int account,
                             const QString &message);

// Appends the line to the file under the log's lock, in one write; a file larger than the limit
// is first emptied to its byte-order mark. False when the file could not be written.
bool AppendStartupLogLine(const QString &path, const QString &line);

// The database account the log redacts: the main connection's, kept up to date by the data
// module (the configuration's until then).
void SetStartupLogDatabase(const TDatabaseConfig &database);

}  // namespace vantorel
