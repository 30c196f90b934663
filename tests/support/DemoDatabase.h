#pragma once
// The demo database as scripts/run.sh builds it (scripts/demo-db.sh), made in a test's database.
#include "common/AppConfig.h"

namespace vantorel::test {

// Replaces the database of config by the schema and the demo rows; false (with a warning) on error.
bool BuildDemoDatabase(const TDatabaseConfig &config);

}  // namespace vantorel::test
