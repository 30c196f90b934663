/*
 * Runs scripts/demo-db.sh under bash. The test database's host, port, user and password go in
 * VANTOREL_TEST_DB_* variables and its name is the one argument; a failure logs the script's
 * stderr and returns false.
 */
#include "support/DemoDatabase.h"

#include <QProcess>

namespace vantorel::test {

bool BuildDemoDatabase(const TDatabaseConfig &config)
{
    QProcess p;
    // Starts from the runner's own environment so bash and the script still find their tools; only
    // the four connection variables are added or replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTOREL_TEST_DB_HOST", config.host);
    env.insert("VANTOREL_TEST_DB_PORT", QString::number(config.port));
    env.insert("VANTOREL_TEST_DB_USER", config.user);
    env.insert("VANTOREL_TEST_DB_PASSWORD", config.password);
    p.setProcessEnvironment(env);
    p.start("bash", {QStringLiteral(VANTOREL_SOURCE_DIR "/scripts/demo-db.sh"), config.name});
    // A start failure or a run past 60 s makes waitForFinished false, so these also report
    // failure.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("demo-db.sh: %s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

}  // namespace vantorel::test
