// vantorel_sim: plays Vantorel controllers against the server database for the demo and the
// end-to-end tests. See --help.
#include "SimController.h"
#include "SimDevice.h"
#include "SimReport.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>

using namespace vantorel::sim;

namespace {

// The signal handler sets this flag and does nothing else; RunDeviceOnly and the controller's
// RunLoop both poll it to know when to stop.
std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop.store(true);
}

// Prints the message to stderr with the program name in front and returns 2, which main returns as
// the exit code for every rejected option.
int UsageError(const QString &text)
{
    std::fprintf(stderr, "vantorel_sim: %s\n", qPrintable(text));
    return 2;
}

// Accepts any whole number not below minimum, including 0 when minimum is 0. out is written only
// on success, so a failed parse leaves the caller's value as it was.
bool ParsePositive(const QString &text, int minimum, int &out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < minimum) return false;
    out = v;
    return true;
}

// A listening port of the device side and where its value goes.
struct TPortOption {
    // The help text names what the port serves, and "P" is the value name --help shows. target
    // points into the caller's TSimDeviceOptions, which must outlive this option.
    TPortOption(const char *name, const char *what, int *out)
        : option(QString::fromLatin1(name),
                 QStringLiteral("Device: %1 on 127.0.0.1 and this port (0: any free one).").arg(QLatin1String(what)),
                 QStringLiteral("P")),
          target(out)
    {
    }
    QCommandLineOption option;
    int *target;
};

// A port option: absent -1, else 0 (any free port) .. 65535.
bool ParsePortOption(const QCommandLineParser &p, const QCommandLineOption &option, int &out)
{
    // An absent option leaves out untouched, so the device options keep their own value for it.
    if (!p.isSet(option)) return true;
    int v = 0;
    if (!ParsePositive(p.value(option), 0, v) || v > 65535) return false;
    out = v;
    return true;
}

// Only the device side: serve it until a signal comes.
int RunDeviceOnly()
{
    // Each pass runs the event loop for at most 50 ms and then checks the flag. Qt events are
    // still served, and a signal ends the loop within about that time.
    while (!g_stop.load()) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantorel_sim"));

    // A password on the command line would show in every process listing.
    for (const QString &arg : QCoreApplication::arguments()) {
        // This check reads the raw arguments before parsing. --password is not a registered
        // option, so the parser would only report it as unknown. Both the spaced form and the "="
        // form are caught.
        if (arg == QLatin1String("--password") || arg.startsWith(QLatin1String("--password=")))
            return UsageError(QStringLiteral(
                "the password is taken from an environment variable: --password-env VAR"));
    }

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Plays one controller per login: writes a status report into vt_data every interval "
        "and answers the command flags in vt_parameters; with --http-port also answers the "
        "controller's HTTP interface of direct mode; with the device options also its USB serial "
        "link on a pseudo-terminal, its configuration access point and its Wi-Fi module's upload "
        "ports on 127.0.0.1 (then no --login is needed). Prints one JSON line per write."));
    p.addHelpOption();
    // Host and port have defaults. Database and user have none and are checked only later, once it
    // is known whether only the device side runs.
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
                       "place in the --login list on 127.0.0.1 and this port (repeatable; 0: any free one)."),
        QStringLiteral("P"));
    const QCommandLineOption serialPty(
        QStringLiteral("serial-pty"),
        QStringLiteral("Device: play the controller's USB serial link on a new pseudo-terminal."));
    // Holds the device-side settings; the three port options write straight into its fields
    // through TPortOption.
    TSimDeviceOptions device;
    const TPortOption devicePorts[] = {
        {"device-port", "the configuration access point", &device.accessPointPort},
        {"upload-port", "the Wi-Fi module's firmware upload", &device.uploadPort},
        {"status-port", "the Wi-Fi module's upload status", &device.statusPort},
    };
    const QCommandLineOption deviceEid(
        QStringLiteral("device-eid"),
        QStringLiteral("Device: the EID the controller reports (default 70010, not registered in the demo)."),
        QStringLiteral("EID"));
    const QCommandLineOption flows(
        QStringLiteral("flows"),
        QStringLiteral("Every controller reports these powers whatever the time of day: PV, house and battery "
                       "(+ charging), W, e.g. 2400,900,520; the meter shows the rest."),
        QStringLiteral("PV,HOUSE,BATTERY"));
    p.addOptions({host, port, database, user, passwordEnv, login, interval, answer, answerDelay,
                  expansion, once, httpPort, serialPty, deviceEid, flows});
    for (const TPortOption &d : devicePorts) p.addOption(d.option);
    // parse is used rather than process, so parse errors and --help come back here. Errors go
    // through UsageError, and help is printed with exit code 0.
    if (!p.parse(QCoreApplication::arguments())) return UsageError(p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(p.helpText()), stdout);
        return 0;
    }
    // Every value must come through an option; a stray word is rejected.
    if (!p.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unexpected argument: ") + p.positionalArguments().first());

    device.serialPty = p.isSet(serialPty);
    for (const TPortOption &d : devicePorts) {
        if (!ParsePortOption(p, d.option, *d.target))
            return UsageError(QStringLiteral("--%1 must be 0..65535").arg(d.option.names().first()));
    }
    if (p.isSet(deviceEid)) {
        bool ok = false;
        // toInt leaves ok false for text that is not a number. 0 is also rejected, including the 0
        // that a failed parse leaves.
        device.profile.identity.eid = p.value(deviceEid).toInt(&ok);
        if (!ok || device.profile.identity.eid == 0)
            return UsageError(QStringLiteral("--device-eid must be a whole number other than 0"));
    }
    // With any device-side option and no --login, only the device side runs. No database options
    // or logins are required then, and --once is refused because it writes reports per login.
    const bool deviceOnly = device.Any() && !p.isSet(login);
    if (deviceOnly && p.isSet(once)) return UsageError(QStringLiteral("--once needs a --login"));

    TSimOptions o;
    o.db.host = p.value(host);
    // The default 3306 passes the same check as a given value; 0 is refused here, although the
    // listening ports allow it.
    if (!ParsePositive(p.value(port), 1, o.db.port) || o.db.port > 65535)
        return UsageError(QStringLiteral("--port must be 1..65535"));
    o.db.database = p.value(database);
    o.db.user = p.value(user);
    if (!deviceOnly && o.db.database.isEmpty()) return UsageError(QStringLiteral("--database is required"));
    if (!deviceOnly && o.db.user.isEmpty()) return UsageError(QStringLiteral("--user is required"));
    // The named variable must be set; its value becomes the password unchanged.
    if (p.isSet(passwordEnv)) {
        const QString var = p.value(passwordEnv);
        if (!qEnvironmentVariableIsSet(qPrintable(var)))
            return UsageError(QStringLiteral("environment variable %1 is not set").arg(var));
        o.db.password = qEnvironmentVariable(qPrintable(var));
    }
    o.logins = p.values(login);
    if (o.logins.isEmpty() && !deviceOnly)
        return UsageError(QStringLiteral("at least one --login is required"));
    // Repeated --login values all count, but an empty one is refused.
    for (const QString &l : o.logins) {
        if (l.isEmpty()) return UsageError(QStringLiteral("--login must not be empty"));
    }
    // Reports must be at least 50 ms apart; a smaller or non-numeric value is refused.
    if (!ParsePositive(p.value(interval), 50, o.intervalMs))
        return UsageError(QStringLiteral("--interval-ms must be a whole number of at least 50"));
    const QString a = p.value(answer);
    // Only the exact texts "0", "2" and "silent" are accepted.
    if (a == QLatin1String("0")) o.answer = TAnswerMode::Done;
    else if (a == QLatin1String("2")) o.answer = TAnswerMode::Partial;
    else if (a == QLatin1String("silent")) o.answer = TAnswerMode::Silent;
    else return UsageError(QStringLiteral("--answer must be 0, 2 or silent"));
    if (!ParsePositive(p.value(answerDelay), 0, o.answerDelayMs))
        return UsageError(QStringLiteral("--answer-delay-ms must be a whole number"));
    o.expansionLogin = p.value(expansion);
    // The expansion login must be one of the played logins.
    if (p.isSet(expansion) && !o.logins.contains(o.expansionLogin))
        return UsageError(QStringLiteral("--expansion-login must be one of the --login values"));
    o.once = p.isSet(once);
    const QStringList httpPorts = p.values(httpPort);
    // Ports pair with logins by position, the first port with the first login. Fewer ports than
    // logins is allowed, more is refused, and each port may be 0 for any free one.
    if (httpPorts.size() > o.logins.size())
        return UsageError(QStringLiteral("--http-port is given more often than --login"));
    for (const QString &text : httpPorts) {
        int value = 0;
        if (!ParsePositive(text, 0, value) || value > 65535)
            return UsageError(QStringLiteral("--http-port must be 0..65535"));
        o.httpPorts << quint16(value);
    }

    if (p.isSet(flows)) {
        // The value needs exactly three comma-separated parts, each trimmed, and the loop stops at
        // the first part that is not a number. PV and house must not be negative, while a negative
        // battery value passes.
        const QStringList watts = p.value(flows).split(QLatin1Char(','));
        bool ok = watts.size() == 3;
        std::array<int, 3> w{};
        for (int i = 0; ok && i < 3; ++i) w[size_t(i)] = watts[i].trimmed().toInt(&ok);
        if (!ok || w[0] < 0 || w[1] < 0)
            return UsageError(QStringLiteral("--flows must be three whole numbers of watts: PV,HOUSE,BATTERY"));
        // With 2400,900,520 the meter then shows 2400 - 900 - 520 = 980 W.
        o.flows = TSimFlows{w[0], w[1], w[2]};
    }

    TSimController controller(o);
    // --once returns here, before any HTTP server, device side or signal handler is started.
    if (o.once) return controller.RunOnce();
    QString why;
    // StartHttp is called even without --http-port; its error text goes out as a usage error with
    // exit code 2.
    if (!controller.StartHttp(&why)) return UsageError(why);
    if (!o.httpPorts.isEmpty()) {
        // The first line says where the controllers answer, free ports included.
        QJsonArray ports;
        // HttpPorts lists the ports the controllers serve on, including those picked when 0 was
        // asked for.
        for (quint16 port : controller.HttpPorts()) ports.append(port);
        PrintJsonLine({{"http", "ready"}, {"httpPorts", ports}});
    }
    // The thread object is created either way but opened only when some device option is set.
    TSimDeviceThread deviceThread(device);
    if (device.Any()) {
        TSimDeviceAddresses at;
        if (!deviceThread.Open(at, &why)) return UsageError(why);
        // The first line says where the device side is reached: what the program's settings name.
        QJsonObject ready{{"device", "ready"}};
        // Only the parts that were asked for appear; a port shows only when its option holds 0 or
        // more.
        if (device.serialPty) ready["serialPort"] = at.serialPort;
        if (device.accessPointPort >= 0) ready["devicePort"] = at.accessPointPort;
        if (device.uploadPort >= 0) ready["uploadPort"] = at.uploadPort;
        if (device.statusPort >= 0) ready["statusPort"] = at.statusPort;
        ready["eid"] = device.profile.identity.eid;
        PrintJsonLine(ready);
    }
    // The handlers are installed only after start-up has succeeded; a signal before then gets the
    // default handling and ends the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Either loop runs until g_stop is set, and main returns the exit code of the loop that ran.
    return deviceOnly ? RunDeviceOnly() : controller.RunLoop(g_stop);
}
