#include "support/JourneyClock.h"

#include <QtGlobal>

#include <ctime>

namespace vantorel::test {

int RunAtLocalTime(QTime localTime)
{
    const QTime utc = QDateTime::currentDateTimeUtc().time();
    // Whole minutes; of the two offsets that give this time of day, the one within 12 h of UTC.
    int minutes = (localTime.msecsSinceStartOfDay() - utc.msecsSinceStartOfDay()) / 60000;
    if (minutes > 12 * 60) minutes -= 24 * 60;
    if (minutes <= -12 * 60) minutes += 24 * 60;
    // POSIX writes the offset west of UTC: "VTZ-05:45" is 5 h 45 min ahead.
    const int west = -minutes;
    const QString tz = QStringLiteral("VTZ%1%2:%3")
                           .arg(west < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(qAbs(west) / 60, 2, 10, QLatin1Char('0'))
                           .arg(qAbs(west) % 60, 2, 10, QLatin1Char('0'));
    qputenv("TZ", tz.toLatin1());
    tzset();
    return minutes * 60;
}

}  // namespace vantorel::test
