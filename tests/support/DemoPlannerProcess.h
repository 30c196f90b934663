#pragma once
// The demo planner (tools/demoplan) in its loop, as scripts/run.sh starts it, against a test
// database: it writes today's plans, then answers each queued plan request with a new plan and
// prints {"plan":"<logins>"} for it.
#include "support/SimulatorProcess.h"

namespace vantorel::test {

// The VANTOREL_DB_* variables through which the program and the demo planner take their database.
QProcessEnvironment ProgramDatabaseEnvironment(const TDatabaseConfig &config);

inline const QString kDemoPlannerPath = QStringLiteral(VANTOREL_BINARY_DIR "/tools/demoplan/vantorel_demoplan");

class DemoPlannerProcess : public SimProcess {
public:
    // `options` as the planner takes them (--interval-ms MS, --once).
    DemoPlannerProcess(const TDatabaseConfig &config, const QStringList &logins, const QStringList &options = {});
};

}  // namespace vantorel::test
