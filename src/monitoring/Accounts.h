#pragma once
// The three accounts as the login window set them: connection mode, login or address, password,
// port and switch per account, which accounts take part, and the current one. Background work
// takes a snapshot on the main thread and never reads the login window's controls.
#include <QMutex>
#include <QString>
#include <array>

namespace vantorel {

enum class TConnectionMode { Server, Direct };

struct TAccount {
    QString login;     // server mode: the login; direct mode: the controller's address
    QString password;
    int port = 80;     // direct mode only
    bool enabled = false;  // accounts 2 and 3 are switched on by the user; account 1 always takes part
};

struct TAccountsSnapshot {
    TConnectionMode mode = TConnectionMode::Server;
    std::array<TAccount, 3> accounts;     // index 0..2 = account 1..3
    std::array<bool, 3> available{};
    int current = 1;

    // The login of account 1..3 as typed; empty for any other number.
    QString Login(int account) const
    {
        return account >= 1 && account <= 3 ? accounts[account - 1].login : QString();
    }
    bool IsAvailable(int account) const { return account >= 1 && account <= 3 && available[account - 1]; }
    // The current account's login, trimmed; empty when the current number is not 1..3.
    QString CurrentLogin() const { return Login(current).trimmed(); }
};

// Direct mode: account 1 takes part when its trimmed address is not empty, accounts 2 and 3 when
// also switched on. Passwords play no part.
std::array<bool, 3> DirectAvailability(const TAccountsSnapshot &accounts);
// The current account after a change of availability: a number outside 1..3 becomes 1; an
// unavailable one becomes the first available account, or stays when none is.
int ResolveCurrentAccount(int current, const std::array<bool, 3> &available);

class TAccounts {
public:
    static TAccounts &Instance();

    TAccountsSnapshot snapshot() const;
    void Set(const TAccountsSnapshot &state);

    void SetMode(TConnectionMode mode);
    void SetAccount(int account, const TAccount &value);
    void SetAvailable(const std::array<bool, 3> &available);
    void SetCurrent(int account);
    // Recomputes the availability in direct mode, then repairs the current account; answers
    // the new state.
    TAccountsSnapshot UpdateAvailability();

private:
    mutable QMutex mutex_;
    TAccountsSnapshot state_;
};

}  // namespace vantorel
