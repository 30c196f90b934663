#include "setup/RegistrationDatabase.h"

#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"
#include "monitoring/LostSave.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace vantorel {

namespace {

[[noreturn]] void Raise(const QSqlError &error) { throw std::runtime_error(SqlErrorText(error).toStdString()); }

void Exec(QSqlQuery &q)
{
    if (!q.exec()) Raise(q.lastError());
}

void Prepare(QSqlQuery &q, const QString &sql)
{
    if (!q.prepare(sql)) Raise(q.lastError());
}

QString EidText(qint32 eid) { return QString::number(eid); }

// Holds the named lock and gives it back on every exit, errors ignored.
class TNamedLock {
public:
    explicit TNamedLock(QSqlDatabase &db) : db_(db) {}
    bool Take()
    {
        QSqlQuery q(db_);
        Prepare(q, QStringLiteral("SELECT GET_LOCK(:name, :wait) AS acquired"));
        q.bindValue(QStringLiteral(":name"), QString::fromLatin1(kRegistrationLock));
        q.bindValue(QStringLiteral(":wait"), kRegistrationLockWaitSeconds);
        Exec(q);
        taken_ = q.next() && !q.value(0).isNull() && q.value(0).toInt() == 1;
        return taken_;
    }
    ~TNamedLock()
    {
        if (!taken_ || !db_.isOpen()) return;
        QSqlQuery q(db_);
        if (q.prepare(QStringLiteral("SELECT RELEASE_LOCK(:name)"))) {
            q.bindValue(QStringLiteral(":name"), QString::fromLatin1(kRegistrationLock));
            q.exec();
        }
    }

private:
    QSqlDatabase &db_;
    bool taken_ = false;
};

// Every bound value of one insert, in column order.
void Insert(QSqlDatabase &db, const QString &sql, const QList<QPair<QString, QVariant>> &values)
{
    QSqlQuery q(db);
    Prepare(q, sql);
    for (const auto &[name, value] : values) q.bindValue(name, value);
    Exec(q);
}

void WriteAccount(QSqlDatabase &db, const TRegistrationInput &in)
{
    const QString eid = EidText(in.eid);
    const QString empty = QLatin1String("");
    Insert(db,
           QStringLiteral("INSERT INTO vt_customers (EID,E_login,E_pass,E_email,INV_model,BMS_model,VTR_Mod) "
                          "VALUES (:eid,:login,:pass,:email,:inv,:bms,:model)"),
           {{QStringLiteral(":eid"), eid},
            {QStringLiteral(":login"), in.login},
            {QStringLiteral(":pass"), in.password},
            {QStringLiteral(":email"), in.email},
            {QStringLiteral(":inv"), in.inverterModel},
            {QStringLiteral(":bms"), in.bmsModel},
            {QStringLiteral(":model"), in.model}});
    Insert(db,
           QStringLiteral("INSERT INTO vt_parameters (EID,e_login,e_command,INV_Parameters,BMS_Parameters,vt_NRG,"
                          "RDN_Data_Config,RDN_Data_Dzis_Price,RDN_Data_Dzis_PV,RDN_Data_Dzis_Out,"
                          "RDN_Data_Jutro_Price,RDN_Data_Jutro_PV,RDN_Data_Jutro_Out,RDN_Data_Sun,RDN_Data_Clouds) "
                          "VALUES (:eid,:login,:command,:e1,:e2,:e3,:e4,:e5,:e6,:e7,:e8,:e9,:e10,:e11,:e12)"),
           [&] {
               QList<QPair<QString, QVariant>> v{{QStringLiteral(":eid"), eid},
                                                 {QStringLiteral(":login"), in.login},
                                                 {QStringLiteral(":command"), QStringLiteral("0000000000000000")}};
               for (int i = 1; i <= 12; ++i) v.append({QStringLiteral(":e%1").arg(i), empty});
               return v;
           }());
    Insert(db, QStringLiteral("INSERT INTO vt_data (EID,e_login,F_ver) VALUES (:eid,:login,:firmware)"),
           {{QStringLiteral(":eid"), eid}, {QStringLiteral(":login"), in.login}, {QStringLiteral(":firmware"), empty}});
    QList<QPair<QString, QVariant>> chart{{QStringLiteral(":eid"), eid}, {QStringLiteral(":login"), in.login}};
    for (int i = 1; i <= 14; ++i) chart.append({QStringLiteral(":p%1").arg(i), QStringLiteral("0x0000")});
    Insert(db,
           QStringLiteral("INSERT INTO vt_chart (EID,e_login,One_Day_Chart1,One_Day_Chart2,One_Day_Chart3,"
                          "One_Day_Chart4,One_Day_Chart5,One_Day_Chart6,One_Day_Chart7,OD1,OD2,OD3,OD4,OD5,OD6,OD7) "
                          "VALUES(:eid,:login,:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14)"),
           chart);
}

void Open(ScopedConnection &connection)
{
    if (!connection.open()) Raise(connection.db().lastError());
}

// The named lock is the server's, for every client: a network that drops while this session
// holds it must not keep every registration busy for the server's hours.
void OpenForLocks(ScopedConnection &connection)
{
    if (!connection.OpenForLocks()) Raise(connection.OpenError());
}

// The lock waits up to 5 s; the connection's read time-out must outlast it.
constexpr int kRegistrationTimeoutSeconds = 15;

// The device's account with exactly this login and password (letter case and all).
bool OwnAccountExists(QSqlDatabase &db, const TRegistrationInput &in)
{
    QSqlQuery q(db);
    Prepare(q, QStringLiteral("SELECT EXISTS(SELECT 1 FROM vt_customers WHERE EID=:eid AND BINARY E_login=:login "
                              "AND BINARY E_pass=:pass) AS own_account"));
    q.bindValue(QStringLiteral(":eid"), EidText(in.eid));
    q.bindValue(QStringLiteral(":login"), in.login);
    q.bindValue(QStringLiteral(":pass"), in.password);
    Exec(q);
    return q.next() && q.value(0).toInt() != 0;
}

TRegistrationResult Register(const TDatabaseConfig &config, ScopedConnection &connection, const TRegistrationInput &in)
{
    QSqlDatabase &db = connection.db();
    {
        QSqlQuery q(db);
        Prepare(q, QStringLiteral(
                       "SELECT COUNT(*) AS n FROM information_schema.TABLES t JOIN information_schema.ENGINES e "
                       "ON e.ENGINE=t.ENGINE WHERE t.TABLE_SCHEMA=DATABASE() AND e.TRANSACTIONS='YES' AND "
                       "t.TABLE_NAME IN ('vt_customers','vt_parameters','vt_data','vt_chart')"));
        Exec(q);
        if (!q.next() || q.value(0).toInt() != 4) return rrNonTransactionalTables;
    }
    TNamedLock lock(db);
    if (!lock.Take()) return rrBusy;

    if (!db.transaction()) Raise(db.lastError());
    try {
        QSqlQuery q(db);
        Prepare(q, QStringLiteral("SELECT EXISTS(SELECT 1 FROM vt_customers WHERE EID=:eid) AS device_exists, "
                                  "EXISTS(SELECT 1 FROM vt_customers WHERE BINARY E_login=:login) AS login_exists"));
        q.bindValue(QStringLiteral(":eid"), EidText(in.eid));
        q.bindValue(QStringLiteral(":login"), in.login);
        Exec(q);
        const bool found = q.next();
        const bool deviceExists = found && q.value(0).toInt() != 0;
        const bool loginExists = found && q.value(1).toInt() != 0;
        if (deviceExists || loginExists) {
            const bool own = deviceExists && OwnAccountExists(db, in);
            db.rollback();
            if (own) return rrCreated;
            return deviceExists ? rrDeviceExists : rrLoginExists;
        }
        WriteAccount(db, in);
        if (!db.commit()) {
            const QSqlError failure = db.lastError();
            const TSaveFate fate = FateOfFailedWrite(config, connection, failure, [&](QSqlDatabase &check) {
                try {
                    return std::optional<bool>(OwnAccountExists(check, in));
                } catch (const std::runtime_error &) {
                    return std::optional<bool>();
                }
            });
            switch (fate) {
            case TSaveFate::Saved: return rrCreated;  // only the answer was lost
            case TSaveFate::Unknown: return rrSentUnconfirmed;
            case TSaveFate::NotSaved: break;
            }
            Raise(failure);
        }
        return rrCreated;
    } catch (...) {
        db.rollback();
        throw;
    }
}

}  // namespace

TBiText RegistrationSentUnconfirmedText()
{
    return {QStringLiteral("Połączenie przerwane po wysłaniu rejestracji; konto może już istnieć na serwerze. "
                           "Zarejestruj się ponownie tymi samymi danymi, aby to sprawdzić."),
            QStringLiteral("The connection was lost after the registration was sent; the account may already exist "
                           "on the server. Register again with the same details to check.")};
}

bool DeviceExists(QSqlDatabase &db, qint32 eid)
{
    if (eid == 0) throw std::invalid_argument("Missing device identity");
    QSqlQuery q(db);
    Prepare(q, QStringLiteral("SELECT EXISTS(SELECT 1 FROM vt_customers WHERE EID=:eid) AS device_exists"));
    q.bindValue(QStringLiteral(":eid"), EidText(eid));
    Exec(q);
    return q.next() && q.value(0).toInt() != 0;
}

bool DeviceExists(const TDatabaseConfig &config, qint32 eid)
{
    if (eid == 0) throw std::invalid_argument("Missing device identity");
    ScopedConnection connection(config, QStringLiteral("device-exists"));
    Open(connection);
    return DeviceExists(connection.db(), eid);
}

TRegistrationResult RegisterAccount(const TDatabaseConfig &config, const TRegistrationInput &input)
{
    ScopedConnection connection(config, QStringLiteral("registration"), kRegistrationTimeoutSeconds);
    OpenForLocks(connection);
    return Register(config, connection, input);
}

}  // namespace vantorel
