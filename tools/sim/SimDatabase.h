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
    // The settings texts of job 1 (inverter) or 2 (BMS): the one the program wrote and the one
    // the controller reports.
    TDbResult ReadSettingsTexts(const QString &login, int job, QString &written, QString &reported,
                                QString *why);
    // Sets the job's own character to `digit` while it is still "1", and with a `reported` text
    // (jobs 1 and 2) stores it as the reported settings in the same statement. NoRow when the
    // character changed in between.
    TDbResult AnswerCommand(const QString &login, int job, QChar digit, const QString &reported, QString *why);
    // Stores the reports of a controller that has not reported its settings yet.
    TDbResult ReportSettingsIfMissing(const QString &login, const QString &inverter, const QString &bms,
                                      QString *why);

private:
    TDbResult Fail(const QString &what, const QString &error, QString *why);

    TSimDbSettings settings_;
    QString connectionName_;
    QSqlDatabase db_;
};

}  // namespace vantorel::sim
