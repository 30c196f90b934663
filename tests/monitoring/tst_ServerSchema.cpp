// ctest-labels: db
#include "support/MariaDbFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Returns base + i + suffix for each i from `from` to `to` inclusive, in rising order. For
// example, Numbered("Firm_ver", 4, 7) gives Firm_ver4, Firm_ver5, Firm_ver6, Firm_ver7. When from
// > to, the list is empty.
QStringList Numbered(const QString &base, int from, int to, const QString &suffix = {})
{
    QStringList out;
    for (int i = from; i <= to; ++i) out << base + QString::number(i) + suffix;
    return out;
}

// Builds the expected vt_chart column list: 3 key columns, then 14 per day prefix (seven numbered
// plus seven _Date), then 5 per series. That makes 3 + 4×14 + 8×5 = 99 names.
QStringList ChartColumns()
{
    QStringList cols = {QStringLiteral("EID"), QStringLiteral("e_login"),
                        QStringLiteral("Days_Chart_Period")};
    for (const QString &day : {QStringLiteral("One_Day_Chart"), QStringLiteral("OD"),
                               QStringLiteral("PV2"), QStringLiteral("SS")}) {
        // For "OD" this adds OD1..OD7 and then OD1_Date..OD7_Date.
        cols << Numbered(day, 1, 7) << Numbered(day, 1, 7, QStringLiteral("_Date"));
    }
    for (const char *s : {"Grid", "PV", "OUT", "BATVOLT", "BATIN", "BATOUT", "TOGRID", "FROMGRID"}) {
        const QString series = QLatin1String(s);
        cols << QStringLiteral("Days_Chart_") + series << QStringLiteral("Months_Chart_") + series;
        // Year suffixes follow the series name directly, so "Grid" yields Months_Chart_Grid25,
        // Months_Chart_Grid26 and Months_Chart_Grid27.
        for (int year : {25, 26, 27}) cols << QStringLiteral("Months_Chart_%1%2").arg(series).arg(year);
    }
    return cols;
}

}  // namespace

class TestServerSchema : public QObject {
    Q_OBJECT
private slots:
    // Qt runs init before every test function and before every data row, so this fixture setup is
    // repeated for each row. registrationInsertsSucceed relies on this when it expects exactly one
    // customer row.
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }

    // Each row pairs a table with columns that must exist. Extra columns in the table are not
    // checked, so the list is a minimum, not the full schema.
    void columnsExist_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("vt_customers") << "vt_customers"
            << QStringList{"EID", "E_login", "E_pass", "E_email", "INV_model", "BMS_model", "VTR_Mod"};
        QTest::newRow("vt_parameters") << "vt_parameters"
            << QStringList{"EID", "e_login", "e_command", "INV_Parameters", "BMS_Parameters",
                           "INV_Param_To_Write", "BMS_Param_To_Write", "vt_NRG", "Energy_Price_Source",
                           "RDN_Data_Config", "RDN_Data_Dzis_Price", "RDN_Data_Dzis_PV",
                           "RDN_Data_Dzis_Out", "RDN_Data_Jutro_Price", "RDN_Data_Jutro_PV",
                           "RDN_Data_Jutro_Out", "RDN_Data_Sun", "RDN_Data_Clouds"};
        QTest::newRow("vt_data") << "vt_data"
            << QStringList{"EID", "e_login", "F_ver", "e_data", "tmx", "bms2_data", "bms3_data",
                           "bms4_data", "bms5_data", "exp_bms_time", "exp_bms_state"};
        QTest::newRow("vt_chart") << "vt_chart" << ChartColumns();
        QTest::newRow("vt_price") << "vt_price"
            << QStringList{"EP", "Price_Date", "Eprice", "RDN_Avg", "RDN_Fixing_1", "RDN_Fixing_2"};
        QTest::newRow("vt_version") << "vt_version"
            << (QStringList{"ID", "last_ver", "ver_name", "file_name", "new_functions", "ESP_ver",
                            "ESP_FileName", "ESP_details"}
                << Numbered("Firm_ver", 4, 7) << Numbered("Firm_File", 4, 7));
        QTest::newRow("vt_forecast_queue") << "vt_forecast_queue"
            << QStringList{"e_login", "request_id", "ready_at"};
        QTest::newRow("re_parameters") << "re_parameters"
            << QStringList{"R_login", "R_command", "Write_Param"};
    }
    void columnsExist()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // DATABASE() limits the lookup to the schema the fixture connection is using, so
        // same-named tables in other schemas are ignored.
        QSqlQuery q(db_.db());
        q.prepare("SELECT COLUMN_NAME FROM information_schema.COLUMNS "
                  "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :t");
        q.bindValue(":t", table);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QSet<QString> present;
        while (q.next()) present.insert(q.value(0).toString());
        // QSet::contains is case-sensitive, so spellings must match what information_schema
        // returns. Note that vt_customers uses E_login while the other tables use e_login. The
        // failure message names the first missing table.column.
        for (const QString &c : columns) QVERIFY2(present.contains(c), qPrintable(table + "." + c));
    }

    // The reader selects d.* beside aliases of these names; a column of that name would clash.
    void dataTableLeavesReaderAliasesFree()
    {
        QSqlQuery q(db_.db());
        // The count must be zero, meaning none of the three alias names exists as a vt_data
        // column.
        QVERIFY(q.exec("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                       "AND TABLE_NAME = 'vt_data' AND COLUMN_NAME IN ('exp_server_now','meter_age','vt_NRG')"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void registrationTablesAreTransactional()
    {
        QSqlQuery q(db_.db());
        // Joining ENGINES maps each table's storage engine to its TRANSACTIONS flag. Expecting 4
        // requires all four registration tables to use a transactional engine, so the inserts
        // below commit or roll back as one unit.
        QVERIFY(q.exec("SELECT COUNT(*) AS n FROM information_schema.TABLES t JOIN information_schema.ENGINES e "
                       "ON e.ENGINE=t.ENGINE WHERE t.TABLE_SCHEMA=DATABASE() AND e.TRANSACTIONS='YES' "
                       "AND t.TABLE_NAME IN ('vt_customers','vt_parameters','vt_data','vt_chart')"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 4);
    }

    // A new account is one row in each of four tables, written with only the columns the
    // registration names; everything else must take its default.
    void registrationInsertsSucceed_data()
    {
        // The rows cover a negative EID and a login with non-ASCII letters.
        QTest::addColumn<int>("eid");
        QTest::addColumn<QString>("login");
        QTest::newRow("positive EID") << 123456 << "Kowalski1";
        QTest::newRow("negative EID") << -42 << "ZażółćGęś";
    }
    void registrationInsertsSucceed()
    {
        QFETCH(int, eid);
        QFETCH(QString, login);
        QSqlDatabase db = db_.db();
        // All four inserts share one transaction, committed only after each has succeeded.
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        q.prepare("INSERT INTO vt_customers (EID,E_login,E_pass,E_email,INV_model,BMS_model,VTR_Mod) "
                  "VALUES (:eid,:login,:pass,:email,:inv,:bms,:model)");
        // The EID is bound as text, so the server must convert it to the numeric column.
        q.bindValue(":eid", QString::number(eid));
        q.bindValue(":login", login);
        q.bindValue(":pass", "secret-pass");
        q.bindValue(":email", "a@b.pl");
        q.bindValue(":inv", "Deye");
        q.bindValue(":bms", "JK");
        q.bindValue(":model", 7);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.prepare("INSERT INTO vt_parameters (EID,e_login,e_command,INV_Parameters,BMS_Parameters,vt_NRG,"
                  "RDN_Data_Config,RDN_Data_Dzis_Price,RDN_Data_Dzis_PV,RDN_Data_Dzis_Out,RDN_Data_Jutro_Price,"
                  "RDN_Data_Jutro_PV,RDN_Data_Jutro_Out,RDN_Data_Sun,RDN_Data_Clouds) VALUES (:eid,:login,"
                  ":command,:empty,:empty,:empty,:empty,:empty,:empty,:empty,:empty,:empty,:empty,:empty,:empty)");
        q.bindValue(":eid", QString::number(eid));
        q.bindValue(":login", login);
        // A sixteen-character command string of zeros.
        q.bindValue(":command", "0000000000000000");
        // The twelve remaining listed columns all receive an empty string through the shared
        // :empty placeholder.
        q.bindValue(":empty", "");
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.prepare("INSERT INTO vt_data (EID,e_login,F_ver) VALUES (:eid,:login,:firmware)");
        q.bindValue(":eid", QString::number(eid));
        q.bindValue(":login", login);
        q.bindValue(":firmware", "");
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.prepare("INSERT INTO vt_chart (EID,e_login,One_Day_Chart1,One_Day_Chart2,One_Day_Chart3,"
                  "One_Day_Chart4,One_Day_Chart5,One_Day_Chart6,One_Day_Chart7,OD1,OD2,OD3,OD4,OD5,OD6,OD7) "
                  "VALUES(:eid,:login,:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14)");
        q.bindValue(":eid", QString::number(eid));
        q.bindValue(":login", login);
        // Placeholders :p1..:p7 fill One_Day_Chart1..7 and :p8..:p14 fill OD1..OD7, each with the
        // text "0x0000".
        for (int i = 1; i <= 14; ++i) q.bindValue(QStringLiteral(":p%1").arg(i), "0x0000");
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(db.commit());

        // Logins compare byte for byte: the same login in other case is another account.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM vt_customers")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // BINARY forces a byte comparison, so "KOWALSKI1" must not match the stored "Kowalski1",
        // and no row may come back.
        q.prepare("SELECT E_login FROM vt_customers WHERE BINARY E_login = :login");
        q.bindValue(":login", login.toUpper());
        QVERIFY(q.exec());
        QVERIFY(!q.next());
        // The second vt_data row uses EID + 1 (123457, or -41 for the negative row) and the
        // uppercased login. Its success shows no constraint rejects a login that differs only in
        // case.
        q.prepare("INSERT INTO vt_data (EID,e_login,F_ver) VALUES (:eid,:login,'')");
        q.bindValue(":eid", eid + 1);
        q.bindValue(":login", login.toUpper());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // An update that changes nothing still counts its matched row.
    void rowsAffectedCountsMatchedRows()
    {
        // Only three columns are given; the rest of the row takes defaults.
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID,e_login,e_command) VALUES (1,'demo','0000000000000000')"));
        QSqlQuery q(db_.db());
        // The new value equals the stored one, so MariaDB changes nothing. A changed-rows count
        // would be 0; only a matched-rows count gives the 1 expected below.
        q.prepare("UPDATE vt_parameters SET e_command = :c WHERE BINARY e_login = :login");
        q.bindValue(":c", "0000000000000000");
        q.bindValue(":login", "demo");
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(q.numRowsAffected(), 1);
    }

private:
    // Supplies the connection (db()) and the Exec helper used by every test.
    MariaDbFixture db_;
};

// Expands to a main that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestServerSchema)
#include "tst_ServerSchema.moc"
