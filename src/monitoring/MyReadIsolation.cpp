/*
 * Reads one price row from vt_price on a kept connection and copies its text fields into a
 * TPriceRow. The row is either the one flagged EP = 1 or the first row dated within a given
 * calendar day. A failed run is tried once more. A run that answers, even with no rows, ends the
 * loop at once. The row is cleared at the start and after every failed attempt, so its fields are
 * filled only by a run that answered.
 */
#include "monitoring/MyReadIsolation.h"

#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"

namespace vantorel {

namespace {
const TReadSql SqlCurrentPrice("SELECT Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2 FROM vt_price WHERE EP = 1");
// The day is the half-open range from its midnight to the next midnight, so a row stamped exactly
// at the next midnight belongs to the next day. There is no ORDER BY, so LIMIT 1 takes whichever
// matching row the server returns first.
const TReadSql SqlDayPrice("SELECT RDN_Avg, RDN_Fixing_1, RDN_Fixing_2 FROM vt_price "
                           "WHERE Price_Date >= :dStart AND Price_Date < :dEnd LIMIT 1");
}  // namespace

TPriceReadResult ReadPriceRow(KeptConnection &connection, const TDatabaseConfig &source, bool current,
                              const QDateTime &day, TPriceRow &row, const TLogLine &log)
{
    row = {};
    TPriceReadResult result = prFailed;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QSqlError failure;
        std::optional<TSqlRows> rows;
        if (current) {
            rows = connection.Run(source, SqlCurrentPrice, {}, &failure);
        } else {
            // The bounds use the date alone and drop the time of `day`: any time on day D gives D
            // 00:00 and D+1 00:00.
            const QDate date = day.date();
            rows = connection.Run(source, SqlDayPrice,
                                  {{QStringLiteral(":dStart"), QDateTime(date, QTime(0, 0))},
                                   {QStringLiteral(":dEnd"), QDateTime(date.addDays(1), QTime(0, 0))}},
                                  &failure);
        }
        if (rows) {
            if (rows->rows.isEmpty()) {
                result = prNoData;
            } else {
                const QSqlRecord &r = rows->rows.first();
                // The current query has Eprice in column 0, which shifts the other three columns
                // by one. So Average is column 1 there and column 0 in the day query.
                const int first = current ? 1 : 0;
                if (current) row.EPrice = r.value(0).toString();
                row.Average = r.value(first).toString();
                row.Fixing1 = r.value(first + 1).toString();
                row.Fixing2 = r.value(first + 2).toString();
                result = prLoaded;
            }
            if (log) log(QStringLiteral("attempt=%1 result=%2").arg(attempt).arg(int(result)));
            return result;
        }
        // Nothing of a failed attempt stays in the row. If both attempts fail, the result is
        // prFailed.
        row = {};
        result = prFailed;
        if (log) log(QStringLiteral("attempt=%1 %2").arg(attempt).arg(SqlErrorText(failure)));
    }
    return result;
}

}  // namespace vantorel
