/*
 * Starts the demo planner as a SimProcess. Its arguments are the caller's options followed by one
 * --login pair per login, and its environment is the test database's VANTOREL_DB_* settings.
 */
#include "support/DemoPlannerProcess.h"

namespace vantorel::test {

namespace {

QStringList PlannerArgs(const QStringList &logins, QStringList args)
{
    // Logins come after the options; for example, logins {a, b} with options {--once} give
    // {--once, --login, a, --login, b}.
    for (const QString &login : logins) args << QStringLiteral("--login") << login;
    return args;
}

}  // namespace

QProcessEnvironment ProgramDatabaseEnvironment(const TDatabaseConfig &c)
{
    // Built empty rather than from the system environment, so it holds exactly these six
    // variables.
    QProcessEnvironment env;
    env.insert(QStringLiteral("VANTOREL_DB_HOST"), c.host);
    env.insert(QStringLiteral("VANTOREL_DB_PORT"), QString::number(c.port));
    env.insert(QStringLiteral("VANTOREL_DB_NAME"), c.name);
    env.insert(QStringLiteral("VANTOREL_DB_USER"), c.user);
    env.insert(QStringLiteral("VANTOREL_DB_PASSWORD"), c.password);
    env.insert(QStringLiteral("VANTOREL_DB_OPTIONS"), c.options);
    return env;
}

DemoPlannerProcess::DemoPlannerProcess(const TDatabaseConfig &config, const QStringList &logins, const QStringList &options)
    : SimProcess(kDemoPlannerPath, PlannerArgs(logins, options), ProgramDatabaseEnvironment(config))
{
}

}  // namespace vantorel::test
