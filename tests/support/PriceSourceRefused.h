#pragma once
// A server on which reading the price source column fails with an error of its own (a stored
// function that raises one, behind a view), not with "unknown column": a read that falls back to
// the statement without that column for any error is caught by it.
#include <QStringList>

namespace vantorel::test {

inline QStringList PriceSourceRefusedStatements()
{
    return {QStringLiteral("RENAME TABLE vt_parameters TO vt_parameters_stored"),
            QStringLiteral("ALTER TABLE vt_parameters_stored DROP COLUMN Energy_Price_Source"),
            QStringLiteral("CREATE FUNCTION price_source_refused() RETURNS INT NOT DETERMINISTIC BEGIN "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'price source refused'; RETURN 0; END"),
            QStringLiteral("CREATE VIEW vt_parameters AS SELECT s.*, price_source_refused() AS Energy_Price_Source "
                           "FROM vt_parameters_stored s")};
}

}  // namespace vantorel::test
