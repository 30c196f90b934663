#pragma once
// The demo database as scripts/run.sh builds it (scripts/demo-db.sh), made in a test's database.
#include "common/AppConfig.h"
#include "monitoring/Accounts.h"

namespace vantorel::test {

// Replaces the database of config by the schema and the demo rows; false (with a warning) on error.
bool BuildDemoDatabase(const TDatabaseConfig &config);

// The demo's first account alone, in server mode, shown: as its login leaves the accounts.
inline void ShowDemoAccount()
{
    TAccountsSnapshot s;
    s.mode = TConnectionMode::Server;
    s.accounts[0] = {QStringLiteral("demo0001"), QStringLiteral("VantorelDemo1")};
    s.available = {true, false, false};
    s.current = 1;
    TAccounts::Instance().Set(s);
}

}  // namespace vantorel::test
