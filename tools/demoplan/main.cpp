// vantorel_demoplan: plays the server-side AI planner for the demo. It writes today's and
// tomorrow's plan packets for each login, then (unless --once) answers the plan requests that a
// configuration save queues in vt_forecast_queue with a new plan. The database comes from the
// program's own configuration (vantorel.ini, VANTOREL_DB_* variables).
#include "DemoPlan.h"

#include "common/AppConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>

using namespace vantorel;

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop.store(true);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Writes demo AI plans and answers queued plan requests."));
    p.addHelpOption();
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Account login (repeatable)."),
                                   QStringLiteral("L"));
    const QCommandLineOption interval(QStringLiteral("interval-ms"), QStringLiteral("Queue check interval."),
                                      QStringLiteral("MS"), QStringLiteral("2000"));
    const QCommandLineOption once(QStringLiteral("once"), QStringLiteral("Write the plans and exit."));
    p.addOptions({login, interval, once});
    p.process(app);
    const QStringList logins = p.values(login);
    const int intervalMs = qMax(50, p.value(interval).toInt());
    if (logins.isEmpty()) {
        std::fputs("vantorel_demoplan: at least one --login is required\n", stderr);
        return 2;
    }

    // The planner is the server's side, not the program: it reaches the database through Qt's
    // own driver.
    const TDatabaseConfig config = TAppConfig::Load().database;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("demoplan"));
    db.setHostName(config.host);
    db.setPort(config.port);
    db.setDatabaseName(config.name);
    db.setUserName(config.user);
    db.setPassword(config.password);
    db.setConnectOptions(config.options);
    if (!db.open()) {
        std::fprintf(stderr, "vantorel_demoplan: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QString why;
    for (const QString &l : logins) {
        if (!demo::WriteDemoPlan(db, l, QDateTime::currentDateTime(), 0, &why))
            std::fprintf(stderr, "vantorel_demoplan: %s\n", qPrintable(why));
    }
    if (p.isSet(once)) return 0;

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    int variant = 0;
    QDate planned = QDate::currentDate();
    while (!g_stop.load()) {
        QThread::msleep(ulong(intervalMs));
        const QDateTime now = QDateTime::currentDateTime();
        // A demo left running past midnight gets the new day's plan.
        if (now.date() != planned) {
            planned = now.date();
            for (const QString &l : logins) demo::WriteDemoPlan(db, l, now, variant, &why);
        }
        const QStringList answered = demo::AnswerForecastQueue(db, logins, now, variant + 1, &why);
        if (!answered.isEmpty()) {
            ++variant;
            std::printf("{\"plan\":\"%s\"}\n", qPrintable(answered.join(QLatin1Char(','))));
            std::fflush(stdout);
        }
    }
    return 0;
}
