/*
 * Builds a stamp from the accounts' snapshot: the account, its login and the session key. A stored
 * stamp counts as the same session only while it equals one built from the accounts now.
 */
#include "monitoring/SessionStamp.h"

#include "monitoring/StartupRecovery.h"

namespace vantorel {

TSessionStamp SessionStampOf(const TAccountsSnapshot &accounts, int account)
{
    return {account, accounts.Login(account), BuildSessionKey(accounts)};
}

TSessionStamp SessionStampOf(int account)
{
    return SessionStampOf(TAccounts::Instance().snapshot(), account);
}

bool IsSameSession(const TSessionStamp &asked)
{
    return SessionStampOf(asked.account) == asked;
}

}  // namespace vantorel
