/*
 * Inserts both accounts' customer and parameter rows, then the first account's demo plan from now;
 * the first failing step ends it.
 */
#include "support/PlanAccounts.h"

#include "DemoPlan.h"

#include <QDateTime>

namespace vantorel::test {

bool AddPlanAccounts(const MariaDbFixture &db, QString *why)
{
    for (int i = 1; i <= 2; ++i) {
        // The number is appended as text: i = 2 gives id 70002 and login demo0002.
        if (!db.Exec(QStringLiteral("INSERT INTO vt_customers (EID,E_login,VTR_Mod) VALUES (7000%1,'demo000%1',7)").arg(i), why)
            || !db.Exec(QStringLiteral("INSERT INTO vt_parameters (EID,e_login) VALUES (7000%1,'demo000%1')").arg(i), why)) {
            return false;
        }
    }
    QSqlDatabase connection = db.db();
    return demo::WriteDemoPlan(connection, QStringLiteral("demo0001"), QDateTime::currentDateTime(), 0, why);
}

}  // namespace vantorel::test
