/*
 * Pure conversions from database values to what the window shows. They give a price source digit
 * from the meter text, the age of an expansion report, how long a meter reading stays fresh, and
 * the connected test of the last report.
 */
#include "monitoring/ReaderRules.h"

#include <cstdlib>

namespace vantorel {

int SourceFromNrgText(const QString &nrgText)
{
    // Index 140 is character 141. A shorter text, or any character other than '0'..'4', gives 0.
    if (nrgText.size() < 141) return 0;
    const QChar c = nrgText.at(140);
    if (c < QLatin1Char('0') || c > QLatin1Char('4')) return 0;
    return c.unicode() - '0';
}

int ExpansionAge(const QVariant &expBmsTime, const QVariant &serverNow)
{
    if (expBmsTime.isNull() || serverNow.isNull()) return 65535;
    const QDateTime reported = expBmsTime.toDateTime();
    const QDateTime now = serverNow.toDateTime();
    if (!reported.isValid() || !now.isValid() || now < reported) return 65535;
    // A report 72000 s old reads 65535, the same value as unknown.
    return int(std::min<qint64>(reported.secsTo(now), 65535));
}

QDateTime MeterValidUntil(const QVariant &meterAgeSeconds, const QDateTime &now)
{
    if (meterAgeSeconds.isNull()) return {};
    bool ok = false;
    const qint64 age = meterAgeSeconds.toLongLong(&ok);
    // An age of 45 s gives now + 15 s. An age of 60 or more, a negative age or a non-numeric value
    // gives a null time.
    if (!ok || age < 0 || age > 59) return {};
    return now.addSecs(60 - age);
}

TLastTimeResult EvaluateLastTime(const QDateTime &tmxUtc, const QDateTime &nowUtc)
{
    TLastTimeResult r;
    if (!tmxUtc.isValid()) return r;
    r.dataTime = tmxUtc.toLocalTime();
    r.timeText = r.dataTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // The difference is absolute, so a report up to 60 s in the future still counts as connected.
    r.secondsDiff = std::llabs(tmxUtc.secsTo(nowUtc));
    r.connected = r.secondsDiff <= 60;
    r.ok = true;
    return r;
}

}  // namespace vantorel
