#pragma once
// How the server readers turn a row into what the window shows: pure rules, no database.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vantorel {

// Where the excess power comes from: character 141 of the energy-meter settings text, 0..4.
int SourceFromNrgText(const QString &nrgText);

// Seconds between the expansion board's report and the server's now, at most 65535; 65535 when
// either is unknown or the report lies in the future.
int ExpansionAge(const QVariant &expBmsTime, const QVariant &serverNow);

// The meter counts as fresh for what is left of 60 s after its report; null otherwise.
QDateTime MeterValidUntil(const QVariant &meterAgeSeconds, const QDateTime &now);

struct TLastTimeResult {
    bool ok = false;
    bool connected = false;
    QDateTime dataTime;  // local time
    QString timeText;    // "dd.MM.yyyy HH:mm:ss"
    qint64 secondsDiff = 999999;
};

// The last-data check: connected while the last report is at most 60 s old, either way.
TLastTimeResult EvaluateLastTime(const QDateTime &tmxUtc, const QDateTime &nowUtc);

}  // namespace vantorel
