// ctest-labels: db
// Account registration against the real server: the rows a new account makes, the answers for
// a taken login or a known device, the named lock (busy, and given back on every path) and the
// refusal of tables that cannot take part in a transaction.
#include "setup/RegistrationDatabase.h"

#include "monitoring/DbConnection.h"
#include "support/MariaDbFixture.h"
#include "support/StatementProxy.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace vantorel;
using vantorel::test::MariaDbFixture;
using vantorel::test::StatementProxy;

Q_DECLARE_METATYPE(TRegistrationResult)

namespace {

TRegistrationInput Account(qint32 eid, const QString &login)
{
    return {eid, 7, login, QStringLiteral("Secret123"), QStringLiteral("me@example.pl"), QStringLiteral("Deye 8k"),
            QStringLiteral("Pylontech")};
}

}  // namespace

class tst_RegistrationDatabase : public QObject {
    Q_OBJECT

private:
    MariaDbFixture db_;

    int Count(const QString &table)
    {
        QSqlQuery q(db_.db());
        // Table names come from the fixed list of the tests below.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next()) return -1;
        return q.value(0).toInt();
    }
    // The four rows of one login.
    int CountLogin(const QString &login)
    {
        int n = 0;
        for (const char *sql : {"SELECT COUNT(*) FROM vt_customers WHERE E_login = :l",
                                "SELECT COUNT(*) FROM vt_parameters WHERE e_login = :l",
                                "SELECT COUNT(*) FROM vt_data WHERE e_login = :l",
                                "SELECT COUNT(*) FROM vt_chart WHERE e_login = :l"}) {
            QSqlQuery q(db_.db());
            q.prepare(QLatin1String(sql));
            q.bindValue(QStringLiteral(":l"), login);
            if (!q.exec() || !q.next()) return -1;
            n += q.value(0).toInt();
        }
        return n;
    }
    int CountAll()
    {
        return Count(QStringLiteral("vt_customers")) + Count(QStringLiteral("vt_parameters")) +
               Count(QStringLiteral("vt_data")) + Count(QStringLiteral("vt_chart"));
    }
    // True when another session can take the lock at once.
    bool LockFree()
    {
        QSqlQuery q(db_.db());
        if (!q.exec(QStringLiteral("SELECT GET_LOCK('Vantorel.registration', 0)")) || !q.next()) return false;
        const bool free = q.value(0).toInt() == 1;
        if (free) q.exec(QStringLiteral("SELECT RELEASE_LOCK('Vantorel.registration')"));
        return free;
    }

    // What the client of a whole registration sends; the account is forgotten again.
    QList<StatementProxy::TClientPacket> PacketsOfRegistration(const TRegistrationInput &account)
    {
        StatementProxy proxy(quint16(db_.config().port));
        if (!proxy.Start()) return {};
        TDatabaseConfig via = db_.config();
        via.port = proxy.Port();
        if (RegisterAccount(via, account) != rrCreated) return {};
        ForgetAccounts();
        return proxy.ClientPackets().value(0);
    }
    void ForgetAccounts()
    {
        for (const char *table : {"vt_customers", "vt_parameters", "vt_data", "vt_chart"})
            QVERIFY(db_.Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
    }

private slots:
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }

    void newAccountWritesTheFourRows()
    {
        const QString login = QStringLiteral("O'Brien\\x\"q");
        TRegistrationInput in = Account(12345, login);
        QCOMPARE(RegisterAccount(db_.config(), in), rrCreated);
        QVERIFY(LockFree());

        QSqlQuery q(db_.db());
        QVERIFY(q.exec(QStringLiteral("SELECT EID,E_login,E_pass,E_email,INV_model,BMS_model,VTR_Mod FROM vt_customers")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 12345);
        QCOMPARE(q.value(1).toString(), login);
        QCOMPARE(q.value(2).toString(), QStringLiteral("Secret123"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("me@example.pl"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("Deye 8k"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("Pylontech"));
        QCOMPARE(q.value(6).toInt(), 7);
        QVERIFY(!q.next());

        QVERIFY(q.exec(QStringLiteral("SELECT * FROM vt_parameters")));
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("EID")).toInt(), 12345);
        QCOMPARE(q.value(QStringLiteral("e_login")).toString(), login);
        QCOMPARE(q.value(QStringLiteral("e_command")).toString(), QStringLiteral("0000000000000000"));
        for (const char *column : {"INV_Parameters", "BMS_Parameters", "vt_NRG", "RDN_Data_Config", "RDN_Data_Dzis_Price",
                                   "RDN_Data_Dzis_PV", "RDN_Data_Dzis_Out", "RDN_Data_Jutro_Price", "RDN_Data_Jutro_PV",
                                   "RDN_Data_Jutro_Out", "RDN_Data_Sun", "RDN_Data_Clouds"}) {
            const QVariant v = q.value(QLatin1String(column));
            QVERIFY2(!v.isNull() && v.toString().isEmpty(), column);
        }
        QVERIFY(q.value(QStringLiteral("INV_Param_To_Write")).isNull());

        QVERIFY(q.exec(QStringLiteral("SELECT EID,e_login,F_ver,e_data FROM vt_data")));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), login);
        QVERIFY(!q.value(2).isNull() && q.value(2).toString().isEmpty());
        QVERIFY(q.value(3).isNull());

        QVERIFY(q.exec(QStringLiteral("SELECT * FROM vt_chart")));
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("e_login")).toString(), login);
        for (int i = 1; i <= 7; ++i) {
            QCOMPARE(q.value(QStringLiteral("One_Day_Chart%1").arg(i)).toString(), QStringLiteral("0x0000"));
            QCOMPARE(q.value(QStringLiteral("OD%1").arg(i)).toString(), QStringLiteral("0x0000"));
        }
        QVERIFY(q.value(QStringLiteral("PV21")).isNull());

        QVERIFY(DeviceExists(db_.config(), 12345));
        QVERIFY(!DeviceExists(db_.config(), 12346));
    }

    // A registration repeated with the device, login and password of an account finds its own
    // account (as after a lost answer); any other difference is somebody else's account.
    void secondRegistration_data()
    {
        QTest::addColumn<int>("eid");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<TRegistrationResult>("result");
        QTest::addColumn<int>("rows");
        QTest::newRow("same device") << 12345 << "otherlogin1" << "Secret123" << rrDeviceExists << 4;
        QTest::newRow("same device, login and password: its own account")
            << 12345 << "firstlogin1" << "Secret123" << rrCreated << 4;
        QTest::newRow("same device and login, other password") << 12345 << "firstlogin1" << "Secret124" << rrDeviceExists << 4;
        QTest::newRow("same device and password, login differs in case")
            << 12345 << "FirstLogin1" << "Secret123" << rrDeviceExists << 4;
        QTest::newRow("same device and login, password differs in case")
            << 12345 << "firstlogin1" << "secret123" << rrDeviceExists << 4;
        QTest::newRow("login and password taken on another device")
            << 777 << "firstlogin1" << "Secret123" << rrLoginExists << 4;
        QTest::newRow("login differs in case") << 777 << "FirstLogin1" << "Secret123" << rrCreated << 8;
        QTest::newRow("same device and login, password with a trailing blank")
            << 12345 << "firstlogin1" << "Secret123 " << rrDeviceExists << 4;
        QTest::newRow("same device and login, a proper prefix of the password")
            << 12345 << "firstlogin1" << "Secret12" << rrDeviceExists << 4;
        QTest::newRow("same device and login, a longer password starting with it")
            << 12345 << "firstlogin1" << "Secret1234" << rrDeviceExists << 4;
        QTest::newRow("same device and password, login with a trailing blank")
            << 12345 << "firstlogin1 " << "Secret123" << rrDeviceExists << 4;
        QTest::newRow("same device and login, password differs in a Polish letter")
            << 12345 << "firstlogin1" << QStringLiteral("Secręt123") << rrDeviceExists << 4;
        QTest::newRow("login with a trailing blank") << 777 << "firstlogin1 " << "Secret123" << rrCreated << 8;
        QTest::newRow("login differs in a Polish letter")
            << 777 << QStringLiteral("firstlógin1") << "Secret123" << rrCreated << 8;
        QTest::newRow("negative EID") << -2147483647 << "thirdlogin1" << "Secret123" << rrCreated << 8;
    }
    void secondRegistration()
    {
        QFETCH(int, eid);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, rows);
        // A server whose columns ignore letter case: the statements compare the bytes themselves.
        QVERIFY(db_.Exec("ALTER TABLE vt_customers MODIFY E_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL, "
                         "MODIFY E_pass VARCHAR(128) COLLATE utf8mb4_general_ci NOT NULL DEFAULT ''"));
        QCOMPARE(RegisterAccount(db_.config(), Account(12345, QStringLiteral("firstlogin1"))), rrCreated);
        TRegistrationInput again = Account(eid, login);
        again.password = password;
        QTEST(RegisterAccount(db_.config(), again), "result");
        QCOMPARE(CountAll(), rows);
        QVERIFY(LockFree());
    }

    void busyLockGivesBusy()
    {
        QSqlQuery q(db_.db());
        QVERIFY(q.exec(QStringLiteral("SELECT GET_LOCK('Vantorel.registration', 0)")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(RegisterAccount(db_.config(), Account(1, QStringLiteral("someone01"))), rrBusy);
        QCOMPARE(CountAll(), 0);
        QVERIFY(q.exec(QStringLiteral("SELECT RELEASE_LOCK('Vantorel.registration')")));
        QCOMPARE(RegisterAccount(db_.config(), Account(1, QStringLiteral("someone01"))), rrCreated);
    }

    // The network drops after each statement of a registration in turn, the server keeping the
    // session (and with it, from the third statement on, the named lock every registration
    // needs): the account is written whole or not at all, and the next registration, by anyone,
    // goes through once the server has ended the silent session.
    void cutAfterEachStatement_data()
    {
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<bool>("created");
        const char *statements[] = {"checking the engines", "taking the lock", "starting the transaction",
                                    "checking device and login", "the customer row", "the parameters row",
                                    "the data row", "the chart row", "the commit", "giving the lock back"};
        for (int k = 1; k <= 10; ++k) QTest::addRow("after %s", statements[k - 1]) << k << (k >= 9);
    }
    void cutAfterEachStatement()
    {
        QFETCH(int, cutAfter);
        QFETCH(bool, created);
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        // Made is reported as made, also when only the commit's answer was lost; anything else
        // raises with the server's reason.
        std::optional<TRegistrationResult> result;
        QString error;
        try {
            result = RegisterAccount(proxy.CutAfter(db_.config(), cutAfter), Account(100, QStringLiteral("cutlogin1")));
        } catch (const std::runtime_error &e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(proxy.Partitioned(), 1);
        QCOMPARE(result, created ? std::optional(rrCreated) : std::nullopt);
        if (!created) QVERIFY2(error.size() > QStringLiteral("QSqlError: ").size(), qPrintable(error));

        // Another registration waits for the lock (5 s at most) and gets it.
        QCOMPARE(RegisterAccount(db_.config(), Account(200, QStringLiteral("nextlogin1"))), rrCreated);
        QCOMPARE(CountLogin(QStringLiteral("nextlogin1")), 4);
        QCOMPARE(CountLogin(QStringLiteral("cutlogin1")), created ? 4 : 0);
        QVERIFY(LockFree());
    }

    // The network breaks at a byte of what the registration sends, the client hearing of it at
    // once and the server not at all: at the end of every packet up to the commit, at every byte
    // of the commit, at its end and after the next packet. Whatever the server holds afterwards is
    // what the user is told: the account there, it was made; not there, the registration failed.
    void byteCuts()
    {
        const TRegistrationInput account = Account(100, QStringLiteral("cutlogin1"));
        const QList<StatementProxy::TClientPacket> packets = PacketsOfRegistration(account);
        const qsizetype commit = StatementProxy::PacketRunning(packets, QStringLiteral("COMMIT"));
        QVERIFY(commit > 0);
        QList<qint64> cuts = StatementProxy::CutPositions(packets, commit, 1);
        for (qint64 at = packets[commit].start + 1; at < packets[commit].end; ++at) {
            if (!cuts.contains(at)) cuts << at;
        }
        for (const qint64 cut : std::as_const(cuts)) {
            ForgetAccounts();
            std::optional<TRegistrationResult> result;
            {
                StatementProxy proxy(quint16(db_.config().port));
                QVERIFY(proxy.Start());
                proxy.CutNextAtByte(cut);
                TDatabaseConfig via = db_.config();
                via.port = proxy.Port();
                try {
                    result = RegisterAccount(via, account);
                } catch (const std::runtime_error &) {
                }
                QVERIFY(proxy.Partitioned() == 1);
            }  // the proxy goes, and with it the silent session and the lock it may hold
            const QByteArray at = QByteArray::number(cut) + " of " + QByteArray::number(packets.last().end);
            const int rows = CountLogin(account.login);
            QVERIFY2(rows == 0 || rows == 4, at);
            if (cut < packets[commit].end) QVERIFY2(rows == 0, at);
            if (cut > packets[commit].end) QVERIFY2(rows == 4, at);
            QVERIFY2(result == (rows == 4 ? std::optional(rrCreated) : std::nullopt), at);
        }
    }

    // The commit breaks halfway. Either the rest of it, held by the network, reaches the server
    // only after the registration answered, and what it answered still holds then; or the server
    // cannot be asked afterwards: not a failure, but a registration that may have been made, and
    // the same registration again goes through.
    void commitBrokenHalfway_data()
    {
        StatementProxy::AddUnsureBreakRows("commit");
    }
    void commitBrokenHalfway()
    {
        QFETCH(bool, restArrivesLate);
        const TRegistrationInput account = Account(100, QStringLiteral("cutlogin1"));
        const QList<StatementProxy::TClientPacket> packets = PacketsOfRegistration(account);
        const qsizetype commit = StatementProxy::PacketRunning(packets, QStringLiteral("COMMIT"));
        QVERIFY(commit > 0);
        std::optional<TRegistrationResult> result;
        {
            StatementProxy proxy(quint16(db_.config().port));
            QVERIFY(proxy.Start());
            proxy.BreakNextUnsure(packets[commit].start + 5, restArrivesLate);
            TDatabaseConfig via = db_.config();
            via.port = proxy.Port();
            try {
                result = RegisterAccount(via, account);
            } catch (const std::runtime_error &) {
            }
            if (restArrivesLate) QVERIFY(proxy.ReleaseHeld());
        }  // the proxy goes, and with it the silent session and the lock it may hold
        const int rows = CountLogin(account.login);
        if (restArrivesLate) {
            QCOMPARE(result, rows == 4 ? std::optional(rrCreated) : std::nullopt);
            return;
        }
        QCOMPARE(result, std::optional(rrSentUnconfirmed));
        QCOMPARE(rows, 0);
        QCOMPARE(RegisterAccount(db_.config(), account), rrCreated);
        QCOMPARE(CountLogin(account.login), 4);
    }

    void nonTransactionalTable()
    {
        QString why;
        QVERIFY2(db_.Exec(QStringLiteral("ALTER TABLE vt_chart ENGINE=MyISAM"), &why), qPrintable(why));
        QCOMPARE(RegisterAccount(db_.config(), Account(1, QStringLiteral("someone01"))), rrNonTransactionalTables);
        QCOMPARE(CountAll(), 0);
        QVERIFY(LockFree());
    }

    // A failing insert rolls the account back and gives the lock back.
    void failureRollsBackAndReleases()
    {
        QString why;
        QVERIFY2(db_.Exec(QStringLiteral("CREATE TRIGGER refuse_data BEFORE INSERT ON vt_data FOR EACH ROW "
                                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'"),
                          &why),
                 qPrintable(why));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 RegisterAccount(db_.config(), Account(1, QStringLiteral("someone01"))));
        QCOMPARE(CountAll(), 0);
        QVERIFY(LockFree());
    }

    void deviceExistsNeedsAnIdentity()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DeviceExists(db_.config(), 0));
    }

    void unreachableServerRaises()
    {
        TDatabaseConfig config = db_.config();
        config.port = 1;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, DeviceExists(config, 5));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RegisterAccount(config, Account(1, QStringLiteral("someone01"))));
    }
};

QTEST_MAIN(tst_RegistrationDatabase)
#include "tst_RegistrationDatabase.moc"
