/*
 * Creates a device's server account in one transaction, over a connection that RegisterAccount
 * opens for writes, and answers whether a device is known. Register first insists that all four
 * tables take transactions. It then takes a server-wide named lock, checks for the device and the
 * login, and writes four rows. TNamedLock releases the lock when Register leaves, after the commit
 * or rollback. Query failures become std::runtime_error through Run and Raise, and a commit whose
 * answer is lost is settled by asking whether this very account now exists.
 */
#include "setup/RegistrationDatabase.h"

#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"
#include "monitoring/LostSave.h"

#include <QSqlError>
#include <stdexcept>

namespace vantorel {

namespace {

[[noreturn]] void Raise(const QSqlError &error) { throw std::runtime_error(SqlErrorText(error).toStdString()); }

// Run throws on any failure, so callers can chain queries without checking each one.
TSqlRows Run(ScopedConnection &connection, const QString &sql, const TSqlValues &values = {})
{
    QSqlError error;
    std::optional<TSqlRows> rows = connection.Run(sql, values, &error);
    if (!rows) Raise(error);
    return std::move(*rows);
}

// The first column of the only row, as a whole number; 0 without a row.
int FirstNumber(const TSqlRows &rows)
{
    // A NULL or non-numeric value also reads as 0 through toInt.
    return rows.rows.isEmpty() ? 0 : rows.rows.first().value(0).toInt();
}

// The EID is bound as decimal text, so 1234567 is sent as "1234567".
QString EidText(qint32 eid) { return QString::number(eid); }

// Holds the named lock and gives it back on every exit, errors ignored.
class TNamedLock {
public:
    explicit TNamedLock(ScopedConnection &connection) : connection_(connection) {}
    // GET_LOCK gives 1 when the lock is taken, 0 on time-out and NULL on error, and only 1 counts
    // as held.
    bool Take()
    {
        const TSqlRows rows = Run(connection_, QStringLiteral("SELECT GET_LOCK(:name, :wait) AS acquired"),
                                  {{QStringLiteral(":name"), QString::fromLatin1(kRegistrationLock)},
                                   {QStringLiteral(":wait"), kRegistrationLockWaitSeconds}});
        taken_ = !rows.rows.isEmpty() && !rows.rows.first().isNull(0) && rows.rows.first().value(0).toInt() == 1;
        return taken_;
    }
    ~TNamedLock()
    {
        // Only a lock that Take got is released, and the release's result is not checked.
        if (taken_) {
            connection_.Run(QStringLiteral("SELECT RELEASE_LOCK(:name)"),
                            {{QStringLiteral(":name"), QString::fromLatin1(kRegistrationLock)}});
        }
    }

private:
    ScopedConnection &connection_;
    bool taken_ = false;
};

void WriteAccount(ScopedConnection &db, const TRegistrationInput &in)
{
    const QString eid = EidText(in.eid);
    const QString empty = QLatin1String("");
    // The four inserts run in this order inside Register's transaction. A failing one throws
    // through Run, and Register then rolls all of them back.
    Run(db,
        QStringLiteral("INSERT INTO vt_customers (EID,E_login,E_pass,E_email,INV_model,BMS_model,VTR_Mod) "
                          "VALUES (:eid,:login,:pass,:email,:inv,:bms,:model)"),
           {{QStringLiteral(":eid"), eid},
            {QStringLiteral(":login"), in.login},
            {QStringLiteral(":pass"), in.password},
            {QStringLiteral(":email"), in.email},
            {QStringLiteral(":inv"), in.inverterModel},
            {QStringLiteral(":bms"), in.bmsModel},
            {QStringLiteral(":model"), in.model}});
    Run(db,
        QStringLiteral("INSERT INTO vt_parameters (EID,e_login,e_command,INV_Parameters,BMS_Parameters,vt_NRG,"
                          "RDN_Data_Config,RDN_Data_Dzis_Price,RDN_Data_Dzis_PV,RDN_Data_Dzis_Out,"
                          "RDN_Data_Jutro_Price,RDN_Data_Jutro_PV,RDN_Data_Jutro_Out,RDN_Data_Sun,RDN_Data_Clouds) "
                          "VALUES (:eid,:login,:command,:e1,:e2,:e3,:e4,:e5,:e6,:e7,:e8,:e9,:e10,:e11,:e12)"),
           [&] {
               // e_command starts as sixteen zeros, and the twelve data fields :e1..:e12 start as
               // empty strings.
               TSqlValues v{{QStringLiteral(":eid"), eid},
                                                 {QStringLiteral(":login"), in.login},
                                                 {QStringLiteral(":command"), QStringLiteral("0000000000000000")}};
               for (int i = 1; i <= 12; ++i) v.append({QStringLiteral(":e%1").arg(i), empty});
               return v;
           }());
    Run(db, QStringLiteral("INSERT INTO vt_data (EID,e_login,F_ver) VALUES (:eid,:login,:firmware)"),
           {{QStringLiteral(":eid"), eid}, {QStringLiteral(":login"), in.login}, {QStringLiteral(":firmware"), empty}});
    TSqlValues chart{{QStringLiteral(":eid"), eid}, {QStringLiteral(":login"), in.login}};
    // The fourteen chart fields :p1..:p14 each start as "0x0000".
    for (int i = 1; i <= 14; ++i) chart.append({QStringLiteral(":p%1").arg(i), QStringLiteral("0x0000")});
    Run(db,
        QStringLiteral("INSERT INTO vt_chart (EID,e_login,One_Day_Chart1,One_Day_Chart2,One_Day_Chart3,"
                          "One_Day_Chart4,One_Day_Chart5,One_Day_Chart6,One_Day_Chart7,OD1,OD2,OD3,OD4,OD5,OD6,OD7) "
                          "VALUES(:eid,:login,:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14)"),
           chart);
}

// The named lock is the server's, for every client: a network that drops while this session
// holds it must not keep every registration busy for the server's hours.
void OpenForWrites(ScopedConnection &connection)
{
    // The open error is thrown as std::runtime_error instead of being returned.
    if (!connection.OpenForWrites()) Raise(connection.OpenError());
}

// The lock waits up to 5 s; the connection's read time-out must outlast it.
constexpr int kRegistrationTimeoutSeconds = 15;

// The device's account with exactly this login and password (letter case and all).
bool OwnAccountExists(ScopedConnection &connection, const TRegistrationInput &in)
{
    // EXISTS yields 0 or 1, so any non-zero value means the account is there.
    return FirstNumber(Run(connection,
                           QStringLiteral("SELECT EXISTS(SELECT 1 FROM vt_customers WHERE EID=:eid AND BINARY E_login=:login "
                                          "AND BINARY E_pass=:pass) AS own_account"),
                           {{QStringLiteral(":eid"), EidText(in.eid)},
                            {QStringLiteral(":login"), in.login},
                            {QStringLiteral(":pass"), in.password}}))
           != 0;
}

TRegistrationResult Register(const TDatabaseConfig &config, ScopedConnection &connection, const TRegistrationInput &in)
{
    const TSqlRows transactional = Run(
        connection, QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.TABLES t JOIN information_schema.ENGINES e "
                                   "ON e.ENGINE=t.ENGINE WHERE t.TABLE_SCHEMA=DATABASE() AND e.TRANSACTIONS='YES' AND "
                                   "t.TABLE_NAME IN ('vt_customers','vt_parameters','vt_data','vt_chart')"));
    // With a non-transactional engine, ROLLBACK could not undo rows that were already inserted, so
    // nothing is written unless all four tables qualify.
    if (FirstNumber(transactional) != 4) return rrNonTransactionalTables;
    TNamedLock lock(connection);
    // If another session holds the lock past the wait, the result is rrBusy, and nothing has been
    // read or written yet.
    if (!lock.Take()) return rrBusy;

    Run(connection, QStringLiteral("START TRANSACTION"));
    try {
        const TSqlRows found = Run(connection,
                                   QStringLiteral("SELECT EXISTS(SELECT 1 FROM vt_customers WHERE EID=:eid) AS device_exists, "
                                                  "EXISTS(SELECT 1 FROM vt_customers WHERE BINARY E_login=:login) AS login_exists"),
                                   {{QStringLiteral(":eid"), EidText(in.eid)}, {QStringLiteral(":login"), in.login}});
        const bool deviceExists = !found.rows.isEmpty() && found.rows.first().value(0).toInt() != 0;
        const bool loginExists = !found.rows.isEmpty() && found.rows.first().value(1).toInt() != 0;
        // A repeat with this device's exact login and password counts as created, so resending
        // after an unconfirmed registration reports success. Otherwise the device check wins over
        // the login check.
        if (deviceExists || loginExists) {
            const bool own = deviceExists && OwnAccountExists(connection, in);
            // Nothing was written here, so the rollback only ends the transaction, and its result
            // is not checked.
            connection.Run(QStringLiteral("ROLLBACK"));
            if (own) return rrCreated;
            return deviceExists ? rrDeviceExists : rrLoginExists;
        }
        WriteAccount(connection, in);
        QSqlError failure;
        if (!connection.Run(QStringLiteral("COMMIT"), {}, &failure)) {
            // The check runs the same own-account query, and a query that throws becomes an
            // unknown answer instead of escaping.
            const TSaveFate fate = FateOfFailedWrite(config, connection, failure, [&](ScopedConnection &check) {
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
            // When the account was not saved, the commit's error is thrown and the catch below
            // rolls back before rethrowing.
            Raise(failure);
        }
        return rrCreated;
    } catch (...) {
        // Every throw, including the Raise above, ends the transaction before leaving, and the
        // lock is released after that.
        connection.Run(QStringLiteral("ROLLBACK"));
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

bool DeviceExists(const TDatabaseConfig &config, qint32 eid)
{
    // A zero identity is refused before any connection opens.
    if (eid == 0) throw std::invalid_argument("Missing device identity");
    ScopedConnection connection(config);
    if (!connection.Open()) Raise(connection.OpenError());
    return FirstNumber(Run(connection, QStringLiteral("SELECT EXISTS(SELECT 1 FROM vt_customers WHERE EID=:eid) AS device_exists"),
                           {{QStringLiteral(":eid"), EidText(eid)}}))
           != 0;
}

TRegistrationResult RegisterAccount(const TDatabaseConfig &config, const TRegistrationInput &input)
{
    // The longer read time-out and the write-capable open apply only to registration; DeviceExists
    // opens with the connection's defaults.
    ScopedConnection connection(config, kRegistrationTimeoutSeconds);
    OpenForWrites(connection);
    return Register(config, connection, input);
}

}  // namespace vantorel
