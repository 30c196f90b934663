#include "monitoring/StartupLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUrl>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace vantorel {

namespace {

QMutex &LogMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex &DatabaseMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<TDatabaseConfig> &LoggedDatabase()
{
    static std::optional<TDatabaseConfig> database;
    return database;
}

TDatabaseConfig CurrentDatabase()
{
    QMutexLocker lock(&DatabaseMutex());
    if (LoggedDatabase()) return *LoggedDatabase();
    return TAppConfig::Current().database;
}

void AddSecret(QStringList &list, const QString &secret)
{
    if (secret.isEmpty()) return;
    const QString trimmed = secret.trimmed();
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
    for (const QString &form : {secret, trimmed, encoded}) {
        if (!form.isEmpty() && !list.contains(form)) list << form;
    }
}

QString Unbroken(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// One thread appends the queued lines in the order they were queued. Its queue is drained when
// the program ends: by the destructor of statics on a normal end, by a quick-exit handler when
// the program ends without waiting for its reads.
class TStartupLogWriter {
public:
    static TStartupLogWriter &Instance()
    {
        static TStartupLogWriter writer;
        return writer;
    }

    void Queue(QString path, QString line)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({std::move(path), std::move(line)});
            ++queued_;
        }
        wake_.notify_one();
    }

    void Flush()
    {
        std::unique_lock lock(mutex_);
        const quint64 target = queued_;
        drained_.wait(lock, [&] { return written_ >= target; });
    }

    ~TStartupLogWriter()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    struct TQueuedLine {
        QString path;
        QString line;
    };

    TStartupLogWriter()
    {
        // The file lock outlives the writer, which still appends while statics are destroyed.
        LogMutex();
        thread_ = std::thread([this] { Run(); });
        std::at_quick_exit([] { TStartupLogWriter::Instance().Flush(); });
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::deque<TQueuedLine> batch;
            batch.swap(queue_);
            lock.unlock();
            for (const TQueuedLine &queued : batch) AppendStartupLogLine(queued.path, queued.line);
            lock.lock();
            written_ += batch.size();
            drained_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<TQueuedLine> queue_;
    quint64 queued_ = 0;
    quint64 written_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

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
    QMutexLocker lock(&LogMutex());
    const QFileInfo info(path);
    if (info.exists() && info.size() > StartupLogLimit) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        file.write("\xEF\xBB\xBF", 3);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = line.toUtf8();
    return file.write(bytes) == bytes.size();
}

void SetStartupLogDatabase(const TDatabaseConfig &database)
{
    QMutexLocker lock(&DatabaseMutex());
    LoggedDatabase() = database;
}

void WriteStartupLog(const QString &stage, int account, const QString &message)
{
    try {
        const QStringList redactions = StartupRedactions(TAccounts::Instance().snapshot(), CurrentDatabase());
        const QString line = FormatStartupLogLine(QDateTime::currentDateTime(), stage, account,
                                                  RedactStartupMessage(message, redactions));
        // Without a documents folder the line would land in whatever the working folder is.
        if (!TAppConfig::Current().documentsDir.isEmpty()) TStartupLogWriter::Instance().Queue(StartupLogPath(), line);
    } catch (...) {
        // The log never disturbs its caller.
    }
}

void FlushStartupLog()
{
    TStartupLogWriter::Instance().Flush();
}

}  // namespace vantorel
