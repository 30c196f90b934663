#pragma once
// The login checks of the login window, without widgets: the server accounts against the
// customers table and the controller's ping in direct mode. Both run on a pool task with the
// values the window took on the main thread.
#include "common/AppConfig.h"

#include <QString>
#include <array>
#include <optional>

namespace vantorel {

class Clock;
class KeptConnection;

// Two of the three trimmed logins equal and not empty, whatever the switches.
bool HasEqualLogins(const std::array<QString, 3> &logins);

// The refusal of the first of the six texts (each account's login, or address in direct mode,
// and password, whatever the switches: all are stored) that is not whole Unicode; nullopt when
// every one is.
std::optional<QString> BrokenAccountText(const std::array<QString, 3> &logins, const std::array<QString, 3> &passwords,
                                         bool direct);

struct TServerLoginInput {
    std::array<QString, 3> logins;     // trimmed
    std::array<QString, 3> passwords;  // as typed
    bool account2On = false;
    bool account3On = false;
    TDatabaseConfig database;
};

struct TServerLoginResult {
    enum class Outcome { Checked, TimedOut, ServerError };
    Outcome outcome = Outcome::ServerError;
    std::array<bool, 3> found{};  // accounts not checked count as not found
    int model = 0;                // VTR_Mod of account 1
    QString error;                // what failed, for the log

    // Every account that was checked was found.
    bool Accepted(const TServerLoginInput &in) const
    {
        return outcome == Outcome::Checked && found[0] && (!in.account2On || found[1])
               && (!in.account3On || found[2]);
    }
};

// Checks account 1 and the switched-on accounts 2 and 3 in one statement on the thread's kept
// connection, tried again 500 ms apart while the server cannot be reached (up to 10 s on `clock`);
// login and password compare exactly. The connection stays open for the reads that follow the
// login.
TServerLoginResult CheckServerLogin(const TServerLoginInput &in, KeptConnection &connection, Clock &clock);

// The lines of the refused accounts, one per line, without a line break at the end; empty
// when every checked account was found.
QString RefusedAccountsMessage(const TServerLoginResult &result, const TServerLoginInput &in);

// The address and port checks of a direct login: the message of the first that fails.
std::optional<QString> CheckDirectTarget(const QString &address, const QString &portText);

// The controller's answer to a ping: status 200 and a non-empty UTF-8 body that is a JSON object
// whose "ok" is the number 1.
bool PingReplyAccepted(int status, const QByteArray &body);

// One ping of the controller: GET http://address:port/api?ping&<password trimmed, URL-encoded>,
// 2000 ms to connect and to answer. True only for status 200 with a JSON object whose "ok" is 1.
bool TestDirectConnection(const QString &address, const QString &port, const QString &password);

// Up to four pings, 500 ms apart on `clock` (also after the last failure).
bool PingDirectController(const QString &address, const QString &port, const QString &password, Clock &clock);

}  // namespace vantorel
