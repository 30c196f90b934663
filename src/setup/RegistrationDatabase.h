#pragma once
// Accounts on the server: whether a controller's EID already has one, and the registration
// transaction that binds a login to it. Blocking; run on a pool task with a connection of the
// task's own. Server errors throw std::runtime_error with "ClassName: message".
#include "common/AppConfig.h"

#include <QString>

class QSqlDatabase;

namespace vantorel {

enum TRegistrationResult { rrCreated, rrLoginExists, rrDeviceExists, rrBusy, rrNonTransactionalTables };

struct TRegistrationInput {
    qint32 eid = 0;
    qint32 model = 0;
    QString login;     // as typed
    QString password;  // as typed
    QString email;     // trimmed by the caller
    QString inverterModel;
    QString bmsModel;
};

// Named server lock that serialises registrations across every client of the server.
inline constexpr char kRegistrationLock[] = "Vantorel.registration";
inline constexpr int kRegistrationLockWaitSeconds = 5;

// On an open connection.
bool DeviceExists(QSqlDatabase &db, qint32 eid);
TRegistrationResult RegisterAccount(QSqlDatabase &db, const TRegistrationInput &input);

// On a connection of their own to `config`, opened and closed here.
bool DeviceExists(const TDatabaseConfig &config, qint32 eid);
TRegistrationResult RegisterAccount(const TDatabaseConfig &config, const TRegistrationInput &input);

}  // namespace vantorel
