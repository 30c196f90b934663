#pragma once
// One row of the server's price table, as texts exactly as the database returns them.
#include <QString>

namespace vantorel {

struct TPriceRow {
    QString EPrice;   // Eprice; filled only by the read of the current row
    QString Average;  // RDN_Avg
    QString Fixing1;  // RDN_Fixing_1
    QString Fixing2;  // RDN_Fixing_2
};

}  // namespace vantorel
