#include "monitoring/MyReadIsolation.h"

#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vantorel {

TPriceReadResult ReadPriceRow(const TDatabaseConfig &source, bool current, const QDateTime &day,
                              TPriceRow &row, const TLogLine &log)
{
    row = {};
    TPriceReadResult result = prFailed;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QString failure;
        {
            ScopedConnection copy(source, QStringLiteral("price"), 5);
            if (!copy.open()) {
                failure = SqlErrorText(copy.db().lastError());
            } else {
                QSqlQuery q(copy.db());
                if (current) {
                    q.prepare(QStringLiteral("SELECT Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2 FROM vt_price WHERE EP = 1"));
                } else {
                    const QDate date = day.date();
                    q.prepare(QStringLiteral("SELECT RDN_Avg, RDN_Fixing_1, RDN_Fixing_2 FROM vt_price "
                                             "WHERE Price_Date >= :dStart AND Price_Date < :dEnd LIMIT 1"));
                    q.bindValue(QStringLiteral(":dStart"), QDateTime(date, QTime(0, 0)));
                    q.bindValue(QStringLiteral(":dEnd"), QDateTime(date.addDays(1), QTime(0, 0)));
                }
                if (!q.exec()) {
                    failure = SqlErrorText(q.lastError());
                } else if (!q.next()) {
                    result = prNoData;
                } else {
                    TPriceRow fresh;
                    const int first = current ? 1 : 0;
                    if (current) fresh.EPrice = q.value(0).toString();
                    fresh.Average = q.value(first).toString();
                    fresh.Fixing1 = q.value(first + 1).toString();
                    fresh.Fixing2 = q.value(first + 2).toString();
                    row = fresh;
                    result = prLoaded;
                }
            }
        }
        if (failure.isEmpty()) {
            if (log) log(QStringLiteral("attempt=%1 result=%2").arg(attempt).arg(int(result)));
            return result;
        }
        row = {};
        result = prFailed;
        if (log) log(QStringLiteral("attempt=%1 %2").arg(attempt).arg(failure));
    }
    return result;
}

}  // namespace vantorel
