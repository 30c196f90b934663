/*
 * Holds the process-wide account state behind one mutex and works out which accounts can be used.
 * The setters replace parts of the state without checking that they fit together.
 * UpdateAvailability then recomputes availability (in direct mode only) and repairs the current
 * account in one locked step, answering a copy.
 */
#include "monitoring/Accounts.h"

namespace vantorel {

std::array<bool, 3> DirectAvailability(const TAccountsSnapshot &accounts)
{
    std::array<bool, 3> available{};
    for (int i = 0; i < 3; ++i) {
        const TAccount &a = accounts.accounts[i];
        available[i] = (i == 0 || a.enabled) && !a.login.trimmed().isEmpty();
    }
    return available;
}

int ResolveCurrentAccount(int current, const std::array<bool, 3> &available)
{
    // For example, current 0 with available {false, true, false} becomes 1, which is unavailable,
    // so 2 is answered. With nothing available, 1 stays.
    if (current < 1 || current > 3) current = 1;
    if (available[current - 1]) return current;
    for (int i = 0; i < 3; ++i) {
        if (available[i]) return i + 1;
    }
    return current;
}

TAccountsSnapshot TAccounts::UpdateAvailability()
{
    QMutexLocker lock(&mutex_);
    // In server mode the availability set through SetAvailable is kept as it is; only the current
    // account is repaired.
    if (state_.mode == TConnectionMode::Direct) state_.available = DirectAvailability(state_);
    state_.current = ResolveCurrentAccount(state_.current, state_.available);
    return state_;
}

TAccounts &TAccounts::Instance()
{
    // A function-local static is built once, on the first call, and the language makes that
    // initialization thread-safe.
    static TAccounts accounts;
    return accounts;
}

TAccountsSnapshot TAccounts::snapshot() const
{
    QMutexLocker lock(&mutex_);
    return state_;
}

void TAccounts::Set(const TAccountsSnapshot &state)
{
    QMutexLocker lock(&mutex_);
    state_ = state;
}

void TAccounts::SetMode(TConnectionMode mode)
{
    QMutexLocker lock(&mutex_);
    state_.mode = mode;
}

void TAccounts::SetAccount(int account, const TAccount &value)
{
    // An out-of-range account number is ignored without a word, before the lock is taken.
    if (account < 1 || account > 3) return;
    QMutexLocker lock(&mutex_);
    state_.accounts[account - 1] = value;
}

void TAccounts::SetAvailable(const std::array<bool, 3> &available)
{
    QMutexLocker lock(&mutex_);
    state_.available = available;
}

void TAccounts::SetCurrent(int account)
{
    QMutexLocker lock(&mutex_);
    state_.current = account;
}

}  // namespace vantorel
