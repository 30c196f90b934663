#pragma once
// Two plan accounts, demo0001 and demo0002 (device model 7), the first with the demo planner's
// plan for today and tomorrow.
#include "support/MariaDbFixture.h"

namespace vantorel::test {

bool AddPlanAccounts(const MariaDbFixture &db, QString *why);

}  // namespace vantorel::test
