#pragma once
// Who asked for a background result: an account, its login (direct mode: address) as typed, and
// the session key, when the work started. A result is applied only while all three still hold,
// so a late answer for an earlier login or session changes nothing.
#include "monitoring/Accounts.h"

#include <QString>

namespace vantorel {

struct TSessionStamp {
    int account = 0;
    QString login;
    QString sessionKey;
    bool operator==(const TSessionStamp &) const = default;
};

TSessionStamp SessionStampOf(const TAccountsSnapshot &accounts, int account);
// The account as the accounts hold it now.
TSessionStamp SessionStampOf(int account);
bool IsSameSession(const TSessionStamp &asked);

}  // namespace vantorel
