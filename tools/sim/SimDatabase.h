#pragma once
// The simulator's side of the server database: the statements a controller runs on its own
// rows. Every value is bound; logins compare as binary text like the program's.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vantorel::sim {

struct TSimDbSettings {
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;
};

enum class TDbResult { Done, NoRow, Failed };

class TSimDatabase {
public:
    explicit TSimDatabase(const TSimDbSettings &settings);
    ~TSimDatabase();
    TSimDatabase(const TSimDatabase &) = delete;
    TSimDatabase &operator=(const TSimDatabase &) = delete;

    bool EnsureOpen(QString *why);
    void Close();
    bool IsOpen() const;

    // A fresh report: e_data and tmx = NOW(); with `expansionFrames` (four texts for modules
    // 2..5) also the expansion columns.
    TDbResult WriteStatus(const QString &login, const QString &statusText,
                          const QStringList *expansionFrames, QString *why);
    // vt_parameters.vt_NRG of the login (empty when NULL).
    TDbResult ReadNrgText(const QString &login, QString &nrgText, QString *why);
    TDbResult ReadCommand(const QString &login, QString &command, QString *why);
    // Sets the flags to `answered` when they still read `seen`, and for jobs 1 and 2 takes the
    // written settings text as the applied one in the same statement. NoRow when the flags
    // changed in between.
    TDbResult AnswerCommand(const QString &login, int job, const QString &seen,
                            const QString &answered, QString *why);

private:
    TDbResult Fail(const QString &what, const QString &error, QString *why);

    TSimDbSettings settings_;
    QString connectionName_;
    QSqlDatabase db_;
};

}  // namespace vantorel::sim
