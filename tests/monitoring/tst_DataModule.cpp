// ctest-labels: db
#include "monitoring/VTDataM.h"
#include "support/FakeClock.h"
#include "support/MariaDbFixture.h"
#include "support/TcpProxy.h"

#include <QSqlQuery>
#include <QTest>
#include <stdexcept>

using namespace vantorel;
using namespace vantorel::test;

namespace {

class FakePollTarget final : public IPollTarget {
public:
    TPollState state;
    QStringList calls;
    bool throwOnReader = false;

    TPollState PollState() const override { return state; }
    void SetInfoText(const QString &t) override { calls << "info " + t; }
    void StartReader(int a) override
    {
        calls << QStringLiteral("reader %1").arg(a);
        if (throwOnReader) throw std::runtime_error("reader failed");
    }
    void CheckLastTime(int a) override { calls << QStringLiteral("last %1").arg(a); }
    void SendDirectCommand(int a, const QString &c) override { calls << QStringLiteral("direct %1 %2").arg(a).arg(c); }
    void CheckLastTimeDirect(int a) override { calls << QStringLiteral("lastdirect %1").arg(a); }
    void LogPollError(const QString &t) override { calls << "error " + t; }
};

}  // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void pollTick_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("timerOn");
        QTest::newRow("data tab") << true << false << QStringList{"reader 2", "last 2"} << true;
        QTest::newRow("failing tick keeps polling")
            << true << true << QStringList{"reader 2", "error reader failed"} << true;
        QTest::newRow("no server login switches off") << false << false << QStringList{} << false;
    }
    void pollTick()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, throws);
        QFETCH(QStringList, calls);
        QFETCH(bool, timerOn);
        TDM dm;
        FakePollTarget target;
        target.state.isLoginOK = loggedIn;
        target.state.currentAccount = 2;
        target.state.tab = TShownTab::Data;
        target.throwOnReader = throws;
        dm.SetPollTarget(&target);
        dm.Timer1->start();
        dm.Timer1Timer();
        QCOMPARE(target.calls, calls);
        QCOMPARE(dm.Timer1->isActive(), timerOn);
    }

    void ensureConnection()
    {
        MariaDbFixture db;
        VANTOREL_CREATE_TEST_DATABASE(db);
        TDM dm;
        dm.SetDbConfig(db.config());
        FakeClock clock;
        QStringList log;
        auto sink = [&](const QString &l) { log << l; };
        QVERIFY(dm.EnsureMyConnection(sink, clock));
        // A healthy open connection is used as it is.
        QSqlQuery q(dm.MyConnection1());
        QVERIFY(q.exec("SET @marker = 42"));
        QVERIFY(dm.EnsureMyConnection(sink, clock));
        QVERIFY(q.exec("SELECT @marker"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 42);
        QVERIFY(log.isEmpty());
        QCOMPARE(clock.Elapsed(), 0);
    }

    void ensureConnectionDeadServer()
    {
        TDM dm;
        TDatabaseConfig closed;
        closed.port = ClosedLoopbackPort();
        dm.SetDbConfig(closed);
        FakeClock clock;
        QStringList log;
        QVERIFY(!dm.EnsureMyConnection([&](const QString &l) { log << l; }, clock));
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].startsWith("QSqlError: "));
        QCOMPARE(clock.Elapsed(), 300);
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_DataModule.moc"
