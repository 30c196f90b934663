#pragma once
// The demo's AI planner: the plan packets of one account for a day, made with the program's own
// packet and snapshot codecs, so the demo always shows a plan for today and tomorrow.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vantorel {
class Clock;
}

namespace vantorel::demo {

// The nine vt_parameters columns of a plan, as packet texts.
struct TDemoPlan {
    QString Config, TodayPrice, TodayPV, TodayOut, TomorrowPrice, TomorrowPV, TomorrowOut, Sun, Clouds;
};

// A plan made at `now` (its date is today). `storedConfig` is the account's configuration
// packet: its settings are kept and only the planner's figures and snapshot are replaced (a
// default configuration when it is empty or unreadable). `variant` shifts the numbers a little,
// so a new plan after a save shows.
TDemoPlan MakeDemoPlan(const QDateTime &now, const QString &storedConfig, int variant, const Clock &clock);

}  // namespace vantorel::demo

class QSqlDatabase;

namespace vantorel::demo {

// Writes a new plan into the login's vt_parameters row, keeping its stored configuration.
// False with `why` on a database error or when the login has no row.
bool WriteDemoPlan(QSqlDatabase &db, const QString &login, const QDateTime &now, int variant, QString *why);
// The planner's turn: for each login with a vt_forecast_queue row, a new plan is written and
// the row deleted. The logins answered.
QStringList AnswerForecastQueue(QSqlDatabase &db, const QStringList &logins, const QDateTime &now, int variant,
                                QString *why);

}  // namespace vantorel::demo
