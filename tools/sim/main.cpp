// vantorel_sim: plays Vantorel controllers against the server database for the demo and the
// end-to-end tests. See --help.
#include "SimController.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

using namespace vantorel::sim;

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop.store(true);
}

int UsageError(const QString &text)
{
    std::fprintf(stderr, "vantorel_sim: %s\n", qPrintable(text));
    return 2;
}

bool ParsePositive(const QString &text, int minimum, int &out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < minimum) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantorel_sim"));

    // A password on the command line would show in every process listing.
    for (const QString &arg : QCoreApplication::arguments()) {
        if (arg == QLatin1String("--password") || arg.startsWith(QLatin1String("--password=")))
            return UsageError(QStringLiteral(
                "the password is taken from an environment variable: --password-env VAR"));
    }

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Plays one controller per login: writes a status report into vt_data every interval "
        "and answers the command flags in vt_parameters; with --http-port also answers the "
        "controller's HTTP interface of direct mode. Prints one JSON line per write."));
    p.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Database host."),
                                  QStringLiteral("H"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Database port."),
                                  QStringLiteral("P"), QStringLiteral("3306"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Database name."),
                                      QStringLiteral("D"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Database user."),
                                  QStringLiteral("U"));
    const QCommandLineOption passwordEnv(
        QStringLiteral("password-env"),
        QStringLiteral("Environment variable that holds the database password."),
        QStringLiteral("VAR"));
    const QCommandLineOption login(QStringLiteral("login"),
                                   QStringLiteral("Controller login to play (repeatable)."),
                                   QStringLiteral("L"));
    const QCommandLineOption interval(QStringLiteral("interval-ms"),
                                      QStringLiteral("Time between status reports."),
                                      QStringLiteral("MS"), QStringLiteral("2000"));
    const QCommandLineOption answer(
        QStringLiteral("answer"),
        QStringLiteral("Answer to a raised command flag: 0 (done), 2 (inverter settings partly applied; other jobs answer 0) or silent."),
        QStringLiteral("A"), QStringLiteral("0"));
    const QCommandLineOption answerDelay(
        QStringLiteral("answer-delay-ms"),
        QStringLiteral("How long a raised flag stays raised before the answer."),
        QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption expansion(
        QStringLiteral("expansion-login"),
        QStringLiteral("Login whose controller also reports an expansion board."),
        QStringLiteral("L"));
    const QCommandLineOption once(QStringLiteral("once"),
                                  QStringLiteral("Write one report per login and exit."));
    const QCommandLineOption httpPort(
        QStringLiteral("http-port"),
        QStringLiteral("Direct mode: serve the controller's HTTP interface of the login at the same "
                       "place in the --login list on 127.0.0.1 and this port (repeatable)."),
        QStringLiteral("P"));
    p.addOptions({host, port, database, user, passwordEnv, login, interval, answer, answerDelay,
                  expansion, once, httpPort});
    if (!p.parse(QCoreApplication::arguments())) return UsageError(p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(p.helpText()), stdout);
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unexpected argument: ") + p.positionalArguments().first());

    TSimOptions o;
    o.db.host = p.value(host);
    if (!ParsePositive(p.value(port), 1, o.db.port) || o.db.port > 65535)
        return UsageError(QStringLiteral("--port must be 1..65535"));
    o.db.database = p.value(database);
    o.db.user = p.value(user);
    if (o.db.database.isEmpty()) return UsageError(QStringLiteral("--database is required"));
    if (o.db.user.isEmpty()) return UsageError(QStringLiteral("--user is required"));
    if (p.isSet(passwordEnv)) {
        const QString var = p.value(passwordEnv);
        if (!qEnvironmentVariableIsSet(qPrintable(var)))
            return UsageError(QStringLiteral("environment variable %1 is not set").arg(var));
        o.db.password = qEnvironmentVariable(qPrintable(var));
    }
    o.logins = p.values(login);
    if (o.logins.isEmpty()) return UsageError(QStringLiteral("at least one --login is required"));
    for (const QString &l : o.logins) {
        if (l.isEmpty()) return UsageError(QStringLiteral("--login must not be empty"));
    }
    if (!ParsePositive(p.value(interval), 50, o.intervalMs))
        return UsageError(QStringLiteral("--interval-ms must be a whole number of at least 50"));
    const QString a = p.value(answer);
    if (a == QLatin1String("0")) o.answer = TAnswerMode::Done;
    else if (a == QLatin1String("2")) o.answer = TAnswerMode::Partial;
    else if (a == QLatin1String("silent")) o.answer = TAnswerMode::Silent;
    else return UsageError(QStringLiteral("--answer must be 0, 2 or silent"));
    if (!ParsePositive(p.value(answerDelay), 0, o.answerDelayMs))
        return UsageError(QStringLiteral("--answer-delay-ms must be a whole number"));
    o.expansionLogin = p.value(expansion);
    if (p.isSet(expansion) && !o.logins.contains(o.expansionLogin))
        return UsageError(QStringLiteral("--expansion-login must be one of the --login values"));
    o.once = p.isSet(once);
    const QStringList httpPorts = p.values(httpPort);
    if (httpPorts.size() > o.logins.size())
        return UsageError(QStringLiteral("--http-port is given more often than --login"));
    for (const QString &text : httpPorts) {
        int value = 0;
        if (!ParsePositive(text, 1, value) || value > 65535)
            return UsageError(QStringLiteral("--http-port must be 1..65535"));
        o.httpPorts << quint16(value);
    }

    TSimController controller(o);
    if (o.once) return controller.RunOnce();
    QString why;
    if (!controller.StartHttp(&why)) return UsageError(why);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return controller.RunLoop(g_stop);
}
