/*
 * Wraps one named MySQL connection for the simulator with prepared statements that write status,
 * read the NRG and command columns, read and answer settings jobs, and seed missing settings
 * texts. Each call returns Done, NoRow when no row was found or matched, or Failed. A failure goes
 * through Fail, which fills why and closes the connection, so the next EnsureOpen opens it again.
 * Rows are matched with a BINARY comparison on e_login, so letter case in logins matters.
 */
#include "SimDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace vantorel::sim {

TSimDatabase::TSimDatabase(const TSimDbSettings &settings)
    : settings_(settings), connectionName_(QStringLiteral("vantorel_sim"))
{
    // The five-second connect, read and write timeouts bound how long an unreachable server can
    // block a single call.
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName_);
    db_.setHostName(settings_.host);
    db_.setPort(settings_.port);
    db_.setDatabaseName(settings_.database);
    db_.setUserName(settings_.user);
    db_.setPassword(settings_.password);
    // Found rows, not changed rows: a report that repeats the previous one still counts.
    db_.setConnectOptions(QStringLiteral(
        "CLIENT_FOUND_ROWS;MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=5;"
        "MYSQL_OPT_WRITE_TIMEOUT=5"));
}

// The handle is released before removeDatabase, so no copy of the connection remains when it is
// removed.
TSimDatabase::~TSimDatabase()
{
    Close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

// On failure, the driver's error text goes to why when a pointer is given.
bool TSimDatabase::EnsureOpen(QString *why)
{
    if (db_.isOpen()) return true;
    if (db_.open()) return true;
    if (why) *why = db_.lastError().text();
    return false;
}

void TSimDatabase::Close()
{
    if (db_.isOpen()) db_.close();
}

bool TSimDatabase::IsOpen() const
{
    return db_.isOpen();
}

TDbResult TSimDatabase::Fail(const QString &what, const QString &error, QString *why)
{
    if (why) *why = what + QStringLiteral(": ") + error;
    // Start over with a new connection next time; the old one may be half gone.
    Close();
    return TDbResult::Failed;
}

// With exactly four frames, the expansion columns, their time and state 1 are written too;
// otherwise only the status text and its time. Because found rows are counted, an unchanged report
// still gives Done.
TDbResult TSimDatabase::WriteStatus(const QString &login, const QString &statusText,
                                    const QStringList *expansionFrames, QString *why)
{
    QSqlQuery q(db_);
    if (expansionFrames && expansionFrames->size() == 4) {
        q.prepare(QStringLiteral(
            "UPDATE vt_data SET e_data = :data, tmx = NOW(), bms2_data = :b2, bms3_data = :b3, "
            "bms4_data = :b4, bms5_data = :b5, exp_bms_time = NOW(), exp_bms_state = :state "
            "WHERE BINARY e_login = :login"));
        q.bindValue(QStringLiteral(":b2"), expansionFrames->at(0));
        q.bindValue(QStringLiteral(":b3"), expansionFrames->at(1));
        q.bindValue(QStringLiteral(":b4"), expansionFrames->at(2));
        q.bindValue(QStringLiteral(":b5"), expansionFrames->at(3));
        q.bindValue(QStringLiteral(":state"), 1);  // the expansion board is present
    } else {
        q.prepare(QStringLiteral(
            "UPDATE vt_data SET e_data = :data, tmx = NOW() WHERE BINARY e_login = :login"));
    }
    q.bindValue(QStringLiteral(":data"), statusText);
    q.bindValue(QStringLiteral(":login"), login);
    if (!q.exec()) return Fail(QStringLiteral("status write"), q.lastError().text(), why);
    return q.numRowsAffected() > 0 ? TDbResult::Done : TDbResult::NoRow;
}

TDbResult TSimDatabase::ReadNrgText(const QString &login, QString &nrgText, QString *why)
{
    // Cleared first, so it stays empty on NoRow and Failed.
    nrgText.clear();
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT vt_NRG FROM vt_parameters WHERE BINARY e_login = :login"));
    q.bindValue(QStringLiteral(":login"), login);
    if (!q.exec()) return Fail(QStringLiteral("NRG read"), q.lastError().text(), why);
    if (!q.next()) return TDbResult::NoRow;
    nrgText = q.value(0).toString();
    return TDbResult::Done;
}

TDbResult TSimDatabase::ReadCommand(const QString &login, QString &command, QString *why)
{
    command.clear();
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login"));
    q.bindValue(QStringLiteral(":login"), login);
    if (!q.exec()) return Fail(QStringLiteral("command read"), q.lastError().text(), why);
    if (!q.next()) return TDbResult::NoRow;
    command = q.value(0).toString();
    return TDbResult::Done;
}

namespace {

// The reported and the written column of a settings job; column names only from this table.
struct TSettingsColumns {
    const char *reported;
    const char *written;
};

// Only jobs 1 and 2 have columns; any other job gives nulls, which both callers turn into no
// settings work.
TSettingsColumns SettingsColumns(int job)
{
    if (job == 1) return {"INV_Parameters", "INV_Param_To_Write"};
    if (job == 2) return {"BMS_Parameters", "BMS_Param_To_Write"};
    return {nullptr, nullptr};
}

}  // namespace

// The column names are pasted into the SQL text, which is why they come only from SettingsColumns.
// The written column is selected first, and other jobs return NoRow without running a query.
TDbResult TSimDatabase::ReadSettingsTexts(const QString &login, int job, QString &written,
                                         QString &reported, QString *why)
{
    written.clear();
    reported.clear();
    const TSettingsColumns c = SettingsColumns(job);
    if (!c.reported) return TDbResult::NoRow;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT %1, %2 FROM vt_parameters WHERE BINARY e_login = :login")
                  .arg(QLatin1String(c.written), QLatin1String(c.reported)));
    q.bindValue(QStringLiteral(":login"), login);
    if (!q.exec()) return Fail(QStringLiteral("settings read"), q.lastError().text(), why);
    if (!q.next()) return TDbResult::NoRow;
    written = q.value(0).toString();
    reported = q.value(1).toString();
    return TDbResult::Done;
}

// Replaces character `job` of e_command with the digit and, for jobs 1 and 2 with a non-empty
// text, also sets the reported column. It does so only while that character is still '1': job 2
// with digit '0' turns "0100" into "0000". If the flag changed meanwhile, no row matches and NoRow
// is returned.
TDbResult TSimDatabase::AnswerCommand(const QString &login, int job, QChar digit,
                                      const QString &reported, QString *why)
{
    const TSettingsColumns c = SettingsColumns(job);
    const bool apply = c.reported && !reported.isEmpty();
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE vt_parameters SET ") +
              (apply ? QStringLiteral("%1 = :reported, ").arg(QLatin1String(c.reported)) : QString()) +
              QStringLiteral("e_command = INSERT(e_command, :pos, 1, :digit) WHERE BINARY e_login = :login "
                             "AND SUBSTRING(e_command, :at, 1) = '1'"));
    if (apply) q.bindValue(QStringLiteral(":reported"), reported);
    q.bindValue(QStringLiteral(":pos"), job);
    q.bindValue(QStringLiteral(":digit"), QString(digit));
    q.bindValue(QStringLiteral(":login"), login);
    q.bindValue(QStringLiteral(":at"), job);
    if (!q.exec()) return Fail(QStringLiteral("command answer"), q.lastError().text(), why);
    return q.numRowsAffected() > 0 ? TDbResult::Done : TDbResult::NoRow;
}

// Each column takes the given text only when it is NULL or empty, so an existing report survives.
// With found rows counted, Done means the login's row exists even when nothing changed.
TDbResult TSimDatabase::ReportSettingsIfMissing(const QString &login, const QString &inverter,
                                                const QString &bms, QString *why)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "UPDATE vt_parameters SET "
        "INV_Parameters = IF(COALESCE(INV_Parameters, '') = '', :inv, INV_Parameters), "
        "BMS_Parameters = IF(COALESCE(BMS_Parameters, '') = '', :bms, BMS_Parameters) "
        "WHERE BINARY e_login = :login"));
    q.bindValue(QStringLiteral(":inv"), inverter);
    q.bindValue(QStringLiteral(":bms"), bms);
    q.bindValue(QStringLiteral(":login"), login);
    if (!q.exec()) return Fail(QStringLiteral("settings report"), q.lastError().text(), why);
    return q.numRowsAffected() > 0 ? TDbResult::Done : TDbResult::NoRow;
}

}  // namespace vantorel::sim
