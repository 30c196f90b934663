#pragma once
// Accounts on the server: whether a controller's EID already has one, and the registration
// transaction that binds a login to it. Blocking; run on a pool task with a connection of the
// task's own. Server errors throw std::runtime_error with "ClassName: message".
#include "common/AppConfig.h"
#include "common/BiText.h"

#include <QString>

namespace vantorel {

// rrSentUnconfirmed: the link broke once the commit had gone to the server, and the server does
// not show whether the account was made.
enum TRegistrationResult { rrCreated, rrLoginExists, rrDeviceExists, rrBusy, rrNonTransactionalTables, rrSentUnconfirmed };

struct TRegistrationInput {
    qint32 eid = 0;
    qint32 model = 0;
    QString login;     // as typed
    QString password;  // as typed
    QString email;     // trimmed by the caller
    QString inverterModel;
    QString bmsModel;
};

// What the user reads for rrSentUnconfirmed.
TBiText RegistrationSentUnconfirmedText();

// Named server lock that serialises registrations across every client of the server.
inline constexpr char kRegistrationLock[] = "Vantorel.registration";
inline constexpr int kRegistrationLockWaitSeconds = 5;

// On a connection of their own to `config`, opened and closed here. An account of the device
// with exactly this login and password counts as made: a registration repeated after its answer
// was lost finds its own account.
bool DeviceExists(const TDatabaseConfig &config, qint32 eid);
TRegistrationResult RegisterAccount(const TDatabaseConfig &config, const TRegistrationInput &input);

}  // namespace vantorel
