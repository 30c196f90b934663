#include "monitoring/Accounts.h"

namespace vantorel {

TAccounts &TAccounts::Instance()
{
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
